// A client process for the link tests: opens one client link with window 0
// (polling), prints the open code, closes and ends.
//   link_client PORT SERVICE
#include <cstdio>
#include <cstdlib>

#include "CLink_Tavrix.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    CLink_Tavrix link;
    unsigned msg = 0;
    int code = link.Open("Tavrix_Link", 0, 1, static_cast<unsigned>(std::atoi(argv[1])),
                         static_cast<unsigned>(std::atoi(argv[2])), 0, argv[0], 0, &msg, 0, 0, nullptr, 0);
    std::printf("%d %u\n", code, msg);
    std::fflush(stdout);
    link.Close();
    return 0;
}
