// The panel connections: library notifications turned into panel
// notifications, the ISDN connection through the service-manager stand-in, and
// the libraries' failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <vector>

#include "CConnection.h"
#include "CTavrix.h"
#include "ConnectionMessages.h"
#include "DownloadTestApp.h"
#include "IsdnLine.h"
#include "Settings.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

using dwl_test::App;
using plat::testing::pumpFor;
using plat::testing::pumpUntil;
using tvx_isdn::IsdnLine;

namespace {

struct PanelNote {
    unsigned code;
    plat::LParam param;
};

// Stands for the panel: records what the connection posts to it.
class Panel : public plat::MessageHandler {
public:
    Panel() : wnd_(this) { wnd_.create({}, false); }
    // Only messages with the registered panel id become notes; others are answered with 0 and
    // leave no trace, so an empty list means the connection sent the panel nothing.
    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam l) override {
        if (msg == panelMessageId) notes.push_back({static_cast<unsigned>(w), l});
        return 0;
    }
    plat::Hwnd hwnd() const { return wnd_.hwnd(); }
    // Searches all notes since the last clear, so a code that arrived earlier satisfies it at
    // once; clear notes first to wait for a fresh one.
    bool WaitFor(unsigned code, int ms = 5000) {
        return pumpUntil([&] { return Has(code); }, ms);
    }
    bool Has(unsigned code) const {
        for (const PanelNote& n : notes)
            if (n.code == code) return true;
        return false;
    }
    // Declared before wnd_, so it is built first and destroyed last: a message that comes while
    // the window is created or torn down still finds a live vector.
    std::vector<PanelNote> notes;

private:
    plat::Window wnd_;
};

class ConnectionTest : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    std::unique_ptr<Panel> panel;

    // The message ids must be registered before the panel exists, because OnMessage compares
    // against panelMessageId. The number 555 stored here is the one the ISDN tests call.
    void SetUp() override {
        App();
        ASSERT_TRUE(RegisterConnectionMessages());
        panel = std::make_unique<Panel>();
        plat::Settings s("Drelmo", "ServiceManager");
        ASSERT_TRUE(s.setString("Line", "OwnNumber", "555"));
    }
};

TEST_F(ConnectionTest, ClientLibraryEventsBecomePanelNotifications) {
    EXPECT_EQ(connectionMessageId, panelMessageId) << "before the first open";
    CConnection c;
    ASSERT_NE(c.Create(panel->hwnd(), CONNECTION_USB), 0);
    struct Case {
        unsigned event;
        unsigned code;
    };
    // Events outside 1 to 4 are passed on too, as code 0; the service-manager path in the next
    // test stays silent for its codes 4 and 48.
    const Case cases[] = {{1, DL_CONNECT}, {2, DL_DISCONNECT}, {3, DL_DATA}, {4, DL_BADDATA}, {5, 0}, {0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.event);
        panel->notes.clear();
        // The event sits in the low word: event 3 gives 0x0A030003. The panel gets just the
        // translated code; neither the packed word nor the 0x1234 reaches it, while
        // LastNotification keeps the whole word.
        const plat::WParam w = (10u << 24) | (3u << 16) | k.event;  // port 10, service 3
        EXPECT_EQ(c.OnConnectionNotify(w, 0x1234), 0);
        ASSERT_TRUE(pumpUntil([&] { return !panel->notes.empty(); }, 3000));
        EXPECT_EQ(panel->notes[0].code, k.code);
        EXPECT_EQ(panel->notes[0].param, 0);
        EXPECT_EQ(c.LastNotification(), w);
    }
}

