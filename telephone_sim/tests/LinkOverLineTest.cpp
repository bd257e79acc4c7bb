// The server's layer-2 link over a port device against the simulated telephone
// (CFile_IOFrame on a pseudo-terminal, CFile_IOUSB on the USB stand-in), with
// the client's queues and notifications, driven by a small scan pass on this thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CLinkL2_Tavrix.h"
#include "CQueue_MMFile.h"
#include "CarrierEnds.h"
#include "Telephone.h"
#include "TempSession.h"
#include "Window.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A whole frame is kMaxDataLen payload bytes plus L2_OVERHEAD, which is the size used for the port
// and the scan buffer.
constexpr unsigned kMaxDataLen = 120, kService = 1;

// Shared-memory names are per user: a base name of this process keeps
// tests that run at the same time apart.
const std::string& Base() {
    static const std::string base = "LineTest" + std::to_string(::getpid());
    return base;
}

// Timer messages go to onTimer and are not recorded. For other messages only the low byte of w is
// kept and the message number is ignored.
struct Recorder : plat::MessageHandler {
    std::vector<int> codes;
    std::function<void(plat::WParam)> onTimer;
    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam) override {
        if (msg == plat::WM_TIMER) {
            if (onTimer) onTimer(w);
        } else {
            codes.push_back(static_cast<int>(w & 0xFF));
        }
        return 0;
    }
};

// The window holds a pointer to rec, so rec is declared first and is destroyed last.
struct TestWindow {
    Recorder rec;
    plat::Window window{&rec};
    TestWindow() { window.create({}, false); }
    plat::Hwnd hwnd() const { return window.hwnd(); }
};

// QCoreApplication keeps references to argc and argv, so they must outlive the app member of each
// test.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

using tsim::testing::Carrier;

class LinkOverLine : public ::testing::TestWithParam<Carrier> {
protected:
    void SetUp() override {
        log.SetQuiet(true);
        phone.EchoAll();
        ASSERT_TRUE(ends.Open(kMaxDataLen + L2_OVERHEAD));
        // The link's timer runs on the server window; its ticks reach the link only through this
        // handler and only while Pass handles events.
        server.rec.onTimer = [this](plat::WParam id) {
            if (id == link.TimerId()) link.OnTimer();
        };
    }
    int OpenLink(int bConnect, unsigned timerConnect = 1000, const char* param = "") {
        return link.Open(Base().c_str(), 1, bConnect, ends.Port(), kService, client.hwnd(), "client", 0, nullptr,
                         kMaxDataLen, 32, timerConnect, param, 0);
    }
    // One pass of the scan loop, as the link table runs it.
    void Pass() {
        phone.RunOnce(1);
        uint8_t buf[kMaxDataLen + L2_OVERHEAD];
        // A frame leaves the link only when the port has room for it, at most one in each pass.
        if (io().TxSpace()) {
            if (unsigned n = link.Read(buf, sizeof buf)) {
                EXPECT_EQ(io().Write(buf, n), n);
            }
        }
        // Empties the port until Read returns 0; frames for other services are dropped.
        while (unsigned n = io().Read(buf, sizeof buf))
            if (ReadService(buf, n) == kService) link.Write(buf, n);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The condition is tested before each pass and once more after the deadline, so a success in
    // the last pass still counts.
    bool Until(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) Pass();
        return done();
    }
    // Codes are never cleared, so this tells whether the code came at any time since the test
    // began.
    bool Told(int code) {
        for (int c : client.rec.codes)
            if (c == code) return true;
        return false;
    }

    // "<base>_C02_S01<suffix>" and so on, the names of the link's queues.
    std::string QueueName(const char* suffix) const {
        char name[16];
        std::snprintf(name, sizeof name, "_C%02X_S%02X", ends.Port(), kService);
        return Base() + name + suffix;
    }
    PortDevice& io() { return ends.Device(); }

