// The program telephone_sim, started as a separate process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CFile_IOFrame.h"
#include "CFile_IOUSB.h"
#include "LinkL2Frame.h"
#include "SerialPort.h"
#include "TempSession.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

// The folder of the programs: TVX_BIN_DIR, else this test program's own folder.
std::string BinDir() {
    if (const char* d = std::getenv("TVX_BIN_DIR"); d && *d) return d;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

struct Program {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output

    explicit Program(const std::vector<std::string>& args) {
        int pin[2], pout[2];
        if (::pipe(pin) != 0 || ::pipe(pout) != 0) return;
        const std::string exe = BinDir() + "/telephone_sim";
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pin[0], 0);
            ::dup2(pout[1], 1);
            ::close(pin[1]);
            ::close(pout[0]);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pin[0]);
        ::close(pout[1]);
        in = pin[1];
        out = pout[0];
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
    }
    // The next line of its output, empty after 10 s.
    std::string ReadLine() {
        std::string line;
        char c;
        while (true) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0 || ::read(out, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }
    void Tell(const std::string& cmd) { (void)!::write(in, (cmd + "\n").data(), cmd.size() + 1); }
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Reads frames from io until want came or 10 s passed.
std::vector<Bytes> ReadFrames(CFile_IOFrame& io, size_t want) {
    std::vector<Bytes> frames;
    Bytes buf(300);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames.size() < want && std::chrono::steady_clock::now() < until) {
        io.TxSpace();
        if (unsigned n = io.Read(buf.data(), buf.size()))
            frames.emplace_back(buf.begin(), buf.begin() + n);
        else
            ::usleep(1000);
    }
    return frames;
}

// Reads transfers from the USB port until want came or 10 s passed.
std::vector<Bytes> ReadFrames(CFile_IOUSB& usb, size_t want) {
    std::vector<Bytes> frames;
    Bytes buf(CFile_IOUSB::RX_BUFFER_SIZE);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames.size() < want && std::chrono::steady_clock::now() < until) {
        if (unsigned n = usb.Read(buf.data(), static_cast<unsigned>(buf.size())))
            frames.emplace_back(buf.begin(), buf.begin() + n);
        else
            ::usleep(1000);
    }
    return frames;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(TelephoneProgram, PublishesItsLineAndServesIt) {
    plat::testing::TempSession session;
    const std::string logFile = (session.root() / "phone.log").string();
    Program prog({"--com", "7", "--baud", "115200", "--log", logFile});
    ASSERT_GT(prog.pid, 0);
    const std::string pty = prog.ReadLine();
    ASSERT_EQ(pty.rfind("PTY /dev/", 0), 0u) << pty;
    EXPECT_EQ(prog.ReadLine(), "COM7 " + pty.substr(4));
    EXPECT_EQ(plat::serialDevicePath("COM7"), pty.substr(4));

    CFile_IOFrame io;
    ASSERT_EQ(io.Open("COM7", 300, 4, 115200, 1, 0, 0), 1);
    Bytes f = Frame(2, CTRL_CONNECT);
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{Frame(2, CTRL_CONNECT_ACK)}));

    // A fault asked for on its input applies to the next answer.
    prog.Tell("fault corrupt-checksum");
    ::usleep(100000);
    f = Frame(2, CTRL_DATA, {0x0D, 0x11, 0x13});
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    auto bad = ReadFrames(io, 1);
    ASSERT_EQ(bad.size(), 1u);
    uint8_t ctrl;
    EXPECT_EQ(L2FrameCheck(bad[0].data(), bad[0].size(), &ctrl), L2Check::BadChecksum);
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{f}));

    prog.Tell("send 2 41 42");
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{Frame(2, CTRL_DATA, {0x41, 0x42})}));
    prog.Tell("quit");
    EXPECT_EQ(prog.Wait(), 0);

    std::ifstream in(logFile);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string log = ss.str();
    for (const char* line : {"RX S02 CONNECT: 01 02 FD 01 01 01", "TX S02 CONNECT_ACK: 01 02 FD 02 02 01",
                             "TX S02 DATA (corrupt checksum):", "RX S02 DATA: 01 02 FD 04 0D 11 13"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(TelephoneProgram, ServesAUsbDeviceAndIsUnplugged) {
    plat::testing::TempSession session;
    const std::string logFile = (session.root() / "phone.log").string();
    Program prog({"--usb", "3", "--log", logFile});
    ASSERT_GT(prog.pid, 0);
    ASSERT_EQ(prog.ReadLine(), "USB \\\\.\\TVXUSB3");

    const Bytes connect = Frame(2, CTRL_CONNECT), data = Frame(2, CTRL_DATA, {0xA5, 0xD4, 0xF1, 0x00});
    {
        CFile_IOUSB usb;
        ASSERT_EQ(usb.Open("\\\\.\\TVXUSB3"), 1);
        ASSERT_EQ(usb.Write(connect.data(), connect.size()), connect.size());
        EXPECT_EQ(ReadFrames(usb, 1), (std::vector<Bytes>{Frame(2, CTRL_CONNECT_ACK)}));
        ASSERT_EQ(usb.Write(data.data(), data.size()), data.size());
        EXPECT_EQ(ReadFrames(usb, 1), (std::vector<Bytes>{data}));

        // Unplugged: the port's read fails and the port closes, so that its
        // writes fail too. Until then the port is used as the scan pass does.
        prog.Tell("unplug");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Bytes buf(CFile_IOUSB::RX_BUFFER_SIZE);
        while (std::chrono::steady_clock::now() < until) {
            usb.Read(buf.data(), static_cast<unsigned>(buf.size()));
            if (usb.Write(data.data(), data.size()) == 0) break;
            ::usleep(1000);
        }
        EXPECT_EQ(usb.Write(data.data(), data.size()), 0u);
        EXPECT_EQ(usb.Read(buf.data(), static_cast<unsigned>(buf.size())), 0u);
    }
    CFile_IOUSB again;
    EXPECT_EQ(again.Open("\\\\.\\TVXUSB3"), 0) << "no device while unplugged";
    prog.Tell("plug");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!again.Open("\\\\.\\TVXUSB3") && std::chrono::steady_clock::now() < until) ::usleep(10000);
    ASSERT_EQ(again.Write(connect.data(), connect.size()), connect.size());
    EXPECT_EQ(ReadFrames(again, 1), (std::vector<Bytes>{Frame(2, CTRL_CONNECT_ACK)}));
    prog.Tell("quit");
    EXPECT_EQ(prog.Wait(), 0);

    const std::string log = ReadFile(logFile);
    for (const char* line : {"usb: \\\\.\\TVXUSB3 plugged in", "usb: host opened", "RX S02 CONNECT: 01 02 FD 01 01 01",
                             "TX S02 DATA: 01 02 FD 04 A5 D4 F1 00", "usb: \\\\.\\TVXUSB3 unplugged"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(TelephoneProgram, RefusesBadOptions) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--com", "10"},
                                          {"--baud", "x"},
                                          {"--what"},
                                          {"--usb", "10"},
                                          {"--usb", "-1"},
                                          {"--usb", "3", "--com", "2"}}) {
        Program prog(args);
        EXPECT_EQ(prog.Wait(), 2);
    }
}
