// The library's calls against the stand-in server of the link tests (a window
// captioned "Tavrixs" that answers requests and echoes every block plus one).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Library.h"
#include "Session.h"
#include "Tavrix.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

using plat::testing::pumpUntil;

namespace {

// QCoreApplication keeps references to argc and argv, so they are static like the object itself.
// It is made at the first call and shared by the tests of this process.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "client_library_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

struct Note {
    unsigned port, service, code;
    intptr_t lParam;
};

// Records the link's notifications for the tests to inspect. wnd_ is declared last, so the window
// is destroyed before the vector its handler fills.
class Notes : public plat::MessageHandler {
public:
    Notes() : wnd_(this) { wnd_.create({}, false); }
    plat::LResult OnMessage(unsigned m, plat::WParam w, plat::LParam l) override {
        // Ignored until Open has filled in msg. The wParam packs three bytes: 0x02010003 gives
        // port 2, service 1, code 3.
        if (msg != 0 && m == msg)
            notes.push_back({unsigned(w >> 24) & 0xFF, unsigned(w >> 16) & 0xFF, unsigned(w & 0xFF), l});
        return 0;
    }
    plat::Hwnd hwnd() const { return wnd_.hwnd(); }
    unsigned msg = 0;
    std::vector<Note> notes;

private:
    plat::Window wnd_;
};

// Loads the library at run time and calls it through resolved pointers, as a client program would.
// A test that needs a server starts it itself; the others run without one.
class ClientLibrary : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last, after the library and the server process object.
    plat::testing::TempSession session;
    plat::Library lib;
    PFN_Tavrix_Open Open = nullptr;
    PFN_Tavrix_OpenEx OpenEx = nullptr;
    PFN_Tavrix_OpenEx2 OpenEx2 = nullptr;
    PFN_Tavrix_Close Close = nullptr;
    PFN_Tavrix_Read Read = nullptr;
    PFN_Tavrix_Write Write = nullptr;
    std::unique_ptr<plat::testing::ChildProgram> server;

