#include "CK600CfApp.h"

#include <QApplication>
#include <QPrinter>

#include "CData_All.h"
#include "CData_Edition.h"
#include "CData_Types.h"
#include "CDlg_About.h"
#include "CDlg_Pin.h"
#include "CDlg_Trans.h"
#include "CK600CfView.h"
#include "CListCtrl_RepBar.h"
#include "CMainFrame.h"
#include "CfHost.h"
#include "Library.h"
#include "PropertySheet.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UiServices.h"

using namespace plat::ui;

namespace {
CK600CfApp* g_pApp = nullptr;

}  // namespace

CK600CfApp* TheApp() {
    return g_pApp;
}

std::string CK600CfApp::StringField(unsigned id, int n) {
    const std::string text = plat::loadResString(id);
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The pages' and dialogs' way to the program: the frame's panes, the
// application's transfers, the document's save question and the view.
class CfAppHost : public CfHost {
public:
    explicit CfAppHost(CK600CfApp& app) : m_app(app) {}
    int SetStatusText(unsigned indicatorId, const std::string& text) override {
        return m_app.m_pMainFrame ? m_app.m_pMainFrame->SetStatusText(indicatorId, text) : 0;
    }
    int DoRxCfg() override { return m_app.DoRxCfg(); }
    int DoTxCfg() override { return m_app.DoTxCfg(); }
    int DoRxDialName() override { return m_app.DoRxDialName(); }
    int DoTxDialName() override { return m_app.DoTxDialName(); }
    bool SaveModified() override { return m_app.Doc().SaveModified(); }
    void MoveDataDocToView() override {
        if (CK600CfView* view = m_app.GetActiveView()) view->MoveDataDocToView();
    }

private:
    CK600CfApp& m_app;
};

}  // namespace

CK600CfApp::CK600CfApp(bool pbEdition, std::string resDll)
    : m_strResDll(resDll.empty() ? (pbEdition ? "Volmer_B.dll" : "Volmer_A.dll") : std::move(resDll)),
      m_bPbBuild(pbEdition),
      m_doc(*this) {
    g_pApp = this;
    // What the program ships (key maps, partner files) lies beside it, not in
    // the folder it was started from.
    m_strAppDir = plat::programDirectory();
    if (m_strAppDir.empty() || m_strAppDir.back() != '/') m_strAppDir += '/';
    SetPhoneBookBuild(pbEdition);
    m_pHost = std::make_unique<CfAppHost>(*this);
    SetCfHost(m_pHost.get());
}

CK600CfApp::~CK600CfApp() {
    ExitInstance();
    if (m_bConnectionSaved) m_nConnection = m_nConnectionSaved;
    if (!m_strRegistryKey.empty()) ProfileSettingsSet();
    if (g_pApp == this) g_pApp = nullptr;
    if (GetCfHost() == m_pHost.get()) SetCfHost(nullptr);
}

void CK600CfApp::T(const std::string& text) const {
    TraceLine("App", text);
}

std::string CK600CfApp::GetDocName() const {
    return StringField(110, 1);
}
std::string CK600CfApp::GetAppTitle() const {
    return StringField(110, 0);
}

bool CK600CfApp::InitInstance(const std::vector<std::string>& args) {
    m_args = args;
    SetRepBarTrace(&TraceLine);  // the pages' lists trace into the program's file
    if (!m_hResDll.load(m_strResDll)) {
        MessageBox(nullptr, "error loading resource-dll!", {}, MB_OK | MB_ICONHAND);
        return false;
    }
    plat::setResourceSource(&m_hResDll);
    if (qApp) qApp->setApplicationName(plat::cp1252ToQString(GetAppTitle()));
    DerivatLoad();
    int type = 0;
    StrToPhoneType(type, m_strPhoneType);
    DerivatToProperties(type);

    m_strPabxRegistry.clear();
    CreateConfigurations();
    if (!m_bPbBuild && m_strOem == "ZARNU") DoPabx();
    ChooseRegistryKey();
    ProfileSettingsGet();

    // Whole arguments only: every absolute path starts with "/".
    m_bSimu = 0;
    m_bKavlin = 0;
    m_strCmdFile.clear();
    for (const std::string& a : args) {
        if (a == "/SIMU")
            m_bSimu = 1;
        else if (a == "/KAVLIN")
            m_bKavlin = 1;
        else if (m_strCmdFile.empty())
            m_strCmdFile = a;
    }

    m_frame = std::make_unique<CMainFrame>(*this);
    if (!m_frame->Create()) {
        m_frame.reset();
        return false;
    }
    if (m_strCmdFile.empty()) {
        if (!m_doc.NewDocumentFile()) return false;
    } else if (!m_doc.OpenDocumentFile(m_strCmdFile)) {
        return false;
    }
    m_frame->setAcceptDrops(true);
    m_frame->UpdateDialNameCount();
    m_frame->FitDefaultSize();
    m_frame->show();
    m_frame->FitDefaultSize();  // the frame is known once it is shown
    m_frame->OnMove();
    // The saved copy already holds what the pages stored (the document's open
    // and new steps).
    *m_pDataTrans = *m_pDataCur;
    if (m_bKavlin && m_strOem == "ZARNU") DoKavlin();
    return true;
}

void CK600CfApp::ExitInstance() {
    if (m_bExited) return;
    m_bExited = true;
    if (m_frame) {
        m_frame->DestroyWindow();
        m_frame.reset();
    }
    m_pMainFrame = nullptr;
    if (plat::resourceSource() == &m_hResDll) plat::setResourceSource(nullptr);
    m_hResDll.free();
}

CK600CfView* CK600CfApp::GetActiveView() const {
    return m_pMainFrame ? m_pMainFrame->View() : nullptr;
}

