// Entry dialog of one dial-filter number.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CDlg_DialFilter : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 1910;
    static constexpr int MSN_MAX = 20;
    enum : int { IDC_LABEL = 1912, IDC_MSN = 1914 };

    explicit CDlg_DialFilter(QWidget* parent = nullptr);
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    // Both strings are public because the exchange fills the controls from them and stores the
    // input back; set them before the dialog opens and read them after OK.
    std::string m_strLabel;
    std::string m_strMsn;

private:
    CEdit_Msn m_editMsn;
};
