// Basic settings page: dialling and least-cost routing.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CData_All;

// Keeps a working copy of the dialling settings; the record changes only on a successful save. The
// Apply methods split the rules by what they depend on, so a change of routing mode reruns just
// the repeat rule.
class CPpE_BasicDial : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1002;
    // Label numbers are listed too because the rules hide or disable a label together with its
    // control.
    enum : int {
        IDC_DIALFILTERUSE = 1121,
        IDC_DIALLEN = 1033,
        IDC_DIALPRE = 1031,
        IDC_DIRECTCALL = 1167,
        IDC_PABX_LABEL = 1041,
        IDC_PABXTYPE = 1042,
        IDC_AUTOEXT = 1044,
        IDC_PABXATLOWPOWER = 1043,
        IDC_FREESPEAKSILENCE = 1155,
        IDC_LCR_LABEL = 1130,
        IDC_LCR = 1131,
        IDC_LCRMODE_LABEL = 1132,
        IDC_LCRMODE = 1133,
        IDC_LCRREPEAT_LABEL = 1134,
        IDC_LCRREPEAT = 1135,
    };

    explicit CPpE_BasicDial(CData_All* pData);
    ~CPpE_BasicDial() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    CData_All* m_pData;  // not owned
    // The combo fields start at -1, no selection, until a load fills them.
    int m_nDialFilterUse = -1;
    int m_nDialLen = -1;
    std::string m_strDialPre;
    std::string m_strDirectCall;
    int m_nPabxType = -1;
    // Forced to 0 by ApplyTypeRules for types 16 to 20, whatever the record holds.
    int m_bAutoExt = 0;
    int m_bPabxAtLowPower = 0;
    int m_bFreeSpeakSilence = 0;
    int m_bLcr = 0;
    int m_nLcrMode = -1;  // item index
    int m_nLcrRepeat = -1;

private:
    void MoveData(bool toMembers);
    void ApplyPabxType();
    void ApplyLcrRule();
    void ApplyLcrRepeatRule();
    void ApplyTypeRules();

    CEdit_Num m_editDialPre;
    CEdit_Msn m_editDirectCall;
};