TEST_F(ConnectionTest, ServiceManagerCodesBecomePanelNotifications) {
    CConnection c;
    ASSERT_NE(c.Create(panel->hwnd(), CONNECTION_S0), 0);
    struct Case {
        plat::WParam w;
        unsigned code;  // 0: nothing reaches the panel
        plat::LParam param;
    };
    // For code 9 the high word carries the byte count: 9 | (80 << 16) is 0x00500009 and reaches
    // the panel as DL_DATA with 80.
    const Case cases[] = {
        {5, DL_CONNECT, 0}, {6, DL_DISCONNECT, 0}, {9 | (80u << 16), DL_DATA, 80}, {4, 0, 0}, {48, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        panel->notes.clear();
        EXPECT_EQ(c.OnRtxSvcDownloadNotify(k.w, 1), 0);
        // A code that must stay silent gets 50 ms of pumping first; without it a wrongly posted
        // note would still be queued and the empty check would pass for nothing.
        pumpFor(k.code ? 0 : 50);
        if (k.code) {
            ASSERT_TRUE(pumpUntil([&] { return !panel->notes.empty(); }, 3000));
            EXPECT_EQ(panel->notes[0].code, k.code);
            EXPECT_EQ(panel->notes[0].param, k.param);
        } else {
            EXPECT_TRUE(panel->notes.empty());
        }
    }
}

TEST_F(ConnectionTest, IsdnConnectionTakesACallCarriesBlocksAndHearsTheHangUp) {
    CConnection c;
    ASSERT_NE(c.Create(panel->hwnd(), CONNECTION_S0), 0);
    EXPECT_EQ(c.GetCallInfo(), "") << "not open yet";
    ASSERT_EQ(c.OpenConnection(0, 3), 1);
    EXPECT_EQ(c.OpenConnection(0, 3), 1) << "a second open keeps the registration";

    IsdnLine telephone("4711");
    // The call runs on a second thread because this one has to pump messages in WaitFor for the
    // connection to answer. The telephone is declared before the future, whose destructor waits
    // for the call, so a failed ASSERT cannot leave the thread with a dead object.
    auto calling = std::async(std::launch::async, [&] { return telephone.call("555", 3000); });
    ASSERT_TRUE(panel->WaitFor(DL_CONNECT)) << "code 13 is answered, code 5 follows";
    EXPECT_EQ(calling.get(), IsdnLine::Result::Ok);
    EXPECT_EQ(c.GetCallInfo(), "4711");

    std::vector<uint8_t> block(80);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(telephone.sendBlock(block.data(), block.size(), 1000), IsdnLine::Result::Ok);
    ASSERT_TRUE(panel->WaitFor(DL_DATA));
    EXPECT_EQ(panel->notes.back().param, 80);
    ASSERT_EQ(c.ReadData(80), 80);
    EXPECT_EQ(std::vector<uint8_t>(c.Buffer(), c.Buffer() + 80), block);

    const uint8_t hello[] = {0x13, 0x12, 0x34};
    EXPECT_EQ(c.Send(hello, 3), 0) << "the service manager's 0 for success";
    std::vector<uint8_t> got;
    ASSERT_EQ(telephone.receiveBlock(got, 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(got, std::vector<uint8_t>(hello, hello + 3));

    telephone.hangUp();
    ASSERT_TRUE(panel->WaitFor(DL_DISCONNECT));
    c.CloseConnection();
    EXPECT_EQ(c.IsOpen(), 0);
    c.CloseConnection();  // closed twice: nothing is called with a stale handle
    c.HangUp();
    EXPECT_EQ(telephone.call("555", 500), IsdnLine::Result::Refused) << "nobody listens after the close";
}

TEST_F(ConnectionTest, LongIsdnBlocksAreCutToTheReceiveBuffer) {
    CConnection c;
    ASSERT_NE(c.Create(panel->hwnd(), CONNECTION_S0), 0);
    ASSERT_EQ(c.OpenConnection(0, 3), 1);
    IsdnLine telephone("4711");
    auto calling = std::async(std::launch::async, [&] { return telephone.call("555", 3000); });
    ASSERT_TRUE(panel->WaitFor(DL_CONNECT));
    ASSERT_EQ(calling.get(), IsdnLine::Result::Ok);
    // 200 bytes prove the cut only while kConnectionBufferSize is smaller; if the buffer grows to
    // 200 or more, this block must grow too.
    std::vector<uint8_t> block(200, 0x5A);
    ASSERT_EQ(telephone.sendBlock(block.data(), block.size(), 1000), IsdnLine::Result::Ok);
    ASSERT_TRUE(panel->WaitFor(DL_DATA));
    EXPECT_EQ(c.ReadData(200), static_cast<int>(kConnectionBufferSize));
    EXPECT_EQ(c.ReadData(-1), 0);
}

TEST_F(ConnectionTest, MissingLibrariesFailTheCreateOrTheOpen) {
    CConnection noService("Tavrix.Dll", "NoSuchServiceManager.DLL");
    EXPECT_EQ(noService.Create(panel->hwnd(), CONNECTION_S0), 0);

    CConnection noClient("NoSuchClient.Dll");
    ASSERT_NE(noClient.Create(panel->hwnd(), CONNECTION_V24), 0) << "the client library is loaded at the open";
    EXPECT_EQ(noClient.OpenConnection(1, 3), 0);
    EXPECT_EQ(noClient.ReadData(120), 0);
    const uint8_t b = 0x05;
    // This 0 means that nothing went out, while on the open S0 connection 0 is the success code,
    // so the result has to be read together with the connection type.
    EXPECT_EQ(noClient.Send(&b, 1), 0);
    EXPECT_EQ(noClient.GetCallInfo(), "");
    EXPECT_EQ(noClient.Dial(), 0u) << "S0 only";
}

TEST_F(ConnectionTest, TheClientBindingFreesTheLibraryAfterEveryFailedOpen) {
    uint32_t msg = panelMessageId;
    struct Case {
        const char* what;
        const char* library;
        uint32_t service;
    };
    // Each case gets one step further than the one before: the load fails, then the lookup of the
    // exports, then the open itself with a good library. The library has to be released at
    // whichever step stops.
    const Case cases[] = {
        {"library missing", "NoSuchClient.Dll", 3},
        {"exports missing", "Drelmo.DLL", 3},
        {"open code 6", "Tavrix.Dll", 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CTavrix t(k.library);
        EXPECT_EQ(t.Open(&msg, 1, k.service, 0, 0), 0);
        EXPECT_FALSE(t.IsLoaded());
        EXPECT_EQ(t.OpenEx(&msg, 10, k.service, 0, 0, 1), 0);
        EXPECT_FALSE(t.IsLoaded());
        EXPECT_FALSE(t.HasLink());
        uint8_t buf[4];
        EXPECT_EQ(t.Read(buf, 4), 0);
        EXPECT_EQ(t.Write(buf, 4), 0);
        EXPECT_EQ(t.Close(), 1);
    }
    // The counterpart with the default library shows that IsLoaded can turn true, so the false
    // results above mean something.
    CTavrix t;
    EXPECT_EQ(t.Load(), 1);
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.Unload(), 1);
    EXPECT_FALSE(t.IsLoaded());
}

}  // namespace
