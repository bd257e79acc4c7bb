// The per-MSN dialog of the answering machine: one set's activation, modes,
// announcements and timing (untimed, daily by one time window, or weekly by
// weekday). The set reaches the configuration only on OK. Modal;
// user-interface thread only.
#pragma once

#include <string>

#include "TemplateDialog.h"

class CData_All;

class CDlg_AnsMaschPerMsn : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 7004;
    enum : int {
        IDC_ACTIVE = 9035,
        IDC_ACTIVATION = 9037,
        IDC_MAIN_MODE = 9039,
        IDC_MAIN_ANNOUNCE = 9041,
        IDC_MINOR_ANNOUNCE = 9043,
        IDC_DAILY = 9044,
        IDC_WEEKLY = 9045,
        IDC_MINOR_MODE = 9046,
        IDC_WEEK_ANNOUNCE = 9048,
        IDC_MSGLEN = 9052,
        IDC_TABS = 9088,
        IDC_DAY_WINDOW = 9094,
        IDC_WEEK_WINDOW2 = 9096,
        IDC_WEEK_WINDOW1 = 9097,
        IDC_LABEL = 9128,
    };
    static constexpr int WEEKDAYS = 7;
    static constexpr int WINDOW_VALUES = 10;  // none and windows 1 to 9

    CDlg_AnsMaschPerMsn();

    int DoModal(int set, CData_All* data);
    bool OnInitDialog() override;
    void OnOK() override;
    // Loads the set into the members, or writes them into the set.
    void MoveData(bool toMembers);
    void UpdateLayout();
    void Normalize();

    int m_bActive = 0;
    int m_bTiming = 0;
    int m_nActivationTime = -1;
    int m_nMainMode = -1;
    int m_nMinorMode = -1;
    int m_nMainAnnounce = -1;
    int m_nMinorAnnounce = -1;
    int m_nMessageLength = -1;
    int m_bTimingWeek = 0;
    int m_nWeekAnnounce = -1;
    int m_nWeekWindow1 = -1;
    int m_nWeekWindow2 = -1;
    int m_nDayWindow = -1;
    std::string m_strLabel;
    int m_nWeekAnnounces[WEEKDAYS] = {};
    int m_nWeekWindows1[WEEKDAYS] = {};
    int m_nWeekWindows2[WEEKDAYS] = {};
    int m_nSet = 0;
    CData_All* m_pData = nullptr;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    // Activation times and message lengths with the texts of the page's list.
    void FillValueCombos();
    void MarkCombos();
    void LoadWeekday(int day);
    void StoreWeekday(int day);
    int CurrentDay() const;
    bool WindowDefined(int window) const;
    void OnWindowChosen(int id, int& member);
    void OnModeChosen(int id);
    void OnAnnounceChosen(int id);
    void Refuse(int focusId);
};
