#include "Window.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "LocalSocket.h"
#include "MessageChannel.h"
#include "Session.h"

namespace plat {

// One per thread that owns windows: the receiver of that thread's queued
// messages and the parent of its timers.
class Dispatcher : public QObject {
public:
    std::thread::id thread = std::this_thread::get_id();
    // Both lists are used without a lock, so an IdleHook or WorkLoop has to be destroyed on the
    // thread that made it, while that thread's Dispatcher still exists.
    std::vector<IdleHook::Impl*> idleHooks;
    std::vector<WorkLoop::Impl*> workLoops;
    void noteMessage();
};

struct WorkLoop::Impl {
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
        bool named = false;
    };
    std::function<bool()> fn;
    Dispatcher* dispatcher = nullptr;
    QTimer runTimer;  // zero-time, single shot: runs once the queue is empty
    QTimer dueTimer;  // single shot, of wakeIn
    int wakeFd = -1;  // eventfd for wakes from other threads
    std::unique_ptr<QSocketNotifier> wakeNotifier;
    int pokeFd = -1;  // datagram socket of listen()
    std::string pokePath;
    ino_t pokeIno = 0;
    std::unique_ptr<QSocketNotifier> pokeNotifier;
    std::map<int, Watch> watches;
    bool running = false;

    void schedule() {
        if (!runTimer.isActive()) runTimer.start();
    }
    void run();
};

struct IdleHook::Impl {
    QTimer timer;
    std::function<void()> fn;
    Dispatcher* dispatcher = nullptr;
};

// Called before the handler, so the quiet time of an idle hook counts from the start of the latest
// message, not from its end.
void Dispatcher::noteMessage() {
    for (IdleHook::Impl* hook : idleHooks) hook->timer.start();
    for (WorkLoop::Impl* loop : workLoops) loop->schedule();
}

void WorkLoop::Impl::run() {
    // Watches are level-triggered: they rest while fn runs and fn names anew
    // the ones it still needs.
    for (auto& [fd, w] : watches) {
        w.named = false;
        w.read->setEnabled(false);
        if (w.write) w.write->setEnabled(false);
    }
    dueTimer.stop();
    running = true;
    const bool again = fn ? fn() : false;
    running = false;
    std::erase_if(watches, [](const auto& kv) { return !kv.second.named; });
    if (again) schedule();
}

namespace {

constexpr unsigned kPostTimeoutMs = 1000;

struct TimerEntry {
    // Owned by the Dispatcher as its Qt parent. Erasing the entry does not free the timer, so
    // whoever erases it must also dispose of the timer.
    QTimer* timer = nullptr;
    TimerProc proc = nullptr;
};

struct WindowEntry {
    // Borrowed: the handler must outlive the window.
    MessageHandler* handler = nullptr;
    Dispatcher* dispatcher = nullptr;
    std::string caption;
    bool topLevel = false;
    std::map<std::uintptr_t, TimerEntry> timers;
};

struct WindowTable {
    // Guards the entries as well, timers included. It is not recursive, so it must be released
    // before calling a handler or any function here that locks it again.
    std::mutex lock;
    std::unordered_map<std::uint32_t, WindowEntry> windows;  // by window number
    std::uint32_t nextNumber = 1;
};

WindowTable& table() {
    static WindowTable* t = new WindowTable;  // never freed: listener threads may run during exit
    return *t;
}

std::uint32_t ownPid() {
    return static_cast<std::uint32_t>(::getpid());
}

bool isLocal(Hwnd hwnd) {
    return hwnd != 0 && hwndProcessId(hwnd) == ownPid();
}

// Removes the windows of a thread that ends with windows left.
struct DispatcherHolder {
    Dispatcher* dispatcher = nullptr;
    ~DispatcherHolder() {
        if (!dispatcher) return;
        std::vector<Hwnd> left;
        {
            std::lock_guard<std::mutex> g(table().lock);
            for (auto& [number, entry] : table().windows)
                if (entry.dispatcher == dispatcher) left.push_back(makeHwnd(ownPid(), number));
        }
        // destroyWindow takes the table lock itself, hence the list gathered first. The dispatcher
        // is deleted last because destroyWindow reads its thread id; as parent it also frees
        // timers whose deleteLater has not run yet.
        for (Hwnd h : left) destroyWindow(h);
        delete dispatcher;
    }
};

thread_local DispatcherHolder t_dispatcher;

Dispatcher* currentDispatcher() {
    // A QObject belongs to the thread that constructs it, so creating it here on first use is what
    // makes queued calls run on the window's owner.
    if (!t_dispatcher.dispatcher) t_dispatcher.dispatcher = new Dispatcher;
    return t_dispatcher.dispatcher;
}

bool onOwnerThread(const WindowEntry& e) {
    return e.dispatcher->thread == std::this_thread::get_id();
}

// Runs the handler on the owning thread; 0 when the window is gone by now.
LResult dispatchNow(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam) {
    MessageHandler* handler = nullptr;
    Dispatcher* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        // A queued message can outlive its window, and the number may since have gone to a window
        // of another thread; the owner check keeps that handler from running on the wrong thread.
        if (it == table().windows.end() || !onOwnerThread(it->second)) return 0;
        handler = it->second.handler;
        dispatcher = it->second.dispatcher;
    }
    dispatcher->noteMessage();
    return handler->OnMessage(msg, wParam, lParam);
}