    void SetUp() override {
        App();
        ASSERT_TRUE(lib.load("Tavrix.Dll")) << lib.errorText();
        Open = lib.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
        OpenEx = lib.resolveAs<PFN_Tavrix_OpenEx>("Tavrix_OpenEx");
        OpenEx2 = lib.resolveAs<PFN_Tavrix_OpenEx2>("Tavrix_OpenEx2");
        Close = lib.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
        Read = lib.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
        Write = lib.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
        ASSERT_TRUE(Open && OpenEx && OpenEx2 && Close && Read && Write);
    }
    // Runs before the members are destroyed, so the server is asked to close while the session
    // still exists, and gets up to 5 seconds to end.
    void TearDown() override {
        if (server) {
            plat::postMessage(plat::findWindow("Tavrixs"), plat::WM_CLOSE, 0, 0);
            server->process().waitForFinished(5000);
        }
    }
    // Returns once the server's window can be found, since a started process is not yet one that
    // answers requests. It returns void because ASSERT_TRUE needs that.
    void StartServer() {
        server = std::make_unique<plat::testing::ChildProgram>("fake_link_server", std::vector<std::string>{});
        ASSERT_TRUE(pumpUntil([] { return plat::findWindow("Tavrixs") != 0; }, 10000));
    }
    // Reads the whole file afresh at each call, so it can be polled; a file that does not exist
    // yet gives an empty string.
    std::string ServerLog() const {
        std::ifstream f(plat::sessionDir() + "/fake_server.log");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST_F(ClientLibrary, OnlyTheCallsAreExported) {
    // Every symbol the library defines for others: its calls and the unused
    // class, function and variable; the link, queue and trace code stays inside.
    const std::string cmd = "nm -D --defined-only '" + lib.fileName() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string addr, type, name;
        // The sanitizer build adds its own bookkeeping symbols.
        if ((in >> addr >> type >> name) && name.rfind("__odr_asan", 0) != 0 && name.rfind("__asan", 0) != 0)
            names.insert(name);
    }
    ASSERT_EQ(::pclose(p), 0) << "nm is part of the tool chain";
    // The constructor appears twice, as C1 and C2, because the C++ ABI names a complete-object and
    // a base-object variant.
    const std::set<std::string> expected = {
        "Tavrix_Open",      "Tavrix_OpenEx",    "Tavrix_OpenEx2",      "Tavrix_Close", "Tavrix_Read", "Tavrix_Write",
        "_ZN8CTavrixdC1Ev", "_ZN8CTavrixdC2Ev", "_ZN8CTavrixdaSERKS_", "fnTavrixd",    "nTavrixd"};
    EXPECT_EQ(names, expected);
    auto fn = lib.resolveAs<int (*)()>("fnTavrixd");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    // For a variable, resolve gives its address, hence the cast to int* and the read through it.
    EXPECT_EQ(*static_cast<int*>(lib.resolve("nTavrixd")), 0);
}

TEST_F(ClientLibrary, RefusedArgumentsCreateNothing) {
    // Preset to a value other than 0, so that the clearing by a refused call shows.
    uint32_t link = 77;
    uint32_t msg = 0;
    EXPECT_EQ(Open(nullptr, &msg, 2, 1, 0, 0), 5);
    EXPECT_EQ(Open(&link, nullptr, 2, 1, 0, 0), 5);
    EXPECT_EQ(link, 0u) << "the handle output is cleared first";
    link = 77;
    // 16 is the first service refused; the check comes after the handle is cleared and before a
    // link object is made.
    EXPECT_EQ(Open(&link, &msg, 2, 16, 0, 0), 6);
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(plat::findWindow("Tavrixs"), 0u) << "nothing was started";

    EXPECT_EQ(Close(0), 0);
    EXPECT_EQ(Close(0x1234), 0) << "a value that names no link";
    uint8_t buf[4] = {};
    EXPECT_EQ(Read(0, buf, sizeof buf), 0);
    EXPECT_EQ(Write(0, buf, sizeof buf), 0);
    EXPECT_EQ(Read(99, buf, sizeof buf), 0);
    EXPECT_EQ(Write(99, buf, sizeof buf), 0);
}

TEST_F(ClientLibrary, OpenWriteReadClose) {
    StartServer();
    Notes notes;
    uint32_t link = 0;
    ASSERT_EQ(Open(&link, &notes.msg, 2, 1, notes.hwnd(), 0), 0);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(notes.msg, plat::registerWindowMessage("Tavrix_Message"));

    const uint8_t block[3] = {1, 2, 0xFF};
    ASSERT_EQ(Write(link, block, sizeof block), 3);
    ASSERT_TRUE(pumpUntil([&] { return !notes.notes.empty(); }, 5000));
    EXPECT_EQ(notes.notes[0].code, 3u);
    EXPECT_EQ(notes.notes[0].port, 2u);
    EXPECT_EQ(notes.notes[0].service, 1u);
    // The link was opened with lParam 0; a caller's own value would come back instead, so a client
    // can tell its links apart either way.
    EXPECT_EQ(static_cast<uint32_t>(notes.notes[0].lParam), link) << "lParam 0: the handle comes back";

    uint8_t small[2];
    EXPECT_EQ(Read(link, small, sizeof small), 0) << "too small: the block stays";
    uint8_t buf[200];
    ASSERT_EQ(Read(link, buf, sizeof buf), 3);
    EXPECT_EQ(buf[0], 2);
    // The server adds one to each byte, so 0xFF wraps to 0x00 while the first byte goes from 1 to
    // 2.
    EXPECT_EQ(buf[2], 0x00);
    // The successful read took the block out of the queue, unlike the one with the small buffer.
    EXPECT_EQ(Read(link, buf, sizeof buf), 0);

    // 120 bytes is the longest block accepted. One byte more is refused whole, not cut short, and
    // an empty block answers 0 as well.
    std::vector<uint8_t> full(120, 7), over(121, 7);
    EXPECT_EQ(Write(link, full.data(), 120), 120);
    EXPECT_EQ(Write(link, over.data(), 121), 0);
    EXPECT_EQ(Write(link, full.data(), 0), 0);

    EXPECT_EQ(Close(link), 1);
    EXPECT_EQ(Close(link), 0) << "a closed handle is refused";
    EXPECT_EQ(Write(link, block, 3), 0);
    // The server writes its log in another process, so the line may appear some time after Close
    // has returned.
    EXPECT_TRUE(pumpUntil([&] { return ServerLog().find("DISCONNECT 2 1 ok") != std::string::npos; }, 5000))
        << ServerLog();
}

// One thread keeps writing and reading while the main thread closes the link under it. Calls that
// overlap the close may answer anything; those begun after it must answer 0. Twenty rounds give
// the two threads different timings.
TEST_F(ClientLibrary, CloseOnAnotherThreadWaitsForReadsAndWrites) {
    StartServer();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        uint32_t link = 0, msg = 0;
        ASSERT_EQ(Open(&link, &msg, 2, 4, 0, 0), 0);
        std::atomic<bool> closed{false};
        std::atomic<int> calls{0};
        std::atomic<int> afterClose{0};  // calls begun after the close that did not answer 0
        std::thread user([&] {
            uint8_t buf[200];
            const uint8_t block[4] = {1, 2, 3, 4};
            for (int i = 0; i < 100000; ++i) {
                // Sampled before the two calls: sampled after them, it would also blame calls that
                // began while the link was still open.
                const bool wasClosed = closed;
                const int w = Write(link, block, sizeof block);
                const int r = Read(link, buf, sizeof buf);
                if (wasClosed && (w != 0 || r != 0)) ++afterClose;
                if (wasClosed) break;
                ++calls;
            }
        });
        while (calls < 20) std::this_thread::yield();
        // The wait above lets 20 passes finish first, so the close meets a link in use and not a
        // thread still starting.
        EXPECT_EQ(Close(link), 1);  // while the other thread is inside the link
        // Set only after Close has returned, so a thread that sees it knows the handle is already
        // invalid.
        closed = true;
        user.join();
        EXPECT_EQ(afterClose, 0);
    }
}

