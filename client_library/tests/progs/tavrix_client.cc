// Test helper: another client program. Loads the client library by name,
// opens one link and prints "OPEN <code>"; closes it when a line "close"
// arrives or standard input ends, printing "CLOSED <result>". The link has no
// window unless "window" is given: then a window of this program takes its
// notifications (which nobody reads here).
//   tavrix_client <port> <service> [window]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "Library.h"
#include "Tavrix.h"
#include "Window.h"

namespace {

struct Ignore : plat::MessageHandler {
    plat::LResult OnMessage(unsigned, plat::WParam, plat::LParam) override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "window") == 0)) {
        std::fprintf(stderr, "usage: tavrix_client <port> <service> [window]\n");
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    Ignore handler;
    plat::Window window(&handler);
    if (argc == 4) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        if (!window.create({}, false)) return 1;
    }
    plat::Library lib;
    if (!lib.load("Tavrix.Dll")) {
        std::printf("LOAD %s\n", lib.errorText().c_str());
        return 1;
    }
    auto open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
    auto close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
    if (!open || !close) return 1;
    uint32_t link = 0, msg = 0;
    const int code = open(&link, &msg, static_cast<uint32_t>(std::atoi(argv[1])),
                          static_cast<uint32_t>(std::atoi(argv[2])), window.hwnd(), 0);
    std::printf("OPEN %d\n", code);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "close") {
    }
    if (code == 0) std::printf("CLOSED %d\n", close(link));
    std::fflush(stdout);
    return 0;
}
