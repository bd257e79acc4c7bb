#include "TavrixsApp.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include "CListCtrl_RepBar.h"
#include "Session.h"
#include "TavrixsDlg.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "TavrixsDlg";
constexpr int kSessionCheckMs = 1000;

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
    SetRepBarTrace(&TraceLine);  // the link list traces into the server's file
    TavrixsDlg dlg;
    if (!Start(dlg)) return 1;
    // The scan pass runs whenever there is work: a request, a timer, a port
    // with bytes or room, a client's block (its library pokes "Tavrixs").
    plat::WorkLoop loop([this, &loop] { return OnIdle(loop); });
    if (!loop.listen("Tavrixs")) TraceLine(kTag, "InitInstance() no wake-up point, clients wait for timers!");
    if (m_pServer) m_pServer->SetWake([&loop] { loop.wake(); });
    // Without its session folder no client can find the server any more.
    const std::string session = plat::sessionDir();
    struct stat at {};
    QTimer sessionWatch;
    if (!session.empty() && ::stat(session.c_str(), &at) == 0) {
        QObject::connect(&sessionWatch, &QTimer::timeout, [this, session, at] {
            struct stat now {};
            if (::stat(session.c_str(), &now) == 0 && now.st_ino == at.st_ino && now.st_dev == at.st_dev) return;
            TraceLine(kTag, "InitInstance() session folder gone, end.");
            End();
        });
        sessionWatch.start(kSessionCheckMs);
    }
    const int rc = QApplication::exec();
    Stop();
    return rc;
}

bool TavrixsApp::OnIdle(plat::WorkLoop& loop) {
    OnIdle();
    if (!m_pServer) return false;
    m_pServer->WaitSet([&loop](int fd, bool writable) { loop.watch(fd, writable); });
    const int due = m_pServer->NextPassDueMs();
    if (due >= 0) loop.wakeIn(static_cast<unsigned>(due));
    return m_pServer->PassMoved() != 0;
}

void TavrixsApp::OnIdle() {
    // Once the window has ended (and the server with it) nothing is left to quit.
    if (!m_pServer || !m_pDlg) return;
    const int busy = m_pServer->Update();
    if (busy || m_uiRequests == 0 || m_settings.Stay || m_bQuitPending) return;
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
    m_pDlg = nullptr;
    QCoreApplication::exit(0);
}
