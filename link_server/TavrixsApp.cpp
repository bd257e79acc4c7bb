#include "TavrixsApp.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>

#include "TavrixsDlg.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "TavrixsDlg";

void SetThreadPriority(int level) {
    const int nice = TavrixsApp::NiceOfThreadPriority(level);
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && nice != 0)
        TraceLine(kTag, "InitInstance() thread priority could not be set.");
}

}  // namespace

int TavrixsApp::NiceOfThreadPriority(int level) {
    switch (level) {
        case -2:
            return 15;
        case -1:
            return 5;
        case 1:
            return -5;
        case 2:
            return -15;
        default:
            return 0;
    }
}

TavrixsApp& theApp() {
    static TavrixsApp app;
    return app;
}

void TavrixsApp::ProfileSettingsGet() {
    const plat::Settings store = ServerSettingsStore();
    ::ProfileSettingsGet(store, m_settings);
}

void TavrixsApp::ProfileSettingsSet() {
    plat::Settings store = ServerSettingsStore();
    ::ProfileSettingsSet(store, m_settings);
}

bool TavrixsApp::Start(TavrixsDlg& dlg) {
    ProfileSettingsGet();
    ::setpriority(PRIO_PROCESS, 0, 0);
    SetThreadPriority(m_settings.ThreadPriority);
    m_pDlg = &dlg;
    m_bQuitPending = false;
    if (dlg.OnInitDialog()) return true;
    Stop();
    return false;
}

void TavrixsApp::Stop() {
    if (m_pDlg) m_pDlg->DestroyWindow();
    m_pDlg = nullptr;
}

int TavrixsApp::InitInstance() {
    TavrixsDlg dlg;
    if (!Start(dlg)) return 1;
    plat::IdleHook idle(static_cast<unsigned>(m_settings.TimerScan), [this] { OnIdle(); });
    const int rc = QApplication::exec();
    Stop();
    return rc;
}

void TavrixsApp::OnIdle() {
    int busy = 0;
    if (m_pServer) busy = m_pServer->Update();
    if (busy || m_uiRequests == 0 || m_settings.Stay || m_bQuitPending || !m_pDlg) return;
    TraceLine(kTag, "PumpMessage() Quit.");
    m_bQuitPending = true;
    const unsigned requests = m_uiRequests;
    QMetaObject::invokeMethod(
        m_pDlg, [this, requests] { QuitTaken(requests); }, Qt::QueuedConnection);
}

// A request may have come in between the idle pass and this moment; its link
// must not be dropped by a quit decided before it.
void TavrixsApp::QuitTaken(unsigned requestsAtPost) {
    m_bQuitPending = false;
    if (!m_pDlg) return;
    if (m_uiRequests != requestsAtPost || (m_pServer && m_pServer->GetLinkCount() != 0)) {
        TraceLine(kTag, "PumpMessage() Quit cancelled, a request came in.");
        return;
    }
    End();
}

void TavrixsApp::End() {
    if (m_pDlg) m_pDlg->DestroyWindow();
    QCoreApplication::exit(0);
}
