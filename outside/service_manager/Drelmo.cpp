// The service-manager stand-in. One state per process (the library is loaded
// once however many bindings load it), guarded by one lock. A service thread,
// started by the first registration and ended when the library is unloaded,
// watches the calls and the listener for incoming calls and posts the
// notifications; the exports run on their callers' threads.
#include "Drelmo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IsdnLine.h"
#include "LocalSocket.h"
#include "PacketServer.h"
#include "Settings.h"
#include "Window.h"

#define DRELMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;

// Multi instances are numbered from 1, so 0 stays free to mean the single instance and, in
// _OpenMulti, a failed registration.
constexpr uint32_t kSingle = 0;     // the handle of the single instance
constexpr int kSetupWaitMs = 1000;  // an incoming connection must say SETUP within this time

using tvx_isdn::IsdnLine;
using tvx_packet::closeSocket;

// One registered window and its call. A descriptor of -1 means there is none, and the service
// thread polls just those that are set. incoming tells the direction of the latest call or offer.
// blocks holds received packets, oldest first, until ReceiveData fetches them; they outlast the
// end of the call and are cleared when the next one is set up.
struct Registration {
    bool multi = false;
    plat::Hwnd hwnd = 0;
    unsigned msgId = 0;
    std::string ownNumber;
    int callFd = -1;     // the call, up
    int offeredFd = -1;  // an incoming call waiting for _ConnectResp
    bool incoming = false;
    std::deque<std::vector<uint8_t>> blocks;
    char caller[DRELMO_MAX_NUMBER + 1] = {};
    char called[DRELMO_MAX_NUMBER + 1] = {};
};

// Zeroes the whole array first and copies at most DRELMO_MAX_NUMBER characters, so the last byte
// stays 0 and the result is terminated even when a longer number is cut.
void copyNumber(char (&to)[DRELMO_MAX_NUMBER + 1], const std::string& from) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.data(), std::min<size_t>(from.size(), DRELMO_MAX_NUMBER));
}

// Open reads the own number through this once and keeps it in the registration, while _Connect
// reads the number to call each time.
std::string lineSetting(const char* name, const char* fallback) {
    plat::Settings s("Drelmo", "ServiceManager");
    return s.getString("Line", name, fallback);
}

// One packet, whole, within the wait.
bool sendWithin(int fd, const void* data, size_t len, int waitMs) {
    const auto start = Clock::now();
    for (;;) {
        // MSG_DONTWAIT keeps the wait in the poll below, where it can be limited, whatever mode
        // the descriptor is in. MSG_NOSIGNAL turns a connection closed by the other side into an
        // error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
        // Measured from the first attempt, so interruptions and early wake-ups don't extend the
        // wait: with waitMs 1000 and 400 ms spent, the next poll gets 600.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (spent >= waitMs) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(waitMs - spent));
    }
}

class ServiceManager {
public:
    ~ServiceManager() {
        std::unique_lock g(m_lock);
        for (auto& [h, r] : m_regs) {
            closeSocket(r.callFd);
            closeSocket(r.offeredFd);
        }
        m_regs.clear();
        stopThread(g);
        stopListening();
    }

    uint32_t Open(bool multi, plat::Hwnd hwnd, uint32_t* pMsgId, uint32_t* pHandle) {
        if (!pMsgId || (multi && !pHandle)) return DRELMO_ERR_BAD_ARGUMENT;
        const unsigned id = plat::registerWindowMessage(DRELMO_MESSAGE_NAME);
        if (!id) return DRELMO_ERR_NOT_REGISTERED;
        const std::string own = lineSetting("OwnNumber", DRELMO_DEFAULT_OWN_NUMBER);
        std::unique_lock g(m_lock);
        uint32_t handle = kSingle;
        // A multi instance that cannot wait for its calls is refused.
        if (multi && !m_listener) {
            // The listener is shared by the multi instances and keeps the number it was made with;
            // a later multi instance doesn't replace it. This comes before a handle is taken, so a
            // refusal leaves no registration behind.
            listen(own);
            if (!m_listener) return DRELMO_ERR_NOT_REGISTERED;
        }
        if (multi) {
            // After handle 0xFFFFFFFF the counter wraps to 0 and is moved on to 1, since 0 belongs
            // to the single instance.
            handle = m_nextHandle++;
            if (m_nextHandle == 0) m_nextHandle = 1;
        } else if (m_regs.count(kSingle)) {
            return DRELMO_ERR_REGISTERED;
        }
        Registration& r = m_regs[handle];
        r.multi = multi;
        r.hwnd = hwnd;
        r.msgId = id;
        r.ownNumber = own;
        *pMsgId = id;
        if (pHandle) *pHandle = handle;
        // The new thread first waits for m_lock, which is held here until Open returns, so its
        // first poll set already includes the listener. A thread that is already running is only
        // woken.
        startThread();
        post(handle, r, SVC_REGISTER);
        return DRELMO_OK;
    }

