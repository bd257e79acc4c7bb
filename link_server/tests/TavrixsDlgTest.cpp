// The server window in this process: link requests as WM_COPYDATA, the link
// list, the timers and the quit rule. COM2 is a pseudo-terminal with nobody on
// the other end, so links stay in their first states.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include <chrono>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <filesystem>
#include <regex>

#include "../common/tests/support/TraceCapture.h"
#include "CLinkL2_Tavrix.h"
#include "LinkRequest.h"
#include "SerialPort.h"
#include "Settings.h"
#include "TavrixsApp.h"
#include "TavrixsDlg.h"
#include "TempSession.h"

namespace {

// QApplication keeps references to argc and argv, so both are static. The object is made once,
// shared by the tests of this process and never deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "link_server_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Several short rounds, because handling one event can post another that a single round might
// leave waiting.
void Pump() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Each test gets a fresh session and pseudo-terminal. The server does not start in SetUp(), so a
// test can first store the settings it needs and then call Start().
class ServerWindow : public ::testing::Test {
protected:
    tvx::testing::TraceCapture trace;
    plat::testing::TempSession session;
    int master = -1;
    std::unique_ptr<TavrixsDlg> dlg;

    // The port mapping and the settings must be in place before Start(). A pseudo-terminal has no
    // modem lines, so the DSR and CTS checks are switched off.
    void SetUp() override {
        App();
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        ASSERT_TRUE(plat::setSerialDevicePath(2, ::ptsname(master)));
        Set("Link", "DsrCheck", 0);
        Set("Link", "CtsCheck", 0);
    }
    // Stop() comes before the window is deleted, because the application was started with a
    // reference to it. Some tests have already called Stop(), so a second call must do no harm.
    void TearDown() override {
        theApp().Stop();
        dlg.reset();
        if (master >= 0) ::close(master);
    }
    // Goes through a store of its own into the settings file, so tests call it before Start().
    void Set(const char* section, const char* name, int value) {
        plat::Settings s("Tavrix", "Tavrixs");
        ASSERT_TRUE(s.setInt(section, name, value));
    }
    void Start() {
        dlg = std::make_unique<TavrixsDlg>();
        ASSERT_TRUE(theApp().Start(*dlg));
    }
    // Builds a request and hands it straight to the window's message handler, so the answer is the
    // return value and the local buffer outlives the call. A size below LinkRequest::SIZE imitates
    // a truncated message; without a deadline the request keeps the one it was constructed with.
    plat::LResult Request(uint8_t cmd, uint8_t com, uint8_t service, const char* app = "/opt/k600/K600Cf",
                          size_t size = LinkRequest::SIZE, const std::chrono::milliseconds* deadline = nullptr) {
        LinkRequest req;
        if (deadline) req.SetDeadline(std::chrono::steady_clock::now() + *deadline);
        req.bCmd = cmd;
        req.bCom = com;
        req.bService = service;
        req.hWnd = 0;
        req.lParam = 7;
        req.SetApp(app);
        auto bytes = req.Serialize();
        plat::COPYDATASTRUCT cds;
        cds.cbData = static_cast<uint32_t>(size);
        cds.lpData = bytes.data();
        return dlg->OnMessage(plat::WM_COPYDATA, 0, reinterpret_cast<plat::LParam>(&cds));
    }
    // Null once the server has stopped, so tests also use it to see whether the server has quit.
    CServer_Tavrix* server() { return theApp().m_pServer.get(); }
};

}  // namespace

TEST_F(ServerWindow, CaptionAndControls) {
    Start();
    EXPECT_EQ(dlg->windowTitle(), "Tavrixs");
    EXPECT_EQ(plat::findWindow("Tavrixs"), dlg->hwnd()) << "clients find the server by its caption";
    EXPECT_FALSE(dlg->isVisible()) << "hidden unless Visible";
    EXPECT_FALSE(dlg->list()->isVisibleTo(dlg.get())) << "no list unless LinkList";
    auto* text = dlg->findChild<QLabel*>("id_1002");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Tavrix Server \n Version V2.00");
    ASSERT_NE(dlg->findChild<QPushButton*>("id_2"), nullptr);
    // The settings hold edges, not sizes: 640 - 20 gives the width 620 and 220 - 20 the height
    // 200.
    EXPECT_EQ(dlg->geometry(), QRect(20, 20, 620, 200)) << "the Screen defaults";
    theApp().Stop();
    EXPECT_EQ(plat::findWindow("Tavrixs"), 0u);
    EXPECT_EQ(server(), nullptr);
}

