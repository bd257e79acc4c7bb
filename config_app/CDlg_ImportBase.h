// What the two phone-book import dialogs share: the file with its browse
// button, the number prefix, the first line and the maximum of entries, and
// the import run when OK stores the dialog. The settings are 1-based as the
// user sees them. Modal.
#pragma once

#include <string>
#include <vector>

#include "CEdit_Filter.h"
#include "DialNameImport.h"
#include "TemplateDialog.h"

class CData_All;

class CDlg_ImportBase : public plat::ui::TemplateDialog {
public:
    static constexpr int IDC_PATH = 1634;
    static constexpr int IDC_BROWSE = 1642;
    static constexpr int IDC_PREFIX = 1633;
    static constexpr int IDC_FIRST_LINE = 1630;
    static constexpr int IDC_MAX_ENTRIES = 1631;
    static constexpr int IDC_NUMBER_COLUMN = 1610;

    ~CDlg_ImportBase() override;
    bool OnInitDialog() override;

    CData_All* m_pData;  // not owned
    std::string m_strPath;
    std::string m_strPrefix;
    int m_nFirstLine = 1;
    int m_nMaxEntries = 250;
    int m_nNumberColumn = 3;

protected:
    CDlg_ImportBase(unsigned templateId, const char* traceTag, bool extended, CData_All* pData, QWidget* parent);
    // The shared fields, then DoImport when storing succeeded.
    void ExchangeCommon(plat::ui::DataExchange& dx, int numberColumnLow);
    void FinishExchange(plat::ui::DataExchange& dx);
    virtual ImportResult Run(const ImportFile& file) const = 0;
    // The shared settings made 0-based.
    ImportCommonOptions CommonOptions() const;

private:
    void OnBrowse();
    // Proposes the number column the chosen file has (once per path).
    void ProposeColumns();
    void DoImport(plat::ui::DataExchange& dx);
    const char* m_traceTag;
    bool m_bExtended;
    CEdit_Msn m_editPrefix;
    std::string m_strProposedFor;
};

// The report of an import that took entries: how many, the lines skipped, a
// maximum reached, the characters left out of the names (code page 1252).
std::string ImportReportText(const ImportResult& result, int maxEntries);