    uint32_t Close(uint32_t handle) {
        std::lock_guard g(m_lock);
        auto it = m_regs.find(handle);
        if (it == m_regs.end()) return DRELMO_ERR_NOT_REGISTERED;
        closeSocket(it->second.callFd);
        closeSocket(it->second.offeredFd);
        m_regs.erase(it);
        bool anyMulti = false;
        for (auto& [h, r] : m_regs) anyMulti = anyMulti || r.multi;
        if (!anyMulti) stopListening();
        wake();
        return DRELMO_OK;
    }

    uint32_t OpenTest() {
        std::lock_guard g(m_lock);
        return m_regs.count(kSingle) ? DRELMO_ERR_REGISTERED : DRELMO_OK;
    }

    uint32_t Connect(uint32_t handle, const std::string& number) {
        std::string own;
        {
            std::lock_guard g(m_lock);
            Registration* r = find(handle);
            if (!r) return DRELMO_ERR_NOT_REGISTERED;
            if (r->callFd >= 0) return DRELMO_ERR_CALL_ACTIVE;
            own = r->ownNumber;
        }
        if (!IsdnLine::ValidNumber(number)) return DRELMO_ERR_BAD_NUMBER;
        IsdnLine line(IsdnLine::ValidNumber(own) ? own : "0");
        if (line.call(number, DRELMO_ANSWER_WAIT_MS) != IsdnLine::Result::Ok) return DRELMO_ERR_NO_ANSWER;
        int fd = line.releaseCall();
        std::lock_guard g(m_lock);
        Registration* r = find(handle);
        if (!r || r->callFd >= 0) {  // closed or called meanwhile by another thread
            closeSocket(fd);
            return r ? DRELMO_ERR_CALL_ACTIVE : DRELMO_ERR_NOT_REGISTERED;
        }
        r->callFd = fd;
        r->incoming = false;
        r->blocks.clear();
        copyNumber(r->caller, own);
        copyNumber(r->called, number);
        post(handle, *r, SVC_CONNECTED);
        wake();
        return DRELMO_OK;
    }

    uint32_t Disconnect(uint32_t handle) {
        std::lock_guard g(m_lock);
        Registration* r = find(handle);
        if (!r) return DRELMO_ERR_NOT_REGISTERED;
        const bool had = r->callFd >= 0 || r->offeredFd >= 0;
        closeSocket(r->callFd);
        closeSocket(r->offeredFd);
        wake();
        return had ? DRELMO_OK : DRELMO_ERR_NO_CALL;
    }

    uint32_t ConnectResp(uint32_t handle, bool accept) {
        std::lock_guard g(m_lock);
        Registration* r = find(handle);
        if (!r) return DRELMO_ERR_NOT_REGISTERED;
        if (r->offeredFd < 0) return DRELMO_ERR_NO_CALL;
        if (!accept) {
            closeSocket(r->offeredFd);
            wake();
            return DRELMO_OK;
        }
        if (r->callFd >= 0) return DRELMO_ERR_CALL_ACTIVE;
        if (!IsdnLine::SendAnswer(r->offeredFd, DRELMO_ANSWER_WAIT_MS)) {
            closeSocket(r->offeredFd);
            wake();
            return DRELMO_ERR_NO_CALL;
        }
        r->callFd = r->offeredFd;
        r->offeredFd = -1;
        r->incoming = true;
        r->blocks.clear();
        post(handle, *r, SVC_CONNECTED);
        wake();
        return DRELMO_OK;
    }

