#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "SerialPort.h"
#include "TempSession.h"
#include "TestPty.h"

namespace {

using Pty = plat::testing::TestPty;

// Reads from fd until want bytes came or a second passed.
std::vector<uint8_t> ReadFd(int fd, size_t want) {
    std::vector<uint8_t> got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.insert(got.end(), buf, buf + n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

}  // namespace

TEST(SerialPorts, ComNamesMapThroughPortsConf) {
    plat::testing::TempSession session;
    EXPECT_EQ(plat::serialPortsFile(), (session.configDir() / "Tavrix" / "Ports.conf").string());
    EXPECT_EQ(plat::serialDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(plat::serialDevicePath("COM9"), "/dev/ttyS8");
    EXPECT_EQ(plat::serialDevicePath("com3"), "/dev/ttyS2");
    for (const char* bad : {"COM0", "COM10", "LPT1", "", "COM", "/dev/ttyS0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(plat::serialDevicePath(bad), "");
    }
    ASSERT_TRUE(plat::setSerialDevicePath(2, "/dev/ttyUSB0"));
    ASSERT_TRUE(plat::setSerialDevicePath(5, "/dev/pts/7"));
    EXPECT_EQ(plat::serialDevicePath("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(plat::serialDevicePath("COM5"), "/dev/pts/7");
    EXPECT_EQ(plat::serialDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_FALSE(plat::setSerialDevicePath(0, "/dev/null"));
    EXPECT_FALSE(plat::setSerialDevicePath(10, "/dev/null"));
}

TEST(SerialPorts, HandWrittenPortsConfIsRead) {
    plat::testing::TempSession session;
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    std::ofstream(session.configDir() / "Tavrix" / "Ports.conf")
        << "[Ports]\nCOM4=/dev/ttyACM1\ncom6 = /dev/ttyUSB3 \n[Other]\nCOM5=/dev/x\n";
    EXPECT_EQ(plat::serialDevicePath("COM4"), "/dev/ttyACM1");
    EXPECT_EQ(plat::serialDevicePath("COM6"), "/dev/ttyUSB3");
    EXPECT_EQ(plat::serialDevicePath("COM5"), "/dev/ttyS4");
    // Writing an entry replaces it whatever the case of its key.
    ASSERT_TRUE(plat::setSerialDevicePath(6, "/dev/pts/9"));
    EXPECT_EQ(plat::serialDevicePath("COM6"), "/dev/pts/9");
    EXPECT_EQ(plat::serialDevicePath("COM4"), "/dev/ttyACM1");
}

TEST(SerialPorts, WithoutXdgConfigHomeUsesHome) {
    plat::testing::TempSession session;
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::serialPortsFile(), (session.root() / ".config" / "Tavrix" / "Ports.conf").string());
}

TEST(SerialPorts, LineSettings) {
    struct Case {
        plat::SerialLine line;
        bool ok;
        bool crtscts;
        speed_t speed;
    };
    const Case cases[] = {
        {{57600, true}, true, true, B57600},     {{9600, false}, true, false, B9600},
        {{115200, false}, true, false, B115200}, {{12345, false}, false, false, B0},
        {{0, false}, false, false, B0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.baud);
        termios t{};
        ASSERT_EQ(plat::makeTermios(c.line, &t), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        // Nothing may translate or swallow a byte.
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    }
}

TEST(SerialPorts, OpenFailuresSayWhy) {
    std::string why;
    plat::SerialPort p;
    EXPECT_FALSE(p.open("/dev/tvx-no-such-tty", &why));
    EXPECT_EQ(why, "no such device");
    EXPECT_FALSE(p.open("/dev/null", &why));
    EXPECT_EQ(why, "not a serial device");
    EXPECT_FALSE(p.isOpen());
}

TEST(SerialPorts, PermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens everything";
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    ASSERT_EQ(::chmod(pty.slave().c_str(), 0), 0);
    plat::SerialPort p;
    std::string why;
    EXPECT_FALSE(p.open(pty.slave(), &why));
    EXPECT_EQ(why, "permission denied");
}

TEST(SerialPorts, SecondOpenerIsRefusedAlsoFromAnotherProcess) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    plat::SerialPort first;
    std::string why;
    ASSERT_TRUE(first.open(pty.slave(), &why)) << why;
    plat::SerialPort second;
    EXPECT_FALSE(second.open(pty.slave(), &why));
    EXPECT_EQ(why, "busy");

    pid_t pid = ::fork();
    if (pid == 0) {
        plat::SerialPort other;
        std::string w;
        ::_exit(!other.open(pty.slave(), &w) && w == "busy" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Free again once closed.
    first.close();
    EXPECT_TRUE(second.open(pty.slave(), &why)) << why;
}

// A pseudo-terminal has no modem lines; it counts as a cable to a live peer.
TEST(SerialPorts, RawBytesBothWaysAndAPseudoTerminalHasDsrAndCts) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    plat::SerialPort p;
    std::string why;
    ASSERT_TRUE(p.open(pty.slave(), &why)) << why;
    ASSERT_TRUE(p.setLine({57600, true}, &why)) << why;
    EXPECT_TRUE(p.isPseudoTerminal());
    EXPECT_FALSE(p.hasModemLines());
    unsigned lines = 0;
    EXPECT_TRUE(p.modemLines(&lines, &why)) << why;
    EXPECT_EQ(lines, unsigned(plat::SerialPort::DSR | plat::SerialPort::CTS));

    std::vector<uint8_t> all;
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(v));
    ASSERT_EQ(p.write(all.data(), all.size()), 256);
    EXPECT_EQ(ReadFd(pty.master(), 256), all);

    ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
    std::vector<uint8_t> got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 256 && std::chrono::steady_clock::now() < until) {
        uint8_t buf[100];
        long n = p.read(buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, all);
    // Nothing waiting: a read returns at once with nothing.
    uint8_t b;
    EXPECT_EQ(p.read(&b, 1), 0);
}
