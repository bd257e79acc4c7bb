// A second process for the window tests.
//   window_peer               a window captioned "WindowPeer" (with " hidden"
//                             when started hidden), until WM_CLOSE
//   window_peer window CAP    the same with caption CAP
//   window_peer register N... prints the ids of the registered names, one a line
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "Process.h"
#include "TestPrograms.h"
#include "Window.h"
#include "WindowPeer.h"

namespace {

class Peer : public plat::MessageHandler {
public:
    plat::Window window{this};
    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override {
        using namespace plat::testing;
        switch (msg) {
            case plat::WM_COPYDATA: {
                auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam);
                std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
                if (text == kPeerHang) ::usleep(2000 * 1000);
                return copyDataAnswer(cds->dwData, text, static_cast<plat::Hwnd>(wParam));
            }
            case kPeerAdd:
                return static_cast<plat::LResult>(wParam) + lParam;
            case kPeerEcho:  // posts lParam back to the window in wParam
                plat::postMessage(static_cast<plat::Hwnd>(wParam), kPeerEchoed, window.hwnd(), lParam);
                return 0;
            case plat::WM_CLOSE:
                QCoreApplication::exit(0);
                return 0;
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    plat::testing::helperProgramGuard();
    if (argc >= 2 && std::strcmp(argv[1], "register") == 0) {
        for (int i = 2; i < argc; ++i) std::printf("%u\n", plat::registerWindowMessage(argv[i]));
        return 0;
    }
    QCoreApplication app(argc, argv);
    std::string caption = argc >= 3 ? argv[2] : std::string(plat::startedHidden() ? "WindowPeer hidden" : "WindowPeer");
    Peer peer;
    if (!peer.window.create(caption)) return 2;
    return app.exec();
}
