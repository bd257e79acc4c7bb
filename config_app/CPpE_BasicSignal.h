// Basic settings page: signalling, volumes and display.
#pragma once

#include "TemplateDialog.h"

class CData_All;

// Volumes and the display language have no fields here; their only copies are the controls and the
// record, so code that needs them must read one of those.
class CPpE_BasicSignal : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1001;
    // The slider numbers also appear in the table that drives loading and saving the volumes, so a
    // new slider needs an entry in both places.
    enum : int {
        IDC_SILENCE = 1101,
        IDC_DISPCALL = 1145,
        IDC_DISPCHARGE_LABEL = 1146,
        IDC_DISPCHARGE = 1147,
        IDC_TONEKNOCK = 1090,
        IDC_TONEERROR = 1091,
        IDC_TONEQUIT = 1092,
        IDC_TONEFLAG = 1093,
        IDC_DISPNUMBEROUT = 1141,
        IDC_DISPNUMBERIN = 1142,
        IDC_DISPLISTLED = 1143,
        IDC_DISPLANGUAGE = 1149,
        IDC_LOUDBOX = 1052,
        IDC_LOUDHAND = 1061,
        IDC_LOUDSILENCE = 1071,
        IDC_LOUDKNOCK = 1080,
        IDC_LOUDALARMCALL = 1081,
        IDC_LOUDALARMCALL_LABEL = 1073,
    };

    explicit CPpE_BasicSignal(CData_All* pData);
    ~CPpE_BasicSignal() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    CData_All* m_pData;  // not owned
    int m_nSilence = -1;
    int m_nDispCall = -1;
    int m_nDispCharge = -1;  // item index: value - 1
    int m_nToneKnock = -1;
    int m_bToneError = 0;
    // Follows the check box at the next save; ApplyToneQuitRule unchecks the box but leaves this
    // field alone.
    int m_bToneQuit = 0;
    int m_bToneFlag = 0;
    int m_bDispNumberOut = 0;
    int m_bDispNumberIn = 0;
    int m_bDispNumberListLed = 0;

private:
    void MoveData(bool toMembers);
    void ApplyDispChargeRule();
    void ApplyToneQuitRule();
    void ApplyListLedRule();
    void FillLanguageCombo();
};