TEST_F(ServerWindow, LinkRequests) {
    Start();
    struct Case {
        const char* name;
        uint8_t cmd, com, service;
        size_t size;
        plat::LResult answer;
        const char* trace;
    };
    // The order matters, since the rows share one server: "pair used" needs the link of the first
    // row, and the last row closes the one made by "listen".
    const Case cases[] = {
        {"connect", LinkRequest::CONNECT, 2, 1, LinkRequest::SIZE, 1, "TavrixsDlg: OnCopyData(CONNECT).\r\n"},
        {"pair used", LinkRequest::CONNECT, 2, 1, LinkRequest::SIZE, 0, nullptr},
        {"listen", LinkRequest::LISTEN, 2, 2, LinkRequest::SIZE, 1, "TavrixsDlg: OnCopyData(LISTEN).\r\n"},
        {"port 30", LinkRequest::LISTEN, 30, 1, LinkRequest::SIZE, 0, nullptr},
        {"one byte short", LinkRequest::CONNECT, 2, 3, 539, 0, "TavrixsDlg: OnCopyData() bad data size!\r\n"},
        {"unknown command", 3, 2, 3, LinkRequest::SIZE, 0, "TavrixsDlg: OnCopyData(UNKNOWN).\r\n"},
        {"disconnect, no link", LinkRequest::DISCONNECT, 2, 9, LinkRequest::SIZE, 0,
         "TavrixsDlg: OnCopyData(DISCONNECT) bCom:2 bService:9\r\n"},
        {"disconnect", LinkRequest::DISCONNECT, 2, 2, LinkRequest::SIZE, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Request(c.cmd, c.com, c.service, "/opt/k600/K600Cf", c.size), c.answer);
        if (c.trace && trace.Active()) {
            EXPECT_TRUE(trace.Has(c.trace));
        }
    }
    // The first four rows count. The short message, the unknown command and both DISCONNECT
    // requests do not.
    EXPECT_EQ(theApp().m_uiRequests, 4u) << "CONNECT and LISTEN count, accepted or not";
    ASSERT_NE(server()->GetLink(2, 1), nullptr);
    EXPECT_STREQ(server()->GetLink(2, 1)->App(), "/opt/k600/K600Cf");
    EXPECT_EQ(server()->GetLinkCount(), 2u) << "the closed listen link goes with the next pass";

    // A timer that names no link does nothing; one that names a link reaches it.
    dlg->OnMessage(plat::WM_TIMER, (5u << 24) | (1u << 16), 0);
    dlg->OnMessage(plat::WM_TIMER, 0, 0);
    // The timer id carries the port from bit 24 and the service from bit 16, here COM2 and service
    // 1. The ids before it name COM5, which has no link, and port 0.
    dlg->OnMessage(plat::WM_TIMER, (2u << 24) | (1u << 16), 0);
    EXPECT_EQ(server()->GetLink(2, 1)->GetState(), LINKL2STATE_IDLE) << "connect time over";
}

TEST_F(ServerWindow, RequestPastItsDeadlineIsRefused) {
    Start();
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        uint8_t cmd, service;
        milliseconds deadline;  // from now
        plat::LResult answer;
    };
    // Negative offsets put the deadline in the past, so the result does not depend on how fast the
    // test runs.
    const Case cases[] = {
        {"connect in time", LinkRequest::CONNECT, 1, milliseconds(5000), 1},
        {"connect too late", LinkRequest::CONNECT, 2, milliseconds(-1000), 0},
        {"listen too late", LinkRequest::LISTEN, 3, milliseconds(-6000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Request(c.cmd, 2, c.service, "/opt/k600/K600Cf", LinkRequest::SIZE, &c.deadline), c.answer);
        // A refused request must not leave a link behind, so a link exists exactly where the
        // answer is 1.
        EXPECT_EQ(server()->GetLink(2, c.service) != nullptr, c.answer == 1);
    }
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("TavrixsDlg: OnCopyData() request came too late, refused!\r\n"));
    }
    EXPECT_EQ(theApp().m_uiRequests, 3u) << "counted like any refused request";
}

TEST_F(ServerWindow, RequestsBeforeTheServerObjectAreRefused) {
    // Only the window is created, without Start(), so a request arriving this early must get 0 and
    // not reach for a server that is not there.
    dlg = std::make_unique<TavrixsDlg>();
    EXPECT_EQ(Request(LinkRequest::CONNECT, 2, 1), 0);
}

