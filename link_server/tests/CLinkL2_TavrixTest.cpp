/*
 * Drives server-side links through their states with no telephone and no client program behind
 * them. The tests play the telephone by handing frames to Write() and taking them from Read(), and
 * play the client with a recording window and the two shared-memory queues. What a link does shows
 * in its state, in the frames it gives out and in the codes posted to the client's window. The
 * connect timer reaches the link through the server window's recorder, so it can fire only while
 * the event loop runs. Tests that need a connected link begin with ConnectIt().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../common/tests/support/TraceCapture.h"
#include "CLinkL2_Tavrix.h"
#include "CQueue_MMFile.h"
#include "TempSession.h"
#include "Window.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr unsigned kCom = 2, kService = 1, kMaxLen = 120, kBlocks = 4;

// The buffer is made for overhead plus data and then cut to the length that L2FrameBuild()
// returns. Without data this gives the bare control frame, as in Frame(CTRL_CONNECT).
Bytes Frame(uint8_t ctrl, const Bytes& data = {}, uint8_t service = kService) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

struct Posted {
    unsigned msg;
    plat::WParam wParam;
    plat::LParam lParam;
};

// A window that records what it gets and hands WM_TIMER to a function.
struct Recorder : plat::MessageHandler {
    std::vector<Posted> got;
    std::function<void(plat::WParam)> onTimer;
    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam l) override {
        // With no onTimer set, a WM_TIMER is recorded like other messages. The test also keeps an
        // empty std::function from being called, which would throw.
        if (msg == plat::WM_TIMER && onTimer)
            onTimer(w);
        else
            got.push_back({msg, w, l});
        return 0;
    }
};

// Shared-memory names are per user, not per session: a base name of this
// process keeps tests that run at the same time apart.
const std::string& Base() {
    static const std::string base = "L2Test" + std::to_string(::getpid());
    return base;
}
std::string QueueName(const char* suffix) {
    return Base() + "_C02_S01" + suffix;
}

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// A window of this thread with its recorder.
struct TestWindow {
    // The recorder stands before the window because the window is given its address, and so
    // outlives it too.
    Recorder rec;
    plat::Window window{&rec};
    explicit TestWindow(const char* caption) { window.create(caption, false); }
    plat::Hwnd hwnd() const { return window.hwnd(); }
    void destroy() { window.destroy(); }
};

class L2Link : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.hwnd(), 0u);
        ASSERT_NE(client.hwnd(), 0u);
        server.rec.onTimer = [this](plat::WParam id) {
            // Other links on the same server window have timer ids of their own, as in
            // ConnectTime; their ticks must not reach this link.
            if (id == link.TimerId()) link.OnTimer();
        };
    }
    int OpenLink(int bConnect, unsigned timerConnect = 1000, const char* param = "") {
        return link.Open(Base().c_str(), 1, bConnect, kCom, kService, client.hwnd(), "/usr/bin/client", 0x1234, &msgId,
                         kMaxLen, kBlocks, timerConnect, param, 0);
    }
    // Runs the event loop until done() or 5 s.
    bool Until(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Asked once more after the deadline, so that a condition met in the last round still
        // counts.
        return done();
    }
    // The notification codes the client got so far (waits briefly for posts).
    std::vector<int> Codes() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::vector<int> codes;
        for (const Posted& p : client.rec.got) {
            EXPECT_EQ(p.msg, msgId);
            // The port sits in the top byte, the service in the next one and the code in the
            // lowest: port 2, service 1 gives 0x02010000 plus the code. The mask also demands that
            // bits 8 to 15 are 0.
            EXPECT_EQ(p.wParam & 0xFFFFFF00u, (plat::WParam(kCom) << 24) | (plat::WParam(kService) << 16));
            EXPECT_EQ(p.lParam, 0x1234);
            codes.push_back(static_cast<int>(p.wParam & 0xFF));
        }
        // Emptied here, so each call returns what came since the one before.
        client.rec.got.clear();
        return codes;
    }
    // Reading is not passive: taking out the CONNECT_ACK moves a link to CONNECTED, and taking out
    // the DISCONNECT moves it to IDLE. A state check before and after this call can therefore
    // differ.
    Bytes ReadFrame() {
        Bytes buf(kMaxLen + L2_OVERHEAD);
        buf.resize(link.Read(buf.data(), buf.size()));
        return buf;
    }
    // Write() returns 0 for frames that it drops as well, so acceptance has to be checked by
    // state, codes or trace.
    void Give(const Bytes& f) { EXPECT_EQ(link.Write(f.data(), f.size()), 0u); }
    void ConnectIt() {
        ASSERT_EQ(OpenLink(1), 0);
        ASSERT_EQ(ReadFrame(), Frame(CTRL_CONNECT));
        Give(Frame(CTRL_CONNECT_ACK));
        ASSERT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
        ASSERT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_CONNECT}));
    }

    plat::testing::TempSession session;
    tvx::testing::TraceCapture trace;
    QCoreApplication app{argc, argv};
    TestWindow server{"server under test"};
    TestWindow client{"client"};
    CLinkL2_Tavrix link{server.hwnd()};
    unsigned msgId = 0;
};

}  // namespace

TEST_F(L2Link, ConnectsAndCarriesDataBothWays) {
    ConnectIt();
    EXPECT_NE(msgId, 0u);
    EXPECT_EQ(msgId, plat::registerWindowMessage("Tavrix_Message"));

    // Client to telephone: a block of the client's queue becomes one data frame.
    CQueue_MMFile toServer, toClient;
    // The suffixes are named from the server's side: the client writes into _Rx and reads from
    // _Tx.
    ASSERT_EQ(toServer.Open(QueueName("_Rx").c_str(), 0, 0), 1);
    ASSERT_EQ(toClient.Open(QueueName("_Tx").c_str(), 0, 0), 1);
    EXPECT_TRUE(ReadFrame().empty());  // nothing waiting
    const Bytes block{0x10, 0x00, 0xA5};
    ASSERT_EQ(toServer.Write(block.data(), block.size()), block.size());
    EXPECT_EQ(ReadFrame(), Frame(CTRL_DATA, block));

    // Telephone to client.
    Give(Frame(CTRL_DATA, {0x00, 0x01}));
    EXPECT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_DATA}));
    uint8_t buf[kMaxLen];
    ASSERT_EQ(toClient.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(buf[1], 0x01);

    // Connect frames on a connected link change nothing.
    Give(Frame(CTRL_CONNECT));
    Give(Frame(CTRL_CONNECT_ACK));
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
    EXPECT_TRUE(Codes().empty());

    Give(Frame(CTRL_DISCONNECT));
    EXPECT_EQ(link.GetState(), LINKL2STATE_IDLE);
    EXPECT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_DISCONNECT}));
}

TEST_F(L2Link, ListenConnectsThroughTheCollisionState) {
    ASSERT_EQ(OpenLink(0), 0);
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTING);
    EXPECT_TRUE(ReadFrame().empty());
    // A CONNECT frame byte by byte. The client hears CONNECT at once, while the link reaches
    // CONNECTED only when its acknowledgement has been read.
    Give({0x01, 0x01, 0xFE, 0x01, 0x01, 0x01});
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTCOLL);
    EXPECT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_CONNECT}));
    EXPECT_EQ(ReadFrame(), Frame(CTRL_CONNECT_ACK));
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
}

TEST_F(L2Link, BadFramesAreDroppedWithTheirTrace) {
    ConnectIt();
    struct Case {
        Bytes frame;
        const char* trace;
    };
    // The last two bytes are the sum of those before them, low byte first: 01 + 01 + FE + 04 is
    // 0x104, hence 04 01. The frames for PROT and CTRL carry a correct sum, so the field named in
    // the trace is the one thing wrong with them.
    const Case cases[] = {
        {{0x01, 0x01, 0xFE, 0x04, 0x05}, "FrameCrack() frame to small!"},
        {{0x02, 0x01, 0xFE, 0x04, 0x05, 0x01}, "FrameCrack() invalid PROT!"},
        {{0x01, 0x01, 0xFE, 0x00, 0x00, 0x01}, "FrameCrack() invalid CTRL!"},
        {{0x01, 0x01, 0xFE, 0x05, 0x05, 0x01}, "FrameCrack() invalid CTRL!"},
        {{0x01, 0x01, 0xFE, 0x04, 0x07, 0x00, 0x01}, "FrameCrack() invalid CHKL/CHKH!"},
        // A data frame without data carries no block for the client.
        {{0x01, 0x01, 0xFE, 0x04, 0x04, 0x01}, "FrameCrack() CLink_Tavrix::Write fails!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        Give(c.frame);
        if (trace.Active()) {
            EXPECT_TRUE(trace.Has(c.trace));
        }
    }
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(L2Link, DataForAFullClientQueueIsDroppedWithoutNotification) {
    ConnectIt();
    // Nobody reads the client's queue here, so kBlocks frames fill it and the next one finds no
    // room.
    for (unsigned i = 0; i < kBlocks; ++i) Give(Frame(CTRL_DATA, {static_cast<uint8_t>(i)}));
    EXPECT_EQ(Codes(), std::vector<int>(kBlocks, TVXNOTIFY_DATA));
    Give(Frame(CTRL_DATA, {0xFF}));
    EXPECT_TRUE(Codes().empty());
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("FrameCrack() CLink_Tavrix::Write fails!"));
    }
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
}

TEST_F(L2Link, ConnectTime) {
    struct Case {
        unsigned timerConnect;
        const char* param;
        unsigned ms;
    };
    // With a dial parameter, even an empty one, the time is at least 10000 ms: 1000 becomes 10000
    // and 15000 stays. With a null one the given 300 is kept.
    const Case cases[] = {{1000, "", 10000}, {15000, "", 15000}, {1000, "0301", 10000}, {300, nullptr, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timerConnect);
        CLinkL2_Tavrix l(server.hwnd());
        ASSERT_EQ(l.Open(Base().c_str(), 1, 1, kCom, kService + 1, client.hwnd(), "", 0, nullptr, kMaxLen, kBlocks,
                         c.timerConnect, c.param, 0),
                  0);
        EXPECT_EQ(l.ConnectTime(), c.ms);
        EXPECT_EQ(l.TimerId(), (std::uintptr_t(kCom) << 24) | (std::uintptr_t(kService + 1) << 16));
    }
}

// No answer: the client hears DISCONNECT when the connect time is up, and
// the trace says why the link ended.
TEST_F(L2Link, NoAnswerEndsTheLinkWhenTheTimerExpires) {
    // The null parameter matters: with "" the 50 ms would be raised to 10 s, longer than Until()
    // waits.
    ASSERT_EQ(OpenLink(1, 50, nullptr), 0);
    EXPECT_EQ(ReadFrame(), Frame(CTRL_CONNECT));
    ASSERT_TRUE(Until([&] { return link.GetState() == LINKL2STATE_IDLE; }));
    EXPECT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_DISCONNECT}));
    ASSERT_TRUE(trace.Active());
    EXPECT_NE(trace.Text().find("the telephone did not answer within 50 ms"), std::string::npos) << trace.Text();
}

// A data frame before the confirm is dropped, and the timer still ends a link
// that never connects: the client is told instead of waiting for ever.
TEST_F(L2Link, DataWhileConnectingKeepsTheTimer) {
    ASSERT_EQ(OpenLink(1, 50, nullptr), 0);
    EXPECT_EQ(ReadFrame(), Frame(CTRL_CONNECT));
    Give(Frame(CTRL_DATA, {0x42}));
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTING);
    EXPECT_TRUE(Codes().empty());
    ASSERT_TRUE(Until([&] { return link.GetState() == LINKL2STATE_IDLE; }));
    EXPECT_EQ(Codes(), (std::vector<int>{TVXNOTIFY_DISCONNECT}));
}

TEST_F(L2Link, CloseSendsTheDisconnectFrame) {
    struct Case {
        int bNotify;
        std::vector<int> codes;
    };
    // Both rounds use the same link, so the second also shows that a closed link can be opened
    // again once its DISCONNECT frame has been read.
    for (const Case& c : {Case{0, {}}, Case{1, {TVXNOTIFY_DISCONNECT}}}) {
        SCOPED_TRACE(c.bNotify);
        ConnectIt();
        link.Close(c.bNotify);
        EXPECT_EQ(link.GetState(), LINKL2STATE_DISCONNECTING);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(ReadFrame(), Frame(CTRL_DISCONNECT));
        EXPECT_EQ(link.GetState(), LINKL2STATE_IDLE);
        Give(Frame(CTRL_DATA, {1}));  // not allowed any more
        EXPECT_TRUE(Codes().empty());
    }
}

TEST_F(L2Link, CloseOfAnOpenedLinkSendsNothing) {
    ASSERT_EQ(OpenLink(1), 0);
    // The CONNECT frame has not been read yet, so the telephone knows of no call. Closing goes
    // straight to IDLE and the waiting frame is dropped.
    link.Close(0);
    EXPECT_EQ(link.GetState(), LINKL2STATE_IDLE);
    EXPECT_TRUE(ReadFrame().empty());
}

TEST_F(L2Link, OpenRefusals) {
    CLinkL2_Tavrix small(server.hwnd());
    EXPECT_EQ(small.Open(Base().c_str(), 1, 1, kCom, 3, client.hwnd(), "", 0, nullptr, 6, kBlocks, 1000, "", 0), 13);
    ASSERT_EQ(OpenLink(1), 0);
    EXPECT_EQ(OpenLink(1), 1);
    // The suffix "_C02_S04" adds 8 characters to the 249.
    std::string longName(249, 'x');
    CLinkL2_Tavrix named(server.hwnd());
    EXPECT_EQ(named.Open(longName.c_str(), 1, 1, kCom, 4, client.hwnd(), "", 0, nullptr, kMaxLen, kBlocks, 1000, "", 0),
              2);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("Open() invalid MaxLen!"));
        EXPECT_TRUE(trace.Has("Open() fails, is opened!"));
        EXPECT_TRUE(trace.Has("CLink_Tavrix::Open() fails!"));
    }
}

TEST_F(L2Link, NotificationToAWindowThatIsGoneFailsAndTheLinkStays) {
    ConnectIt();
    client.destroy();
    Give(Frame(CTRL_DATA, {7}));
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("Write() PostMessage fails!"));
    }
}

TEST(ReadService, RoutesOnlyFramesWithTheirComplement) {
    tvx::testing::TraceCapture trace;
    // 03 and FC are complements, FD is not. Four bytes are enough, as no check sum is looked at,
    // and 0 stands for no service.
    const Bytes ok{0x01, 0x03, 0xFC, 0x04}, tiny{0x01, 0x03}, bad{0x01, 0x03, 0xFD, 0x04};
    EXPECT_EQ(ReadService(ok.data(), ok.size()), 3u);
    EXPECT_EQ(ReadService(tiny.data(), tiny.size()), 0u);
    EXPECT_EQ(ReadService(bad.data(), bad.size()), 0u);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("ReadService() frame to small!"));
        EXPECT_TRUE(trace.Has("ReadService() Bad SERV/SERVI field!"));
    }
}