    // Declaration order matters: the telephone uses the transport of ends and the link uses the
    // server window, and members are destroyed in reverse, users first.
    plat::testing::TempSession session;
    QCoreApplication app{argc, argv};
    TestWindow server, client;
    tsim::testing::CarrierEnds ends{GetParam()};
    tsim::SimLog log;
    tsim::Telephone phone{ends.Transport(), log};
    CLinkL2_Tavrix link{server.hwnd()};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Carriers, LinkOverLine, ::testing::Values(Carrier::Serial, Carrier::Usb),
                         tsim::testing::CarrierName);

TEST_P(LinkOverLine, ConnectEchoEveryByteValueDisconnect) {
    ASSERT_EQ(OpenLink(1), 0);
    // State and notification are awaited separately, because the notification is seen only once
    // the client window's message has been handled.
    ASSERT_TRUE(Until([&] { return link.GetState() == LINKL2STATE_CONNECTED; }));
    ASSERT_TRUE(Until([&] { return Told(TVXNOTIFY_CONNECT); }));
    EXPECT_EQ(phone.State(kService), tsim::Telephone::LinkState::Connected);

    CQueue_MMFile toServer, toClient;
    // The suffixes are from the link's side: the client writes into _Rx and reads from _Tx.
    ASSERT_EQ(toServer.Open(QueueName("_Rx").c_str(), 0, 0), 1);
    ASSERT_EQ(toClient.Open(QueueName("_Tx").c_str(), 0, 0), 1);
    Bytes all;
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(v));
    // The 256 values go out in blocks of 120, 120 and 16 bytes, at offsets 0, 120 and 240.
    for (size_t off = 0; off < all.size(); off += kMaxDataLen) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(kMaxDataLen, all.size() - off));
        ASSERT_EQ(toServer.Write(all.data() + off, n), n);
    }
    Bytes back;
    // The echo may arrive in several pieces, which are joined here; surplus bytes would show in
    // the comparison below.
    ASSERT_TRUE(Until([&] {
        uint8_t buf[kMaxDataLen];
        while (unsigned n = toClient.Read(buf, sizeof buf)) back.insert(back.end(), buf, buf + n);
        return back.size() >= all.size();
    }));
    EXPECT_EQ(back, all);
    EXPECT_TRUE(Told(TVXNOTIFY_DATA));

    link.Close(0);
    // Passes must go on after Close, since the telephone learns of the end only from what they
    // carry to it.
    ASSERT_TRUE(Until([&] { return phone.State(kService) == tsim::Telephone::LinkState::Idle; }));
    EXPECT_EQ(link.GetState(), LINKL2STATE_IDLE);
    // The client closed the link itself, so it gets no disconnect notice.
    EXPECT_FALSE(Told(TVXNOTIFY_DISCONNECT));
}

TEST_P(LinkOverLine, ListeningLinkAcceptsTheTelephonesCall) {
    ASSERT_EQ(OpenLink(0), 0);
    phone.Connect(kService);
    // Only the telephone's side is awaited; the link's state and the client's notice must be there
    // by then without further passes.
    ASSERT_TRUE(Until([&] { return phone.State(kService) == tsim::Telephone::LinkState::Connected; }));
    EXPECT_EQ(link.GetState(), LINKL2STATE_CONNECTED);
    EXPECT_TRUE(Told(TVXNOTIFY_CONNECT));

    // The telephone hangs up.
    phone.Disconnect(kService);
    ASSERT_TRUE(Until([&] { return link.GetState() == LINKL2STATE_IDLE; }));
    ASSERT_TRUE(Until([&] { return Told(TVXNOTIFY_DISCONNECT); }));
}

// The confirm is lost: the connect timer ends the link and the client hears of it.
TEST_P(LinkOverLine, LostConfirmEndsInDisconnect) {
    tsim::Fault f;
    ASSERT_TRUE(tsim::ParseFault("drop-tx", &f));
    phone.Inject(f);
    // The fault is set before the link opens, so it is in place for the telephone's answer; 200
    // instead of 1000 shortens the wait for the timer.
    ASSERT_EQ(OpenLink(1, 200, nullptr), 0);
    ASSERT_TRUE(Until([&] { return Told(TVXNOTIFY_DISCONNECT); }));
    EXPECT_EQ(link.GetState(), LINKL2STATE_IDLE);
    EXPECT_FALSE(Told(TVXNOTIFY_CONNECT));
}