TEST_F(ServerWindow, ListShowsTheLinksAndScreenshotHasRows) {
    Set("Mode", "LinkList", 1);
    Set("Mode", "Visible", 1);
    Start();
    ASSERT_EQ(Request(LinkRequest::CONNECT, 2, 1, "/opt/k600/K600Cf"), 1);
    ASSERT_EQ(Request(LinkRequest::LISTEN, 2, 3, "/opt/k600/K600DWL"), 1);
    CListCtrl_RepBar* list = dlg->list();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->GetItemCount(), 2);
    // Sorted by the first column, then as inserted at the top.
    const char* expected[2][4] = {{"  COM2", "  3 Firmware", "  Connecting", "  /opt/k600/K600DWL"},
                                  {"  COM2", "  1 Configuration", "  Opened", "  /opt/k600/K600Cf"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(list->GetItemText(r, c).toStdString(), expected[r][c]) << r << c;
    // The row data is port * 256 + service, here 2 * 256 + 3 = 515, and identifies the link behind
    // the row.
    EXPECT_EQ(list->GetItemData(0), 2u * 256 + 3);

    server()->Update();  // the connect frame goes out
    // Update() changes the link; ListRefresh() brings the new state into the row and returns the
    // number of rows.
    EXPECT_EQ(dlg->ListRefresh(), 2);
    EXPECT_EQ(list->GetItemText(1, 2), "  Connecting");

    // Lets pending layout and paint events run before the window is grabbed.
    Pump();
    const QPixmap shot = dlg->grab();
    const std::string file = (session.root() / "tavrixs.png").string();
    ASSERT_TRUE(shot.save(QString::fromStdString(file), "PNG"));
    ASSERT_TRUE(std::filesystem::exists(file));
    const QImage img = shot.toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = list->palette().color(QPalette::Base);
    // visualRect() gives viewport coordinates but the picture covers the whole dialog, so each
    // cell is shifted by the viewport's position.
    const QPoint vp = list->viewport()->mapTo(dlg.get(), QPoint(0, 0));
    for (int r = 0; r < 2; ++r) {
        const QRect cell = list->visualRect(list->model()->index(r, 1)).translated(vp);
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (img.pixelColor(x, y) != base) ++ink;
        // Ink is each pixel that differs from the list's base colour; an empty cell would have
        // hardly any, and asking for more than 20 avoids depending on the font.
        EXPECT_GT(ink, 20) << "row " << r << " shows its service";
    }

    // A link that is gone leaves the list at the next refresh.
    ASSERT_EQ(Request(LinkRequest::DISCONNECT, 2, 3), 1);
    // DISCONNECT only closes the link. This pass removes it, and the refresh then finds one link
    // left.
    server()->Update();
    EXPECT_EQ(dlg->ListRefresh(), 1);
    EXPECT_EQ(list->GetItemText(0, 1), "  1 Configuration");

    // Closed and asked for again before the next pass: one row, the new link's.
    ASSERT_EQ(Request(LinkRequest::DISCONNECT, 2, 1), 1);
    // No Update() runs in between, so the closed link must block neither the new request for the
    // same pair nor leave its row beside the new one.
    ASSERT_EQ(Request(LinkRequest::CONNECT, 2, 1, "/opt/k600/K600Pb"), 1);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 2), "  Opened");
    EXPECT_EQ(list->GetItemText(0, 3), "  /opt/k600/K600Pb");
}

TEST_F(ServerWindow, WithoutLinkListNoRowIsAdded) {
    Start();
    // The link itself is accepted as usual; the setting affects only the display.
    ASSERT_EQ(Request(LinkRequest::CONNECT, 2, 1), 1);
    EXPECT_EQ(dlg->list()->GetItemCount(), 0);
    EXPECT_FALSE(dlg->list()->isVisibleTo(dlg.get()));
}

TEST_F(ServerWindow, TaskbarSetting) {
    Set("Mode", "Taskbar", 0);
    Start();
    EXPECT_EQ(theApp().m_uiTnaMsg, 0u) << "no tray icon, not even its message";
    EXPECT_FALSE(dlg->HasTrayIcon());
    // The second half needs a new window and a new start to take up the changed setting, torn down
    // in the same order as in TearDown().
    theApp().Stop();
    dlg.reset();
    Set("Mode", "Taskbar", 1);
    Start();
    EXPECT_EQ(theApp().m_uiTnaMsg, plat::registerWindowMessage("Tavrix TNA Msg"));
    EXPECT_EQ(dlg->OnTrayNotify(0x203), 1);
    EXPECT_TRUE(dlg->isVisible()) << "a double click shows the window";
}