// A message handed to another thread, waited for by a sender: the handler runs
// only when the sender still waits, so a late message never acts.
struct PendingSend {
    // Shared by the sender and the queued call, so the record stays alive for the call even after
    // the sender has given up.
    std::mutex lock;
    std::condition_variable done;
    // started and abandoned are decided under lock and exclude each other: whichever side comes
    // first settles whether the handler runs.
    bool started = false;
    bool abandoned = false;
    bool finished = false;
    // Tells a window that was gone when its turn came from a handler that returned 0.
    bool delivered = false;
    LResult result = 0;
    COPYDATASTRUCT cds;
    // Holds the bytes that cds.lpData points to, so it must not change once cds is filled.
    std::vector<std::uint8_t> data;
    std::uint32_t senderPid = 0;  // another process's sendMessage
};

// The sender of the message whose handler runs on this thread (0: this process).
thread_local std::uint32_t t_senderPid = 0;

void runPending(const std::shared_ptr<PendingSend>& p, Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam) {
    {
        std::lock_guard<std::mutex> g(p->lock);
        if (p->abandoned) return;
        p->started = true;
    }
    bool exists = isWindow(hwnd);
    // Saved and restored because a handler that runs a nested event loop may take another send
    // before it returns.
    const std::uint32_t outer = t_senderPid;
    t_senderPid = p->senderPid;
    LResult r = exists ? dispatchNow(hwnd, msg, wParam, lParam) : 0;
    t_senderPid = outer;
    std::lock_guard<std::mutex> g(p->lock);
    p->delivered = exists;
    p->result = r;
    p->finished = true;
    p->done.notify_all();
}

// Sends to a window of this process from any thread. lParam of a WM_COPYDATA
// from another process is replaced by the pending record's own COPYDATASTRUCT.
bool sendLocal(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam, unsigned timeoutMs,
               std::shared_ptr<PendingSend> pending, LResult* result) {
    *result = 0;
    Dispatcher* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return false;
        dispatcher = it->second.dispatcher;
        if (!onOwnerThread(it->second)) {
            if (!pending) pending = std::make_shared<PendingSend>();
            LParam l = lParam;
            // Only deliverFromRemote fills data. A sender in this process keeps its own lParam,
            // which stays valid because the sender blocks until the handler is done or will not
            // run.
            if (msg == WM_COPYDATA && !pending->data.empty()) l = reinterpret_cast<LParam>(&pending->cds);
            // Queued with the table still locked: an ending thread needs that lock to remove its
            // windows before it deletes its Dispatcher, so the receiver found above is still
            // alive.
            QMetaObject::invokeMethod(
                dispatcher, [pending, hwnd, msg, wParam, l] { runPending(pending, hwnd, msg, wParam, l); },
                Qt::QueuedConnection);
            dispatcher = nullptr;
        }
    }
    // Called directly, since a thread that queued to itself and then waited would never reach the
    // message. timeoutMs plays no part here.
    if (dispatcher) {  // the calling thread owns the window
        LParam l = lParam;
        if (pending && msg == WM_COPYDATA) l = reinterpret_cast<LParam>(&pending->cds);
        *result = dispatchNow(hwnd, msg, wParam, l);
        return true;
    }
    std::unique_lock<std::mutex> g(pending->lock);
    pending->done.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return pending->finished; });
    // The timeout limits only the wait for a start. With 1000 ms, a thread that gets to the
    // message after 1500 ms finds it abandoned and skips it, but a handler started at 900 ms and
    // running 3000 ms holds the sender until 3900. The sender handles no events meanwhile, so a
    // send coming back to it from that handler has to run into its own timeout.
    if (!pending->finished && !pending->started) {
        pending->abandoned = true;
        return false;
    }
    // A handler that has started is waited for: it works on data of ours.
    pending->done.wait(g, [&] { return pending->finished; });
    *result = pending->result;
    return pending->delivered;
}

