// The number conversion dialog: add a prefix, strip a prefix or cut leading
// digits, for numbers of a length range. Modal.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "DialNameImport.h"
#include "TemplateDialog.h"

class CDlg_NumberConvert : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 803;
    static constexpr int IDC_MODE = 4801;
    static constexpr int IDC_PREFIX_LABEL = 4810;
    static constexpr int IDC_PREFIX = 4811;
    static constexpr int IDC_CUT_LABEL = 4820;
    static constexpr int IDC_CUT = 4821;
    static constexpr int IDC_LONGER_LABEL = 4830;
    static constexpr int IDC_LONGER = 4831;
    static constexpr int IDC_SHORTER_LABEL = 4840;
    static constexpr int IDC_SHORTER = 4841;

    // With a suffix the title becomes "title : suffix"; the combos offer the
    // lengths lowest..highest.
    CDlg_NumberConvert(const std::string& titleSuffix, QWidget* parent, int lowest, int highest);

    bool OnInitDialog() override;
    // The settings as the conversion takes them.
    NumberConversion Conversion() const;

    int m_nMode = 0;
    std::string m_strPrefix;
    std::string m_strCut = "1";
    std::string m_strLonger = "2";
    std::string m_strShorter = "6";

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void ApplyEnabling();
    std::string m_strSuffix;
    int m_nLowest;
    int m_nHighest;
    CEdit_Msn m_editPrefix;
    bool m_bFilled = false;
};