    uint32_t SendData(uint32_t handle, const uint8_t* data, uint32_t len) {
        if (!data || len == 0) return DRELMO_ERR_BAD_ARGUMENT;
        if (len > DRELMO_MAX_BLOCK) return DRELMO_ERR_SEND;
        int fd;
        {
            std::lock_guard g(m_lock);
            Registration* r = find(handle);
            if (!r) return DRELMO_ERR_NOT_REGISTERED;
            if (r->callFd < 0) return DRELMO_ERR_NO_CALL;
            // A copy of our own, so that the wait below holds no lock.
            fd = ::fcntl(r->callFd, F_DUPFD_CLOEXEC, 0);
        }
        if (fd < 0) return DRELMO_ERR_SEND;
        const bool ok = sendWithin(fd, data, len, DRELMO_ANSWER_WAIT_MS);
        ::close(fd);
        return ok ? DRELMO_OK : DRELMO_ERR_SEND;
    }

    uint32_t ReceiveData(uint32_t handle, uint8_t* buffer, uint32_t len) {
        if (!buffer) return DRELMO_ERR_BAD_ARGUMENT;
        std::lock_guard g(m_lock);
        Registration* r = find(handle);
        if (!r) return DRELMO_ERR_NOT_REGISTERED;
        if (r->blocks.empty()) return DRELMO_ERR_NO_CALL;
        const std::vector<uint8_t>& b = r->blocks.front();
        // Each call takes one whole block off the queue. When len is smaller than the block, the
        // rest of it is dropped: with len 100 and a block of 300 bytes, 200 are lost. The size to
        // ask for comes with the SVC_DATARECEIVED notification.
        std::memcpy(buffer, b.data(), std::min<size_t>(len, b.size()));
        r->blocks.pop_front();
        return DRELMO_OK;
    }

    uint32_t CallInfo(uint32_t handle, const char** caller, const char** called, uint32_t* incoming,
                      uint32_t* connected) {
        std::lock_guard g(m_lock);
        Registration* r = find(handle);
        if (!r) return DRELMO_ERR_NOT_REGISTERED;
        // These point into the registration, not to copies. They hold until the instance is
        // closed, and their text changes with the next call or offer.
        if (caller) *caller = r->caller;
        if (called) *called = r->called;
        if (incoming) *incoming = r->incoming ? 1 : 0;
        if (connected) *connected = r->callFd >= 0 ? 1 : 0;
        return DRELMO_OK;
    }

private:
    Registration* find(uint32_t handle) {
        auto it = m_regs.find(handle);
        return it == m_regs.end() ? nullptr : &it->second;
    }

    static void post(uint32_t handle, const Registration& r, uint32_t code) {
        plat::postMessage(r.hwnd, r.msgId, code, static_cast<plat::LParam>(handle));
    }

    // Adds to the eventfd counter, which makes the thread's poll return. Several wakes before the
    // thread runs merge into one, as a single read sets the counter back to 0.
    void wake() {
        if (m_wakeFd < 0) return;
        uint64_t one = 1;
        const ssize_t w = ::write(m_wakeFd, &one, sizeof one);
        (void)w;
    }

    void startThread() {
        if (m_thread.joinable()) {
            wake();
            return;
        }
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }

    void stopThread(std::unique_lock<std::mutex>& g) {
        if (!m_thread.joinable()) return;
        m_stop = true;
        wake();
        std::thread t = std::move(m_thread);
        g.unlock();
        t.join();
        g.lock();
        closeSocket(m_wakeFd);
    }

    // Waits for calls to our own number, unless another line answers it.
    void listen(const std::string& own) {
        m_listener = std::make_unique<IsdnLine>(own);
        if (!m_listener->listen()) m_listener.reset();
    }

