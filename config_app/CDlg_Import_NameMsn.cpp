/*
 * Adds a single name column to the shared import settings and hands everything, made 0-based, to
 * RunImport.
 */
#include "CDlg_Import_NameMsn.h"

CDlg_Import_NameMsn::CDlg_Import_NameMsn(CData_All* pData, QWidget* parent)
    : CDlg_ImportBase(IDD, "CDlg_Import_NameMsn", false, pData, parent) {}

void CDlg_Import_NameMsn::DoDataExchange(plat::ui::DataExchange& dx) {
    ExchangeCommon(dx, 1);
    dx.Int(IDC_NAME_COLUMN, m_nNameColumn, 1, 50);
    FinishExchange(dx);
}

SimpleImportOptions CDlg_Import_NameMsn::Options() const {
    SimpleImportOptions o;
    // Assigns only the shared base part of the options, leaving nameColumn to be set below.
    static_cast<ImportCommonOptions&>(o) = CommonOptions();
    o.nameColumn = m_nNameColumn - 1;
    return o;
}

ImportResult CDlg_Import_NameMsn::Run(const ImportFile& file) const {
    return RunImport(file, Options());
}
