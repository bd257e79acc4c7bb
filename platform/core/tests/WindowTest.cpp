/*
 * Exercises windows, messages, timers, idle hooks and work loops inside one process, between
 * threads, and against a helper program started as a child. Each test first builds a TempSession,
 * which points the environment at fresh folders before the platform layer is used. Handlers record
 * what reaches them, and the test body pumps events until a recorded count or flag shows that the
 * message came. Posted messages, timers and work loop runs need that pumping, while a send from
 * the owner thread is answered without it. To show that something does not happen, a test pumps
 * for a fixed time and checks that the count stayed the same.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include "LocalSocket.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MessageChannel.h"
#include "Session.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"
#include "WindowPeer.h"

using namespace plat;
using namespace plat::testing;

namespace {

// QCoreApplication takes argc by reference and needs argc and argv to stay valid as long as it
// lives, so they are globals here.
int g_argc = 1;
char g_arg0[] = "window_test";
char* g_argv[] = {g_arg0, nullptr};

// Records every message; answers sent messages with wParam * 2 + lParam.
class Recorder : public MessageHandler {
public:
    struct Msg {
        unsigned msg;
        WParam wParam;
        LParam lParam;
    };
    // Held while OnMessage writes got, lastThread and lastCopyData. The count is atomic instead,
    // so that a pump condition can poll it without taking the lock.
    std::mutex lock;
    std::vector<Msg> got;
    std::atomic<int> count{0};
    std::thread::id lastThread;
    std::string lastCopyData;

    LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override {
        std::lock_guard<std::mutex> g(lock);
        lastThread = std::this_thread::get_id();
        // Here lParam is a pointer, and got keeps just its numeric value, so the bytes are copied
        // out while the sender still waits. The length comes from cbData, so zeros inside the data
        // are kept.
        if (msg == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            lastCopyData.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
        got.push_back({msg, wParam, lParam});
        // Raised after the push, so a test that sees count == 6 finds at least six entries in
        // messages().
        ++count;
        // The two parameters weigh differently, so a mix-up shows in the answer: 20 and 3 give 43,
        // swapped they would give 26.
        return static_cast<LResult>(wParam * 2) + lParam;
    }
    // Returns a copy, so the caller can index it without the lock.
    std::vector<Msg> messages() {
        std::lock_guard<std::mutex> g(lock);
        return got;
    }
    int countOf(unsigned msg, WParam wParam) {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const auto& m : got) n += m.msg == msg && m.wParam == wParam;
        return n;
    }
};

// A child process needs time to start and create its window, so the lookup is repeated while
// events run. After pumpUntil's default ten seconds the last result, 0, is returned; callers
// assert on it.
Hwnd waitForWindow(const std::string& caption) {
    Hwnd h = 0;
    pumpUntil([&] { return (h = findWindow(caption)) != 0; });
    return h;
}

}  // namespace

TEST(Window, HandleNamesProcessAndNumber) {
    TempSession session;
    Recorder r;
    Window a(&r), b(&r);
    ASSERT_TRUE(a.create());
    ASSERT_TRUE(b.create("", false));
    EXPECT_NE(a.hwnd(), b.hwnd());
    for (Hwnd h : {a.hwnd(), b.hwnd()}) {
        EXPECT_EQ(hwndProcessId(h), static_cast<std::uint32_t>(::getpid()));
        EXPECT_GE(hwndNumber(h), 1u);
    }
    EXPECT_TRUE(isWindow(a.hwnd()));
    // Kept in a local because the checks after destroy() need the old value.
    Hwnd old = a.hwnd();
    a.destroy();
    EXPECT_FALSE(isWindow(old));
    EXPECT_FALSE(postMessage(old, WM_USER, 1, 2));
    // The recorder would have answered 1 * 2 + 2 = 4, so 0 shows that no handler ran.
    EXPECT_EQ(sendMessage(old, WM_USER, 1, 2), 0);
    EXPECT_FALSE(postMessage(0, WM_USER, 1, 2));
}

TEST(Window, PostIsQueuedInOrderAndSendRunsAtOnce) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create("Poster"));
    // Falling negative values in lParam check both the order and that the sign is kept.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(postMessage(w.hwnd(), WM_USER + 7, i, -i));
    EXPECT_EQ(r.count, 0);  // nothing before the event loop runs
    // This send overtakes the five waiting posts. It therefore becomes got[0], and the posts are
    // looked for from got[1] on.
    EXPECT_EQ(sendMessage(w.hwnd(), WM_USER + 8, 20, 3), 43);
    EXPECT_EQ(r.count, 1);
    // Six is the one send plus the five posts.
    ASSERT_TRUE(pumpUntil([&] { return r.count == 6; }));
    auto got = r.messages();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i + 1].msg, WM_USER + 7);
        EXPECT_EQ(got[i + 1].wParam, static_cast<WParam>(i));
        EXPECT_EQ(got[i + 1].lParam, -i);
    }
    // A window destroyed while its messages wait gets none of them.
    ASSERT_TRUE(postMessage(w.hwnd(), WM_USER + 9, 0, 0));
    // Must come before the next pump, which would otherwise deliver the waiting message and raise
    // the count to seven.
    w.destroy();
    pumpFor(50);
    EXPECT_EQ(r.count, 6);
}

TEST(Window, CopyDataAndPostToPostIsRefused) {
    TempSession session;
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    char bytes[] = "abc";
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    // Three bytes without the closing zero: the receiver has to go by the length.
    cds.cbData = 3;
    cds.lpData = bytes;
    // The expected answer contains the address of cds itself, so the handler must get the very
    // pointer that was sent, not one to a copy.
    EXPECT_EQ(sendMessage(w.hwnd(), WM_COPYDATA, 5, reinterpret_cast<LParam>(&cds)),
              10 + reinterpret_cast<LParam>(&cds));
    EXPECT_EQ(r.lastCopyData, "abc");
    // Copy data needs a waiting sender: it cannot be posted.
    EXPECT_FALSE(postMessage(w.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds)));
}

TEST(Window, OtherThreadSendsAndPostsToOwnerThread) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    // Starts at a value the handler does not give for these parameters, so a change from -1 means
    // the send has returned.
    std::atomic<LResult> result{-1};
    std::atomic<bool> posted{false};
    std::thread sender([&] {
        posted = postMessage(w.hwnd(), WM_USER + 1, 1, 1);
        result = sendMessage(w.hwnd(), WM_USER + 2, 100, 5);
    });
    // The handler runs on this thread, so this thread must pump while the sender waits. Joining
    // first would leave the send without anyone to handle it.
    ASSERT_TRUE(pumpUntil([&] { return result != -1; }));
    sender.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(result, 205);
    EXPECT_TRUE(r.lastThread == std::this_thread::get_id());
    // Posted before the send: handled before it.
    auto got = r.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, WM_USER + 1);

    // An owner that runs no loop: the sender waits its bound and gets 0.
    std::atomic<LResult> late{-1};
    // The last argument bounds the wait to 100 ms. This thread sits in join() meanwhile and runs
    // no events, so the message cannot be handled in time.
    std::thread waiter([&] { late = sendMessage(w.hwnd(), WM_USER + 3, 1, 1, 100); });
    waiter.join();
    EXPECT_EQ(late, 0);
    pumpFor(50);  // the abandoned message does not run afterwards
    EXPECT_EQ(r.countOf(WM_USER + 3, 1), 0);
}

TEST(Window, TwoProcessesPostSendAndCopyData) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    ChildProgram peer("window_peer", {"window", "Peer Window"});
    Hwnd remote = waitForWindow("Peer Window");
    ASSERT_NE(remote, 0u);
    EXPECT_EQ(hwndProcessId(remote), static_cast<std::uint32_t>(peer.pid()));
    EXPECT_EQ(findWindow("peer window"), 0u);  // with case
    EXPECT_EQ(findWindow("Peer"), 0u);         // whole caption
    EXPECT_TRUE(isWindow(remote));
    EXPECT_FALSE(isWindow(remote + 1));

    // The peer answers wParam + lParam, unlike the recorder, so 42 also shows which process
    // handled it.
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 40, 2), 42);
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, -5), -4);  // negative lParam survives

    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    // Each echo crosses the process boundary twice: the peer posts lParam back to the window named
    // in wParam, with its own handle as the new wParam. The values start at 1, hence i + 1 in the
    // check below.
    for (int i = 1; i <= 20; ++i) ASSERT_TRUE(postMessage(remote, kPeerEcho, w.hwnd(), i));
    ASSERT_TRUE(pumpUntil([&] { return r.count == 20; }));
    auto got = r.messages();
    for (int i = 0; i < 20; ++i) {  // in the order posted
        EXPECT_EQ(got[i].msg, kPeerEchoed);
        EXPECT_EQ(got[i].wParam, remote);
        EXPECT_EQ(got[i].lParam, i + 1);
    }

    struct Case {
        const char* name;
        std::string bytes;
        std::uintptr_t dwData;
    };
    // The binary case passes its length of 5, since a string built from the bare literal would end
    // at the leading zero. The others cover an empty block and one of 100000 bytes.
    const Case cases[] = {
        {"text", "link request", 0},
        {"binary with zeros", std::string("\0\1\2\xff\0", 5), 7},
        {"empty", "", 3},
        {"large", std::string(100000, 'x'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // cds points into this copy, which has to live until the send has returned.
        std::string copy = c.bytes;
        COPYDATASTRUCT cds;
        cds.dwData = c.dwData;
        cds.cbData = static_cast<std::uint32_t>(copy.size());
        cds.lpData = copy.data();
        // The peer computes its answer with the same copyDataAnswer from what it received. Equal
        // results mean that dwData, the bytes and the sender's handle all arrived as sent.
        EXPECT_EQ(sendMessage(remote, WM_COPYDATA, w.hwnd(), reinterpret_cast<LParam>(&cds)),
                  copyDataAnswer(c.dwData, c.bytes, w.hwnd()));
    }

    // A receiver that hangs: 0 after the bounded wait, and the next message
    // (waiting until the handler is free again) is answered correctly.
    std::string hang = kPeerHang;
    COPYDATASTRUCT cds;
    cds.cbData = static_cast<std::uint32_t>(hang.size());
    cds.lpData = hang.data();
    // On this text the peer's handler sleeps for two seconds, so the bound of 300 ms runs out
    // first.
    EXPECT_EQ(sendMessage(remote, WM_COPYDATA, w.hwnd(), reinterpret_cast<LParam>(&cds), 300), 0);
    // The peer still sleeps for about 1.7 seconds, so the default wait has to be longer than that
    // for the answer to arrive.
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 2, 3), 5);

    EXPECT_TRUE(postMessage(remote, WM_CLOSE, 0, 0));
    // WM_CLOSE makes the peer leave its event loop. Its process must have ended before the dead
    // handle is tried below.
    ASSERT_TRUE(peer.process().waitForFinished(10000));
    EXPECT_FALSE(postMessage(remote, kPeerAdd, 0, 0));
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, 1), 0);
    EXPECT_EQ(findWindow("Peer Window"), 0u);
}

TEST(Window, FindWindowForgetsDeadProcesses) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    ChildProgram peer("window_peer", {"window", "Doomed"});
    Hwnd remote = waitForWindow("Doomed");
    ASSERT_NE(remote, 0u);
    namespace fs = std::filesystem;
    // With one findable window there is one entry in this folder, so counting entries shows
    // whether the dead one was dropped.
    fs::path dir = fs::path(sessionDir()) / "windows";
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    peer.kill();  // no chance to clean up
    // The lookup comes before the folder and socket checks because they test what it has cleared
    // away.
    EXPECT_EQ(findWindow("Doomed"), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    EXPECT_FALSE(fs::exists(detail::socketPath(hwndProcessId(remote))));
    EXPECT_FALSE(postMessage(remote, kPeerAdd, 0, 0));
}

TEST(Window, SocketOfAKilledProcessWithoutFindableWindowIsRemoved) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    ChildProgram peer("window_peer", {"window", ""});  // no caption: never in the directory
    // The path follows from the process id alone. As a window without a caption cannot be waited
    // for by name, the appearance of this file shows that the peer is up.
    const std::string sock = detail::socketPath(static_cast<std::uint32_t>(peer.pid()));
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(sock); }));
    Window own;
    Recorder rec;
    own.setHandler(&rec);
    ASSERT_TRUE(own.create("Survivor"));
    const std::string ownSock = detail::socketPath(static_cast<std::uint32_t>(::getpid()));
    peer.kill();
    EXPECT_EQ(findWindow("Survivor"), own.hwnd());  // whoever looks removes it
    EXPECT_FALSE(std::filesystem::exists(sock));
    EXPECT_TRUE(std::filesystem::exists(ownSock)) << "a live process keeps its socket";
}

// Sockets of this process, by their /proc/self/fd links.
int openSockets() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone by the time its link is read, such as the one used for the
        // listing. With an error code such an entry is skipped instead of throwing.
        std::error_code ec;
        auto target = std::filesystem::read_symlink(e.path(), ec);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (!ec && target.string().rfind("socket:", 0) == 0) ++n;
    }
    return n;
}

TEST(Window, ConnectionsOfEndedPeersAreClosed) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    // One count per round. The first is the baseline, as it already holds sockets opened once for
    // the whole process; one kept per ended peer would make the last count three higher.
    std::vector<int> sockets;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        {
            // The inner block destroys the ChildProgram before the sockets are counted, so its own
            // resources do not disturb the number.
            ChildProgram peer("window_peer", {"window", "Short Lived"});
            Hwnd remote = waitForWindow("Short Lived");
            ASSERT_NE(remote, 0u);
            EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, 2), 3);
            peer.kill();
        }
        sockets.push_back(openSockets());
    }
    // A process that talks to many short-lived peers keeps no socket per ended peer.
    EXPECT_EQ(sockets.back(), sockets.front());
}

TEST(Window, ManyConnectionsFromOnePeerAreRefused) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    ChildProgram peer("window_peer", {"window", "Crowded"});
    Hwnd remote = waitForWindow("Crowded");
    ASSERT_NE(remote, 0u);
    const std::string path = detail::socketPath(hwndProcessId(remote));
    // Lets the child report that it has made all its connection attempts, so the parent does not
    // measure too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // a process that opens connections and keeps them idle
        // The returned descriptors are neither stored nor closed: they stay open until the child
        // is killed, which keeps the connections idle.
        for (int i = 0; i < 40; ++i) localConnect(path, SOCK_STREAM);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // Blocks until the child's byte comes. The parent closed its own write end first, so if the
    // child died early this would return 0 instead of hanging.
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Accepted in order: once this is answered, the idle ones have been taken.
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, 2), 3);
    // Linux lists one entry per thread here. A thread for each of the 40 connections would give
    // more than 40 entries, well over the limit of 30 checked below.
    auto tasks = std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(peer.pid()) + "/task"),
                               std::filesystem::directory_iterator());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_LT(tasks, 30);  // not a thread for each idle connection
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 2, 2), 4);
}

TEST(Window, OutOfDescriptorsIsNotTakenForADeadPeer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own for its checks";
#endif
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    // Started before the limit is lowered, because starting a process needs free descriptors.
    ChildProgram peer("window_peer", {"window", "Busy Peer"});
    Hwnd remote = waitForWindow("Busy Peer");
    ASSERT_NE(remote, 0u);
    const auto pid = hwndProcessId(remote);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Only the soft limit changes, so it can be raised again without privileges. A low value also
    // keeps the filling loop short.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    // Each dup takes one free slot, until the call fails because none is left.
    for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
    // Nothing can be opened now: the peer cannot be reached nor looked at.
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, 2), 0);
    EXPECT_TRUE(processRunning(pid));
    // Not finding the window is accepted here, but the failed look must not delete its entry. The
    // same search after the descriptors are freed proves that.
    EXPECT_EQ(findWindow("Busy Peer"), 0u);
    // Freed before the checks that follow, which need to open files and sockets again.
    for (int fd : filler) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    // The peer's entry and socket are still there.
    EXPECT_TRUE(std::filesystem::exists(detail::socketPath(pid)));
    EXPECT_EQ(findWindow("Busy Peer"), remote);
    EXPECT_EQ(sendMessage(remote, kPeerAdd, 1, 2), 3);
}

TEST(Window, CaptionChangesAndChildWindowsAreNotFound) {
    TempSession session;
    Recorder r;
    Window top(&r), child(&r), blank(&r);
    ASSERT_TRUE(top.create("First"));
    // With false as second argument the window exists but cannot be found by its caption.
    ASSERT_TRUE(child.create("Child", false));
    ASSERT_TRUE(blank.create());
    EXPECT_EQ(findWindow("First"), top.hwnd());
    EXPECT_EQ(findWindow("Child"), 0u);
    // The window created without a caption exists at this point, yet an empty search text does not
    // match it.
    EXPECT_EQ(findWindow(""), 0u);
    ASSERT_TRUE(top.setCaption("Second"));
    EXPECT_EQ(findWindow("First"), 0u);
    EXPECT_EQ(findWindow("Second"), top.hwnd());
    top.destroy();
    EXPECT_EQ(findWindow("Second"), 0u);
}

TEST(Window, RegisteredMessagesAgreeAcrossProcesses) {
    TempSession session;
    unsigned a = registerWindowMessage("Tavrix_Message");
    unsigned b = registerWindowMessage("Connection");
    EXPECT_NE(a, b);
    for (unsigned id : {a, b}) {
        EXPECT_GE(id, kRegisteredMessageFirst);
        EXPECT_LE(id, kRegisteredMessageLast);
    }
    EXPECT_EQ(registerWindowMessage("Tavrix_Message"), a);
    EXPECT_NE(registerWindowMessage("tavrix_message"), a);
    EXPECT_EQ(registerWindowMessage(""), 0u);
    EXPECT_EQ(registerWindowMessage("two\nlines"), 0u);

    // Another process, names in another order, one of them new.
    ChildProgram peer("window_peer", {"register", "Connection", "Fresh", "Tavrix_Message"});
    // In this mode the helper prints its ids and exits without an event loop, so the output is
    // complete once it has finished.
    ASSERT_TRUE(peer.process().waitForFinished(10000));
    QString out = QString::fromUtf8(peer.process().readAllStandardOutput());
    QStringList ids = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 3);
    // The ids come in the order of the arguments: "Connection" first, "Tavrix_Message" last.
    EXPECT_EQ(ids[0].toUInt(), b);
    EXPECT_EQ(ids[2].toUInt(), a);
    unsigned fresh = ids[1].toUInt();
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    // The process that first registered this name has already ended, so the id must outlive it.
    EXPECT_EQ(registerWindowMessage("Fresh"), fresh);
}

TEST(Window, TimersRestartOnResetAndStopOnKill) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());

    // Re-set far more often than its period: it never comes.
    ASSERT_TRUE(setTimer(w.hwnd(), 7, 1000));
    for (int i = 0; i < 30; ++i) {
        pumpFor(10);
        ASSERT_TRUE(setTimer(w.hwnd(), 7, 1000));
    }
    EXPECT_EQ(r.countOf(WM_TIMER, 7), 0);
    // Re-setting also takes the new period; ids are the caller's.
    ASSERT_TRUE(setTimer(w.hwnd(), 7, 10));
    // An id wider than 16 bits beside a small one: both must come back whole in wParam.
    ASSERT_TRUE(setTimer(w.hwnd(), 0x02010000, 10));
    ASSERT_TRUE(pumpUntil([&] { return r.countOf(WM_TIMER, 7) >= 3 && r.countOf(WM_TIMER, 0x02010000) >= 1; }));

    EXPECT_TRUE(killTimer(w.hwnd(), 7));
    EXPECT_FALSE(killTimer(w.hwnd(), 7));
    // Read after the kill, since earlier ticks count. The 100 ms that follow are ten periods,
    // enough for a surviving timer to show.
    int before = r.countOf(WM_TIMER, 7);
    pumpFor(100);
    EXPECT_EQ(r.countOf(WM_TIMER, 7), before);
    EXPECT_GT(r.countOf(WM_TIMER, 0x02010000), 1);  // the other one runs on

    EXPECT_FALSE(setTimer(w.hwnd(), 1, 0));
    EXPECT_FALSE(setTimer(0, 1, 10));
    EXPECT_FALSE(killTimer(w.hwnd(), 12345));

    // A timer that kills itself from its own message.
    struct SelfKill : MessageHandler {
        Window w{this};
        int fired = 0;
        LResult OnMessage(unsigned msg, WParam id, LParam) override {
            if (msg == WM_TIMER) {
                ++fired;
                // Called while this timer's own message is being handled, so the timer code must
                // stand losing the timer it is just delivering.
                killTimer(w.hwnd(), id);
            }
            return 0;
        }
    } once;
    ASSERT_TRUE(once.w.create());
    ASSERT_TRUE(setTimer(once.w.hwnd(), 3, 5));
    ASSERT_TRUE(pumpUntil([&] { return once.fired == 1; }));
    pumpFor(50);
    EXPECT_EQ(once.fired, 1);
}

namespace {
// countingProc is a plain function and cannot capture, so it leaves its results in globals. The id
// is stored before the count rises, so a test that has seen the count finds the id set.
std::atomic<int> g_procCalls{0};
std::uintptr_t g_procId = 0;
void countingProc(Hwnd, unsigned msg, std::uintptr_t id, std::uint32_t) {
    if (msg == WM_TIMER) {
        g_procId = id;
        ++g_procCalls;
    }
}
}  // namespace

TEST(Window, TimerWithProcCallsItInsteadOfTheHandler) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    ASSERT_TRUE(setTimer(w.hwnd(), 4, 5, countingProc));
    ASSERT_TRUE(pumpUntil([&] { return g_procCalls >= 2; }));
    EXPECT_EQ(g_procId, 4u);
    EXPECT_EQ(r.count, 0);
    w.destroy();  // takes its timers with it
    // Taken after destroy(), so any later call would raise the count above it.
    int calls = g_procCalls;
    pumpFor(50);
    EXPECT_EQ(g_procCalls, calls);
}

TEST(Window, IdleHookWaitsForSilence) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    int idle = 0;
    IdleHook hook(200, [&] { ++idle; });
    // Messages far more often than the quiet time: no idle run.
    for (int i = 0; i < 60; ++i) {
        postMessage(w.hwnd(), WM_USER, 0, 0);
        pumpFor(5);
    }
    EXPECT_EQ(idle, 0);
    ASSERT_TRUE(pumpUntil([&] { return idle >= 2; }));  // and then repeatedly
}

TEST(Window, WorkLoopRunsOnlyWhenThereIsWork) {
    TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Recorder r;
    Window w(&r);
    ASSERT_TRUE(w.create());
    int fds[2];
    // Non-blocking, so that the draining loop in the body ends when nothing is left to read.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    int runs = 0;
    int again = 0;  // runs still to ask for at once
    bool watchIt = true;
    // The body needs the loop it belongs to, which does not exist yet when the lambda is written.
    // The pointer is set before events are pumped.
    WorkLoop* self = nullptr;
    WorkLoop loop([&] {
        ++runs;
        char c;
        // Reads everything there is; a byte left behind would keep the descriptor readable and
        // cause further runs.
        while (::read(fds[0], &c, 1) == 1) {
        }
        // The watch has to be asked for anew in each run, and leaving this out is how the test
        // ends it later.
        if (watchIt) self->watch(fds[0], false);
        return again-- > 0;
    });
    self = &loop;
    ASSERT_TRUE(loop.listen("WorkTest"));
    ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));  // the first run, at start
    pumpFor(100);
    EXPECT_EQ(runs, 1) << "nothing to do: no run";

    struct Case {
        const char* name;
        std::function<void()> cause;
    };
    const Case cases[] = {
        {"wake from another thread", [&] { std::thread([&] { loop.wake(); }).join(); }},
        {"poke by name", [&] { EXPECT_TRUE(pokeWorkLoop("WorkTest")); }},
        {"watched descriptor readable", [&] { ASSERT_EQ(::write(fds[1], "x", 1), 1); }},
        {"message to a window", [&] { postMessage(w.hwnd(), WM_USER, 0, 0); }},
    };
    // Each cause must give exactly one run. The wait catches a missing run, the extra 50 ms a
    // second one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = runs;
        c.cause();
        EXPECT_TRUE(pumpUntil([&] { return runs == before + 1; }));
        pumpFor(50);
        EXPECT_EQ(runs, before + 1) << "one run for one cause";
    }

    // A run that moved something asks for the next at once.
    again = 2;
    const int before = runs;
    loop.wake();
    EXPECT_TRUE(pumpUntil([&] { return runs == before + 3; }));

    // A descriptor not named again is no longer watched.
    watchIt = false;
    loop.wake();
    // This run does not renew the watch. It must be over before the byte is written, or the write
    // could still meet the old watch.
    ASSERT_TRUE(pumpUntil([&] { return runs == before + 4; }));
    ASSERT_EQ(::write(fds[1], "y", 1), 1);
    pumpFor(100);
    EXPECT_EQ(runs, before + 4);
    EXPECT_FALSE(pokeWorkLoop("NobodyListens"));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(Window, RefusedWithoutPrivateSessionDirectory) {
    TempSession session;
    // The directory is made before the platform layer first looks for it. The umask may narrow the
    // mode given to mkdir, so chmod sets it again to be open to other users for certain.
    ASSERT_EQ(::mkdir((session.runDir() / "tavrix").c_str(), 0755), 0);
    ::chmod((session.runDir() / "tavrix").c_str(), 0755);
    EXPECT_EQ(sessionDir(), "");
    Recorder r;
    Window w(&r);
    EXPECT_FALSE(w.create("Open"));
    EXPECT_EQ(findWindow("Open"), 0u);
    EXPECT_EQ(registerWindowMessage("Tavrix_Message"), 0u);
    // The handle is built from plain numbers because no window could be created here to supply
    // one.
    EXPECT_EQ(sendMessage(makeHwnd(1, 1), WM_USER, 0, 0), 0);
}