void timerFired(Hwnd hwnd, std::uintptr_t id) {
    MessageHandler* handler = nullptr;
    Dispatcher* dispatcher = nullptr;
    TimerProc proc = nullptr;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return;
        // killTimer and destroyWindow erase the entry at once, while a timer of another thread is
        // stopped later on that thread; a tick in between ends here.
        auto t = it->second.timers.find(id);
        if (t == it->second.timers.end()) return;
        handler = it->second.handler;
        dispatcher = it->second.dispatcher;
        proc = t->second.proc;
    }
    dispatcher->noteMessage();
    if (proc) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The time is cut to 32 bits and starts again at 0 about every 49.7 days, so a proc should
        // compare times by unsigned difference.
        proc(hwnd, WM_TIMER, id,
             static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    } else {
        handler->OnMessage(WM_TIMER, id, 0);
    }
}

// Both on the owning thread.
void armTimer(Hwnd hwnd, std::uintptr_t id, unsigned ms, TimerProc proc) {
    QTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return;
        TimerEntry& t = it->second.timers[id];
        // An id already in use keeps its QTimer and only gets the new proc and interval. The
        // lambda captures handle and id rather than pointers, so each tick looks the window up
        // afresh.
        if (!t.timer) {
            t.timer = new QTimer(it->second.dispatcher);
            QObject::connect(t.timer, &QTimer::timeout, [hwnd, id] { timerFired(hwnd, id); });
        }
        t.proc = proc;
        timer = t.timer;
    }
    timer->start(static_cast<int>(ms));
}

void disarmTimer(QTimer* timer) {
    timer->stop();
    timer->deleteLater();  // may be the timer whose signal runs right now
}

}  // namespace

bool Window::create(const std::string& caption, bool topLevel) {
    if (hwnd_ || !handler_) return false;
    hwnd_ = createWindow(handler_, caption, topLevel);
    return hwnd_ != 0;
}

void Window::destroy() {
    if (hwnd_) destroyWindow(hwnd_);
    hwnd_ = 0;
}

bool Window::setCaption(const std::string& caption) {
    return setWindowCaption(hwnd_, caption);
}

// The calling thread becomes the owner and must run a Qt event loop for queued messages and timers
// to arrive. Returns 0 without a handler, without a listener or when no number is free.
Hwnd createWindow(MessageHandler* handler, const std::string& caption, bool topLevel) {
    if (!handler || !detail::startListener()) return 0;
    Dispatcher* dispatcher = currentDispatcher();
    Hwnd hwnd = 0;
    {
        std::lock_guard<std::mutex> g(table().lock);
        WindowTable& t = table();
        for (std::uint32_t tries = 0; tries < kHwndNumberMask && !hwnd; ++tries) {
            std::uint32_t n = t.nextNumber;
            // So 5 is followed by 6 and 1023 by 1, and 0 never comes up. A full round without a
            // free number leaves hwnd at 0.
            t.nextNumber = n % kHwndNumberMask + 1;  // numbers 1..1023, reused as late as possible
            if (t.windows.count(n)) continue;
            WindowEntry& e = t.windows[n];
            e.handler = handler;
            e.dispatcher = dispatcher;
            e.caption = caption;
            e.topLevel = topLevel;
            hwnd = makeHwnd(ownPid(), n);
        }
    }
    // Only top-level windows with a caption are published; setWindowCaption and destroyWindow
    // apply the same test, so each publication is taken back.
    if (hwnd && topLevel && !caption.empty()) detail::publishWindow(hwnd, caption);
    return hwnd;
}

