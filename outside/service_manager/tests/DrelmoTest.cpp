// The service-manager stand-in as the download program uses it (multi
// instances, incoming calls, the dial button) and its refusals, against a far
// end of our own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "Drelmo.h"
#include "IsdnLine.h"
#include "Settings.h"
#include "TempSession.h"
#include "Window.h"

using tvx_isdn::IsdnLine;

namespace {

// QCoreApplication keeps references to these for its whole life, so they must outlast every
// fixture object.
int g_argc = 1;
char g_arg0[] = "drelmo_test";
char* g_argv[] = {g_arg0, nullptr};

// One notification, with its first parameter already split into code and byte count.
struct Note {
    unsigned msg;
    uint32_t code;   // low 16 bits
    uint32_t count;  // high 16 bits
    plat::LParam handle;
};

class Recorder : public plat::MessageHandler {
public:
    std::vector<Note> notes;
    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam l) override {
        // A block of 80 bytes arrives as 0x00500009: the low half is code 9, SVC_DATARECEIVED, and
        // the high half is 80.
        notes.push_back({msg, static_cast<uint32_t>(w) & 0xFFFF, static_cast<uint32_t>(w) >> 16, l});
        return 0;
    }
};

// Member order counts: the session exists before everything else and goes last, and the recorder
// outlives the window that points to it.
class DrelmoTest : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    QCoreApplication app{g_argc, g_argv};
    Recorder recorder;
    plat::Window window{&recorder};

    void SetUp() override {
        ASSERT_TRUE(window.create("recorder", false));
        // Differs from the default "10", so calls to 555 find the library only if it reads this
        // setting.
        SetLine("OwnNumber", "555");
    }
    static void SetLine(const char* name, const char* value) {
        plat::Settings s("Drelmo", "ServiceManager");
        ASSERT_TRUE(s.setString("Line", name, value));
    }
    // Runs the event loop on the test's own thread so that posted notifications get delivered; a
    // plain sleep would hold them up. The condition is tried before the first round and again
    // after each, so it may run many times. Gives up after 3 seconds.
    bool PumpUntil(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Waits for a notification with the code; its index in the record.
    int WaitFor(uint32_t code, size_t from = 0) {
        int at = -1;
        PumpUntil([&] {
            // Scans the record anew from the given index, so a notification that came before the
            // wait began is found as well. Callers that want a fresh one pass the current record
            // size.
            for (size_t i = from; i < recorder.notes.size(); ++i)
                if (recorder.notes[i].code == code) return (at = static_cast<int>(i)) >= 0;
            return false;
        });
        return at;
    }
    // Checks that the result and the stored handle agree, and that the message id is the one
    // registered under the shared name. Gives 0 when refused, which the tests check for
    // themselves.
    uint32_t OpenMulti() {
        uint32_t handle = 0, id = 0;
        const uint32_t r = _OpenMulti(&handle, window.hwnd(), &id, 2, 1);
        EXPECT_EQ(r, handle);
        EXPECT_EQ(id, plat::registerWindowMessage(DRELMO_MESSAGE_NAME));
        return r;
    }
};

