/*
 * Checks the client side of CLink_Tavrix against a fake server program and, in one test, the
 * server side by itself. A client's Open() finds or starts the server, sends it a request and
 * opens the queues that the server made. The tests follow that path and break it at one step after
 * another, comparing result code, trace and the server's log. Where it matters which program a
 * client finds or starts, link_client runs as a child process from a ProgramFolder; otherwise the
 * link lives in the test itself. A TempSession has to exist before windows, message numbers or the
 * log are used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../common/tests/support/TraceCapture.h"
#include "CLink_Tavrix.h"
#include "LinkHandleTable.h"
#include "LinkRequest.h"
#include "SecondUser.h"
#include "Session.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

using namespace plat;
using namespace plat::testing;
namespace fs = std::filesystem;

namespace {

// QCoreApplication keeps a reference to argc and the argv pointer, so both outlive the application
// object that a test builds.
int g_argc = 1;
char g_arg0[] = "link_test";
char* g_argv[] = {g_arg0, nullptr};

// Every port/service pair of these tests is used by one test only: the shared
// memory names of links are per user, and tests run side by side.

class Notifications : public MessageHandler {
public:
    struct Msg {
        unsigned msg;
        WParam wParam;
        LParam lParam;
    };
    std::vector<Msg> got;
    LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override {
        got.push_back({msg, wParam, lParam});
        return 0;
    }
};

// The log is read anew on each call, as the server is another process that goes on writing. A log
// that does not exist yet gives an empty string.
std::string serverLog() {
    std::ifstream f(sessionDir() + "/fake_server.log");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool logHas(const std::string& text) {
    return serverLog().find(text) != std::string::npos;
}

// Matches may overlap, since the search goes on one character after the last hit: "aa" is found
// twice in "aaa".
int countIn(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// On Linux a shared-memory object shows as a file under /dev/shm. One queue left of the two is
// enough for true.
bool sharedMemoryLeft(const std::string& linkName) {
    for (const char* suffix : {"_Rx", "_Tx"}) {
        std::string name = sharedMemoryName(linkName + suffix);
        if (fs::exists("/dev/shm" + name)) return true;
    }
    return false;
}

// A fake server of ours for the test's life.
struct FakeServer {
    ChildProgram program{"fake_link_server", {}};
    Hwnd hwnd = 0;
    FakeServer() {
        // The program needs time to create its window. If it does not appear, hwnd stays 0, which
        // the tests check right after building the server.
        pumpUntil([&] { return (hwnd = findWindow("Tavrixs")) != 0; });
    }
    ~FakeServer() {  // an orderly end, so that its queues go with it
        // If the message cannot be posted, the window is gone already and there is nothing to wait
        // for.
        if (postMessage(hwnd, WM_CLOSE, 0, 0)) program.process().waitForFinished(10000);
    }
};

// The client side gives 0 for both queue sizes, whereas the server-side calls further down pass
// 120 and 32.
int OpenClient(CLink_Tavrix& link, unsigned com, unsigned service, Hwnd hwnd, std::uint32_t lParam,
               unsigned* msg = nullptr, const char* param = nullptr, int iParam = 0) {
    return link.Open("Tavrix_Link", 0, 1, com, service, hwnd, "/opt/app/K600Cf", lParam, msg, 0, 0, param, iParam);
}

CQueue_MMFile* NoQueue() {
    return nullptr;
}
int g_builds = 0;
// Lets the first queue of a link be built and fails the second, so the transmit queue can be
// tested by itself. It counts in g_builds, which has to be 0 before each Open().
CQueue_MMFile* OneQueueOnly() {
    return g_builds++ == 0 ? new CQueue_MMFile : nullptr;
}

}  // namespace

TEST(CLink_Tavrix, ClientLinkCarriesBlocksBothWaysAndNotifications) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);

    Notifications n;
    Window w(&n);
    ASSERT_TRUE(w.create());
    CLink_Tavrix link;
    unsigned msg = 0;
    ASSERT_EQ(OpenClient(link, 2, 1, w.hwnd(), 0, &msg, "0301234", 5), 0);
    EXPECT_EQ(msg, registerWindowMessage("Tavrix_Message"));
    EXPECT_STREQ(link.Name(), "Tavrix_Link_C02_S01");
    // lParam 0: the link's own 32-bit handle travels instead of an address.
    std::uint32_t handle = link.Handle();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(LinkHandleTable::Instance().Find(handle), &link);
    // The request carries port, service, window and handle, then program, dial parameter and the
    // last integer parted by bars. The number in the handle's place is what comes back as lParam
    // below.
    EXPECT_TRUE(logHas("CONNECT 2 1 " + std::to_string(w.hwnd()) + " " + std::to_string(handle) +
                       " /opt/app/K600Cf|0301234|5"));

    // A second Open changes nothing.
    EXPECT_EQ(OpenClient(link, 3, 1, w.hwnd(), 0), 1);
    EXPECT_STREQ(link.Name(), "Tavrix_Link_C02_S01");

    // The fake server sends each byte back raised by one, so an answer cannot be mistaken for the
    // block itself: FE comes back as FF.
    const unsigned char block[] = {1, 2, 3, 0xFE};
    ASSERT_EQ(link.Write(block, sizeof block), sizeof block);
    ASSERT_TRUE(pumpUntil([&] { return !n.got.empty(); }));
    EXPECT_EQ(n.got[0].msg, msg);
    // For port 2 and service 1 with code 3 this is 0x02010003.
    EXPECT_EQ(n.got[0].wParam, (WParam(2) << 24) | (WParam(1) << 16) | 3u);
    EXPECT_EQ(n.got[0].lParam, static_cast<LParam>(handle));
    unsigned char back[16] = {};
    ASSERT_EQ(link.Read(back, sizeof back), 4u);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 4), (std::vector<unsigned char>{2, 3, 4, 0xFF}));
    EXPECT_EQ(link.Read(back, sizeof back), 0u);

    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(logHas("DISCONNECT 2 1 ok"));
    EXPECT_FALSE(sharedMemoryLeft("Tavrix_Link_C02_S01"));
    EXPECT_EQ(link.Write(block, sizeof block), 0u);
    link.Close();  // idempotent: nothing more is sent
    // A second request would find no link at the server and be logged with "none".
    EXPECT_EQ(serverLog().find("DISCONNECT 2 1 none"), std::string::npos);

    {
        for (const char* line :
             {"CLink_Tavrix: Open(Client)", "CLink_Tavrix: Open() Ensure server is running.",
              "CLink_Tavrix: GetRunProcessHwnd(Tavrixs)", "CLink_Tavrix: GetRunProcessHwnd() success.",
              "CLink_Tavrix: Open() Notify server.", "CLink_Tavrix: Open(Tavrix_Link_C02_S01) open.",
              "CLink_Tavrix: Open() fails, is opened!", "CLink_Tavrix: Write().{ 01 02 03 fe }",
              "CLink_Tavrix: Close(Tavrix_Link_C02_S01).", "CLink_Tavrix: Close() Notify server."}) {
            SCOPED_TRACE(line);
            EXPECT_TRUE(trace.Has(line));
        }
    }
}

TEST(CLink_Tavrix, GivenLParamIsPostedBackAndListenIsAsked) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);
    Notifications n;
    Window w(&n);
    ASSERT_TRUE(w.create());
    CLink_Tavrix link;
    // A 0 for the connect flag turns the request into LISTEN. The null program and the null
    // parameter arrive as empty fields, which leaves "||0" at the end.
    ASSERT_EQ(link.Open("Tavrix_Link", 0, 0, 4, 2, w.hwnd(), nullptr, 0xCAFE0001u, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_TRUE(logHas("LISTEN 4 2 " + std::to_string(w.hwnd()) + " " + std::to_string(0xCAFE0001u) + " ||0"));
    const char data[] = "x";
    ASSERT_EQ(link.Write(data, 1), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !n.got.empty(); }));
    // The value has its top bit set, so it also shows that the 32 bits are widened without a sign.
    EXPECT_EQ(n.got[0].lParam, static_cast<LParam>(0xCAFE0001u));
}

TEST(CLink_Tavrix, RefusedRequestsGiveNineAndLeaveNothing) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);

    CLink_Tavrix holder;
    ASSERT_EQ(OpenClient(holder, 5, 3, 0, 0), 0);
    struct Case {
        const char* name;
        unsigned com;
        unsigned service;
    };
    // 0x105 has 05 as its low byte. Cut to one byte it would name the port that the holder has
    // open, so it must be refused as it stands.
    const Case cases[] = {
        {"pair already open", 5, 3},
        {"port out of range", 30, 3},
        {"port beyond one byte (would name port 5)", 0x105, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLink_Tavrix link;
        unsigned msg = 0;
        EXPECT_EQ(OpenClient(link, c.com, c.service, 0, 0, &msg), CLink_Tavrix::OPEN_REFUSED);
        EXPECT_EQ(msg, registerWindowMessage("Tavrix_Message"));  // stored before the server is asked
        EXPECT_FALSE(link.IsOpen());
    }
    EXPECT_FALSE(logHas("DISCONNECT"));                  // a refused open sends nothing more
    // "DISCONNECT 5 3 " would match this text as well; the check above rules such lines out. A
    // count of 2 also shows that 0x105 did not reach the server as port 5.
    EXPECT_EQ(countIn(serverLog(), "CONNECT 5 3 "), 2);  // the holder and the second opener only
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() comport with this service occupied!"));

    // A request of the wrong size never reaches the link table.
    std::vector<std::uint8_t> bytes(539, 0);
    bytes[0] = LinkRequest::CONNECT;
    bytes[3] = 6;
    COPYDATASTRUCT cds;
    cds.cbData = 539;
    cds.lpData = bytes.data();
    EXPECT_EQ(sendMessage(server.hwnd, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds)), 0);
    EXPECT_TRUE(logHas("BAD 539"));
}

TEST(CLink_Tavrix, BaseNameLengthAndServerSideQueues) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    // The suffix, such as "_C0E_S0F", takes 8 characters: 248 + 8 is 256, 249 + 8 is 257. No
    // server runs in this test, so the client's answer also shows that the length is checked
    // before a server is looked for.
    std::string base249(249, 'b');
    std::string base248(248, 'b');
    for (int bServer : {0, 1}) {
        SCOPED_TRACE(bServer);
        CLink_Tavrix link;
        EXPECT_EQ(link.Open(base249.c_str(), bServer, 1, 2, 1, 0, nullptr, 0, nullptr, 120, 32, nullptr, 0),
                  CLink_Tavrix::OPEN_NAME_TOO_LONG);
        EXPECT_FALSE(link.IsOpen());
    }
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() name too long!"));

    // The longest base name is taken (the queues' own name limit decides on the rest).
    CLink_Tavrix server;
    // Only the one code is ruled out, because the queues may still refuse so long a name. Name()
    // is filled in either way.
    EXPECT_NE(server.Open(base248.c_str(), 1, 1, 0x0E, 0x0F, 0, nullptr, 0, nullptr, 120, 32, nullptr, 0),
              CLink_Tavrix::OPEN_NAME_TOO_LONG);
    EXPECT_EQ(std::string(server.Name()), base248 + "_C0E_S0F");
    // Without a base name: "Link". Server side, both queues are created.
    CLink_Tavrix plain;
    ASSERT_EQ(plain.Open(nullptr, 1, 1, 0x0E, 0x0E, 0, nullptr, 0, nullptr, 120, 32, nullptr, 0), 0);
    EXPECT_STREQ(plain.Name(), "Link_C0E_S0E");
    EXPECT_TRUE(sharedMemoryLeft("Link_C0E_S0E"));
    // The same link created twice (another server link holds the names): 4.
    CLink_Tavrix twice;
    // The first link is still open and holds both names, so creating them again fails. After its
    // Close() they are gone.
    EXPECT_EQ(twice.Open(nullptr, 1, 1, 0x0E, 0x0E, 0, nullptr, 0, nullptr, 120, 32, nullptr, 0),
              CLink_Tavrix::OPEN_QUEUE_FAILED);
    plain.Close();
    EXPECT_FALSE(sharedMemoryLeft("Link_C0E_S0E"));
    {
        EXPECT_TRUE(trace.Has("CLink_Tavrix: Open(Server)"));
        EXPECT_TRUE(trace.Has("CLink_Tavrix: Open(Link_C0E_S0E) create."));
        EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() Open RxQueue fails!"));
    }
}

TEST(CLink_Tavrix, QueueObjectThatCannotBeBuiltStillTellsTheServer) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);
    struct Case {
        const char* name;
        CQueue_MMFile* (*build)();
        unsigned com;
        const char* traceLine;
    };
    const Case cases[] = {
        {"receive queue", NoQueue, 7, "CLink_Tavrix: Open() fails, Can't build RxQueue!"},
        {"transmit queue", OneQueueOnly, 8, "CLink_Tavrix: Open() fails, Can't build TxQueue!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_builds = 0;
        // The builder is a static of the class and would serve links of later tests too, so the
        // real one is put back right after Open() and before the checks.
        CLink_Tavrix::s_pfnNewQueue = c.build;
        CLink_Tavrix link;
        EXPECT_EQ(OpenClient(link, c.com, 4, 0, 0), CLink_Tavrix::OPEN_NO_QUEUE_OBJECT);
        CLink_Tavrix::s_pfnNewQueue = [] { return new CQueue_MMFile; };
        EXPECT_FALSE(link.IsOpen());
        // The server accepted, so it hears of the failure and drops the link.
        EXPECT_TRUE(logHas("DISCONNECT " + std::to_string(c.com) + " 4 ok"));
        EXPECT_TRUE(trace.Has(c.traceLine));
    }
}

TEST(CLink_Tavrix, QueuesMissingAfterAcceptGiveFourAndDisconnect) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);
    CLink_Tavrix link;
    // The port number is what makes the fake server accept without creating queues; the call is
    // otherwise like those that succeed.
    EXPECT_EQ(OpenClient(link, 19, 5, 0, 0), CLink_Tavrix::OPEN_QUEUE_FAILED);  // accepted without queues
    EXPECT_TRUE(logHas("DISCONNECT 19 5 ok"));
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() Open RxQueue fails!"));
}

TEST(CLink_Tavrix, ClientClosingAfterTheServerEndedFreesItsQueues) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    auto server = std::make_unique<FakeServer>();
    ASSERT_NE(server->hwnd, 0u);
    CLink_Tavrix link;
    ASSERT_EQ(OpenClient(link, 9, 6, 0, 0), 0);
    // Blocks the server put in before it went can still be read.
    const char data[] = "ab";
    ASSERT_EQ(link.Write(data, 2), 2u);
    char back[8];
    // The echo is polled for, as the server answers in its own time. It has to be read out before
    // the kill below.
    ASSERT_TRUE(pumpUntil([&] { return link.Read(back, sizeof back) == 2; }));
    // A kill gives the server no chance to remove its queues, unlike the WM_CLOSE that
    // FakeServer's destructor posts.
    server->program.kill();
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    // The names are per user and outlast the session, so files left here would be in the way of a
    // later run.
    for (const char* q : {"_Rx", "_Tx"})  // what the killed server could not remove
        fs::remove("/dev/shm" + sharedMemoryName(std::string("Tavrix_Link_C09_S06") + q));
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Close() Server not running!"));
}

namespace {

// A folder with copies of the test programs, so that the only server program
// a client can find is the one the test puts there (or none).
struct ProgramFolder {
    fs::path dir;
    explicit ProgramFolder(const TempSession& session) : dir(session.root() / "programs") {
        fs::create_directories(dir);
        fs::copy_file(binDir() + "/link_client", dir / "link_client");
    }
    // The copy takes the name Tavrixs, under which the client looks for its server program.
    void addServer() { fs::copy_file(binDir() + "/fake_link_server", dir / "Tavrixs"); }
    // Runs link_client PORT SERVICE from the folder; its output.
    void start(QProcess& p, unsigned com, unsigned service) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The copies lie away from the libraries they were built with, so the loader is told where
        // those are. PATH is cut to the system folders, which keeps a server elsewhere from being
        // found.
        env.insert("LD_LIBRARY_PATH", QString::fromStdString(binDir()));
        env.insert("PATH", "/usr/bin:/bin");
        p.setProcessEnvironment(env);
        // Errors go to the test's own error output, so that what finish() reads is the client's
        // result alone.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromStdString((dir / "link_client").string()),
                {QString::number(com), QString::number(service)});
    }
};

std::string finish(QProcess& p) {
    // After 30 s the output so far is returned, and the comparison with the expected text then
    // fails.
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

}  // namespace

TEST(CLink_Tavrix, NoServerAndNoProgramGivesEightAndLeavesNothing) {
    TempSession session;
    ProgramFolder folder(session);
    QProcess client;
    folder.start(client, 15, 1);
    std::string out = finish(client);
    unsigned msg = registerWindowMessage("Tavrix_Message");
    // link_client prints the result of Open() and the message number. The number can be compared
    // across processes because both register the same name in the same session.
    EXPECT_EQ(out, "8 " + std::to_string(msg) + "\n");
    EXPECT_TRUE(enumWindows().empty());
    EXPECT_FALSE(sharedMemoryLeft("Tavrix_Link_C0F_S01"));
    for (const auto& e : fs::directory_iterator(sessionDir())) {  // only locks, message names and the tag
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "messages" || name == "windows" || name == "shm.tag" || name.ends_with(".lock")) << name;
    }
}

// A server that ends just as the request comes takes none: the client asks
// the server that runs after it (started anew) and gets its link.
TEST(CLink_Tavrix, RequestToAServerThatEndedGoesToTheNextServer) {
    TempSession session;
    ProgramFolder folder(session);
    folder.addServer();
    QProcess client;
    folder.start(client, 17, 1);
    const unsigned msg = registerWindowMessage("Tavrix_Message");
    // "qjoh" is "ping" with each letter raised by one, the fake server's usual answer, so the link
    // works and not merely opened.
    EXPECT_EQ(finish(client), "0 " + std::to_string(msg) + "\necho qjoh\n") << serverLog();
    const std::string log = serverLog();
    // Both searches below start from this place, so that the START and CONNECT of the first server
    // cannot satisfy them.
    const size_t ending = log.find("ENDING");
    ASSERT_NE(ending, std::string::npos) << log;
    EXPECT_NE(log.find("START", ending), std::string::npos) << "a second server took the request\n" << log;
    EXPECT_NE(log.find("CONNECT 17 1", ending), std::string::npos) << log;
    // The client started this server, so no FakeServer object ends it. The wait keeps the session
    // alive until its window is gone.
    if (const Hwnd w = findWindow("Tavrixs")) postMessage(w, WM_CLOSE, 0, 0);
    pumpUntil([] { return findWindow("Tavrixs") == 0; });
}

TEST(CLink_Tavrix, AcceptanceThatCameTooLateIsWithdrawn) {
    TempSession session;
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    QCoreApplication app(g_argc, g_argv);
    FakeServer server;
    ASSERT_NE(server.hwnd, 0u);
    CLink_Tavrix link;
    // For the caller a late answer looks like a refusal; the trace line tells the two apart.
    EXPECT_EQ(OpenClient(link, 18, 1, 0, 0), CLink_Tavrix::OPEN_REFUSED);
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() no answer in time, request withdrawn.\r\n"));
    // The server took the request after all; the withdrawal ends that link.
    EXPECT_TRUE(pumpUntil([] { return logHas("DISCONNECT 18 1 ok"); }, 10000)) << serverLog();
}

TEST(CLink_Tavrix, SessionFolderOfAnotherUserIsNamedInTheTrace) {
    SecondUser other;
    // Giving a folder to another user needs rights that a normal run may lack, so the test is
    // skipped without them.
    if (!other.ok()) GTEST_SKIP() << other.reason();
    TempSession session;
    const fs::path dir = session.runDir() / "tavrix";
    fs::create_directories(dir);
    // The mode is already private to its owner, which leaves the ownership as the reason to be
    // named in the trace.
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), other.uid(), other.gid()), 0);
    tvx::testing::TraceCapture trace;
    ASSERT_TRUE(trace.Active());
    CLink_Tavrix link;
    unsigned msg = 0;
    // Registering the message is the first step that needs the session folder, so the failure
    // shows there, before a server is looked for.
    EXPECT_EQ(OpenClient(link, 2, 7, 0, 0, &msg), CLink_Tavrix::OPEN_NO_MESSAGE);
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() RegisterWindowMessage() fails!\r\n"));
    EXPECT_TRUE(trace.Has("CLink_Tavrix: Open() session folder " + dir.string() + " refused: it belongs to user " +
                          std::to_string(other.uid())))
        << trace.Text();
    EXPECT_TRUE(trace.Has("XDG_RUNTIME_DIR")) << trace.Text();
}

TEST(CLink_Tavrix, TwoClientsStartingAtOnceStartOneServer) {
    TempSession session;
    ProgramFolder folder(session);
    folder.addServer();  // this stand-in has no single-instance guard of its own
    QProcess a, b, c;
    folder.start(a, 11, 1);
    folder.start(b, 12, 1);
    folder.start(c, 13, 1);
    unsigned msg = registerWindowMessage("Tavrix_Message");
    // Each polls its link without event loop: the block comes back.
    for (QProcess* p : {&a, &b, &c}) EXPECT_EQ(finish(*p), "0 " + std::to_string(msg) + "\necho qjoh\n");
    // One window could also mean that a second server came and went, so the START lines in the log
    // are counted as well.
    std::vector<WindowInfo> servers;
    for (const WindowInfo& w : enumWindows())
        if (w.caption == "Tavrixs") servers.push_back(w);
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(countIn(serverLog(), "START "), 1);
    for (int port : {11, 12, 13}) EXPECT_TRUE(logHas("DISCONNECT " + std::to_string(port) + " 1 ok"));
    // No object of the test owns the server that the clients started, so it is ended by the
    // process id behind its window.
    for (const WindowInfo& w : servers) endProcess(static_cast<int>(hwndProcessId(w.hwnd)));
}
