// Test helper: another client program. Loads the client library by name,
// opens one link without a window and prints "OPEN <code>"; closes it when a
// line "close" arrives or standard input ends, printing "CLOSED <result>".
//   tavrix_client <port> <service>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Library.h"
#include "Tavrix.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrix_client <port> <service>\n");
        return 2;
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
    const int code =
        open(&link, &msg, static_cast<uint32_t>(std::atoi(argv[1])), static_cast<uint32_t>(std::atoi(argv[2])), 0, 0);
    std::printf("OPEN %d\n", code);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "close") {
    }
    if (code == 0) std::printf("CLOSED %d\n", close(link));
    std::fflush(stdout);
    return 0;
}
