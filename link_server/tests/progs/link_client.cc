// A client process for the link tests, without Qt application or event loop:
// opens one client link with window 0, prints the open code and the message
// id, then writes "ping", polls for the answer and prints it, closes and ends.
//   link_client PORT SERVICE
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLink_Tavrix.h"
#include "TestPrograms.h"

int main(int argc, char** argv) {
    plat::testing::helperProgramGuard();
    if (argc < 3) return 2;
    CLink_Tavrix link;
    unsigned msg = 0;
    int code = link.Open("Tavrix_Link", 0, 1, static_cast<unsigned>(std::atoi(argv[1])),
                         static_cast<unsigned>(std::atoi(argv[2])), 0, argv[0], 0, &msg, 0, 0, nullptr, 0);
    std::printf("%d %u\n", code, msg);
    if (code == 0 && link.Write("ping", 4) == 4) {
        char buf[64];
        unsigned n = 0;
        for (int i = 0; i < 1000 && n == 0; ++i) {
            n = link.Read(buf, sizeof buf);
            if (n == 0) ::usleep(5000);
        }
        std::printf("echo %s\n", std::string(buf, n).c_str());
    }
    std::fflush(stdout);
    link.Close();
    return 0;
}
