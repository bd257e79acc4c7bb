// The answering-machine page: the general settings, the nine time windows
// (one shown at a time by its tab) and the list of the eleven per-MSN sets,
// each edited in the per-MSN dialog. User-interface thread only.
#pragma once

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_AnswerMachine : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 7000;
    enum : int {
        IDC_ACTIVE = 9007,
        IDC_LISTEN = 9008,
        IDC_REMOTE = 9009,
        IDC_QUALITY = 9011,
        IDC_DEFLECTION = 9015,
        IDC_SORTMSN = 9017,
        IDC_DEFLECTION_NUMBER = 9018,
        IDC_MSG_FULL = 9023,
        IDC_MSG_DEFLECTION = 9026,
        IDC_LIST = 9033,
        IDC_LIST_FRAME = 9034,
        IDC_CALLS = 9051,
        IDC_TABS = 9110,
        IDC_START = 9113,
        IDC_END = 9114,
    };

    explicit CPpS_AnswerMachine(CData_All* data);

    bool OnInitDialog() override;
    void MoveData(bool toMembers);
    void InitList();
    void FillList();
    void InitTimeTabs();
    void ShowTimeWindow();
    void StoreTimeWindow();
    void EditPerMsn();
    void OnMessageCheck(int id);
    CListCtrl_RepBar* List() const;

    CData_All* m_pDataCur;  // not owned
    int m_bActive = 0;
    int m_bListen = 0;
    int m_bMessageOnDeflection = 0;
    int m_bCallDeflection = 0;
    int m_bMessageOnFull = 0;
    int m_bRemoteProgramming = 0;
    int m_nSpeechQuality = -1;
    std::string m_strDeflectionNumber;
    int m_nCallsTillDeflection = -1;
    int m_bSortMsn = 0;
    CEdit_Msn m_editDeflectionNumber;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void ApplyActiveRules();
    void ApplyDeflectionRule(const std::string& number);
    int m_nShownWindow = 0;
};
