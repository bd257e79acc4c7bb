// tavrix_demo: one whole link through the client library and the link server.
// By default it starts the simulated telephone on a pseudo-terminal as COM2 in
// a private session and settings folder (the user's own are never touched),
// loads the client library by name, opens COM2 for the configuration service
// (the library starts the link server), sends a few blocks that the telephone
// echoes, closes the link, waits for the server to end by itself and removes
// the folder, also when it fails or is interrupted. With --com N it talks to a
// telephone already on COMn (a real one, or telephone_sim --com N started by
// hand) in the user's own session and with the link server's own settings.
//
//   tavrix_demo [--baud N] [--blocks N] [--keep]
//   tavrix_demo --com N [--blocks N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Library.h"
#include "MessageChannel.h"
#include "Settings.h"
#include "Tavrix.h"
#include "Window.h"

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// What an open code of the client library means.
std::string OpenReason(int code) {
    switch (code) {
        case 3:
        case 4:
            return "the link's shared-memory queues could not be made or opened";
        case 5:
            return "the call lacked its handle or message-id argument";
        case 6:
            return "the service number is out of range";
        case 7:
            return "the link message could not be registered";
        case 8:
            return "no link server could be found or started (is Tavrixs beside the library?)";
        case 9:
            return "the link server refused the link: it could not open the port (its reason is on the lines above)";
        case 10:
            return "the library could not make a link object";
        default:
            return "open code " + std::to_string(code);
    }
}

// " 41 42 ..." of at most 32 bytes.
std::string Hex(const uint8_t* data, int len) {
    std::string out;
    char byte[4];
    for (int i = 0; i < len && i < 32; ++i) {
        std::snprintf(byte, sizeof byte, " %02X", data[i]);
        out += byte;
    }
    return len > 32 ? out + " ..." : out;
}

// The link's notifications as they come, in words.
struct Notes : plat::MessageHandler {
    unsigned msg = 0;
    unsigned connects = 0, disconnects = 0, data = 0;
    plat::LResult OnMessage(unsigned m, plat::WParam w, plat::LParam) override {
        if (m != msg || msg == 0) return 0;
        const unsigned port = unsigned(w >> 24) & 0xFF, service = unsigned(w >> 16) & 0xFF;
        const std::string where = port <= 9 ? "COM" + std::to_string(port) : "port " + std::to_string(port);
        switch (w & 0xFF) {
            case TVXNOTIFY_CONNECT:
                ++connects;
                std::printf("  connected to the telephone on %s (service %u)\n", where.c_str(), service);
                break;
            case TVXNOTIFY_DISCONNECT:
                ++disconnects;
                std::printf("  the link to the telephone on %s ended\n", where.c_str());
                break;
            case TVXNOTIFY_DATA:
                ++data;
                std::printf("  the telephone's answer is waiting\n");
                break;
            case TVXNOTIFY_BADDATA:
                std::printf("  a damaged frame from the telephone was dropped\n");
                break;
        }
        std::fflush(stdout);
        return 0;
    }
};

// Runs the event loop until done(), the time is up or (when interruptible) a
// signal came.
bool PumpUntil(const std::function<bool()>& done, int ms, bool interruptible = true) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if ((interruptible && g_stop) || t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(2000);
    }
    return true;
}

bool WaitGone(uint32_t pid, int ms) {
    return PumpUntil([pid] { return !plat::detail::processAlive(pid); }, ms, false);
}

// Waits for the link server to end by itself once the demo's link is gone. In
// the private session it is ours alone and must not outlive the folder it
// writes its settings into; false when it had to be ended.
bool AwaitServer(bool privateSession) {
    const uint32_t server = plat::hwndProcessId(plat::findWindow("Tavrixs"));
    if (!server) return true;
    if (WaitGone(server, 10000)) {
        std::printf("The link server ended by itself\n");
        return true;
    }
    if (!privateSession) {
        std::printf("The link server is still running (it has other links, or its setting Stay is on)\n");
        return true;
    }
    std::printf("The link server did not end by itself; ending it\n");
    ::kill(static_cast<pid_t>(server), SIGTERM);
    if (!WaitGone(server, 5000)) ::kill(static_cast<pid_t>(server), SIGKILL);
    return false;
}

struct Telephone {
    pid_t pid = -1;
    int in = -1;   // its commands
    int out = -1;  // its "PTY <device>" line
    std::string device;

    bool Start(const std::string& program, unsigned baud) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return false;
        pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            // Its own process group: Ctrl-C reaches the demo, which ends it in order.
            ::setpgid(0, 0);
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            const std::string b = std::to_string(baud);
            ::execl(program.c_str(), program.c_str(), "--com", "2", "--baud", b.c_str(), "--quiet",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        std::string line;
        char c;
        pollfd p{out, POLLIN, 0};
        while (!g_stop && ::poll(&p, 1, 5000) > 0 && ::read(out, &c, 1) == 1) {
            if (c == '\n') {
                if (line.rfind("PTY ", 0) == 0) {
                    device = line.substr(4);
                    return true;
                }
                line.clear();
            } else {
                line += c;
            }
        }
        return false;
    }
    void Stop() {
        if (pid <= 0) return;
        const char quit[] = "quit\n";
        if (::write(in, quit, sizeof quit - 1) < 0) ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            ::usleep(10000);
        }
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::close(in);
        ::close(out);
        pid = -1;
    }
};