TEST_F(ClientLibrary, RequestCarriesTheCallersValues) {
    StartServer();
    Notes notes;
    uint32_t link = 0;
    // bConnect 0 makes the request a LISTEN; the plain Open further down passes 1 and is logged as
    // CONNECT.
    ASSERT_EQ(OpenEx2(&link, &notes.msg, 20, 4, notes.hwnd(), 0xBEEF, 0, "0301234567", -3), 0);
    const std::string log = ServerLog();
    // The log holds numbers in decimal, so 0xBEEF is looked for as 48879; the program path, the
    // text parameter and the number follow, parted by bars.
    const std::string expect = "LISTEN 20 4 " + std::to_string(notes.hwnd()) + " " + std::to_string(0xBEEF) + " " +
                               (std::filesystem::path(plat::testing::binDir()) / "client_library_tests").string() +
                               "|0301234567|-3";
    EXPECT_NE(log.find(expect), std::string::npos) << log << "\nexpected: " << expect;
    EXPECT_EQ(Close(link), 1);

    uint32_t second = 0;
    ASSERT_EQ(Open(&second, &notes.msg, 3, 1, 0, 0), 0) << "hWnd 0 is allowed";
    // The space after the 0 makes sure the whole window number is 0 and not just its first digit.
    EXPECT_NE(ServerLog().find("CONNECT 3 1 0 "), std::string::npos);
    EXPECT_EQ(Close(second), 1);
}

TEST_F(ClientLibrary, RefusalsOfTheServer) {
    StartServer();
    uint32_t link = 5, msg = 0, first = 0;
    // Tavrix_OpenEx2 itself range-checks only the service, so port 30 gets past it and the refusal
    // comes back as 9, not 6.
    EXPECT_EQ(Open(&link, &msg, 30, 1, 0, 0), 9) << "port out of range";
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(msg, plat::registerWindowMessage("Tavrix_Message")) << "the id is there even after a refusal";
    ASSERT_EQ(Open(&first, &msg, 2, 1, 0, 0), 0);
    // Same port and service as the link still open. The refusal must leave that link alone, which
    // the Close below confirms by answering 1.
    EXPECT_EQ(Open(&link, &msg, 2, 1, 0, 0), 9) << "the pair is held";
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(Close(first), 1);
}