TEST_F(DrelmoTest, MultiInstanceTakesAnIncomingCallAndCarriesBlocks) {
    const uint32_t h = OpenMulti();
    ASSERT_NE(h, 0u);
    const int reg = WaitFor(SVC_REGISTER);
    ASSERT_GE(reg, 0);
    EXPECT_EQ(recorder.notes[reg].handle, static_cast<plat::LParam>(h));

    IsdnLine telephone("4711");
    // call() blocks until it is answered, and the answer comes from this thread, so the telephone
    // dials on a thread of its own.
    auto calling = std::async(std::launch::async, [&] { return telephone.call("555", 3000); });
    ASSERT_GE(WaitFor(SVC_CONNECT_IND), 0);
    const char* caller = nullptr;
    const char* called = nullptr;
    // Neither 0 nor 1, so a value that the library fails to store is noticed.
    uint32_t incoming = 9, connected = 9;
    ASSERT_EQ(_GetCallInfo(h, &caller, &called, &incoming, &connected), DRELMO_OK);
    EXPECT_STREQ(caller, "4711");
    EXPECT_STREQ(called, "555");
    EXPECT_EQ(incoming, 1u);
    // An offered call is not yet connected; that changes only once _ConnectResp accepts it.
    EXPECT_EQ(connected, 0u);

    EXPECT_EQ(_ConnectResp(h, 0, 1, 0, 0, 0), DRELMO_OK);
    // get() also ends the other thread's use of the telephone, which must not be shared between
    // threads, before this thread touches it again.
    EXPECT_EQ(calling.get(), IsdnLine::Result::Ok);
    EXPECT_EQ(telephone.peerNumber(), "555");
    ASSERT_GE(WaitFor(SVC_CONNECTED), 0);
    ASSERT_EQ(_GetCallInfo(h, nullptr, nullptr, nullptr, &connected), DRELMO_OK);
    EXPECT_EQ(connected, 1u);

    std::vector<uint8_t> block(80);
    // The sum wraps in a byte: 0xF0 to 0xFF for the first 16, then 0x00 upwards to 0x3F. Zero
    // bytes and high values must therefore pass unchanged.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0xF0 + i);
    ASSERT_EQ(telephone.sendBlock(block.data(), block.size(), 1000), IsdnLine::Result::Ok);
    const int data = WaitFor(SVC_DATARECEIVED);
    ASSERT_GE(data, 0);
    EXPECT_EQ(recorder.notes[data].count, 80u);
    std::vector<uint8_t> got(80);
    EXPECT_EQ(_ReceiveData(h, got.data(), 80, 0), DRELMO_OK);
    EXPECT_EQ(got, block);
    // The first fetch removed the block from the queue, so the same call now finds none.
    EXPECT_EQ(_ReceiveData(h, got.data(), 80, 0), DRELMO_ERR_NO_CALL) << "nothing more waits";

    EXPECT_EQ(_SendData(h, block.data(), 5, 0), DRELMO_OK);
    std::vector<uint8_t> out;
    ASSERT_EQ(telephone.receiveBlock(out, 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(out, std::vector<uint8_t>(block.begin(), block.begin() + 5));

    // The telephone hangs up: multi instances hear of it as code 6.
    telephone.hangUp();
    const size_t before = recorder.notes.size();
    const int down = WaitFor(SVC_DISCONNECT_MULTI, before);
    ASSERT_GE(down, 0);
    EXPECT_EQ(recorder.notes[down].handle, static_cast<plat::LParam>(h));
    // The lost call leaves the registration in place, hence no call rather than not registered.
    // Only _CloseMulti ends it, and closing a second time is refused.
    EXPECT_EQ(_SendData(h, block.data(), 5, 0), DRELMO_ERR_NO_CALL);
    EXPECT_EQ(_CloseMulti(h), DRELMO_OK);
    EXPECT_EQ(_CloseMulti(h), DRELMO_ERR_NOT_REGISTERED);
}

TEST_F(DrelmoTest, IncomingCallsThatAreTurnedAwayOrFindNobody) {
    IsdnLine telephone("4711");
    // Nobody waits for calls yet.
    EXPECT_EQ(telephone.call("555", 1000), IsdnLine::Result::Refused);

    const uint32_t h = OpenMulti();
    ASSERT_NE(h, 0u);
    auto calling = std::async(std::launch::async, [&] { return telephone.call("555", 3000); });
    ASSERT_GE(WaitFor(SVC_CONNECT_IND), 0);
    // Turning the offer away closes the connection without CONNECT, which the caller sees as
    // Refused and not as a timeout.
    EXPECT_EQ(_ConnectResp(h, 0, 0, 0, 0, 0), DRELMO_OK);
    EXPECT_EQ(calling.get(), IsdnLine::Result::Refused);
    EXPECT_EQ(_ConnectResp(h, 0, 1, 0, 0, 0), DRELMO_ERR_NO_CALL) << "the offer is gone";

    // A caller that gives up before the answer takes its offer with it.
    const size_t offers = recorder.notes.size();
    // Can run on this thread because no answer is wanted: the call gives up after 300 ms, and the
    // offer's notification is picked up afterwards.
    EXPECT_EQ(telephone.call("555", 300), IsdnLine::Result::Timeout);
    ASSERT_GE(WaitFor(SVC_CONNECT_IND, offers), 0);
    uint32_t gone = DRELMO_OK;
    // The library may take a moment to notice the hang-up, so the answer is tried until it reports
    // that no call is left.
    EXPECT_TRUE(PumpUntil([&] { return (gone = _ConnectResp(h, 0, 1, 0, 0, 0)) == DRELMO_ERR_NO_CALL; }));

    // The one instance is busy with a call of its own: a second caller is turned away.
    IsdnLine other("999");
    ASSERT_TRUE(other.listen());
    SetLine("CallNumber", "999");
    // _Connect waits for the far end, so that end must answer on another thread. listen() has
    // already run, so the call cannot come too early.
    auto answering = std::async(std::launch::async, [&] { return other.takeCall(3000); });
    EXPECT_EQ(_Connect(h, 0, 0, 0, 0, 0, 0, 1), DRELMO_OK);
    EXPECT_EQ(answering.get(), IsdnLine::Result::Ok);
    EXPECT_EQ(other.peerNumber(), "555");
    EXPECT_EQ(telephone.call("555", 1000), IsdnLine::Result::Refused);
    EXPECT_EQ(_CloseMulti(h), DRELMO_OK);
    std::vector<uint8_t> b;
    EXPECT_EQ(other.receiveBlock(b, 1000), IsdnLine::Result::Disconnected) << "closing ends the call";
    EXPECT_EQ(telephone.call("555", 1000), IsdnLine::Result::Refused) << "nobody listens after the close";
}

TEST_F(DrelmoTest, RefusalsOfTheSingleInstance) {
    uint32_t id = 0;
    EXPECT_EQ(_OpenTest(), DRELMO_OK);
    EXPECT_EQ(_Close(), DRELMO_ERR_NOT_REGISTERED);
    // The refused attempt must leave nothing registered, or the proper _Open after it would fail.
    EXPECT_EQ(_Open(window.hwnd(), nullptr, 0, 9), DRELMO_ERR_BAD_ARGUMENT);
    ASSERT_EQ(_Open(window.hwnd(), &id, 0, 9), DRELMO_OK);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(_OpenTest(), DRELMO_ERR_REGISTERED);
    EXPECT_EQ(_Open(window.hwnd(), &id, 0, 9), DRELMO_ERR_REGISTERED);

    const uint8_t b[2] = {1, 2};
    uint8_t buf[4];
    struct Case {
        const char* what;
        uint32_t result;
        uint32_t expected;
    };
    // The calls run in the order listed while the array is filled, all on one registration without
    // a call. Sending nothing and receiving into null expect the argument error although no call
    // is up, so arguments are checked first. The dial case needs CallNumber to be unset, which
    // another test sets in its own session.
    const Case cases[] = {
        {"send without a call", _SendData(0, b, 2, 0), DRELMO_ERR_NO_CALL},
        {"send nothing", _SendData(0, b, 0, 0), DRELMO_ERR_BAD_ARGUMENT},
        {"send from null", _SendData(0, nullptr, 2, 0), DRELMO_ERR_BAD_ARGUMENT},
        {"receive with nothing waiting", _ReceiveData(0, buf, 4, 0), DRELMO_ERR_NO_CALL},
        {"receive into null", _ReceiveData(0, nullptr, 4, 0), DRELMO_ERR_BAD_ARGUMENT},
        {"disconnect without a call", _Disconnect(0, 0), DRELMO_ERR_NO_CALL},
        {"answer without an offer", _ConnectResp(0, 0, 1, 0, 0, 0), DRELMO_ERR_NO_CALL},
        {"unknown handle", _SendData(77, b, 2, 0), DRELMO_ERR_NOT_REGISTERED},
        {"close the single instance as multi", _CloseMulti(0), DRELMO_ERR_NOT_REGISTERED},
        {"nobody answers", _ConnectKavlin(0, 0, 0, 0, 0, "123", 0), DRELMO_ERR_NO_ANSWER},
        {"not digits", _ConnectKavlin(0, 0, 0, 0, 0, "12/3", 0), DRELMO_ERR_BAD_NUMBER},
        {"no number", _ConnectKavlin(0, 0, 0, 0, 0, nullptr, 0), DRELMO_ERR_BAD_NUMBER},
        {"dial button without a number set", _Connect(0, 0, 0, 0, 0, 0, 0, 1), DRELMO_ERR_BAD_NUMBER},
        {"no dialog", _ConfigDlg(0), DRELMO_ERR_NOT_SUPPORTED},
    };
    // EXPECT lets the remaining cases report even when one fails.
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(_Close(), DRELMO_OK);
    EXPECT_EQ(_OpenTest(), DRELMO_OK);
}

TEST_F(DrelmoTest, BlocksTooLargeToAnnounceAreDroppedWithAnError) {
    IsdnLine telephone("4711");
    ASSERT_TRUE(telephone.listen());
    uint32_t id = 0;
    ASSERT_EQ(_Open(window.hwnd(), &id, 0, 9), DRELMO_OK);
    auto answering = std::async(std::launch::async, [&] { return telephone.takeCall(3000); });
    ASSERT_EQ(_ConnectKavlin(0, 0, 0, 0, 0, "4711", 0), DRELMO_OK);
    ASSERT_EQ(answering.get(), IsdnLine::Result::Ok);
    // 65536 bytes: as a 16-bit count this would read 0, so such a block cannot be announced.
    std::vector<uint8_t> huge(DRELMO_MAX_BLOCK + 1, 0x55);
    ASSERT_EQ(telephone.sendBlock(huge.data(), huge.size(), 1000), IsdnLine::Result::Ok);
    const uint8_t small = 1;
    // The small block shows that the call survives the dropped one.
    ASSERT_EQ(telephone.sendBlock(&small, 1, 1000), IsdnLine::Result::Ok);
    const int err = WaitFor(SVC_ERROR);
    ASSERT_GE(err, 0);
    const int data = WaitFor(SVC_DATARECEIVED);
    // The search starts at the first note, so an announcement of the huge block would be found
    // here and fail the order or the count.
    ASSERT_GT(data, err);
    EXPECT_EQ(recorder.notes[data].count, 1u);
    EXPECT_EQ(_SendData(0, huge.data(), DRELMO_MAX_BLOCK + 1, 0), DRELMO_ERR_SEND);
    EXPECT_EQ(_Close(), DRELMO_OK);
}

TEST(IsdnLineTest, NumbersAndTheirSocketFiles) {
    plat::testing::TempSession session;
    struct Case {
        const char* number;
        bool valid;
    };
    // The last two numbers have 32 and 33 digits, on either side of the limit. "../x" would lead
    // out of the session directory if it became a file name.
    const Case cases[] = {{"0", true},
                          {"4711", true},
                          {"", false},
                          {"12 3", false},
                          {"../x", false},
                          {"12345678901234567890123456789012", true},
                          {"123456789012345678901234567890123", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsdnLine::ValidNumber(c.number), c.valid);
        EXPECT_EQ(!IsdnLine::SocketPath(c.number).empty(), c.valid);
    }

    // A socket file that a line which died left behind is taken over; a live one is not.
    const std::string path = IsdnLine::SocketPath("4711");
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // Binding creates the socket file and closing does not remove it, which leaves a file that
    // nobody serves.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    IsdnLine first("4711"), second("4711");
    EXPECT_TRUE(first.listen()) << first.errorText();
    // The first line never accepts here; the probe succeeds because the system queues its
    // connection in the backlog.
    EXPECT_FALSE(second.listen());
    EXPECT_NE(second.errorText().find("answered already"), std::string::npos);
    first.stop();
    // The same object can try again after a refusal, once the number is free.
    EXPECT_TRUE(second.listen());
}

}  // namespace