    void stopListening() { m_listener.reset(); }
    int listenFd() const { return m_listener ? m_listener->listenFd() : -1; }

    void run() {
        std::unique_lock g(m_lock);
        std::vector<pollfd> fds;
        std::vector<uint8_t> buf(DRELMO_MAX_BLOCK + 1);
        while (!m_stop) {
            fds.clear();
            // The wake descriptor is at index 0 and the loop over calls below starts at 1. The set
            // is rebuilt on each round because the exports change registrations while the thread
            // sleeps.
            fds.push_back({m_wakeFd, POLLIN, 0});
            if (listenFd() >= 0) fds.push_back({listenFd(), POLLIN, 0});
            for (auto& [h, r] : m_regs) {
                if (r.callFd >= 0) fds.push_back({r.callFd, POLLIN, 0});
                if (r.offeredFd >= 0) fds.push_back({r.offeredFd, POLLIN, 0});
            }
            g.unlock();
            const int n = ::poll(fds.data(), fds.size(), -1);
            g.lock();
            if (n <= 0) continue;
            if (fds[0].revents) {
                uint64_t v;
                const ssize_t r = ::read(m_wakeFd, &v, sizeof v);
                (void)r;
            }
            for (size_t i = 1; i < fds.size() && !m_stop; ++i) {
                // POLLNVAL: closed by another thread meanwhile; its number may
                // already name a new call, which must not take the stale event.
                if (!fds[i].revents || (fds[i].revents & POLLNVAL)) continue;
                // The listener may have been dropped during the poll; listenFd() is then -1 and
                // matches no entry.
                if (fds[i].fd == listenFd())
                    acceptCall(g);
                else
                    serviceCall(fds[i].fd, buf);
            }
        }
    }

    void acceptCall(std::unique_lock<std::mutex>& g) {
        int fd = ::accept4(listenFd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        std::string called, caller;
        g.unlock();
        const bool ok = plat::peerIsSameUser(fd) && IsdnLine::ReadSetup(fd, kSetupWaitMs, &called, &caller);
        g.lock();
        if (!ok) {
            closeSocket(fd);
            return;
        }
        // Offered to the first multi instance that is free; busy when there is none.
        for (auto& [h, r] : m_regs) {
            if (!r.multi || r.callFd >= 0 || r.offeredFd >= 0) continue;
            r.offeredFd = fd;
            r.incoming = true;
            copyNumber(r.caller, caller);
            copyNumber(r.called, called);
            post(h, r, SVC_CONNECT_IND);
            return;
        }
        closeSocket(fd);
    }

    void serviceCall(int fd, std::vector<uint8_t>& buf) {
        for (auto& [h, r] : m_regs) {
            if (fd == r.offeredFd) {
                // The caller gave up before the answer, or sent before it: the offer
                // ends. An event that belonged to an earlier descriptor of the same
                // number finds nothing to read and leaves the offer alone.
                char probe;
                const ssize_t n = ::recv(fd, &probe, sizeof probe, MSG_DONTWAIT | MSG_PEEK);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
                closeSocket(r.offeredFd);
                return;
            }
            if (fd != r.callFd) continue;
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (n == 0) {
                pollfd p{fd, POLLRDHUP, 0};
                if (!(::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP)))) return;  // an empty block
            }
            if (n <= 0) {
                closeSocket(r.callFd);
                post(h, r, r.multi ? SVC_DISCONNECT_MULTI : SVC_DISCONNECT);
                return;
            }
            if (static_cast<size_t>(n) > DRELMO_MAX_BLOCK || r.blocks.size() >= DRELMO_MAX_WAITING) {
                post(h, r, SVC_ERROR);
                return;
            }
            r.blocks.emplace_back(buf.begin(), buf.begin() + n);
            post(h, r, SVC_DATARECEIVED | static_cast<uint32_t>(n) << 16);
            return;
        }
    }

    std::mutex m_lock;
    // A map keeps its entries in place when others are added or removed, which the number pointers
    // given out by CallInfo depend on.
    std::map<uint32_t, Registration> m_regs;
    uint32_t m_nextHandle = 1;
    std::unique_ptr<IsdnLine> m_listener;
    int m_wakeFd = -1;
    bool m_stop = false;
    std::thread m_thread;
};