// One run of the demo; false with *why when it failed.
bool Run(int com, int blocks, std::string* why) {
    Notes notes;
    plat::Window wnd(&notes);
    if (!wnd.create("tavrix_demo client", false)) {
        *why = "no window for the link's notifications";
        return false;
    }
    plat::Library lib;
    if (!lib.load("Tavrix.Dll")) {
        *why = "the client library cannot be loaded: " + lib.errorText();
        return false;
    }
    auto open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
    auto close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
    auto read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
    auto write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
    if (!open || !close || !read || !write) {
        *why = "the client library lacks its calls";
        return false;
    }
    const std::string where = "COM" + std::to_string(com);
    std::printf("Opening a link to %s for the configuration service (the library starts the link server)\n",
                where.c_str());
    std::fflush(stdout);
    uint32_t link = 0;
    const int code = open(&link, &notes.msg, static_cast<uint32_t>(com), 1, wnd.hwnd(), 0);
    if (code != 0) {
        *why = "the link to " + where + " did not open: " + OpenReason(code);
        return false;
    }
    bool ok = false;
    do {
        if (!PumpUntil([&] { return notes.connects || notes.disconnects; }, 15000) || !notes.connects) {
            *why = g_stop ? "interrupted" : "the telephone on " + where + " did not answer";
            break;
        }
        ok = true;
        for (int b = 1; b <= blocks && ok; ++b) {
            char text[64];
            const int n = std::snprintf(text, sizeof text, "Block %d an das Telefon", b);
            const auto start = std::chrono::steady_clock::now();
            auto elapsed = [&start] {
                return static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
            };
            if (write(link, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(n)) != n) {
                *why = "block " + std::to_string(b) + " could not be written";
                ok = false;
                break;
            }
            // Blocks that the telephone sends of its own ("send" in its
            // terminal) are shown; the echo is waited for 5 s in all.
            uint8_t buf[4096];
            bool echoed = false;
            while (!echoed && !g_stop && !notes.disconnects) {
                const int got = read(link, buf, sizeof buf);
                if (got <= 0) {
                    const unsigned seen = notes.data;
                    if (!PumpUntil([&] { return notes.data != seen || notes.disconnects; }, 5000 - elapsed())) break;
                    continue;
                }
                if (got == n && std::memcmp(buf, text, static_cast<size_t>(n)) == 0) {
                    echoed = true;
                } else {
                    std::printf("  a block from the telephone that is not the echo:%s\n", Hex(buf, got).c_str());
                    std::fflush(stdout);
                }
            }
            if (echoed) {
                std::printf("block %d of %d echoed in %ld ms\n", b, blocks, elapsed());
            } else {
                *why = g_stop              ? std::string("interrupted")
                       : notes.disconnects ? "the link ended during block " + std::to_string(b)
                                           : "no answer to block " + std::to_string(b) + " within 5 s";
                ok = false;
            }
            std::fflush(stdout);
        }
    } while (false);
    close(link);
    std::printf("Link closed\n");
    std::fflush(stdout);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    long baud = 57600, blocks = 3, com = 0;
    bool keep = false, baudGiven = false;
    auto number = [](const char* s, long lo, long hi, long* out) {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        if (!*s || *end || v < lo || v > hi) return false;
        *out = v;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--baud" && hasValue && number(argv[i + 1], 1, 4000000, &baud)) {
            baudGiven = true;
            ++i;
        } else if (a == "--blocks" && hasValue && number(argv[i + 1], 1, 1000, &blocks)) {
            ++i;
        } else if (a == "--com" && hasValue && number(argv[i + 1], 1, 9, &com)) {
            ++i;
        } else if (a == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: tavrix_demo [--baud N] [--blocks 1..1000] [--keep]\n"
                         "       tavrix_demo --com 1..9 [--blocks 1..1000]\n");
            return 2;
        }
    }
    if (com && (baudGiven || keep)) {
        std::fprintf(stderr, "tavrix_demo: with --com the link server's own settings hold; no --baud or --keep\n");
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const bool privateSession = com == 0;
    fs::path root;
    if (privateSession) {
        // The window registry, the queues, Ports.conf and the server's settings live here.
        char tmpl[] = "/tmp/tavrix-demo-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            std::perror("tavrix_demo: mkdtemp");
            return 1;
        }
        root = tmpl;
        std::error_code ec;
        fs::create_directories(root / "run", ec);
        fs::create_directories(root / "config", ec);
        fs::permissions(root / "run", fs::perms::owner_all, ec);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        std::printf("Private session folder %s\n", root.c_str());
    }

    QCoreApplication app(argc, argv);
    Telephone phone;
    std::string why;
    bool ok = false;
    if (privateSession) {
        plat::Settings("Tavrix", "Tavrixs").setInt("Link", "BaudRate", static_cast<int>(baud));
        if (!phone.Start(plat::programDirectory() + "/telephone_sim", static_cast<unsigned>(baud))) {
            why = g_stop ? "interrupted" : "the simulated telephone did not start";
        } else {
            std::printf("Simulated telephone on %s as COM2, %ld baud\n", phone.device.c_str(), baud);
            std::fflush(stdout);
            ok = Run(2, static_cast<int>(blocks), &why);
        }
    } else {
        ok = Run(static_cast<int>(com), static_cast<int>(blocks), &why);
    }
    if (!AwaitServer(privateSession) && ok) {
        why = "the link server did not end by itself";
        ok = false;
    }
    phone.Stop();
    if (privateSession) {
        if (keep) {
            std::printf("The session folder stays: %s\n", root.c_str());
        } else {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
    if (ok) {
        std::printf("Demo finished.\n");
        return 0;
    }
    std::printf("Demo failed: %s.\n", why.c_str());
    return g_stop ? 130 : 1;
}
