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
#include "Settings.h"
#include "TempSession.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer starts at the largest size the frame can take, payload plus L2_OVERHEAD, and is then
// cut to the length that L2FrameBuild reports. Tests compare whole vectors, so no spare bytes may
// stay at the end.
Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

// The folder of the programs: TVX_BIN_DIR, else this test program's own folder.
std::string BinDir() {
    // A TVX_BIN_DIR that is set but empty counts as not set.
    if (const char* d = std::getenv("TVX_BIN_DIR"); d && *d) return d;
    // On Linux this link names the running executable itself, so the result does not depend on the
    // working directory the tests are started from.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Owns one child process and the test's ends of the three pipes to it; -1 marks a pid or
// descriptor that is not held. The destructor stops the child, so a test that leaves early through
// an ASSERT leaves no process behind. Do not copy one: both copies would close the same
// descriptors and signal the same child.
struct Program {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
    int err = -1;  // its standard error

    explicit Program(const std::vector<std::string>& args, const std::string& name = "telephone_sim") {
        int pin[2], pout[2], perr[2];
        // If a pipe cannot be made, pid stays -1, which the tests notice with ASSERT_GT(prog.pid,
        // 0).
        if (::pipe(pin) != 0 || ::pipe(pout) != 0 || ::pipe(perr) != 0) return;
        const std::string exe = BinDir() + "/" + name;
        pid = ::fork();
        // The child puts its pipe ends on descriptors 0, 1 and 2 and closes its copies of the
        // parent's ends. If it kept the write end of its own standard input, it would see no end
        // of file there after the parent closes its end.
        if (pid == 0) {
            ::dup2(pin[0], 0);
            ::dup2(pout[1], 1);
            ::dup2(perr[1], 2);
            ::close(pin[1]);
            ::close(pout[0]);
            ::close(perr[0]);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            // execv takes pointers to writable characters, which the const args cannot give. The
            // copy provides them and has to stay in scope until execv has replaced the process.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            // execv needs the list to end in a null pointer and returns only when it fails. The
            // child then leaves through _exit, which skips the exit handlers and output buffers
            // inherited from the test program, and Wait() reports 127.
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pin[0]);
        ::close(pout[1]);
        ::close(perr[1]);
        in = pin[1];
        // The parent's copies of the write ends are closed by now. Were they still open, ReadAll()
        // would get no end of file when the child exits and would wait until its poll times out.
        out = pout[0];
        err = perr[0];
    }
    ~Program() {
        // The check matters beyond skipping needless work: kill with pid -1 would signal every
        // process the user may signal. Wait() also sets pid to -1, so a child already collected is
        // not signalled again. The waitpid after the signal has no time limit.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        if (err >= 0) ::close(err);
    }
    // The next line of its output (or of its standard error), empty after 10 s.
    std::string ReadLine() { return ReadLineOf(out); }
    std::string ReadErrLine() { return ReadLineOf(err); }
    // Reads one byte at a time so that nothing after the newline is taken from the pipe; the next
    // ReadLine() or a following ReadAll() on the same descriptor gets it.
    static std::string ReadLineOf(int fd) {
        std::string line;
        char c;
        while (true) {
            pollfd p{fd, POLLIN, 0};
            // A timeout, an end of file and an error all give an empty string, and a line begun
            // but not finished is dropped. The 10 s start again with each byte. An empty line
            // looks the same to the caller.
            if (::poll(&p, 1, 10000) <= 0 || ::read(fd, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }
    // Everything it writes to fd until it closes it (10 s at most).
    static std::string ReadAll(int fd) {
        std::string all;
        char buf[512];
        pollfd p{fd, POLLIN, 0};
        // The 10 s limit each wait for more output, not the whole call, so a program that keeps
        // writing is read for longer.
        while (::poll(&p, 1, 10000) > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // Zero means that the write end is closed, a negative value is an error; what was read
            // until then is still returned.
            if (n <= 0) break;
            all.append(buf, static_cast<size_t>(n));
        }
        return all;
    }
    // Sends the command and its newline in one write; the program runs a command only once the
    // newline has come. Returning from here does not mean the command has been carried out, so a
    // test has to wait for a visible effect or pause. The "(void)!" quiets the compiler's warning
    // about the unused result.
    void Tell(const std::string& cmd) { (void)!::write(in, (cmd + "\n").data(), cmd.size() + 1); }
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The process is collected now and the system may give its number to another one, so the
        // destructor must not signal it.
        pid = -1;
        // A child killed by a signal gives -1, not an exit code. A test that sends SIGTERM and
        // expects 0 therefore proves that the program caught the signal and ended in the normal
        // way.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Reads frames from io until want came or 10 s passed.
std::vector<Bytes> ReadFrames(CFile_IOFrame& io, size_t want) {
    std::vector<Bytes> frames;
    // As large as the frame limit of 300 that the tests pass to io.Open().
    Bytes buf(300);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // On a timeout the frames that did come are returned, so the caller's comparison fails and
    // shows them instead of hanging. Reading stops as soon as want is reached; a surplus frame is
    // left for the next call and would upset its comparison.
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
        // Each read that returns bytes is taken as one whole frame; 0 means nothing to fetch yet,
        // and the short sleep keeps the loop from spinning.
        if (unsigned n = usb.Read(buf.data(), static_cast<unsigned>(buf.size())))
            frames.emplace_back(buf.begin(), buf.begin() + n);
        else
            ::usleep(1000);
    }
    return frames;
}

// A file that does not exist reads as an empty string. QuietSilencesStandardErrorOnly relies on
// this for its cases without a log file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(TelephoneProgram, PublishesItsLineAndServesIt) {
    // Declared before the Program so that it is destroyed after it: the child has ended before its
    // session goes away.
    plat::testing::TempSession session;
    const std::string logFile = (session.root() / "phone.log").string();
    Program prog({"--com", "7", "--baud", "115200", "--log", logFile});
    ASSERT_GT(prog.pid, 0);
    const std::string pty = prog.ReadLine();
    ASSERT_EQ(pty.rfind("PTY /dev/", 0), 0u) << pty;
    // substr(4) cuts off "PTY ", so "PTY /dev/pts/5" would leave "/dev/pts/5". The program writes
    // Ports.conf before it prints these lines, so the entry can be checked without waiting.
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
    // In ASCII these are carriage return, XON and XOFF, which a terminal line with input
    // translation or software flow control would change or swallow. The second echo below must
    // return them unaltered.
    f = Frame(2, CTRL_DATA, {0x0D, 0x11, 0x13});
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    auto bad = ReadFrames(io, 1);
    ASSERT_EQ(bad.size(), 1u);
    uint8_t ctrl;
    EXPECT_EQ(L2FrameCheck(bad[0].data(), bad[0].size(), &ctrl), L2Check::BadChecksum);
    // The fault is used up by the first answer, so the same block sent again comes back intact.
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{f}));

    // Hex bytes with or without blanks.
    for (const auto& [hex, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"41 42", {0x41, 0x42}}, {"4142", {0x41, 0x42}}, {"41 4 2", {0x41, 0x04, 0x02}}, {"a5D4", {0xA5, 0xD4}}}) {
        SCOPED_TRACE(hex);
        // This needs the link on service 2 that was opened above; without it the program would
        // only complain. In "41 4 2" the lone digits are bytes of their own, giving 41 04 02.
        prog.Tell("send 2 " + hex);
        EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{Frame(2, CTRL_DATA, bytes)}));
    }
    // A PIN block on the configuration service.
    f = Frame(1, CTRL_CONNECT);
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    ASSERT_EQ(ReadFrames(io, 1).size(), 1u);
    f = Frame(1, CTRL_DATA, {0x18, 0x01, 0x04, '7', '3', '9', '1'});
    ASSERT_EQ(io.Write(f.data(), f.size()), f.size());
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{f}));
    prog.Tell("quit");
    EXPECT_EQ(prog.Wait(), 0);

    // Read only after Wait(), when the program has ended and the log is complete.
    std::ifstream in(logFile);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string log = ss.str();
    for (const char* line :
         {"RX S02 CONNECT: 01 02 FD 01 01 01", "TX S02 CONNECT_ACK: 01 02 FD 02 02 01",
          "TX S02 DATA (corrupt checksum):", "RX S02 DATA: 01 02 FD 04 0D 11 13",
          "RX S01 DATA: 01 01 FE 04 18 01 04 ** ** ** ** ** **", "TX S01 DATA: 01 01 FE 04 18 01 04 ** ** ** ** ** **"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // These are the PIN's digits 7391 as hex ASCII. The log must show them neither for the block
    // received nor for its echo; the expected lines above mask the four digits and the two bytes
    // that end the frame.
    EXPECT_EQ(log.find("37 33 39 31"), std::string::npos) << log;
}

TEST(TelephoneProgram, ServesAUsbDeviceAndIsUnplugged) {
    plat::testing::TempSession session;
    const std::string logFile = (session.root() / "phone.log").string();
    Program prog({"--usb", "3", "--log", logFile});
    ASSERT_GT(prog.pid, 0);
    ASSERT_EQ(prog.ReadLine(), "USB \\\\.\\TVXUSB3");

    const Bytes connect = Frame(2, CTRL_CONNECT), data = Frame(2, CTRL_DATA, {0xA5, 0xD4, 0xF1, 0x00});
    {
        // The inner block destroys this port before the test opens the device again through a
        // second one.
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
        // The unplug takes effect at some moment after Tell() returns, so blocks may still pass
        // for a while; their echoes are read and thrown away. The first write that returns 0 ends
        // the loop. If none does within 10 s, the check after the loop fails.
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
    // "plug" is also carried out later, so opening is retried. If it does not succeed in time, the
    // write below fails the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!again.Open("\\\\.\\TVXUSB3") && std::chrono::steady_clock::now() < until) ::usleep(10000);
    // Unplugging dropped the telephone's links, so the service has to be connected afresh before
    // it could carry data.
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
    // The first five fail while the options are parsed: a COM number above 9, a baud rate that is
    // no number, an unknown option, and USB devices outside 0..9. The last is well formed, but
    // --usb and --com exclude each other, which is checked after parsing.
    for (std::vector<std::string> args : {std::vector<std::string>{"--com", "10"},
                                          {"--baud", "x"},
                                          {"--what"},
                                          {"--usb", "10"},
                                          {"--usb", "-1"},
                                          {"--usb", "3", "--com", "2"}}) {
        Program prog(args);
        // Exit code 2 stands for wrong usage, as against 1 for a line or log that cannot be
        // opened. The exact value also tells a refusal from a program that could not be started,
        // which gives 127.
        EXPECT_EQ(prog.Wait(), 2);
    }
}

// --quiet silences standard error; a --log file still gets every line.
TEST(TelephoneProgram, QuietSilencesStandardErrorOnly) {
    plat::testing::TempSession session;
    const std::string logFile = (session.root() / "phone.log").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Where the line-up message is expected. A log file alone already keeps it off standard
        // error, so --quiet makes a difference only when there is no file.
        bool toStderr, toFile;
    } cases[] = {
        {"quiet with a log file", {"--quiet", "--log", logFile}, false, true},
        {"a log file", {"--log", logFile}, false, true},
        {"quiet", {"--quiet"}, false, false},
        {"neither", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two cases write no file, so one left by an earlier case would be mistaken for
        // their output.
        std::filesystem::remove(logFile);
        Program prog(c.args);
        ASSERT_EQ(prog.ReadLine().rfind("PTY /dev/", 0), 0u);
        prog.Tell("quit");
        // Read to the end before Wait(): the child cannot then block on a full pipe while the test
        // waits for its exit.
        const std::string err = Program::ReadAll(prog.err);
        EXPECT_EQ(prog.Wait(), 0);
        EXPECT_EQ(err.find("line up on /dev/") != std::string::npos, c.toStderr) << err;
        EXPECT_EQ(ReadFile(logFile).find("line up on /dev/") != std::string::npos, c.toFile);
    }
    // The folder does not exist, so the log cannot be created and the program ends with 1 before
    // it opens a line.
    Program bad({"--log", (session.root() / "no" / "such" / "phone.log").string()});
    EXPECT_NE(bad.ReadErrLine().find("cannot write the log"), std::string::npos);
    EXPECT_EQ(bad.Wait(), 1);
}

// "fault clear" disarms whatever has not struck yet: the next block comes
// back as it went.
TEST(TelephoneProgram, AClearedFaultDoesNotStrike) {
    plat::testing::TempSession session;
    // With --quiet the log stays off standard error, so the next line read there is a complaint
    // about a command.
    Program prog({"--com", "7", "--quiet"});
    ASSERT_EQ(prog.ReadLine().rfind("PTY /dev/", 0), 0u);
    ASSERT_EQ(prog.ReadLine().rfind("COM7 ", 0), 0u);
    CFile_IOFrame io;
    ASSERT_EQ(io.Open("COM7", 300, 4, 57600, 1, 0, 0), 1);
    const Bytes connect = Frame(2, CTRL_CONNECT), data = Frame(2, CTRL_DATA, {0x41, 0x42});
    ASSERT_EQ(io.Write(connect.data(), connect.size()), connect.size());
    ASSERT_EQ(ReadFrames(io, 1).size(), 1u);
    for (const char* fault : {"drop-tx 3", "drop-rx 2", "corrupt-byte", "corrupt-checksum", "silent 60000",
                              "late 60000", "split 4 500", "garbage 00 11"})
        prog.Tell(std::string("fault ") + fault);
    prog.Tell("fault clear");
    prog.Tell("fault clear now");
    // Commands run in the order they were sent. Once this complaint has arrived, all the faults
    // and the valid "fault clear" before it have been handled, so no pause is needed before
    // sending the block.
    EXPECT_NE(prog.ReadErrLine().find("fault clear: takes no arguments"), std::string::npos);
    ASSERT_EQ(io.Write(data.data(), data.size()), data.size());
    // A fault still armed would show here: the 60000 ms of "silent" and "late" are far beyond the
    // 10 s that ReadFrames waits, and the others would lose, damage, divide or add to the answer.
    EXPECT_EQ(ReadFrames(io, 1), (std::vector<Bytes>{data}));
    prog.Tell("quit");
    EXPECT_EQ(prog.Wait(), 0);
}

// The help speaks of commands and faults, not of the program's source.
TEST(TelephoneProgram, HelpNamesTheDownloadFaults) {
    plat::testing::TempSession session;
    // The line with the download faults is printed only when the program runs with --download.
    Program prog({"--quiet", "--download"});
    ASSERT_EQ(prog.ReadLine().rfind("PTY /dev/", 0), 0u);
    prog.Tell("help");
    prog.Tell("quit");
    const std::string help = Program::ReadAll(prog.out);
    EXPECT_NE(help.find("download faults: drop-reply [n], nak-frame [n]"), std::string::npos) << help;
    EXPECT_NE(help.find("clear disarms them"), std::string::npos) << help;
    EXPECT_EQ(help.find("Parse"), std::string::npos) << help;
    EXPECT_EQ(prog.Wait(), 0);
}

// Every command that cannot be done says why on standard error, one line each.
TEST(TelephoneProgram, CommandsSayWhatIsWrong) {
    plat::testing::TempSession session;
    Program prog({"--quiet"});
    ASSERT_GT(prog.pid, 0);
    ASSERT_EQ(prog.ReadLine().rfind("PTY /dev/", 0), 0u);
    struct Case {
        const char* command;
        const char* says;
    };
    // The order of the checks in "send" shows here: service number first, then the hex, then
    // whether there is data, and the connection last. So "send 2 4x" is reported as bad hex
    // although service 2 is not connected. "dial" exists but is offered only on ISDN, so on a
    // pseudo-terminal it counts as unknown.
    const Case cases[] = {
        {"fault drop", "unknown fault 'drop'; faults: drop-tx [n], drop-rx [n], corrupt-byte, corrupt-checksum,"},
        {"fault silent", "unknown fault 'silent'; faults:"},
        {"fault garbage 0g", "fault garbage: '0g' is not hex"},
        {"send 2 41", "send: service 2 is not connected (a client connects it, or 'connect 2')"},
        {"send 2 4x", "send: '4x' is not hex"},
        {"send 2 414", "send: '414' has an odd number of hex digits"},
        {"send 2", "send: no data bytes given"},
        {"send 16 41", "send: give a service number 1..15, not '16'"},
        {"connect", "connect: give a service number 1..15"},
        {"dial 123", "unknown command 'dial 123' (help lists the commands)"},
        {"bogus", "unknown command 'bogus' (help lists the commands)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        prog.Tell(c.command);
        // Takes exactly one line for each command; a second one would be read as the answer to the
        // next case and fail it.
        const std::string line = prog.ReadErrLine();
        EXPECT_EQ(line.rfind("telephone_sim: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
    }

    // help lists the commands of this kind of line, and the faults.
    prog.Tell("help");
    prog.Tell("quit");
    const std::string help = Program::ReadAll(prog.out);
    for (const char* want : {"connect S", "send S HEX", "fault NAME", "help", "quit", "faults: drop-tx"})
        EXPECT_NE(help.find(want), std::string::npos) << want << "\n" << help;
    // "unplug" belongs to the USB device and must not be listed for a pseudo-terminal.
    EXPECT_EQ(help.find("unplug"), std::string::npos) << help;
    EXPECT_EQ(prog.Wait(), 0);
}

// --com N writes COMn into Ports.conf only while it runs: however it ends, the
// file is as it was (or gone again); an entry changed by someone else meanwhile
// stays, and only COMn is put back.
TEST(TelephoneProgram, PutsPortsConfBackWhenItEnds) {
    const std::string before = "[Ports]\nCOM2=/dev/ttyUSB0\nCOM5=/dev/ttyS7\n";
    struct Case {
        const char* name;
        bool fileBefore;
        int signal;  // 0: "quit"
        bool changedMeanwhile;
    };
    const Case cases[] = {
        {"quit", true, 0, false},
        {"SIGTERM", true, SIGTERM, false},
        {"SIGINT", true, SIGINT, false},
        {"SIGHUP", true, SIGHUP, false},
        {"no file before", false, SIGTERM, false},
        {"changed meanwhile", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::testing::TempSession session;
        const std::string file = plat::serialPortsFile();
        // Without a file its folder is not created either, so the program has to make both and
        // remove both at its end.
        if (c.fileBefore) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::ofstream(file) << before;
        }
        Program prog({"--com", "2"});
        ASSERT_GT(prog.pid, 0);
        const std::string pty = prog.ReadLine().substr(4);
        ASSERT_EQ(prog.ReadLine(), "COM2 " + pty);
        EXPECT_EQ(plat::serialDevicePath("COM2"), pty);
        // The file no longer matches what the program wrote, so at its end it must not put the old
        // contents back, which would undo this change to COM5. It restores COM2 alone, to
        // /dev/ttyUSB0.
        if (c.changedMeanwhile) plat::setSerialDevicePath(5, "/dev/ttyACM0");
        if (c.signal)
            ::kill(prog.pid, c.signal);
        else
            prog.Tell("quit");
        // The file is put back when main returns and its ComEntry is destroyed, so the checks
        // below have to come after Wait().
        EXPECT_EQ(prog.Wait(), 0);
        if (c.changedMeanwhile) {
            EXPECT_EQ(plat::serialDevicePath("COM2"), "/dev/ttyUSB0");
            EXPECT_EQ(plat::serialDevicePath("COM5"), "/dev/ttyACM0");
        } else if (c.fileBefore) {
            EXPECT_EQ(ReadFile(file), before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path()));
        }
    }
}

// The way by hand: the simulated telephone on COM2 in the user's own settings,
// then a client with the link server's default settings; the link opens and
// carries data, and the user's Ports.conf is as before afterwards.
TEST(TelephoneProgram, TheWayByHandOpensALinkAndLeavesPortsConfAsItWas) {
    plat::testing::TempSession session;
    const std::string file = plat::serialPortsFile();
    const std::string before = "[Ports]\nCOM1=/dev/ttyUSB0\n";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << before;
    const auto serverSettings = std::filesystem::path(file).parent_path() / "Tavrixs.conf";
    // With no settings file the link server has to start from its defaults.
    ASSERT_FALSE(std::filesystem::exists(serverSettings));

    Program phone({"--com", "2", "--quiet"});  // its standard error is not read
    ASSERT_GT(phone.pid, 0);
    ASSERT_EQ(phone.ReadLine().rfind("PTY /dev/", 0), 0u);
    ASSERT_EQ(phone.ReadLine().rfind("COM2 /dev/", 0), 0u);

    Program client({"--com", "2", "--blocks", "2"}, "tavrix_demo");
    ASSERT_GT(client.pid, 0);
    // Returns when the demo closes its output, which also leaves time for the whole exchange of
    // two blocks.
    const std::string out = Program::ReadAll(client.out);
    EXPECT_EQ(client.Wait(), 0) << out << Program::ReadAll(client.err);
    for (const char* want : {"connected to the telephone on COM2", "block 1 of 2 echoed in ", "block 2 of 2 echoed in ",
                             "The link server ended by itself", "Demo finished."})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    // The server ran on its defaults, which it writes at its first exit.
    EXPECT_EQ(plat::Settings("Tavrix", "Tavrixs").getInt("Link", "DsrCheck", -1), 1);

    // While the demo holds its link: a block of the telephone's own is shown
    // and the demo goes on; a dropped echo makes it fail after 5 s.
    const struct {
        const char* name;
        const char* command;
        int exit;
        const char* says;
    } cases[] = {
        {"send", "send 1 41 42", 0, "  a block from the telephone that is not the echo: 41 42\n"},
        {"fault drop-tx", "fault drop-tx", 1, "Demo failed: no answer to block "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 300 blocks the demo is still busy when the command reaches the telephone.
        Program demo({"--com", "2", "--blocks", "300"}, "tavrix_demo");
        std::string seen;
        // Five echoed blocks show that the link is up and carrying data, so the command strikes in
        // the middle of the exchange. An empty line means that the demo ended or was silent for 10
        // s.
        while (seen.find("block 5 of 300 echoed") == std::string::npos) {
            const std::string line = demo.ReadLine();
            ASSERT_FALSE(line.empty()) << seen;
            seen += line + "\n";
        }
        phone.Tell(c.command);
        // The rest is appended to what was read before, so the text is searched for in the demo's
        // whole output.
        seen += Program::ReadAll(demo.out);
        EXPECT_EQ(demo.Wait(), c.exit) << seen;
        EXPECT_NE(seen.find(c.says), std::string::npos) << seen;
    }
    // A fault left armed is disarmed before the next client connects.
    phone.Tell("fault drop-tx 2");
    // If the faults stayed armed, the next demo would lose an echo and fail as in the case above.
    phone.Tell("fault clear");
    Program again({"--com", "2", "--blocks", "2"}, "tavrix_demo");
    const std::string out2 = Program::ReadAll(again.out);
    EXPECT_EQ(again.Wait(), 0) << out2;

    phone.Tell("quit");
    EXPECT_EQ(phone.Wait(), 0);
    // One telephone served all the clients in turn, and its COM2 entry stood in the file all the
    // while; the old contents are back only now that it has ended.
    EXPECT_EQ(ReadFile(file), before);
}
