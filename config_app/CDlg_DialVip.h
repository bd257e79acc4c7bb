// Entry dialog of one VIP number and its name.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CDlg_DialVip : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 1260;
    static constexpr int MSN_MAX = 26;
    static constexpr int VIPNAME_MAX = 20;
    enum : int { IDC_LABEL = 1262, IDC_MSN = 1264, IDC_NAME = 1266 };

    explicit CDlg_DialVip(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    // The exchange loads the controls from these strings and stores the input back into them.
    // Number and name are passed with their limits of 26 and 20, the label without one.
    std::string m_strLabel;
    std::string m_strMsn;
    std::string m_strName;

private:
    CEdit_Msn m_editMsn;
};
