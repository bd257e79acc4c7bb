#include "MessageChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "LocalSocket.h"
#include "Session.h"
#include "Window.h"

namespace plat::detail {

namespace {

constexpr std::uint32_t kFrameMagic = 0x54565846;  // one message
constexpr std::uint32_t kReplyMagic = 0x54565852;  // its answer
constexpr std::uint32_t kMaxCopyData = 1u << 20;   // larger copy data is refused
constexpr unsigned kMaxReceiverWaitMs = 60000;

// Sent as raw bytes, so both ends must agree on the layout: 16 bytes of 32-bit fields, 24 of
// 64-bit fields and 8 more, 48 in all without padding. The dataLen bytes of copy data follow it
// directly on the stream.
struct Frame {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t target;
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint64_t dwData;
    std::uint32_t dataLen;
    std::uint32_t timeoutMs;
};

struct Reply {
    std::uint32_t magic;
    std::uint32_t delivered;
    std::int64_t result;
};

std::uint32_t ownPid() {
    return static_cast<std::uint32_t>(::getpid());
}

using Clock = std::chrono::steady_clock;

// Rounded up, so that a bounded wait never ends before its deadline (callers
// tell a time-out from a refusal by the time it took).
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Reads or writes all bytes before the deadline; false on error, end or time-out.
bool ioAll(int fd, void* buf, size_t n, bool writing, Clock::time_point deadline) {
    auto* p = static_cast<std::uint8_t*>(buf);
    size_t done = 0;
    // Tried first and waited for only when the socket cannot take or give now.
    bool wait = false;
    while (done < n) {
        if (wait) {
            pollfd pfd{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
            int pr = ::poll(&pfd, 1, remainingMs(deadline));
            if (pr < 0 && errno == EINTR) continue;
            if (pr <= 0) return false;
        }
        ssize_t r = writing ? ::send(fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                            : ::recv(fd, p + done, n - done, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        wait = r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (wait) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// Blocking read of all bytes (receiver side); false at the end of the stream.
bool readAll(int fd, void* buf, size_t n) {
    auto* p = static_cast<std::uint8_t*>(buf);
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// --- receiving ---

// A sender keeps one connection; a few more may linger while handlers of
// messages it gave up on still run. More than this from one process are refused.
constexpr int kMaxConnectionsPerPeer = 8;

std::mutex g_servedLock;
std::map<std::uint32_t, int>& servedConnections() {
    static auto* m = new std::map<std::uint32_t, int>;  // never freed: threads may run during exit
    return *m;
}

bool takeConnectionSlot(std::uint32_t peerPid) {
    std::lock_guard<std::mutex> g(g_servedLock);
    // The first use of a pid creates its count at zero. With a count of 7 the connection is taken
    // and the count becomes 8; the next one is refused and the count stays 8.
    int& n = servedConnections()[peerPid];
    if (n >= kMaxConnectionsPerPeer) return false;
    ++n;
    return true;
}

void releaseConnectionSlot(std::uint32_t peerPid) {
    std::lock_guard<std::mutex> g(g_servedLock);
    auto it = servedConnections().find(peerPid);
    // The entry goes with its last connection, so the map does not grow with every process that
    // ever connected.
    if (it != servedConnections().end() && --it->second <= 0) servedConnections().erase(it);
}

void serveConnection(int fd, std::uint32_t peerPid) {
    for (;;) {
        Frame f{};
        if (!readAll(fd, &f, sizeof f) || f.magic != kFrameMagic || f.dataLen > kMaxCopyData) break;
        std::vector<std::uint8_t> data(f.dataLen);
        if (f.dataLen && !readAll(fd, data.data(), data.size())) break;
        Reply reply{kReplyMagic, 0, 0};
        LResult result = 0;
        unsigned wait = f.timeoutMs < kMaxReceiverWaitMs ? f.timeoutMs : kMaxReceiverWaitMs;
        auto kind = static_cast<MessageKind>(f.kind);
        if (kind == MessageKind::Notify) {
            deliverFromRemote(MessageKind::Post, f.target, f.msg, static_cast<WParam>(f.wParam),
                              static_cast<LParam>(f.lParam), 0, {}, 0, &result);
            continue;
        }
        if (kind == MessageKind::Post) {
            // Acknowledged before it is queued: once queued, the window's thread
            // may end the process (WM_CLOSE) before a later reply got out.
            reply.delivered = deliverFromRemote(MessageKind::Probe, f.target, 0, 0, 0, 0, {}, 0, &result) ? 1 : 0;
            if (::send(fd, &reply, sizeof reply, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof reply)) break;
            if (reply.delivered)
                deliverFromRemote(kind, f.target, f.msg, static_cast<WParam>(f.wParam), static_cast<LParam>(f.lParam),
                                  0, {}, 0, &result);
            continue;
        }
        if (kind == MessageKind::Send || kind == MessageKind::Probe) {
            reply.delivered =
                deliverFromRemote(kind, f.target, f.msg, static_cast<WParam>(f.wParam), static_cast<LParam>(f.lParam),
                                  static_cast<std::uintptr_t>(f.dwData), std::move(data), wait, &result, peerPid)
                    ? 1
                    : 0;
        }
        reply.result = result;
        if (::send(fd, &reply, sizeof reply, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof reply)) break;
    }
    ::close(fd);
    releaseConnectionSlot(peerPid);
}

void listenLoop(int listenFd) {
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Errors such as running out of descriptors tend to last, and the pending connection
            // stays queued; the pause keeps this loop from spinning until some are freed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        std::uint32_t pid = 0;
        // The slot is taken only after the user check has passed, and a refused connection holds
        // none, so closing it is all the cleanup needed.
        if (!peerIsSameUser(fd, &pid) || !takeConnectionSlot(pid)) {
            ::close(fd);
            continue;
        }
        std::thread(serveConnection, fd, pid).detach();
    }
}

std::string g_ownSocket;

// Registered with atexit, so it runs on a normal exit only. What a killed process leaves is
// removed later by enumWindows() in some other process.
void removeOwnEntries() {
    if (!g_ownSocket.empty()) ::unlink(g_ownSocket.c_str());
    for (const WindowInfo& w : enumWindows())
        if (hwndProcessId(w.hwnd) == ownPid()) unpublishWindow(w.hwnd);
}

bool startListenerOnce() {
    if (sessionDir().empty()) return false;
    // A file of this name was left by an earlier process of the same id.
    const std::string path = socketPath(ownPid());
    int fd = localListen(path, SOCK_STREAM, 64);
    if (fd < 0) {
        std::fprintf(stderr, "tavrix: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Set before removeOwnEntries is registered and before the listener thread starts, so the exit
    // handler finds the path ready.
    g_ownSocket = path;
    std::atexit(removeOwnEntries);
    std::thread(listenLoop, fd).detach();
    return true;
}

// --- sending ---

struct Connection {
    // Held for a whole exchange, so that an answer belongs to the request just written. It is a
    // timed mutex because a sender queued behind a slow exchange must be able to give up at its
    // own time-out.
    std::timed_mutex lock;
    int fd = -1;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

std::mutex g_connectionsLock;
std::map<std::uint32_t, std::shared_ptr<Connection>>& connections() {
    // Never freed either, so that a thread still sending during exit does not meet a destroyed
    // map.
    static auto* m = new std::map<std::uint32_t, std::shared_ptr<Connection>>;
    return *m;
}

// Removes kept connections whose peer has ended (caller holds
// g_connectionsLock). Only entries nobody else holds are looked at; an idle
// connection has nothing to read, so a readable one has met its end.
void dropEndedConnections() {
    auto& m = connections();
    for (auto it = m.begin(); it != m.end();) {
        bool ended = false;
        // A count of 1 means only the map holds the connection. New copies are made under
        // g_connectionsLock, which the caller holds, so no sender can start using it here and fd
        // can be read without the connection's own lock.
        if (it->second.use_count() == 1) {
            pollfd pfd{it->second->fd, POLLIN, 0};
            ended = it->second->fd < 0 || ::poll(&pfd, 1, 0) != 0;
        }
        it = ended ? m.erase(it) : std::next(it);
    }
}

int connectTo(std::uint32_t pid) {
    if (sessionDir().empty()) return -1;
    int fd = localConnect(socketPath(pid), SOCK_STREAM);
    if (fd < 0) return -1;
    std::uint32_t peerPid = 0;
    // The peer must be the very process asked for; otherwise a message for one process could go to
    // another that listens at that path.
    if (!peerIsSameUser(fd, &peerPid) || peerPid != pid) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string socketPath(std::uint32_t pid) {
    const std::string& dir = sessionDir();
    if (dir.empty()) return {};
    return dir + "/w" + std::to_string(pid) + ".sock";
}

bool startListener() {
    static std::once_flag once;
    static bool ok = false;
    // The outcome of the first call is kept: after a failure, later calls return false without
    // another try.
    std::call_once(once, [] { ok = startListenerOnce(); });
    return ok;
}

bool deliverRemote(Hwnd target, MessageKind kind, unsigned msg, WParam wParam, LParam lParam, const COPYDATASTRUCT* cds,
                   unsigned timeoutMs, LResult* result) {
    *result = 0;
    std::uint32_t pid = hwndProcessId(target);
    if (pid == 0 || (cds && cds->cbData > kMaxCopyData) || (cds && cds->cbData && !cds->lpData)) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    std::shared_ptr<Connection> conn;
    {
        std::lock_guard<std::mutex> g(g_connectionsLock);
        auto found = connections().find(pid);
        if (found == connections().end()) {
            dropEndedConnections();
            found = connections().emplace(pid, std::make_shared<Connection>()).first;
        }
        conn = found->second;
    }
    std::unique_lock<std::timed_mutex> g(conn->lock, std::chrono::milliseconds(timeoutMs));
    if (!g.owns_lock()) return false;

    Frame f{};
    f.magic = kFrameMagic;
    f.kind = static_cast<std::uint32_t>(kind);
    f.target = target;
    f.msg = msg;
    f.wParam = wParam;
    f.lParam = cds ? 0 : lParam;
    f.dwData = cds ? cds->dwData : 0;
    f.dataLen = cds ? cds->cbData : 0;
    f.timeoutMs = timeoutMs;

    // A kept connection may have been closed by its peer since; then one new try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = conn->fd >= 0;
        if (!reused) conn->fd = connectTo(pid);
        if (conn->fd < 0) {
            if (!processAlive(pid)) {  // clean what a dead process left
                std::string path = socketPath(pid);
                if (!path.empty()) ::unlink(path.c_str());
            }
            return false;
        }
        Reply reply{};
        bool sent = ioAll(conn->fd, &f, sizeof f, true, deadline) &&
                    (f.dataLen == 0 || ioAll(conn->fd, cds->lpData, f.dataLen, true, deadline));
        if (kind == MessageKind::Notify && sent) return true;
        bool answered = sent && ioAll(conn->fd, &reply, sizeof reply, false, deadline);
        if (answered && reply.magic == kReplyMagic) {
            *result = static_cast<LResult>(reply.result);
            return reply.delivered != 0;
        }
        ::close(conn->fd);  // out of step after a time-out: never reused
        conn->fd = -1;
        // Only a message that never got out is sent again: one that went out and
        // then met the end of the connection may have been taken already.
        if (!reused || sent || remainingMs(deadline) == 0) return false;
    }
    return false;
}

// --- directory of findable windows ---

namespace {

std::string windowsDir() {
    const std::string& dir = sessionDir();
    if (dir.empty()) return {};
    std::string w = dir + "/windows";
    // Created on demand; a directory that exists already is the normal case and not an error.
    if (::mkdir(w.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return w;
}

std::string entryName(Hwnd hwnd) {
    char name[16];
    // Eight lowercase hex digits with leading zeros, so 0x00400401 becomes "00400401".
    // enumWindows() accepts exactly this form, and the two must change together.
    std::snprintf(name, sizeof name, "%08x", hwnd);
    return name;
}

bool readFile(const std::string& path, std::string* out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buf[1024];
    out->clear();
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        out->append(buf, static_cast<size_t>(r));
        // Checked after each append, so the text ends at no more than 65536 + 1024 bytes and the
        // rest of a longer file is left out.
        if (out->size() > 65536) break;
    }
    ::close(fd);
    return true;
}

// Removes the message sockets ("w<pid>.sock") of processes that have ended:
// a killed process leaves its file behind, and nobody else would remove it.
void removeDeadSockets() {
    const std::string& dir = sessionDir();
    if (dir.empty()) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Seven is the length of the shortest valid name, "w1.sock". For "w4097.sock", 10
        // characters long, the next step takes 10 - 6 = 4 digits from position 1.
        if (name.size() < 7 || name[0] != 'w' || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
        const std::string digits = name.substr(1, name.size() - 6);
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const unsigned long pid = std::strtoul(digits.c_str(), nullptr, 10);
        if (pid == 0 || pid > UINT32_MAX || pid == ownPid() || processStartTime(static_cast<std::uint32_t>(pid)) != 0)
            continue;  // alive, or cannot be told just now
        const std::string path = dir + "/" + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is not taken for a socket, and only
        // sockets owned by this user are removed.
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) ::unlink(path.c_str());
    }
    ::closedir(d);
}

}  // namespace

unsigned long long processStartTime(std::uint32_t pid) {
    std::string stat;
    // A missing file means that the process is gone. Other errors, such as having no descriptor
    // left, say nothing about it and must not lead callers to delete a live process's files.
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", &stat))
        return errno == ENOENT || errno == ESRCH ? 0 : kStartTimeUnknown;
    // The program name stands in parentheses and may itself hold spaces or ")", so the fields are
    // counted from the last ")" on.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    char state = stat[close + 2];
    // A zombie or dead process keeps its /proc entry for a while but can serve no window, so it
    // counts as gone.
    if (state == 'Z' || state == 'X' || state == 'x') return 0;
    // Fields after the name: state is field 3, the start time field 22.
    const char* p = stat.c_str() + close + 2;
    // Steps over one space per field, 19 in all, from the state at field 3 to the start time at
    // field 22.
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return 0;
        ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

bool processAlive(std::uint32_t pid) {
    // kStartTimeUnknown is not 0, so a process that cannot be examined counts as alive here.
    return pid != 0 && processStartTime(pid) != 0;
}

bool publishWindow(Hwnd hwnd, const std::string& caption) {
    std::string dir = windowsDir();
    if (dir.empty()) return false;
    std::string path = dir + "/" + entryName(hwnd);
    // Written under another name and then renamed, so a reader sees the old entry or the complete
    // new one. enumWindows() skips the temporary file because its name is not 8 characters long.
    std::string tmp = path + ".new";
    const unsigned long long started = processStartTime(ownPid());
    // Storing the unknown marker would make the entry look stale as soon as the real start time
    // could be read, and enumWindows() would remove it.
    if (started == kStartTimeUnknown) return false;
    std::string text = std::to_string(started) + "\n" + caption;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void unpublishWindow(Hwnd hwnd) {
    std::string dir = windowsDir();
    if (!dir.empty()) ::unlink((dir + "/" + entryName(hwnd)).c_str());
}

}  // namespace plat::detail

namespace plat {

std::vector<WindowInfo> enumWindows() {
    std::vector<WindowInfo> out;
    std::string dir = detail::windowsDir();
    if (dir.empty()) return out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    // Remembers each process's start time for this scan, so a process with many windows is looked
    // up once and its entries are judged by the same value.
    std::map<std::uint32_t, unsigned long long> startTimes;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() != 8 || name.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        Hwnd hwnd = static_cast<Hwnd>(std::strtoul(name.c_str(), nullptr, 16));
        std::string text;
        if (!detail::readFile(dir + "/" + name, &text)) continue;
        size_t nl = text.find('\n');
        if (nl == std::string::npos) continue;
        std::uint32_t pid = hwndProcessId(hwnd);
        auto st = startTimes.find(pid);
        if (st == startTimes.end()) st = startTimes.emplace(pid, detail::processStartTime(pid)).first;
        // An unknown start time keeps the entry. A start time of 0 or one that differs from the
        // first line removes it: an entry storing 5000 under a pid that now started at 9000
        // belongs to an earlier process.
        if (st->second != detail::kStartTimeUnknown &&
            (st->second == 0 || std::to_string(st->second) != text.substr(0, nl))) {
            ::unlink((dir + "/" + name).c_str());  // the process is gone
            // The socket goes only when no process has this pid. If the pid was reused, the file
            // at that path may be the new process's own listening socket.
            if (st->second == 0) {
                std::string sock = detail::socketPath(pid);
                if (!sock.empty()) ::unlink(sock.c_str());
            }
            continue;
        }
        out.push_back({hwnd, text.substr(nl + 1)});
    }
    ::closedir(d);
    // Catches sockets of ended processes that had no window entry left to lead to them.
    detail::removeDeadSockets();
    // readdir gives no fixed order; sorting makes findWindow() return the lowest handle when
    // several windows share a caption.
    std::sort(out.begin(), out.end(), [](const WindowInfo& a, const WindowInfo& b) { return a.hwnd < b.hwnd; });
    return out;
}

Hwnd findWindow(const std::string& caption) {
    if (caption.empty()) return 0;
    for (const WindowInfo& w : enumWindows())
        if (w.caption == caption) return w.hwnd;
    return 0;
}

}  // namespace plat
