/*
 * Runs a phone-book import as part of storing the dialog. A derived class calls ExchangeCommon,
 * exchanges its own fields and ends with FinishExchange, which starts DoImport if nothing failed.
 * DoImport opens the file, and the derived Read turns it into the entries that replace the phone
 * book.
 */
#include "CDlg_ImportBase.h"

#include "CAppData.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "CParse.h"
#include "CfHost.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "Trace.h"
#include "UiServices.h"

namespace {
constexpr unsigned STR_FILTER = 430;
constexpr int COLUMNS_MAX = 50;
}  // namespace

CDlg_ImportBase::CDlg_ImportBase(unsigned templateId, const char* traceTag, bool extended, CData_All* pData,
                                 QWidget* parent)
    : TemplateDialog(templateId, parent), m_pData(pData), m_traceTag(traceTag), m_bExtended(extended) {}

bool CDlg_ImportBase::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    plat::ui::OnClicked(this, IDC_BROWSE, [this] { OnBrowse(); });
    return true;
}

void CDlg_ImportBase::OnBrowse() {
    plat::ui::FileDialogRequest request;
    request.open = true;
    request.defaultExt = "txt";
    request.filter = plat::loadResString(STR_FILTER);
    request.fileName = plat::ui::GetDlgItemText(this, IDC_PATH);
    std::string path;
    if (plat::ui::FileDialog(this, request, path) && !path.empty()) plat::ui::SetDlgItemText(this, IDC_PATH, path);
}

// numberColumnLow is the smallest column accepted: 1 demands a real column, 0 also admits "no
// column".
void CDlg_ImportBase::ExchangeCommon(plat::ui::DataExchange& dx, int numberColumnLow) {
    dx.Text(IDC_PATH, m_strPath);
    dx.Bind(IDC_PREFIX, m_editPrefix);
    dx.Text(IDC_PREFIX, m_strPrefix, CData_DialName::MSNEXT_MAX);
    dx.Int(IDC_FIRST_LINE, m_nFirstLine);
    dx.Int(IDC_MAX_ENTRIES, m_nMaxEntries, 1, int(CData_AllDialName::CAPACITY));
    dx.Int(IDC_NUMBER_COLUMN, m_nNumberColumn, numberColumnLow, COLUMNS_MAX);
}

ImportCommonOptions CDlg_ImportBase::CommonOptions() const {
    ImportCommonOptions o;
    o.prefix = m_strPrefix;
    o.firstLine = m_nFirstLine - 1;
    o.maxEntries = m_nMaxEntries;
    o.numberColumn = m_nNumberColumn - 1;
    return o;
}

void CDlg_ImportBase::FinishExchange(plat::ui::DataExchange& dx) {
    if (dx.m_bSaveAndValidate && !dx.Failed()) DoImport(dx);
}

void CDlg_ImportBase::DoImport(plat::ui::DataExchange& dx) {
    TraceLine(m_traceTag, "DoImport()");
    CParse parse = MakeImportParser(m_strPath, m_bExtended);
    // A file that cannot be read leaves the phone book as it is.
    if (!parse.IsOpen()) {
        // The literal is split after \xF6 because a hex escape takes in all hex digits that
        // follow, and the two f's would become part of it.
        dx.Fail(GetDlgItem(IDC_PATH), "Die Datei \"" + m_strPath +
                                          "\" kann nicht ge\xF6"
                                          "ffnet werden.");
        return;
    }
    CfHost* host = GetCfHost();
    // A refusal from SaveModified ends the import before any entry is replaced; without a host the
    // question is skipped.
    if (host && !host->SaveModified()) return;
    if (!m_pData || !AppData().m_bPbEdition) return;
    ReplaceDialNames(*m_pData, Read(parse));
    if (host) host->MoveDataDocToView();
}