ServiceManager& manager() {
    // Created at the first export call; its destructor closes the calls and joins the thread.
    static ServiceManager m;
    return m;
}

}  // namespace

DRELMO_EXPORT uint32_t _Open(uint32_t hWnd, uint32_t* pMsgId, uint32_t, uint32_t) {
    return manager().Open(false, hWnd, pMsgId, nullptr);
}

DRELMO_EXPORT uint32_t _OpenTest(void) {
    return manager().OpenTest();
}

DRELMO_EXPORT uint32_t _Close(void) {
    return manager().Close(kSingle);
}

// Returns the handle, or 0 for any failure; the particular error code is not passed on.
DRELMO_EXPORT uint32_t _OpenMulti(uint32_t* pHandle, uint32_t hWnd, uint32_t* pMsgId, uint32_t, uint32_t) {
    uint32_t handle = 0;
    if (manager().Open(true, hWnd, pMsgId, &handle) != DRELMO_OK) {
        if (pHandle) *pHandle = 0;
        return 0;
    }
    *pHandle = handle;
    return handle;
}

// Handle 0 is refused, so the single instance can be closed only through _Close.
DRELMO_EXPORT uint32_t _CloseMulti(uint32_t handle) {
    return handle == kSingle ? DRELMO_ERR_NOT_REGISTERED : manager().Close(handle);
}

DRELMO_EXPORT uint32_t _Connect(uint32_t handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return manager().Connect(handle, lineSetting("CallNumber", ""));
}

DRELMO_EXPORT uint32_t _ConnectKavlin(uint32_t handle, uint32_t, uint32_t, uint32_t, uint32_t, const char* pszNumber,
                                      uint32_t) {
    if (!pszNumber) return DRELMO_ERR_BAD_NUMBER;
    // Reads at most one character more than the longest number, so an overlong one reaches
    // ValidNumber still too long instead of being cut to an allowed length.
    return manager().Connect(handle, std::string(pszNumber, strnlen(pszNumber, DRELMO_MAX_NUMBER + 1)));
}

DRELMO_EXPORT uint32_t _Disconnect(uint32_t handle, uint32_t) {
    return manager().Disconnect(handle);
}

DRELMO_EXPORT uint32_t _ConnectResp(uint32_t handle, uint32_t, uint32_t bAccept, uint32_t, uint32_t, uint32_t) {
    return manager().ConnectResp(handle, bAccept != 0);
}

DRELMO_EXPORT uint32_t _SendData(uint32_t handle, const uint8_t* pData, uint32_t len, uint32_t) {
    return manager().SendData(handle, pData, len);
}

DRELMO_EXPORT uint32_t _ReceiveData(uint32_t handle, uint8_t* pBuffer, uint32_t len, uint32_t) {
    return manager().ReceiveData(handle, pBuffer, len);
}

DRELMO_EXPORT uint32_t _ConfigDlg(uint32_t) {
    return DRELMO_ERR_NOT_SUPPORTED;
}

DRELMO_EXPORT uint32_t _GetConnectionInfo(uint32_t handle, const char** ppszNumber, uint32_t* pConnected) {
    uint32_t incoming = 0;
    const char* caller = nullptr;
    const char* called = nullptr;
    const uint32_t r = manager().CallInfo(handle, &caller, &called, &incoming, pConnected);
    // Gives the other side's number: the caller for an incoming call, the called number for an
    // outgoing one. Before the first call it is an empty string.
    if (r == DRELMO_OK && ppszNumber) *ppszNumber = incoming ? caller : called;
    return r;
}

DRELMO_EXPORT uint32_t _GetCallInfo(uint32_t handle, const char** ppszCaller, const char** ppszCalled,
                                    uint32_t* pIncoming, uint32_t* pConnected) {
    return manager().CallInfo(handle, ppszCaller, ppszCalled, pIncoming, pConnected);
}