// May be called from any thread of this process. Once the entry is out of the table, messages
// still queued find nothing and are dropped. A handler call already under way on the owning thread
// is not waited for.
bool destroyWindow(Hwnd hwnd) {
    if (!isLocal(hwnd)) return false;
    WindowEntry entry;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return false;
        entry = std::move(it->second);
        table().windows.erase(it);
    }
    // Qt allows a timer to be stopped only from its own thread, whereas deleteLater may be called
    // from any.
    bool owner = onOwnerThread(entry);
    for (auto& [id, t] : entry.timers) {
        if (owner)
            disarmTimer(t.timer);
        else
            t.timer->deleteLater();
    }
    if (entry.topLevel && !entry.caption.empty()) detail::unpublishWindow(hwnd);
    return true;
}

bool setWindowCaption(Hwnd hwnd, const std::string& caption) {
    if (!isLocal(hwnd)) return false;
    bool publish = false;
    bool wasPublished = false;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return false;
        // Read before the caption is overwritten: going from "A" to "B" publishes again, from "A"
        // to empty unpublishes, and from empty to empty does neither.
        wasPublished = it->second.topLevel && !it->second.caption.empty();
        it->second.caption = caption;
        publish = it->second.topLevel && !caption.empty();
    }
    if (publish)
        detail::publishWindow(hwnd, caption);
    else if (wasPublished)
        detail::unpublishWindow(hwnd);
    return true;
}

bool isWindow(Hwnd hwnd) {
    if (hwnd == 0) return false;
    if (isLocal(hwnd)) {
        std::lock_guard<std::mutex> g(table().lock);
        return table().windows.count(hwndNumber(hwnd)) != 0;
    }
    // Only the owning process knows its windows: there deliverFromRemote answers the probe through
    // the local branch above.
    LResult r = 0;
    return detail::deliverRemote(hwnd, detail::MessageKind::Probe, 0, 0, 0, nullptr, kSendTimeoutMs, &r);
}

bool processRunning(std::uint32_t pid) {
    return detail::processAlive(pid);
}

bool processSocketPresent(std::uint32_t pid) {
    const std::string path = detail::socketPath(pid);
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a socket does not count. A file that is
    // present does not prove that anyone still answers on it.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::uint32_t messageSenderProcess() {
    // Set only while runPending runs a handler for a send from another process. Posts arriving
    // from outside carry no sender id and so do not set it.
    return t_senderPid ? t_senderPid : static_cast<std::uint32_t>(::getpid());
}

bool postMessage(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam) {
    if (hwnd == 0 || msg == WM_COPYDATA) return false;  // copy data needs the sender to wait
    if (!isLocal(hwnd)) {
        LResult r = 0;
        // On its way without waiting for the owner's answer; the bound only
        // covers a process that is stopped and whose socket is full.
        return detail::deliverRemote(hwnd, detail::MessageKind::Notify, msg, wParam, lParam, nullptr, kPostTimeoutMs,
                                     &r);
    }
    std::lock_guard<std::mutex> g(table().lock);
    auto it = table().windows.find(hwndNumber(hwnd));
    if (it == table().windows.end()) return false;
    QMetaObject::invokeMethod(
        it->second.dispatcher, [hwnd, msg, wParam, lParam] { dispatchNow(hwnd, msg, wParam, lParam); },
        Qt::QueuedConnection);
    return true;
}

// A result of 0 is ambiguous: it may come from the handler, a missing window or a timeout.
LResult sendMessage(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam, unsigned timeoutMs) {
    if (hwnd == 0) return 0;
    LResult r = 0;
    if (!isLocal(hwnd)) {
        // A pointer means nothing in another process, so the structure is handed over separately
        // and the receiver substitutes its own copy.
        const COPYDATASTRUCT* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam) : nullptr;
        if (msg == WM_COPYDATA && !cds) return 0;
        detail::deliverRemote(hwnd, detail::MessageKind::Send, msg, wParam, lParam, cds, timeoutMs, &r);
        return r;
    }
    sendLocal(hwnd, msg, wParam, lParam, timeoutMs, nullptr, &r);
    return r;
}

