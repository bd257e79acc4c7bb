// A stand-in link server for the client link tests: owns a window captioned
// "Tavrixs" that answers link requests the way the server does, creating the
// link's queues as the server side of CLink_Tavrix. Every request is logged to
// "<session>/fake_server.log". Each block a client writes comes back with
// every byte plus one, announced by "Tavrix_Message" (code 3).
//   port 30:  refused (outside 1..20)
//   port 19:  accepted without creating queues
//   port 18:  accepted only after the client has stopped waiting (6 s)
//   port 17:  the first server ends on it (window gone, answer 0); later ones accept
// Optional argument: a caption other than "Tavrixs". WM_CLOSE ends it.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "CLink_Tavrix.h"
#include "LinkRequest.h"
#include "Session.h"
#include "TestPrograms.h"
#include "Window.h"

namespace {

void Log(const std::string& line) {
    std::ofstream(plat::sessionDir() + "/fake_server.log", std::ios::app) << line << "\n";
}

class FakeServer : public plat::MessageHandler {
public:
    plat::Window window{this};
    std::map<unsigned, std::unique_ptr<CLink_Tavrix>> links;  // port << 8 | service

    plat::LResult OnMessage(unsigned msg, plat::WParam, plat::LParam lParam) override {
        if (msg == plat::WM_CLOSE) {
            links.clear();
            QCoreApplication::exit(0);
            return 0;
        }
        if (msg != plat::WM_COPYDATA) return 0;
        auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam);
        LinkRequest req;
        if (!LinkRequest::Parse(cds->lpData, cds->cbData, &req)) {
            Log("BAD " + std::to_string(cds->cbData));
            return 0;
        }
        unsigned key = req.bCom << 8 | req.bService;
        std::string pair = std::to_string(req.bCom) + " " + std::to_string(req.bService);
        if (req.bCmd == LinkRequest::DISCONNECT) {
            bool had = links.erase(key) != 0;
            Log("DISCONNECT " + pair + (had ? " ok" : " none"));
            return had ? 1 : 0;
        }
        if (req.bCmd != LinkRequest::CONNECT && req.bCmd != LinkRequest::LISTEN) return 0;
        Log(std::string(req.bCmd == LinkRequest::CONNECT ? "CONNECT " : "LISTEN ") + pair + " " +
            std::to_string(req.hWnd) + " " + std::to_string(req.lParam) + " " + req.szApp + "|" + req.szParam + "|" +
            std::to_string(req.iParam));
        if (req.bCom < 1 || req.bCom > 20 || links.count(key)) return 0;
        if (req.bCom == 18) ::usleep(6000 * 1000);
        if (req.bCom == 17 && !std::ifstream(plat::sessionDir() + "/fake_server.ended")) {
            std::ofstream(plat::sessionDir() + "/fake_server.ended") << ::getpid();
            Log("ENDING");
            window.destroy();
            links.clear();
            QCoreApplication::exit(0);
            return 0;
        }
        auto link = std::make_unique<CLink_Tavrix>();
        if (req.bCom != 19 &&
            link->Open("Tavrix_Link", 1, req.bCmd == LinkRequest::CONNECT, req.bCom, req.bService, req.hWnd, req.szApp,
                       req.lParam, nullptr, 120, 32, req.szParam, req.iParam) != 0)
            return 0;
        links[key] = std::move(link);
        return 1;
    }

    void Scan() {
        unsigned char buf[256];
        for (auto& [key, link] : links) {
            unsigned n;
            while ((n = link->Read(buf, sizeof buf)) > 0) {
                for (unsigned i = 0; i < n; ++i) ++buf[i];
                link->Write(buf, n);
                plat::WParam code = (plat::WParam(link->Com()) << 24) | (plat::WParam(link->Service()) << 16) | 3;
                plat::postMessage(link->HWnd(), link->MessageId(), code, static_cast<plat::LParam>(link->LParam()));
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    plat::testing::helperProgramGuard();
    QCoreApplication app(argc, argv);
    FakeServer server;
    if (!server.window.create(argc >= 2 ? argv[1] : "Tavrixs")) return 2;
    Log("START " + std::to_string(::getpid()));
    plat::IdleHook scan(5, [&] { server.Scan(); });
    return app.exec();
}
