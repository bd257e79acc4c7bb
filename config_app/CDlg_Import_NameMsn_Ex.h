// The extended phone-book import: the name from up to four tokens of any
// columns, the number from one token, several records side by side a line.
#pragma once

#include "CDlg_ImportBase.h"

class CDlg_Import_NameMsn_Ex : public CDlg_ImportBase {
public:
    static constexpr unsigned IDD = 802;
    static constexpr int IDC_NUMBER_TOKEN = 1620;
    static constexpr int IDC_NAME_COLUMN_1 = 1612;  // ..1615
    static constexpr int IDC_NAME_TOKEN_1 = 1621;   // ..1624
    static constexpr int IDC_COLUMNS_PER_RECORD = 1632;

    CDlg_Import_NameMsn_Ex(CData_All* pData, QWidget* parent = nullptr);

    // The settings made 0-based (0 in the dialog matches nothing).
    ExtendedImportOptions Options() const;

    int m_nNumberToken = 1;
    int m_anNameColumn[4] = {1, 1, 1, 1};
    int m_anNameToken[4] = {1, 2, 3, 4};
    int m_nColumnsPerRecord = 0;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    ImportResult Run(const ImportFile& file) const override;
};