namespace detail {

bool deliverFromRemote(MessageKind kind, Hwnd target, unsigned msg, WParam wParam, LParam lParam, std::uintptr_t dwData,
                       std::vector<std::uint8_t> data, unsigned timeoutMs, LResult* result, std::uint32_t senderPid) {
    *result = 0;
    if (!isLocal(target)) return false;
    switch (kind) {
        case MessageKind::Probe:
            return isWindow(target);
        case MessageKind::Post:
        case MessageKind::Notify:
            return postMessage(target, msg, wParam, lParam);
        case MessageKind::Send: {
            auto pending = std::make_shared<PendingSend>();
            pending->senderPid = senderPid;
            if (msg == WM_COPYDATA) {
                pending->cds.dwData = dwData;
                pending->cds.cbData = static_cast<std::uint32_t>(data.size());
                pending->data = std::move(data);
                if (pending->data.empty()) pending->data.push_back(0);  // lpData stays a valid address
                pending->cds.lpData = pending->cds.cbData ? pending->data.data() : nullptr;
            }
            return sendLocal(target, msg, wParam, lParam, timeoutMs, pending, result);
        }
    }
    return false;
}

}  // namespace detail

bool setTimer(Hwnd hwnd, std::uintptr_t id, unsigned ms, TimerProc proc) {
    if (!isLocal(hwnd) || ms == 0) return false;
    Dispatcher* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return false;
        // Set only for a foreign caller. Arming is then queued to the owner, so true means
        // accepted rather than already running.
        if (!onOwnerThread(it->second)) dispatcher = it->second.dispatcher;
    }
    if (dispatcher)
        QMetaObject::invokeMethod(
            dispatcher, [hwnd, id, ms, proc] { armTimer(hwnd, id, ms, proc); }, Qt::QueuedConnection);
    else
        armTimer(hwnd, id, ms, proc);
    return true;
}

bool killTimer(Hwnd hwnd, std::uintptr_t id) {
    if (!isLocal(hwnd)) return false;
    QTimer* timer = nullptr;
    bool owner = false;
    {
        std::lock_guard<std::mutex> g(table().lock);
        auto it = table().windows.find(hwndNumber(hwnd));
        if (it == table().windows.end()) return false;
        auto t = it->second.timers.find(id);
        if (t == it->second.timers.end()) return false;
        timer = t->second.timer;
        owner = onOwnerThread(it->second);
        // Erased under the lock before the timer is disposed of, so that no later tick finds the
        // entry.
        it->second.timers.erase(t);
    }
    if (owner)
        disarmTimer(timer);
    else
        timer->deleteLater();  // stops it on its own thread
    return true;
}

IdleHook::IdleHook(unsigned quietMs, std::function<void()> fn) : impl_(new Impl) {
    impl_->fn = std::move(fn);
    impl_->dispatcher = currentDispatcher();
    impl_->dispatcher->idleHooks.push_back(impl_);
    // Qt's default coarse timers may be off by about 5 percent of the interval.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    impl_->timer.setInterval(static_cast<int>(quietMs));
    Impl* impl = impl_;
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl] {
        if (impl->fn) impl->fn();
    });
    // Starts counting without waiting for a message, and repeats while the thread stays quiet.
    // With quietMs 50 and messages at 0 and 30 ms, fn runs at 80, 130, 180 and so on.
    impl_->timer.start();
}

IdleHook::~IdleHook() {
    auto& hooks = impl_->dispatcher->idleHooks;
    // Taken off the list before deletion, as noteMessage follows these raw pointers.
    std::erase(hooks, impl_);
    delete impl_;
}

}  // namespace plat

namespace plat {

WorkLoop::WorkLoop(std::function<bool()> fn) : impl_(new Impl) {
    impl_->fn = std::move(fn);
    impl_->dispatcher = currentDispatcher();
    impl_->dispatcher->workLoops.push_back(impl_);
    impl_->runTimer.setSingleShot(true);
    impl_->runTimer.setInterval(0);
    Impl* impl = impl_;
    QObject::connect(&impl_->runTimer, &QTimer::timeout, [impl] { impl->run(); });
    impl_->dueTimer.setSingleShot(true);
    impl_->dueTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl_->dueTimer, &QTimer::timeout, [impl] { impl->schedule(); });
    impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl_->wakeFd >= 0) {
        impl_->wakeNotifier = std::make_unique<QSocketNotifier>(impl_->wakeFd, QSocketNotifier::Read);
        QObject::connect(impl_->wakeNotifier.get(), &QSocketNotifier::activated, [impl] {
            eventfd_t v = 0;
            (void)::eventfd_read(impl->wakeFd, &v);
            impl->schedule();
        });
    }
    impl_->schedule();
}

