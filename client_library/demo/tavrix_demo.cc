// tavrix_demo: one whole link on the simulated telephone. Starts the telephone
// on a pseudo-terminal as COM2, loads the client library by name, opens COM2
// for the configuration service (the library starts the link server), sends a
// few blocks and reads the telephone's answers, closes the link and waits for
// the server to end by itself. Everything runs in a private session and
// configuration folder, so the user's own session is never touched.
//
//   tavrix_demo [--baud N] [--blocks N] [--keep]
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

const char* CodeName(unsigned code) {
    switch (code) {
        case TVXNOTIFY_CONNECT:
            return "CONNECT";
        case TVXNOTIFY_DISCONNECT:
            return "DISCONNECT";
        case TVXNOTIFY_DATA:
            return "DATA";
        default:
            return "?";
    }
}

struct Notes : plat::MessageHandler {
    unsigned msg = 0;
    std::vector<unsigned> codes;
    plat::LResult OnMessage(unsigned m, plat::WParam w, plat::LParam l) override {
        if (m != msg || msg == 0) return 0;
        const unsigned code = w & 0xFF;
        std::printf("  notification %-10s port %u service %u (wParam 0x%08X, lParam 0x%llX)\n", CodeName(code),
                    unsigned(w >> 24) & 0xFF, unsigned(w >> 16) & 0xFF, unsigned(w),
                    static_cast<unsigned long long>(l));
        codes.push_back(code);
        return 0;
    }
    bool Saw(unsigned code) const {
        for (unsigned c : codes)
            if (c == code) return true;
        return false;
    }
};

// Runs the event loop until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(2000);
    }
    return true;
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
        while (::poll(&p, 1, 5000) > 0 && ::read(out, &c, 1) == 1) {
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

}  // namespace

int main(int argc, char** argv) {
    unsigned baud = 57600;
    int blocks = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--baud" && i + 1 < argc) {
            baud = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (a == "--blocks" && i + 1 < argc) {
            blocks = std::atoi(argv[++i]);
        } else if (a == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: tavrix_demo [--baud N] [--blocks N] [--keep]\n");
            return 2;
        }
    }
    if (blocks < 1 || blocks > 1000 || baud == 0) {
        std::fprintf(stderr, "tavrix_demo: --blocks 1..1000, --baud above 0\n");
        return 2;
    }

    // A private session: the window registry, the queues and Ports.conf live here.
    char tmpl[] = "/tmp/tavrix-demo-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("tavrix_demo: mkdtemp");
        return 1;
    }
    const fs::path root = tmpl;
    fs::create_directories(root / "run");
    fs::create_directories(root / "config");
    fs::permissions(root / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    std::printf("Session folder %s\n", root.c_str());

    QCoreApplication app(argc, argv);
    {
        // A pseudo-terminal has no modem lines: the server must not wait for DSR and CTS.
        plat::Settings s("Tavrix", "Tavrixs");
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
        s.setInt("Link", "BaudRate", static_cast<int>(baud));
    }

    const std::string dir = plat::programDirectory();
    Telephone phone;
    if (!phone.Start(dir + "/telephone_sim", baud)) {
        std::fprintf(stderr, "tavrix_demo: the simulated telephone did not start\n");
        return 1;
    }
    std::printf("Simulated telephone on %s, COM2, %u baud\n", phone.device.c_str(), baud);

    int rc = 1;
    Notes notes;
    plat::Window wnd(&notes);
    plat::Library lib;
    do {
        if (!wnd.create("tavrix_demo client", false)) {
            std::fprintf(stderr, "tavrix_demo: no window\n");
            break;
        }
        if (!lib.load("Tavrix.Dll")) {
            std::fprintf(stderr, "tavrix_demo: %s\n", lib.errorText().c_str());
            break;
        }
        auto open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
        auto close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
        auto read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
        auto write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
        if (!open || !close || !read || !write) {
            std::fprintf(stderr, "tavrix_demo: the library lacks its exports\n");
            break;
        }
        std::printf("Loaded %s\n", lib.fileName().c_str());

        uint32_t link = 0;
        const int code = open(&link, &notes.msg, 2, 1, wnd.hwnd(), 0);
        std::printf("Tavrix_Open(COM2, service 1) = %d, handle 0x%X, message 0x%X\n", code, link, notes.msg);
        if (code != 0) break;
        const plat::Hwnd server = plat::findWindow("Tavrixs");
        std::printf("Link server window 0x%08X (process %u)\n", server, plat::hwndProcessId(server));

        if (!PumpUntil([&] { return notes.Saw(TVXNOTIFY_CONNECT) || notes.Saw(TVXNOTIFY_DISCONNECT); }, 15000) ||
            !notes.Saw(TVXNOTIFY_CONNECT)) {
            std::fprintf(stderr, "tavrix_demo: no CONNECT\n");
            close(link);
            break;
        }

        int answered = 0;
        auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) {
            char text[64];
            const int n = std::snprintf(text, sizeof text, "Block %d an das Telefon", b + 1);
            const int w = write(link, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(n));
            std::printf("Tavrix_Write(%d bytes \"%s\") = %d\n", n, text, w);
            uint8_t buf[4096];
            int got = 0;
            PumpUntil([&] { return (got = read(link, buf, sizeof buf)) > 0 || notes.Saw(TVXNOTIFY_DISCONNECT); }, 5000);
            if (got > 0) {
                std::printf("Tavrix_Read = %d bytes \"%.*s\"\n", got, got, reinterpret_cast<char*>(buf));
                ++answered;
            } else {
                std::printf("Tavrix_Read: no answer\n");
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d of %d blocks answered in %.1f ms\n", answered, blocks, ms);

        std::printf("Tavrix_Close = %d\n", close(link));
        const uint32_t pid = plat::hwndProcessId(server);
        const bool ended =
            PumpUntil([pid] { return plat::findWindow("Tavrixs") == 0 && !plat::detail::processAlive(pid); }, 5000);
        std::printf(ended ? "The link server ended by itself.\n" : "The link server is still running!\n");
        rc = (answered == blocks && ended) ? 0 : 1;
    } while (false);

    lib.free();
    wnd.destroy();
    phone.Stop();
    if (!keep) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::printf(rc == 0 ? "Demo finished.\n" : "Demo failed.\n");
    return rc;
}
