// Windows, messages and window timers.
//
// A window is a handle (Hwnd) bound to a MessageHandler. Messages for it are
// dispatched on the Qt event loop of the thread that created it (also inside
// nested loops such as modal dialogs). postMessage and sendMessage reach
// windows of this and of other processes of the session: each process that
// owns a window listens on one Unix-domain socket in the session directory,
// and every peer is checked to be the same user.
//
// Sending (postMessage, sendMessage, findWindow, registerWindowMessage) works
// on any thread, also in a process without QCoreApplication or event loop;
// only receiving needs the owning thread's event loop. Create, destroy and
// re-caption a window on its owning thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Message.h"

namespace plat {

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) = 0;
};

// Owns one window handle for the life of the object (or until destroy()).
// A top-level window with a non-empty caption can be found by findWindow from
// any process of the session; a window created with topLevel false never is.
class Window {
public:
    Window() = default;
    explicit Window(MessageHandler* handler) : handler_(handler) {}
    ~Window() { destroy(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void setHandler(MessageHandler* handler) { handler_ = handler; }
    // Creates the handle on the calling thread; false when already created,
    // without handler, without session directory or when 1023 windows exist.
    bool create(const std::string& caption = {}, bool topLevel = true);
    void destroy();
    bool setCaption(const std::string& caption);
    Hwnd hwnd() const { return hwnd_; }

private:
    MessageHandler* handler_ = nullptr;
    Hwnd hwnd_ = 0;
};

// The same, as free functions (Window uses them).
Hwnd createWindow(MessageHandler* handler, const std::string& caption, bool topLevel);
bool destroyWindow(Hwnd hwnd);
bool setWindowCaption(Hwnd hwnd, const std::string& caption);

// True when the window exists (asks the owning process for a foreign one).
bool isWindow(Hwnd hwnd);

// True while the process runs (hwndProcessId gives a window's process). A
// local check that sends nothing, so it never waits for a process that does
// not answer.
bool processRunning(std::uint32_t pid);

// True while the process's message socket is in the session directory: a
// process that ended in order has removed it, a killed one has not. Local too.
bool processSocketPresent(std::uint32_t pid);

// The process that sent the message being handled: the sender's process id
// while a handler runs for a sendMessage of another process, else this
// process's own id.
std::uint32_t messageSenderProcess();

// Queues the message for the window and returns at once: true when the window
// exists and took the message; for a window of another process, true once the
// message is on its way to that process (which drops it when it has no such
// window), false when the process has gone. Across processes wParam and
// lParam travel as plain numbers.
bool postMessage(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam);

// Bounded wait of sendMessage for a window of another thread or process.
constexpr unsigned kSendTimeoutMs = 5000;

// Runs the window's handler and returns its result: directly when the window
// belongs to the calling thread, else on the owning thread while the caller
// waits at most timeoutMs. 0 when the window does not exist, the wait ran
// out or the owner is gone. WM_COPYDATA: lParam points at a COPYDATASTRUCT,
// whose bytes are carried to another process; wParam is the sender's window.
LResult sendMessage(Hwnd hwnd, unsigned msg, WParam wParam, LParam lParam, unsigned timeoutMs = kSendTimeoutMs);

// The first top-level window of the session whose caption equals the text
// exactly (with case); 0 when none. Entries of dead processes are removed.
Hwnd findWindow(const std::string& caption);

// Every findable window of the session in the order of their handles (the
// order findWindow looks in); entries of dead processes are removed.
struct WindowInfo {
    Hwnd hwnd = 0;
    std::string caption;
};
std::vector<WindowInfo> enumWindows();

// The session-wide id of a message name, 0xC000..0xFFFF; the same name gives
// the same id in every process of the session. 0 for an empty name, a name
// with a line break or NUL, when the range is used up or without session.
unsigned registerWindowMessage(const std::string& name);

// Window timers. setTimer arms (or re-arms, restarting it) timer id of the
// window with the period; every period the window gets WM_TIMER with wParam id
// and lParam 0 on its owning thread, or, when proc is given, proc is called
// there instead. False when the window is not one of this process or ms is 0.
using TimerProc = void (*)(Hwnd hwnd, unsigned msg, std::uintptr_t id, std::uint32_t tickMs);
bool setTimer(Hwnd hwnd, std::uintptr_t id, unsigned ms, TimerProc proc = nullptr);
// False when the window has no such timer.
bool killTimer(Hwnd hwnd, std::uintptr_t id);

// Runs fn on the calling thread's event loop after every quietMs in which no
// message (posted, sent or timer) was dispatched to a window of this thread.
// While messages keep coming, fn waits until they stop. Create and destroy it
// on the thread whose loop runs it.
class IdleHook {
public:
    IdleHook(unsigned quietMs, std::function<void()> fn);
    ~IdleHook();
    IdleHook(const IdleHook&) = delete;
    IdleHook& operator=(const IdleHook&) = delete;

    struct Impl;

private:
    Impl* impl_;
};

// Runs fn on the calling thread's event loop whenever there may be work, and
// only then: soon after wake(), after a message (posted, sent or timer) was
// dispatched to a window of this thread, when a descriptor it watches is
// ready, or when pokeWorkLoop reaches the name it listens on. Messages that
// are waiting are handled first. fn returns true to run again at once (it
// moved something and more may wait). Create, use and destroy it on the thread
// whose loop runs it; wake() may be called from any thread.
class WorkLoop {
public:
    explicit WorkLoop(std::function<bool()> fn);
    ~WorkLoop();
    WorkLoop(const WorkLoop&) = delete;
    WorkLoop& operator=(const WorkLoop&) = delete;

    void wake();
    // Descriptors that wake the loop until fn runs next: readable (also on a
    // hang-up or an error), and writable when asked. fn sets them anew on
    // every run; those it does not name again are dropped.
    void watch(int fd, bool writable);
    // Runs fn again after at most ms even when nothing else wakes the loop;
    // like the watches, fn asks for it anew on every run.
    void wakeIn(unsigned ms);
    // Takes pokes at "<session>/<name>.wake" (owner-only); false when it cannot.
    bool listen(const std::string& name);

    struct Impl;

private:
    Impl* impl_;
};

// Wakes the WorkLoop of this session that listens on name; never blocks.
// False when none listens or its queue of pokes is full (it is awake then).
bool pokeWorkLoop(const std::string& name);

}  // namespace plat
