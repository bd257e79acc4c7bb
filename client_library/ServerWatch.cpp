/*
 * Runs one thread while links are open and turns the loss of a link server into a gone mark on its
 * links and, where one is due, a DISCONNECT message. Runner::Run collects the server pids from the
 * link table, sleeps in poll on their process descriptors and an eventfd, then calls Check, which
 * judges each pid and marks its links. LinkOpened and LinkClosed keep the count that starts and
 * stops the thread, under m_lock. The eventfd cuts the sleep short both for a new link and for a
 * stop, so Run tests its stop flag after waking.
 */
#include "ServerWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "CLinkL2_Tavrix.h"
#include "CLink_Tavrix.h"
#include "LinkHandleTable.h"
#include "Trace.h"
#include "Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a running server may lack its socket: one that ends in order
// removes it just before its process ends.
constexpr auto kNoSocketGrace = std::chrono::milliseconds(1000);
// Between two looks when no process descriptor tells of a server's end.
constexpr int kLookMs = 250;

// Answers -1 when the system call is missing or fails. Run then leaves the descriptor out of its
// poll, and the server's end is noticed at the next timeout instead.
int OpenProcessFd(std::uint32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

// Shared by the watch and the thread's lambda, so the eventfd stays open until both have let go
// and StopLocked can still write to it while Run leaves its loop.
struct ServerWatch::Runner {
    std::atomic<bool> stop{false};
    int wake = -1;                            // eventfd
    std::map<std::uint32_t, int> processFds;  // readable once the process has ended

    ~Runner() {
        for (auto& [pid, fd] : processFds)
            if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
    }

    void Run(ServerWatch& watch) {
        while (!stop) {
            // The servers of the open links, each with its process descriptor.
            std::map<std::uint32_t, int> fds;
            LinkHandleTable::Instance().ForEach([&](CLink_Tavrix& link) {
                // Several links to one server make one entry, as emplace keeps the first; -1 only
                // holds the place until the loop below.
                if (link.ServerProcess() && !link.ServerGone()) fds.emplace(link.ServerProcess(), -1);
            });
            for (auto& [pid, fd] : fds) {
                auto it = processFds.find(pid);
                fd = it != processFds.end() ? it->second : OpenProcessFd(pid);
                // What is carried over leaves the old map, so the closing loop below hits only
                // servers without a live link. A failed open is carried over as -1 and not tried
                // again.
                if (it != processFds.end()) processFds.erase(it);
            }
            for (auto& [pid, fd] : processFds)
                if (fd >= 0) ::close(fd);
            processFds = std::move(fds);

            // The eventfd goes first because the wake test below looks at pfds[0].
            std::vector<pollfd> pfds{{wake, POLLIN, 0}};
            for (auto& [pid, fd] : processFds)
                if (fd >= 0) pfds.push_back({fd, POLLIN, 0});
            ::poll(pfds.data(), pfds.size(), kLookMs);
            std::uint64_t n;
            if (pfds[0].revents & POLLIN) {
                // Resets the eventfd's counter; left set, it would make every later poll return at
                // once.
                ssize_t ignored = ::read(wake, &n, sizeof n);
                (void)ignored;
            }
            if (!stop) watch.Check();
        }
    }
};

ServerWatch& ServerWatch::Instance() {
    static ServerWatch* watch = new ServerWatch;  // never freed: Stop ends its thread
    return *watch;
}

void ServerWatch::LinkOpened() {
    std::lock_guard<std::mutex> g(m_lock);
    ++m_uiLinks;
    if (m_pRunner) {
        std::uint64_t one = 1;  // look at the new link's server too
        ssize_t ignored = ::write(m_pRunner->wake, &one, sizeof one);
        (void)ignored;
        return;
    }
    auto runner = std::make_shared<Runner>();
    runner->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The link stays counted without a thread; the next LinkOpened finds no runner and tries
    // again.
    if (runner->wake < 0) return;
    m_pRunner = runner;
    m_thread = std::thread([this, runner] { runner->Run(*this); });
}

void ServerWatch::LinkClosed() {
    std::unique_lock<std::mutex> g(m_lock);
    // With two links open the first close leaves 1 and the thread runs on; the second reaches 0
    // and stops it. A count of 0 stays 0 instead of wrapping round.
    if (m_uiLinks > 0) --m_uiLinks;
    if (m_uiLinks == 0) StopLocked(g);
}

void ServerWatch::Stop() {
    std::unique_lock<std::mutex> g(m_lock);
    StopLocked(g);
}

// Enter with g locked; it is locked again on return but released during the join, so a caller must
// not rely on state it read before.
void ServerWatch::StopLocked(std::unique_lock<std::mutex>& g) {
    if (!m_pRunner) return;
    std::shared_ptr<Runner> runner = std::move(m_pRunner);
    std::thread thread = std::move(m_thread);
    // Set before the wake-up write, so the thread finds it when poll returns.
    runner->stop = true;
    std::uint64_t one = 1;
    ssize_t ignored = ::write(runner->wake, &one, sizeof one);
    (void)ignored;
    g.unlock();  // the thread may be in Check, which takes no lock of ours
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    g.lock();
}

void ServerWatch::Check() {
    struct Verdict {
        bool gone = false;
        bool notify = false;
    };
    const Clock::time_point now = Clock::now();
    std::map<std::uint32_t, Verdict> verdicts;
    // Judges each pid once a pass, so all links of one server get the same verdict.
    auto judge = [&](std::uint32_t pid) {
        auto it = verdicts.find(pid);
        if (it != verdicts.end()) return it->second;
        Verdict v;
        const bool socket = plat::processSocketPresent(pid);
        if (!plat::processRunning(pid)) {
            v.gone = true;
            v.notify = socket;  // killed: it left its socket and told nobody
            m_noSocketSince.erase(pid);
        } else if (!socket) {
            // emplace keeps the time of the first look without a socket: that look measures 0 ms
            // and passes, one at 1000 ms or later gives gone and notify together.
            auto since = m_noSocketSince.emplace(pid, now).first->second;
            v.gone = v.notify = now - since >= kNoSocketGrace;  // running, but nobody can reach it
        } else {
            m_noSocketSince.erase(pid);
        }
        verdicts.emplace(pid, v);
        return v;
    };

    struct Note {
        plat::Hwnd hwnd;
        unsigned msg;
        plat::WParam wParam;
        plat::LParam lParam;
    };
    std::vector<Note> notes;
    LinkHandleTable::Instance().ForEach([&](CLink_Tavrix& link) {
        if (!link.IsOpen() || link.ServerGone() || !link.ServerProcess()) return;
        const Verdict v = judge(link.ServerProcess());
        if (!v.gone) return;
        // Later passes skip a link marked here, which is what limits it to one DISCONNECT.
        link.SetServerGone();
        char text[320];
        std::snprintf(text, sizeof text, "ServerWatch() %s: server %u gone%s", link.Name(), link.ServerProcess(),
                      v.notify ? ", DISCONNECT posted." : ".");
        TraceLine("Tavrix", text);
        if (v.notify && link.HWnd())
            notes.push_back({link.HWnd(), link.MessageId(),
                             TvxNotifyParam(link.Com(), link.Service(), TVXNOTIFY_DISCONNECT),
                             static_cast<plat::LParam>(link.LParam())});
    });
    // Posted outside the links' holds: a close on another thread need not wait.
    for (const Note& n : notes) plat::postMessage(n.hwnd, n.msg, n.wParam, n.lParam);
    // Forgets servers that no link asked about in this pass; otherwise a reused pid would inherit
    // an old start time and lose its grace.
    for (auto it = m_noSocketSince.begin(); it != m_noSocketSince.end();)
        it = verdicts.count(it->first) ? std::next(it) : m_noSocketSince.erase(it);
}
