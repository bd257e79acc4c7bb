/*
 * Drives CFile_IOFrame over pseudo-terminals: a device path is set for a COM number, the port is
 * opened by its COM name, and the test plays the far end through TestPty. The path has to be set
 * before Open. Tests that look at trace text run their body in RunTracedChild, since the logger
 * decides only once per process whether it traces. Such a body can't report through the test
 * macros, so it returns 0 for success or a number that tells which step failed, and the parent
 * checks that code and then the trace.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "CFile_IOFrame.h"
#include "ChildTrace.h"
#include "PortFailure.h"
#include "SerialPort.h"
#include "TempSession.h"
#include "TestPty.h"
#include "Trace.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Limit for the bytes of one frame before stuffing. It also sets the smallest buffer that Read
// accepts, whatever the size of the frame that waits.
constexpr unsigned kMaxFrame = 126;

// A port COM3 on a fresh pseudo-terminal, opened without modem-line checks.
struct OpenPort {
    // The order of these members matters: they are destroyed in reverse, so the port goes first,
    // while its terminal and the session still exist.
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    CFile_IOFrame io;
    explicit OpenPort(unsigned maxFrame = kMaxFrame, unsigned txCount = 4) {
        plat::setSerialDevicePath(3, pty.slave());
        opened = io.Open("COM3", maxFrame, txCount, 57600, 1, 0, 0);
    }
    // Reads frames until want came or 5 s passed.
    std::vector<Bytes> ReadFrames(size_t want) {
        // On a timeout the frames gathered so far are returned without a failure, so callers must
        // check the result themselves.
        std::vector<Bytes> frames;
        Bytes buf(kMaxFrame);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (frames.size() < want && std::chrono::steady_clock::now() < until) {
            // Read does not wait: 0 means that no whole frame is there yet, and the loop sleeps a
            // millisecond instead of spinning.
            unsigned n = io.Read(buf.data(), buf.size());
            if (n)
                frames.emplace_back(buf.begin(), buf.begin() + n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    // The constructor body runs after this initialiser, so the result of Open is what remains
    // here. Tests assert that it is 1 before they use io.
    int opened = 0;
};

// Finds the text anywhere in the trace; neither its position nor how often it occurs is checked.
bool Has(const std::string& trace, const std::string& text) {
    return trace.find(text) != std::string::npos;
}

}  // namespace

// Each refusal is traced and, for the user, written to standard error as one
// line; the child's exit code is 0 when the port stayed closed.
TEST(CFile_IOFrame, OpenFailuresAreTracedAndLeaveItClosed) {
    struct Case {
        const char* name;
        // Returns the result of the Open under test, which becomes the child's exit code. A
        // preparing Open that fails returns 1, so that a broken setup cannot pass for the expected
        // refusal.
        std::function<int(plat::testing::TestPty&)> open;
        std::vector<const char*> traces;
        const char* err;  // the line on standard error, nullptr for none
    };
    const Case cases[] = {
        {"not a COM name",
         [](plat::testing::TestPty&) {
             CFile_IOFrame io;
             return io.Open("LPT1", kMaxFrame, 4, 57600, 1, 0, 0);
         },
         {"Open(LPT1).", "not a COM port name", "Open() CreateFile fails!"},
         "Tavrixs: cannot open LPT1 (no device): not a COM port name\n"},
        {"no such device",
         [](plat::testing::TestPty&) {
             plat::setSerialDevicePath(4, "/dev/tvx-no-such-tty");
             CFile_IOFrame io;
             return io.Open("COM4", kMaxFrame, 4, 57600, 1, 0, 0);
         },
         {"/dev/tvx-no-such-tty): no such device", "Open() CreateFile fails!"},
         "Tavrixs: cannot open COM4 (/dev/tvx-no-such-tty): no such device\n"},
        {"busy",
         [](plat::testing::TestPty& pty) {
             plat::setSerialDevicePath(3, pty.slave());
             // Both objects live until the return, so the first still holds the device when the
             // second asks for it.
             CFile_IOFrame first, second;
             if (!first.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0)) return 1;
             return second.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0);
         },
         {"): busy", "Open() CreateFile fails!"},
         "): busy\n"},
        {"already opened",
         [](plat::testing::TestPty& pty) {
             plat::setSerialDevicePath(3, pty.slave());
             CFile_IOFrame io;
             if (!io.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0)) return 1;
             return io.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0);
         },
         {"Open() fails, already opened!"},
         nullptr},
        {"DSR check on a device without modem lines",
         [](plat::testing::TestPty&) {
             // The master side of a pseudo-terminal: a terminal without modem lines.
             plat::setSerialDevicePath(3, "/dev/ptmx");
             CFile_IOFrame io;
             int r = io.Open("COM3", kMaxFrame, 4, 57600, 1, 1, 0);
             // Also nonzero when Open reports a refusal but leaves the device open; the expected
             // "Close(COM3)." trace belongs to the same check.
             return r || io.IsOpen();
         },
         {"device has no modem lines", "Open() GetCommModemStatus() fails!", "Close(COM3)."},
         "Tavrixs: cannot open COM3 (/dev/ptmx): device has no modem lines (DSR/CTS checks are on)\n"},
        {"CTS check on a device without modem lines",
         [](plat::testing::TestPty&) {
             plat::setSerialDevicePath(3, "/dev/ptmx");
             CFile_IOFrame io;
             return io.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 1);
         },
         {"Open() GetCommModemStatus() fails!"},
         "device has no modem lines (DSR/CTS checks are on)\n"},
        {"baud rate 0",
         [](plat::testing::TestPty& pty) {
             plat::setSerialDevicePath(3, pty.slave());
             CFile_IOFrame io;
             return io.Open("COM3", kMaxFrame, 4, 0, 1, 0, 0);
         },
         {"baud rate 0 not supported", "Open() SetCommState fails!"},
         "): baud rate 0 not supported\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::testing::TempSession session;
        plat::testing::TestPty pty;
        // The path is built in the parent, which reads the file after the child has ended.
        const std::string errFile = (session.root() / "stderr").string();
        auto r = plat::testing::RunTracedChild([&] {
            const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Only the child's standard error is redirected, so messages of the test run itself do
            // not land in the file. 98 tells a failed redirection from an Open that wrongly
            // succeeded.
            if (fd < 0 || ::dup2(fd, 2) < 0) return 98;
            return c.open(pty);
        });
        EXPECT_EQ(r.exitCode, 0);
        for (const char* t : c.traces) EXPECT_TRUE(Has(r.trace, t)) << t << "\n" << r.trace;
        std::ifstream in(errFile);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string err = ss.str();
        // A null text demands that nothing at all was written: opening an open object again is
        // traced but not reported to the user.
        if (!c.err) {
            EXPECT_EQ(err, "");
            continue;
        }
        // Only the end of the line is compared, because the terminal's path differs from run to
        // run: "): busy\n" matches whatever path precedes it. The count of line breaks makes sure
        // that nothing else was written.
        const std::string want = c.err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.size() >= want.size() && err.compare(err.size() - want.size(), want.size(), want) == 0) << err;
    }
}

// The reason of a refusal waits in the session folder for the client that
// asked; an open that succeeds forgets it.
TEST(CFile_IOFrame, TheReasonOfARefusalIsKeptUntilThePortOpens) {
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    plat::setSerialDevicePath(4, "/dev/tvx-no-such-tty");
    {
        // This object is gone before the reason is read, so the text must be kept outside it,
        // under the port's name.
        CFile_IOFrame io;
        ASSERT_EQ(io.Open("COM4", kMaxFrame, 4, 57600, 1, 0, 0), 0);
    }
    EXPECT_EQ(plat::portFailure("COM4"), "/dev/tvx-no-such-tty: no such device");
    plat::setSerialDevicePath(4, pty.slave());
    CFile_IOFrame io;
    ASSERT_EQ(io.Open("COM4", kMaxFrame, 4, 57600, 1, 0, 0), 1);
    EXPECT_EQ(plat::portFailure("COM4"), "");
}

// A pseudo-terminal counts as a line whose DSR and CTS are on, so the checks
// pass; the trace says so.
TEST(CFile_IOFrame, APseudoTerminalPassesTheModemLineChecks) {
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    plat::setSerialDevicePath(3, pty.slave());
    auto r = plat::testing::RunTracedChild([] {
        CFile_IOFrame io;
        // The && binds tighter than ?:, so 0 needs both a result of 1 and a port that is open.
        return io.Open("COM3", kMaxFrame, 4, 57600, 1, 1, 1) == 1 && io.IsOpen() ? 0 : 1;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.trace, pty.slave() + " is a pseudo-terminal: DSR and CTS count as on.")) << r.trace;
}

TEST(CFile_IOFrame, FailedOpenLeavesThePortFreeForTheNextOpen) {
    OpenPort p;
    ASSERT_EQ(p.opened, 1);
    p.io.Close();
    EXPECT_EQ(p.io.Close(), 1);  // a second Close does nothing more
    CFile_IOFrame bad;
    // Baud rate 0 is refused at the SetCommState step, which comes after CreateFile, so the device
    // has to be given back. The object bad is still alive at the next Open, so its destructor
    // cannot be what frees the port.
    EXPECT_EQ(bad.Open("COM3", kMaxFrame, 4, 0, 1, 0, 0), 0);
    EXPECT_EQ(p.io.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0), 1);
}

TEST(CFile_IOFrame, LineSettingsFollowTheParameters) {
    // The kernel has one flag for RTS handshake and CTS output flow; it follows
    // the lowest bit of RtsCtsFlow.
    struct Case {
        int rtsCtsFlow;
        uint32_t baud;
        bool crtscts;
        speed_t speed;
    };
    // Value 2 is binary 10, so its lowest bit is clear and CRTSCTS stays off; value 3 is binary 11
    // and turns it on.
    const Case cases[] = {
        {1, 57600, true, B57600}, {2, 9600, false, B9600}, {0, 115200, false, B115200}, {3, 19200, true, B19200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtsCtsFlow);
        plat::testing::TempSession session;
        plat::testing::TestPty pty;
        plat::setSerialDevicePath(3, pty.slave());
        CFile_IOFrame io;
        ASSERT_EQ(io.Open("COM3", kMaxFrame, 4, c.baud, c.rtsCtsFlow, 0, 0), 1);
        const termios t = pty.Settings();
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_NE(t.c_cflag & HUPCL, 0u) << "a telephone watching DTR sees the port close";
        // One comparison covers three settings: the size field must equal CS8 while the parity and
        // second stop bit flags are clear, that is 8 data bits, no parity, one stop bit.
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
        // Frames are binary. IXON and IXOFF would take 0x11 and 0x13 for flow control, and ICRNL
        // would turn a received 0x0D into 0x0A.
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    }
}

TEST(CFile_IOFrame, OpensAtEveryRateTheLineTakes) {
    // Most of these rates have no Bxxx constant in Linux termios, so the rate is compared as a
    // plain number and not as a speed_t.
    for (uint32_t baud : {110u, 14400u, 56000u, 128000u, 256000u}) {
        SCOPED_TRACE(baud);
        plat::testing::TempSession session;
        plat::testing::TestPty pty;
        plat::setSerialDevicePath(3, pty.slave());
        CFile_IOFrame io;
        EXPECT_EQ(io.Open("COM3", kMaxFrame, 4, baud, 1, 0, 0), 1);
        EXPECT_EQ(pty.Baud(), baud);
    }
}

TEST(CFile_IOFrame, WriteStuffsAndReadDestuffs) {
    OpenPort p;
    ASSERT_EQ(p.opened, 1);
    const Bytes frame{0x01, 0xA5, 0xD4, 0xF1, 0x0D, 0x11, 0x13};
    ASSERT_EQ(p.io.Write(frame.data(), frame.size()), frame.size());
    // A5 opens and D4 closes the frame, and F1 goes before each data byte equal to A5, D4 or F1.
    // Seven bytes thus become 7 + 3 + 2 = 12 on the line, yet Write returns 7, the length it was
    // given. 0D, 11 and 13 pass unescaped.
    const Bytes line{0xA5, 0x01, 0xF1, 0xA5, 0xF1, 0xD4, 0xF1, 0xF1, 0x0D, 0x11, 0x13, 0xD4};
    EXPECT_EQ(p.pty.Read(line.size()), line);

    p.pty.Write(line);
    auto frames = p.ReadFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], frame);
}

TEST(CFile_IOFrame, LineFaultsCostOnlyTheFrameTheyHit) {
    OpenPort p;
    ASSERT_EQ(p.opened, 1);
    Bytes tooLong{0xA5};
    // 127 data bytes, one more than the port was opened for.
    tooLong.insert(tooLong.end(), kMaxFrame + 1, 0x33);
    tooLong.push_back(0xD4);
    p.pty.Write(tooLong);
    p.pty.Write({0xA5, 0x01, 0xD4});
    p.pty.Write({0xA5, 0x02, 0x02});  // END lost
    // The unescaped A5 here starts a new frame while 02 02 is still unfinished, so those two bytes
    // are dropped and 03 arrives whole.
    p.pty.Write({0xA5, 0x03, 0xD4});
    p.pty.Write({0xA5, 0xD4});  // empty
    p.pty.Write({0xA5, 0x04, 0xD4});
    auto frames = p.ReadFrames(3);
    EXPECT_EQ(frames, (std::vector<Bytes>{{0x01}, {0x03}, {0x04}}));
}

TEST(CFile_IOFrame, DropsAreTraced) {
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    auto r = plat::testing::RunTracedChild([&] {
        plat::setSerialDevicePath(3, pty.slave());
        CFile_IOFrame io;
        // With a limit of 4, the fifth data byte overflows the first frame, and the trace shows
        // the four bytes held until then. In the rest, the second A5 cuts off the lone 1, which
        // leaves 9 as the only frame to be read.
        if (!io.Open("COM3", 4, 4, 57600, 1, 0, 0)) return 1;
        pty.Write({0xA5, 1, 2, 3, 4, 5, 0xD4, 0xA5, 1, 0xA5, 9, 0xD4});
        uint8_t buf[8];
        for (int i = 0; i < 2000; ++i) {
            // The first frame delivered must be the 9; exit code 2 means that a damaged one came
            // through, 3 that none came in 2000 tries.
            if (io.Read(buf, sizeof buf)) return buf[0] == 9 ? 0 : 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 3;
    });
    EXPECT_EQ(r.exitCode, 0);
    for (const char* t :
         {"FrameScan() ReadFile().{ a5 01 02", "FrameScan() frame too long, data lost!",
          "FrameScan() Scanbuffer{ 01 02 03 04 }", "FrameScan() BEG without ESC in frame, data lost!", "Read().{ 09 }"})
        EXPECT_TRUE(Has(r.trace, t)) << t << "\n" << r.trace;
}

TEST(CFile_IOFrame, RefusesBadArguments) {
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    auto r = plat::testing::RunTracedChild([&] {
        plat::setSerialDevicePath(3, pty.slave());
        CFile_IOFrame io;
        // One byte larger than the limit, so that the calls with kMaxFrame + 1 still name memory
        // that exists.
        uint8_t buf[kMaxFrame + 1] = {1};
        // Counts the checks that failed. There are nine, so the 100 for a failed Open cannot be
        // mistaken for a count.
        int bad = 0;
        bad += io.Write(buf, 1) != 0;
        bad += io.Read(buf, sizeof buf) != 0;
        if (!io.Open("COM3", kMaxFrame, 4, 57600, 1, 0, 0)) return 100;
        bad += io.Write(nullptr, 1) != 0;
        bad += io.Write(buf, 0) != 0;
        bad += io.Write(buf, kMaxFrame + 1) != 0;
        bad += io.Write(buf, kMaxFrame) != kMaxFrame;
        // Refused even though the waiting frame would fit.
        pty.Write({0xA5, 0x01, 0xD4});
        // Gives the frame time to arrive, so that the refusals below happen with data waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bad += io.Read(buf, kMaxFrame - 1) != 0;
        bad += io.Read(nullptr, kMaxFrame) != 0;
        // The one-byte frame is still there, which shows that the two refused reads did not
        // consume it.
        bad += io.Read(buf, kMaxFrame) != 1;
        return bad;
    });
    EXPECT_EQ(r.exitCode, 0);
    for (const char* t : {"Write() Not opened!", "Read() Not opened!", "Write() pbData NULL-Pointer!",
                          "Write() invalid uiDataLen!", "Read() Buffer too small!", "Read() NULL-Pointer!"})
        EXPECT_TRUE(Has(r.trace, t)) << t;
}

// The far end reads nothing for a while: writes stay pending in their entries,
// a full ring refuses the next frame without a trace, and once the line moves
// again every frame arrives whole and in order.
TEST(CFile_IOFrame, PendingWritesStayInTheirEntriesUntilGone) {
    plat::testing::TempSession session;
    plat::testing::TestPty pty;
    auto r = plat::testing::RunTracedChild([&] {
        plat::setSerialDevicePath(3, pty.slave());
        const unsigned maxFrame = 1000, txCount = 4;
        CFile_IOFrame io;
        if (!io.Open("COM3", maxFrame, txCount, 57600, 1, 0, 0)) return 100;
        Bytes frame(maxFrame, 0xA5);  // every byte escaped
        unsigned sent = 0;
        for (; sent < 500; ++sent) {
            // The first byte is a running number that wraps at 256; the reading side casts its own
            // count the same way, so the two stay comparable beyond 255 frames.
            frame[0] = static_cast<uint8_t>(sent);
            if (!io.Write(frame.data(), frame.size())) break;
        }
        // The bound of 500 ends the loop if writes are never refused. Otherwise the refusal must
        // come from a full ring, which TxSpace confirms.
        if (sent == 500 || io.TxSpace()) return 101;  // the line never filled up
        // The two marks enclose exactly one refused Write, so the parent can cut out what was
        // traced during it.
        TraceLine("Test", "ring full");
        if (io.Write(frame.data(), frame.size()) != 0) return 102;
        TraceLine("Test", "refused");

        FrameScanner scan(maxFrame);
        unsigned got = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got < sent && std::chrono::steady_clock::now() < until) {
            // Called for its effect, not its result: no other call on io is made while the line
            // drains, so this is the chance for pending writes to move on.
            io.TxSpace();
            uint8_t buf[8192];
            ssize_t n = ::read(pty.master(), buf, sizeof buf);
            size_t pos = 0;
            // A read that returned nothing or failed skips the scan, and the outer loop tries
            // again until the deadline.
            while (n > 0 && pos < static_cast<size_t>(n)) {
                size_t len = scan.Scan(buf, static_cast<size_t>(n), pos);
                // Zero means that these bytes completed no frame. The scanner keeps the unfinished
                // part, as a frame takes up to 2002 bytes on the line and may be split between two
                // reads.
                if (!len) continue;
                // A lost, repeated or swapped frame shows up as a number that differs from got,
                // and a damaged one by its length or its second byte.
                if (len != maxFrame || scan.Frame()[0] != static_cast<uint8_t>(got) || scan.Frame()[1] != 0xA5)
                    return 103;
                ++got;
            }
        }
        if (got != sent) return 104;
        // The last frame may have been read before its entry was released, so TxSpace is asked up
        // to once per entry; the body is empty because the call itself does the work.
        for (unsigned i = 0; i < txCount && !io.TxSpace(); ++i) {
        }
        return io.TxSpace() ? 0 : 105;
    });
    EXPECT_EQ(r.exitCode, 0) << r.trace.substr(0, 2000);
    EXPECT_TRUE(Has(r.trace, "Write() WriteFile IO pending."));
    // Nothing traced between the full ring and its refusal but the Write() entry line.
    const size_t a = r.trace.find("ring full"), b = r.trace.find("refused");
    // substr throws when its start is npos, so both marks must be found before the cut.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    const std::string between = r.trace.substr(a, b - a);
    EXPECT_EQ(between.find("fails"), std::string::npos);
    EXPECT_EQ(between.find("pending"), std::string::npos);
}