WorkLoop::~WorkLoop() {
    std::erase(impl_->dispatcher->workLoops, impl_);
    // Notifiers must go before their descriptors are closed. The watched descriptors belong to the
    // caller and are not closed here.
    impl_->watches.clear();
    impl_->wakeNotifier.reset();
    if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
    impl_->pokeNotifier.reset();
    if (impl_->pokeFd >= 0) {
        // Only our own file: a later listener may have taken the name.
        struct stat st {};
        if (::stat(impl_->pokePath.c_str(), &st) == 0 && st.st_ino == impl_->pokeIno) ::unlink(impl_->pokePath.c_str());
        ::close(impl_->pokeFd);
    }
    delete impl_;
}

void WorkLoop::wake() {
    // A QTimer can be started only from its own thread, so other threads go through the eventfd.
    if (impl_->dispatcher->thread == std::this_thread::get_id()) {
        impl_->schedule();
        return;
    }
    if (impl_->wakeFd >= 0) (void)::eventfd_write(impl_->wakeFd, 1);
}

// Must be called on the loop's thread. Reading is watched in either case, and a notifier that
// fires stays off until the descriptor is named again.
void WorkLoop::watch(int fd, bool writable) {
    if (fd < 0) return;
    Impl::Watch& w = impl_->watches[fd];
    Impl* impl = impl_;
    auto onReady = [impl](QSocketNotifier* n) {
        n->setEnabled(false);  // until the next run names it again
        impl->schedule();
    };
    if (!w.read) {
        w.read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QSocketNotifier* n = w.read.get();
        QObject::connect(n, &QSocketNotifier::activated, [onReady, n] { onReady(n); });
    }
    if (writable && !w.write) {
        w.write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QSocketNotifier* n = w.write.get();
        QObject::connect(n, &QSocketNotifier::activated, [onReady, n] { onReady(n); });
    }
    w.named = true;
    w.read->setEnabled(true);
    // A write notifier from an earlier call is kept but switched off when only reading is wanted;
    // a socket with buffer space would otherwise cause run after run.
    if (w.write) w.write->setEnabled(writable);
}

void WorkLoop::wakeIn(unsigned ms) {
    QTimer& t = impl_->dueTimer;
    if (t.isActive() && t.remainingTime() >= 0 && static_cast<unsigned>(t.remainingTime()) <= ms) return;
    t.start(static_cast<int>(std::min(ms, 24u * 3600 * 1000)));
}

namespace {
// Listener and poker both derive the path here, so "link" gives link.wake in the session directory
// for both. A '/' is refused to keep the file inside that directory; an empty result means no
// usable path.
std::string pokePathOf(const std::string& name) {
    const std::string& dir = sessionDir();
    return dir.empty() || name.empty() || name.find('/') != std::string::npos ? std::string()
                                                                              : dir + "/" + name + ".wake";
}
}  // namespace

bool WorkLoop::listen(const std::string& name) {
    if (impl_->pokeFd >= 0) return false;
    const std::string path = pokePathOf(name);
    sockaddr_un addr{};
    if (path.empty() || !localAddress(path, &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());  // one listener per name: a file left by an ended one goes
    // The socket file is created without rights for group and others. The umask belongs to the
    // whole process, so it is put back right after bind.
    const mode_t old = ::umask(0077);
    const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    struct stat st {};
    if (rc != 0 || ::stat(path.c_str(), &st) != 0) {
        ::close(fd);
        return false;
    }
    impl_->pokeFd = fd;
    impl_->pokePath = path;
    impl_->pokeIno = st.st_ino;
    impl_->pokeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Impl* impl = impl_;
    QObject::connect(impl_->pokeNotifier.get(), &QSocketNotifier::activated, [impl] {
        char buf[16];
        // Drains all waiting pokes into one run. Their content is ignored, and 0 counts as a
        // datagram too, since an empty one is valid.
        while (::recv(impl->pokeFd, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
        }
        impl->schedule();
    });
    return true;
}

bool pokeWorkLoop(const std::string& name) {
    // Opened once and kept for the life of the process; being unconnected, it serves every name.
    static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::string path = pokePathOf(name);
    sockaddr_un addr{};
    if (fd < 0 || path.empty() || !localAddress(path, &addr)) return false;
    const char c = 1;
    // Never blocks. False also covers a full queue at the listener, in which case earlier pokes
    // are still waiting there to cause a run.
    return ::sendto(fd, &c, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 1;
}

}  // namespace plat
