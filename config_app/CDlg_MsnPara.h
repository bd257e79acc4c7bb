// Dialog of one MSN parameter set: number, name, volumes and melodies,
// forwarding and deflection numbers and the charge limit.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

// Holds the values of one parameter set in public members, which the caller fills before the
// dialog runs and reads after its window is destroyed. The private handlers tie the limit check
// box to the charge limit.
class CDlg_MsnPara : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 1210;
    static constexpr int MELODIES = 20;  // the record's range 0..19
    static constexpr int TAXLIMIT_MAX = 9999;
    enum : int {
        IDC_SET = 1221,
        IDC_MSN = 1223,
        IDC_NAME_LABEL = 1230,
        IDC_NAME = 1231,
        IDC_LOUD = 1233,
        IDC_MELODY = 1235,
        IDC_TAXLIMIT = 1237,
        IDC_LOUDINTERN = 1239,
        IDC_MSNAWS = 1241,
        IDC_DEFLECTION = 1243,
        IDC_MELODYINTERN = 1245,
        IDC_LIMITCHECK = 9005,
    };

    explicit CDlg_MsnPara(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DestroyWindow() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    CEdit_Num m_editMsn;
    CEdit_Num m_editMsnAws;
    CEdit_Name m_editName;
    CEdit_Num m_editDeflection;

    std::string m_strSet;
    std::string m_strMsn;
    std::string m_strName;
    std::string m_strMsnAws;
    // Paired with m_nTaxLimit: cleared means a limit of 0, ticked a limit of at least 1.
    int m_bLimit = 1;
    std::string m_strDeflection;
    int m_nTaxLimit = 0;
    // Both volumes are slider positions from 0 to 6.
    int m_nLoud = 0;
    // Index in the melody list; -1 after the dialog when no entry was selected.
    int m_nMelody = 0;
    int m_nLoudIntern = 0;
    int m_nMelodyIntern = 0;

private:
    void OnLimitCheck();
    void OnLimitKillFocus();
};