TEST_F(ServerWindow, QuitRule) {
    Start();
    TavrixsApp& app = theApp();
    // OnIdle() only sets the quit in motion and the events handled by Pump() carry it out, so both
    // are needed before looking at the server.
    app.OnIdle();
    Pump();
    EXPECT_NE(server(), nullptr) << "no request yet: a server started by hand stays";

    // A refused LISTEN counts: the idle server quits.
    EXPECT_EQ(Request(LinkRequest::LISTEN, 30, 1), 0);
    app.OnIdle();
    Pump();
    EXPECT_EQ(server(), nullptr);
    EXPECT_EQ(plat::findWindow("Tavrixs"), 0u);

    // Idle time after the end has no server left to quit for.
    app.OnIdle();
    Pump();
    if (trace.Active()) {
        const std::string text = trace.Text();
        const std::string quit = "TavrixsDlg: PumpMessage() Quit.\r\n";
        const size_t first = text.find(quit);
        ASSERT_NE(first, std::string::npos);
        // The search resumes one character after the first hit, so a second quit line from the
        // later idle call would be found.
        EXPECT_EQ(text.find(quit, first + 1), std::string::npos) << "traced once";
    }
}

TEST_F(ServerWindow, QuitIsCancelledByARequestThatCameInMeanwhile) {
    Start();
    TavrixsApp& app = theApp();
    EXPECT_EQ(Request(LinkRequest::LISTEN, 30, 1), 0);
    app.OnIdle();  // idle, one request served: the quit is on its way
    // This arrives after the quit was decided but before its event is handled, so the server has
    // to look again at that point instead of trusting the earlier decision.
    ASSERT_EQ(Request(LinkRequest::CONNECT, 2, 1), 1);
    Pump();
    ASSERT_NE(server(), nullptr) << "the new link keeps the server";
    EXPECT_EQ(server()->GetLinkCount(), 1u);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("TavrixsDlg: PumpMessage() Quit cancelled, a request came in.\r\n"));
    }
}

TEST_F(ServerWindow, StayKeepsTheServer) {
    // The steps are those that end the server in QuitRule; with Stay set it must survive them.
    Set("Mode", "Stay", 1);
    Start();
    EXPECT_EQ(Request(LinkRequest::LISTEN, 30, 1), 0);
    theApp().OnIdle();
    Pump();
    EXPECT_NE(server(), nullptr);
}

TEST_F(ServerWindow, SettingsWrittenAtTheEnd) {
    Set("Screen", "Left", 50);
    Start();
    // Stop() stores edges again: 60 + 500 = 560 for Right and 70 + 300 = 370 for Bottom. The Left
    // value 50 from the start is replaced by 60.
    dlg->setGeometry(60, 70, 500, 300);
    theApp().Stop();
    plat::Settings s("Tavrix", "Tavrixs");
    EXPECT_EQ(s.getInt("Screen", "Left", 0), 60);
    EXPECT_EQ(s.getInt("Screen", "Top", 0), 70);
    EXPECT_EQ(s.getInt("Screen", "Right", 0), 560);
    EXPECT_EQ(s.getInt("Screen", "Bottom", 0), 370);
    // Settings the test never touched are written too, with their defaults.
    EXPECT_EQ(s.getInt("Link", "MaxDataLen", 0), 120);
    EXPECT_EQ(s.getInt("Mode", "TimerScan", 0), 5);
}

// A higher level means a lower nice value. Levels outside -2 to 2 give 0, the same as normal
// priority.
TEST(TavrixsApp, ThreadPriorityLevels) {
    const struct {
        int level, nice;
    } cases[] = {{-2, 15}, {-1, 5}, {0, 0}, {1, -5}, {2, -15}, {3, 0}, {-3, 0}, {100, 0}};
    for (const auto& c : cases) EXPECT_EQ(TavrixsApp::NiceOfThreadPriority(c.level), c.nice) << c.level;
}

TEST(TavrixsAbout, BuildLine) {
    App();
    TavrixsAboutDlg about;
    ASSERT_TRUE(about.OnInitDialog());
    auto* build = about.findChild<QLabel*>("id_1005");
    ASSERT_NE(build, nullptr);
    const std::string text = build->text().toStdString();
    // The pattern has the form of __DATE__ and __TIME__. The day may begin with a space, because
    // __DATE__ pads days below 10 that way.
    EXPECT_TRUE(
        std::regex_match(text, std::regex("Build [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << text;
}

TEST_F(ServerWindow, AnyWindowRectangleFromTheSettingsGivesAWindow) {
    // Right minus Left would be -4294967295, which does not fit an int, and Top equal to Bottom
    // gives height 0. The window must still come out at least one pixel wide and high.
    Set("Screen", "Left", 2147483647);
    Set("Screen", "Right", -2147483647 - 1);
    Set("Screen", "Top", 100);
    Set("Screen", "Bottom", 100);
    Start();
    EXPECT_GE(dlg->width(), 1);
    EXPECT_GE(dlg->height(), 1);
}