QPrinter& CK600CfApp::Printer() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CK600CfApp::UpdateFrameTitle() {
    if (!m_pMainFrame) return;
    m_pMainFrame->setWindowTitle(plat::cp1252ToQString(m_doc.GetTitle() + " - " + GetAppTitle()));
    if (m_bKavlin) SetKavlinTitle();
}

void CK600CfApp::SetKavlinTitle() {
    if (!m_pMainFrame) return;
    const std::string title = plat::qStringToCp1252(m_pMainFrame->windowTitle());
    // Up to the first, second and third "-"; fewer dashes take what is there.
    const size_t d1 = title.find('-');
    const size_t d2 = d1 == std::string::npos ? std::string::npos : title.find('-', d1 + 1);
    const size_t d3 = d2 == std::string::npos ? std::string::npos : title.find('-', d2 + 1);
    auto part = [&](size_t from, size_t to) {
        if (from == std::string::npos || from >= title.size()) return std::string();
        return title.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    std::string out = part(0, d1);
    out += part(d1 == std::string::npos ? d1 : d1 + 1, d2);
    out += "-Kavlin-";
    out += part(d2 == std::string::npos ? d2 : d2 + 1, d3);
    out += m_strKavlinType + ", " + m_strKavlinName;
    m_pMainFrame->setWindowTitle(plat::cp1252ToQString(out));
}

int CK600CfApp::RunPinDialog() {
    CDlg_Pin dlg(m_pDataCur, m_pMainFrame);
    return dlg.DoModal();
}

int CK600CfApp::RunTransferDialog(int type, int linkKind) {
    CDlg_Trans dlg(type, linkKind, nullptr);
    return dlg.DoModal();
}

int CK600CfApp::DoDataTransfer(int type, int askSave) {
    T("DoDataTransfer()");
    if (type == 1 || type == 3) {
        if (RunPinDialog() != IDOK) return 0;
    }
    const bool receive = type == 0 || type == 2 || type == 4 || type == 6;
    if (receive && askSave && !m_doc.SaveModified()) return 0;
    CK600CfView* view = GetActiveView();
    if (view) view->MoveDataViewToDoc();
    *m_pDataTrans = *m_pDataCur;
    if (type == 0 || type == 2) m_pDataTrans->ResetCfg();
    if (type == 4 || type == 6) m_pDataTrans->ResetDialName();
    int linkKind = 0;
    if (m_nConnection == 0) linkKind = 1;
    if (m_nConnection == 2) linkKind = 2;
    const int result = RunTransferDialog(type, linkKind);
    if (result == IDOK) {
        if (receive) m_doc.SetReceived();
    } else {
        // A failed or cancelled transfer: the flags follow the current
        // configuration, not the telephone that answered.
        DerivatLoad();
        DerivatToProperties(m_pDataCur->m_Version.PhoneType);
    }
    view = GetActiveView();
    if (view) {
        view->MoveDataDocToView();
        if (view->Sheet() && view->Sheet()->GetPageCount() > 0) view->Sheet()->SetActivePage(0);
    }
    return result;
}

int CK600CfApp::DoRxCfg() {
    T("DoRxCfg()");
    if (m_bSimu) DoDataTransfer(9, 1);
    return DoDataTransfer(m_bKavlin ? 2 : 0, m_bKavlin ? 0 : 1);
}

int CK600CfApp::DoTxCfg() {
    T("DoTxCfg()");
    if (m_bSimu) DoDataTransfer(8, 1);
    return DoDataTransfer(m_bKavlin ? 3 : 1, m_bKavlin ? 0 : 1);
}

int CK600CfApp::DoRxDialName() {
    T("DoRxDialName()");
    if (m_bSimu) DoDataTransfer(9, 1);
    return DoDataTransfer(m_bKavlin ? 6 : 4, m_bKavlin ? 0 : 1);
}

int CK600CfApp::DoTxDialName() {
    T("DoTxDialName()");
    if (m_bSimu) DoDataTransfer(8, 1);
    return DoDataTransfer(m_bKavlin ? 7 : 5, m_bKavlin ? 0 : 1);
}

void CK600CfApp::DoPabx() {
    T("DoPabx()");
    CData::SetFileName((m_strAppDir + "pabx.ini").c_str());
    m_pDataCur->MoveFilePabx();
}

void CK600CfApp::DoKavlin() {
    T("DoKavlin()");
    if (m_pMainFrame) m_pMainFrame->showMinimized();
    CData::SetFileName((m_strAppDir + "KavlinConfig.ini").c_str());
    m_pDataCur->MoveFileKavlin();
    SetKavlinTitle();
    *m_pDataSaved = *m_pDataCur;
    m_nConnectionSaved = m_nConnection;
    m_bConnectionSaved = 1;
    m_nConnection = 2;
    if (m_bCfgEdition) DoDataTransfer(2, 0);
    if (m_bPbEdition) DoDataTransfer(6, 0);
    if (m_pMainFrame) m_pMainFrame->showNormal();
}

void CK600CfApp::SyncViewPages() {
    if (CK600CfView* view = GetActiveView()) {
        view->SyncPagesAlarmAnswer();
        view->SyncPageUpdate();
    }
}

void CK600CfApp::OnAppAbout() {
    CDlg_About dlg(m_pMainFrame);
    dlg.DoModal();
}

void CK600CfApp::OnHelp() {
    T("OnHelp()");
    if (m_pMainFrame) m_pMainFrame->ShowHelp(m_pMainFrame->ActivePageHelpTopic());
}
void CK600CfApp::OnHelpOwn() {
    T("OnHelpOwn()");
    // Context 1000: the step-by-step guide.
    if (m_pMainFrame) m_pMainFrame->ShowHelp("anleitung");
}
