/*
 * Collects the settings for names built from up to four column and token pairs and passes them to
 * RunImport.
 */
#include "CDlg_Import_NameMsn_Ex.h"

namespace {
constexpr int POSITION_MAX = 50;
}

CDlg_Import_NameMsn_Ex::CDlg_Import_NameMsn_Ex(CData_All* pData, QWidget* parent)
    : CDlg_ImportBase(IDD, "CDlg_Import_NameMsn_Ex", true, pData, parent) {}

void CDlg_Import_NameMsn_Ex::DoDataExchange(plat::ui::DataExchange& dx) {
    // Unlike the simple import, the number column may be 0 here.
    ExchangeCommon(dx, 0);
    dx.Int(IDC_NUMBER_TOKEN, m_nNumberToken, 0, POSITION_MAX);
    for (int k = 0; k < 4; ++k) {
        // Relies on the four column ids, and likewise the four token ids, being consecutive.
        dx.Int(IDC_NAME_COLUMN_1 + k, m_anNameColumn[k], 0, POSITION_MAX);
        dx.Int(IDC_NAME_TOKEN_1 + k, m_anNameToken[k], 0, POSITION_MAX);
    }
    dx.Int(IDC_COLUMNS_PER_RECORD, m_nColumnsPerRecord, 0, POSITION_MAX);
    FinishExchange(dx);
}

ExtendedImportOptions CDlg_Import_NameMsn_Ex::Options() const {
    ExtendedImportOptions o;
    static_cast<ImportCommonOptions&>(o) = CommonOptions();
    o.numberToken = m_nNumberToken - 1;
    for (int k = 0; k < 4; ++k) {
        // A 0 becomes -1, which matches nothing. The defaults select tokens 0 to 3 of column 0.
        o.nameColumn[k] = m_anNameColumn[k] - 1;
        o.nameToken[k] = m_anNameToken[k] - 1;
    }
    // A count, so it stays unshifted.
    o.columnsPerRecord = m_nColumnsPerRecord;
    return o;
}

ImportResult CDlg_Import_NameMsn_Ex::Run(const ImportFile& file) const {
    return RunImport(file, Options());
}
