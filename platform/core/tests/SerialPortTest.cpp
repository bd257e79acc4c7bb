/*
 * Checks how COM names map to devices, how a line is set up and how an open port behaves, against
 * temporary config folders and pseudo-terminals. The mapping tests create a TempSession first, and
 * Ports.conf is then looked up beneath its folder. The port tests open the slave end of a Pty
 * through SerialPort and play the far device at the master end. Tests of exclusive use fork
 * children that report by exit code, since an expectation failing in a child would not reach the
 * parent's test run.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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
    // The deadline is five seconds. It is checked only between reads, so fd has to be non-blocking
    // for it to hold: a blocking read with nothing to deliver would sit past it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        // An empty read and a failed one are treated alike: wait a millisecond and try again. A
        // lasting error therefore shows up only as a result shorter than want, which the callers
        // catch by comparing contents.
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
    // Without an entry in Ports.conf, COMn stands for /dev/ttyS(n-1), so COM9 gives ttyS8. The
    // case of the letters does not matter.
    EXPECT_EQ(plat::serialDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(plat::serialDevicePath("COM9"), "/dev/ttyS8");
    EXPECT_EQ(plat::serialDevicePath("com3"), "/dev/ttyS2");
    // Just COM1 to COM9 are names: 0 and 10 lie right outside the range, and a device path is not
    // passed through. The answer to a bad name is an empty string.
    for (const char* bad : {"COM0", "COM10", "LPT1", "", "COM", "/dev/ttyS0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(plat::serialDevicePath(bad), "");
    }
    // The second write must keep the entry of the first, and COM1, which has no entry, must keep
    // its default.
    ASSERT_TRUE(plat::setSerialDevicePath(2, "/dev/ttyUSB0"));
    ASSERT_TRUE(plat::setSerialDevicePath(5, "/dev/pts/7"));
    EXPECT_EQ(plat::serialDevicePath("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(plat::serialDevicePath("COM5"), "/dev/pts/7");
    EXPECT_EQ(plat::serialDevicePath("COM1"), "/dev/ttyS0");
    // The setter keeps the same range of 1 to 9 as the lookup and answers false outside it.
    EXPECT_FALSE(plat::setSerialDevicePath(0, "/dev/null"));
    EXPECT_FALSE(plat::setSerialDevicePath(10, "/dev/null"));
}

TEST(SerialPorts, HandWrittenPortsConfIsRead) {
    plat::testing::TempSession session;
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    // The stream is a temporary that ends with the statement, so the text is flushed and the file
    // closed before the first lookup.
    std::ofstream(session.configDir() / "Tavrix" / "Ports.conf")
        << "[Ports]\nCOM4=/dev/ttyACM1\ncom6 = /dev/ttyUSB3 \n[Other]\nCOM5=/dev/x\n";
    EXPECT_EQ(plat::serialDevicePath("COM4"), "/dev/ttyACM1");
    // This entry was written as "com6 = /dev/ttyUSB3 ", so the key's case and the blanks around
    // key and value must drop out.
    EXPECT_EQ(plat::serialDevicePath("COM6"), "/dev/ttyUSB3");
    // The COM5 line stands under [Other] and must not count, which leaves the default ttyS4.
    EXPECT_EQ(plat::serialDevicePath("COM5"), "/dev/ttyS4");
    // Writing an entry replaces it whatever the case of its key.
    ASSERT_TRUE(plat::setSerialDevicePath(6, "/dev/pts/9"));
    // The file held the key as "com6". If the new value were merely added as a second key, this
    // lookup could still find the old one.
    EXPECT_EQ(plat::serialDevicePath("COM6"), "/dev/pts/9");
    EXPECT_EQ(plat::serialDevicePath("COM4"), "/dev/ttyACM1");
}

TEST(SerialPorts, WithoutXdgConfigHomeUsesHome) {
    plat::testing::TempSession session;
    ::unsetenv("XDG_CONFIG_HOME");
    // The variable is unset only after the session is built. The path then falls back to .config
    // in the home folder, which here is the session's root.
    EXPECT_EQ(plat::serialPortsFile(), (session.root() / ".config" / "Tavrix" / "Ports.conf").string());
}

TEST(SerialPorts, LineSettings) {
    struct Case {
        plat::SerialLine line;
        bool ok;
        // Whether hardware flow control is expected, which the second value of the line asks for.
        // This and speed are not looked at when ok is false.
        bool crtscts;
        speed_t speed;
    };
    // 12345 has no B constant, yet it is accepted and shows as B38400 in the termios. Baud 0 is
    // the one row that is refused.
    const Case cases[] = {
        {{57600, true}, true, true, B57600},     {{9600, false}, true, false, B9600},
        {{115200, false}, true, false, B115200}, {{12345, false}, true, false, B38400},
        {{0, false}, false, false, B0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.baud);
        termios t{};
        ASSERT_EQ(plat::makeTermios(c.line, &t), c.ok);
        // A refused line leaves no settings worth checking in t.
        if (!c.ok) continue;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        // CSIZE is a mask of several bits, so it is compared with CS8 as a whole; a test for
        // non-zero would also pass for CS7.
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_NE(t.c_cflag & HUPCL, 0u) << "DTR and RTS drop at close";
        // Nothing may translate or swallow a byte.
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
        // With OPOST on, a 0x0A could go out as 0x0D 0x0A.
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        // ICANON would hold input back until a line end, and ISIG would turn a 0x03 byte into an
        // interrupt signal instead of data.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    }
}

TEST(SerialPorts, OpenFailuresSayWhy) {
    std::string why;
    plat::SerialPort p;
    EXPECT_FALSE(p.open("/dev/tvx-no-such-tty", &why));
    EXPECT_EQ(why, "no such device");
    // /dev/null exists and can be opened, so this refusal has to come from a check that the file
    // is a terminal, not from the open itself.
    EXPECT_FALSE(p.open("/dev/null", &why));
    EXPECT_EQ(why, "not a serial device");
    EXPECT_FALSE(p.isOpen());
}

TEST(SerialPorts, PermissionDenied) {
    // Root passes over the mode bits, so the chmod below would not keep it out.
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
    // Both ports live in one process here. A lock that belongs to the process, such as a classic
    // fcntl record lock, would let this second open through.
    EXPECT_FALSE(second.open(pty.slave(), &why));
    EXPECT_EQ(why, "busy");

    pid_t pid = ::fork();
    if (pid == 0) {
        // The child inherits the descriptor of first, but this is an open of its own and must be
        // refused as well. It leaves through _exit so that neither the inherited objects'
        // destructors nor the test framework's exit work run twice.
        plat::SerialPort other;
        std::string w;
        ::_exit(!other.open(pty.slave(), &w) && w == "busy" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Free again once closed.
    first.close();
    // The object that was refused above can be used again; a failed open does not spoil it.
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
    // There are no modem lines to ask for, yet the call succeeds and reports exactly DSR and CTS,
    // so code that waits for these two goes on.
    EXPECT_TRUE(p.modemLines(&lines, &why)) << why;
    EXPECT_EQ(lines, unsigned(plat::SerialPort::DSR | plat::SerialPort::CTS));

    std::vector<uint8_t> all;
    // All 256 values include NUL, CR, LF, 0x03, and XON and XOFF (0x11 and 0x13), the bytes a line
    // that is not raw would change or swallow.
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(v));
    ASSERT_EQ(p.write(all.data(), all.size()), 256);
    EXPECT_EQ(ReadFd(pty.master(), 256), all);

    ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
    std::vector<uint8_t> got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 256 && std::chrono::steady_clock::now() < until) {
        // The buffer is smaller than the data, so at least three reads are needed, for example
        // 100, 100 and 56 bytes, and the order across reads is tested too.
        uint8_t buf[100];
        long n = p.read(buf, sizeof buf);
        // Zero only means that nothing has come yet. A negative n must stop the test here, because
        // buf + n would point before the buffer.
        ASSERT_GE(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, all);
    // Nothing waiting: a read returns at once with nothing.
    uint8_t b;
    EXPECT_EQ(p.read(&b, 1), 0);
}

namespace {

// A second local user for the run of one test, removed again at its end.
struct OtherUser {
    // The process id keeps test runs that go on at the same time from asking for the same account
    // name.
    std::string name = "tvxt" + std::to_string(::getpid());
    // Zero means that no user was made. Root has that id, so a created account cannot have it, and
    // both the test and the destructor go by it.
    uid_t uid = 0;
    gid_t gid = 0;
    std::string why;  // why there is none
    OtherUser() {
        if (::geteuid() != 0) {
            why = "creating a user needs root";
            return;
        }
        const std::string add = "useradd -M -N -r -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        // The account is looked up only after useradd succeeded, so one that already had this name
        // is not taken over.
        passwd* pw = std::system(add.c_str()) == 0 ? ::getpwnam(name.c_str()) : nullptr;
        if (!pw) {
            why = "useradd failed";
            return;
        }
        // getpwnam returns static storage that a later lookup may overwrite, so the ids are copied
        // at once.
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    ~OtherUser() {
        // The uid is set only when this object created the account, so userdel cannot hit one that
        // was there before.
        if (uid) (void)!std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
    }
    // Runs fn in a child process as this user; the child's pid.
    template <class Fn>
    pid_t Run(Fn fn) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The order matters: setgroups and setgid need root's rights, and setuid gives them up
            // for good. Exit code 99 tells a failure here from the codes that fn returns.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
            ::_exit(fn());
        }
        return pid;
    }
};

// Waits for the child and reaps it, so it can be called once per pid. A child ended by a signal
// gives -1, which no exit code can be.
int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SerialPorts, KilledHolderLeavesThePortFreeAlsoForANormalUser) {
    OtherUser user;
    if (!user.uid) GTEST_SKIP() << "no second user: " << user.why;
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    // The second user must own the terminal; otherwise its open could fail for lack of permission
    // instead of for the lock.
    ASSERT_EQ(::chown(pty.slave().c_str(), user.uid, user.gid), 0);
    const std::string path = pty.slave();
    auto openOnce = [path] {
        plat::SerialPort p;
        std::string why;
        // 0 means opened, 2 means refused as busy and 1 any other failure, so that a permission
        // problem is not mistaken for the lock.
        return p.open(path, &why) ? 0 : why == "busy" ? 2 : 1;
    };

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The holder writes one byte once it has the port. Without that signal the next opener might
    // run first and find the port free.
    const pid_t holder = user.Run([&] {
        plat::SerialPort p;
        std::string why;
        if (!p.open(path, &why)) return 1;
        (void)!::write(ready[1], "1", 1);
        // The holder never leaves by itself, so SIGKILL ends it and no destructor or close() runs.
        // Only the kernel's closing of its descriptors can free the port.
        for (;;) ::pause();
    });
    ::close(ready[1]);  // a holder that fails ends the read below
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the holder could not open the port";
    EXPECT_EQ(ExitCode(user.Run(openOnce)), 2) << "a second program is kept out while the holder lives";

    ::kill(holder, SIGKILL);
    // Waiting here makes sure that the holder has ended before the next try. Its result is -1 by
    // design and is not checked.
    ExitCode(holder);
    EXPECT_EQ(ExitCode(user.Run(openOnce)), 0) << "the next opener gets the port at once";
    ::close(ready[0]);
}

TEST(SerialPorts, HangUpOfTheFarSideMakesTheLineGone) {
    Pty pty;
    plat::SerialPort p;
    std::string why;
    ASSERT_TRUE(p.open(pty.slave(), &why)) << why;
    ASSERT_TRUE(p.setLine({57600, false}, &why)) << why;
    uint8_t buf[16];
    // On a live line an empty read is 0 and not an error; after the hang-up the same call must
    // give -1, so callers can tell silence from loss.
    EXPECT_EQ(p.read(buf, sizeof buf), 0);
    EXPECT_FALSE(p.isGone());
    pty.HangUp();
    EXPECT_EQ(p.read(buf, sizeof buf), -1);
    EXPECT_TRUE(p.isGone());
    EXPECT_EQ(p.write("x", 1), -1);
}

TEST(SerialPorts, InputFromBeforeTheOpenIsThrownAway) {
    Pty pty;
    pty.Write({0xA5, 0x01, 0x02});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the bytes reach the slave's queue
    plat::SerialPort p;
    std::string why;
    ASSERT_TRUE(p.open(pty.slave(), &why)) << why;
    uint8_t buf[16];
    // Open has to drop the three queued bytes, or a stale 0xA5 could pass for the start of an
    // answer.
    EXPECT_EQ(p.read(buf, sizeof buf), 0);
    // A byte sent after the open must arrive, which shows that only the old input was dropped.
    pty.Write({0x33});
    EXPECT_EQ(ReadFd(p.fd(), 1), std::vector<uint8_t>{0x33});
}

TEST(SerialPorts, AnyRateTheDeviceTakes) {
    // Rates such as 14400, 56000 and 12345 have no B constant. The far side must still see the
    // exact number, not the nearest standard rate.
    for (uint32_t baud : {110u, 14400u, 56000u, 57600u, 128000u, 256000u, 12345u}) {
        SCOPED_TRACE(baud);
        Pty pty;
        plat::SerialPort p;
        std::string why;
        ASSERT_TRUE(p.open(pty.slave(), &why)) << why;
        ASSERT_TRUE(p.setLine({baud, false}, &why)) << why;
        EXPECT_EQ(pty.Baud(), baud);
    }
    Pty pty;
    plat::SerialPort p;
    std::string why;
    ASSERT_TRUE(p.open(pty.slave(), &why)) << why;
    // Zero is refused on an open port too, and the message names the rate.
    EXPECT_FALSE(p.setLine({0, false}, &why));
    EXPECT_EQ(why, "baud rate 0 not supported");
}

TEST(SerialPorts, PortsConfThatIsNoRegularFileIsNotRead) {
    plat::testing::TempSession session;
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    ASSERT_EQ(::mkfifo(plat::serialPortsFile().c_str(), 0600), 0);
    std::string note;
    // The lookup still answers with the default, and the note tells the caller why Ports.conf was
    // passed over.
    EXPECT_EQ(plat::serialDevicePath("COM2", &note), "/dev/ttyS1");  // a FIFO would block here for good
    EXPECT_EQ(note, plat::serialPortsFile() + " is not a regular file, default device used");
    EXPECT_FALSE(plat::setSerialDevicePath(2, "/dev/ttyUSB0"));
}

TEST(SerialPorts, RelativeDevicePathIsTakenFromPortsConfsFolder) {
    plat::testing::TempSession session;
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    // A relative path is joined to the folder of Ports.conf as plain text: "../tty4" keeps its
    // dots and is not shortened.
    std::ofstream(plat::serialPortsFile()) << "[Ports]\nCOM3=dev/line3\nCOM4=../tty4\n";
    const std::string dir = (session.configDir() / "Tavrix").string();
    EXPECT_EQ(plat::serialDevicePath("COM3"), dir + "/dev/line3");
    EXPECT_EQ(plat::serialDevicePath("COM4"), dir + "/../tty4");
}
