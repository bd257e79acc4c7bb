// The simple phone-book import: name and number each from one column.
#pragma once

#include "CDlg_ImportBase.h"

class CDlg_Import_NameMsn : public CDlg_ImportBase {
public:
    static constexpr unsigned IDD = 801;
    static constexpr int IDC_NAME_COLUMN = 1611;

    CDlg_Import_NameMsn(CData_All* pData, QWidget* parent = nullptr);

    // The settings made 0-based.
    SimpleImportOptions Options() const;

    int m_nNameColumn = 1;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    ImportResult Run(const ImportFile& file) const override;
};
