// The link server program: one instance per session, started by the client
// library with its window hidden.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "Process.h"
#include "TavrixsApp.h"
#include "Trace.h"
#include "Translation.h"
#include "Window.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    (void)!::write(g_signalPipe[1], &c, 1);
}

// The claim to be the session's server. An instance that is still ending (its
// window already gone) is waited for a moment, so that a client that starts
// the server right after the last one quit gets a server.
std::unique_ptr<plat::SingleInstance> ClaimInstance() {
    for (int i = 0; i < 60; ++i) {
        auto claim = std::make_unique<plat::SingleInstance>("Tavrixs");
        if (claim->isFirst()) return claim;
        if (plat::findWindow("Tavrixs") != 0) break;  // a running server serves the session
        QThread::msleep(50);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The server has work to do also where no desktop runs (a service machine,
    // a test run); its window is then drawn off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    plat::ui::installQtTranslation();
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<plat::SingleInstance> instance = ClaimInstance();
    if (!instance) {
        TraceLine("TavrixsDlg", "InitInstance() another instance runs, end.");
        return 0;
    }

    // SIGTERM and SIGINT end the server the way its Exit button does.
    std::unique_ptr<QSocketNotifier> sigNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        sigNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(sigNotifier.get(), &QSocketNotifier::activated, [] {
            char c;
            (void)!::read(g_signalPipe[0], &c, 1);
            theApp().End();
        });
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
    }
    return theApp().InitInstance();
}
