/*
 * Finds and starts helper programs without a visible window, and provides named locks shared by
 * the processes of a session. startProgramHidden() resolves the file, forks twice, learns the new
 * pid through a pipe, and then polls the window directory until that process has published a
 * window, ends or runs out of time. The started program can ask startedHidden(), which reads the
 * environment variable set for it. Both lock classes hold an flock on a file in the session
 * directory for as long as the object lives.
 */
#include "Process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "MessageChannel.h"
#include "Session.h"
#include "Window.h"

extern char** environ;

namespace plat {

namespace {

constexpr const char* kHiddenVar = "TVX_START_HIDDEN";

bool isProgramFile(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because directories usually carry the execute bit too and
    // would pass access() alone.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool validLockName(const std::string& name) {
    // The name becomes part of a file path, so the permitted characters exclude "/", and a leading
    // dot is refused, which also rules out "." and "..".
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

int openLockFile(const std::string& name, const char* suffix) {
    const std::string& dir = sessionDir();
    if (dir.empty() || !validLockName(name)) return -1;
    std::string path = dir + "/" + name + suffix;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool readFor(int fd, void* buf, size_t n, int ms) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        // The time-out starts again for each poll, so ms limits each wait for more bytes and not
        // the whole read.
        int pr = ::poll(&pfd, 1, ms);
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) return false;
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

std::string programPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string findProgram(const std::string& name, const void* moduleAddress) {
    std::string prog = name;
    // The suffix is matched in any case, so "Viewer.EXE" becomes "Viewer". A name that is only
    // ".exe" is not longer than 4 characters and is left as it is.
    if (prog.size() > 4 && strcasecmp(prog.c_str() + prog.size() - 4, ".exe") == 0) prog.resize(prog.size() - 4);
    if (prog.empty() || prog == "." || prog == ".." || prog.find('/') != std::string::npos ||
        prog.find('\0') != std::string::npos)
        return {};

    // The order decides which of several programs of the same name wins: the running program's
    // directory, then that of the module holding moduleAddress, then PATH from left to right.
    std::vector<std::string> dirs;
    std::string own = dirOf(programPath());
    if (!own.empty()) dirs.push_back(own);
    Dl_info info{};
    if (moduleAddress && ::dladdr(moduleAddress, &info) && info.dli_fname) {
        char real[PATH_MAX];
        if (::realpath(info.dli_fname, real)) dirs.push_back(dirOf(real));
    }
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        size_t pos = 0;
        // For "/usr/bin::bin:/opt" this keeps "/usr/bin" and "/opt" and drops the empty and the
        // relative piece. The last piece sets pos to size + 1, which ends the loop.
        while (pos <= all.size()) {
            size_t colon = all.find(':', pos);
            if (colon == std::string::npos) colon = all.size();
            std::string d = all.substr(pos, colon - pos);
            if (!d.empty() && d[0] == '/') dirs.push_back(d);  // never the current directory
            pos = colon + 1;
        }
    }
    for (const std::string& d : dirs) {
        std::string candidate = d + "/" + prog;
        if (isProgramFile(candidate)) return candidate;
    }
    return {};
}

StartResult startProgramHidden(const std::string& name, unsigned waitMs, const void* moduleAddress, int* pidOut) {
    if (pidOut) *pidOut = 0;
    std::string path = findProgram(name, moduleAddress);
    if (path.empty()) return StartResult::NotFound;

    // Everything the children need is made before fork: after it only exec.
    std::vector<std::string> envStore;
    // Drops an inherited setting so that the one added below is the only one. The test for '='
    // keeps other variables whose names merely begin with the same text.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kHiddenVar, std::strlen(kHiddenVar)) != 0 || (*e)[std::strlen(kHiddenVar)] != '=')
            envStore.emplace_back(*e);
    envStore.push_back(std::string(kHiddenVar) + "=1");
    std::vector<char*> envp;
    // Pointers are taken only once envStore is complete: adding to the vector later could move its
    // strings and leave envp pointing at freed memory.
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = path.substr(path.rfind('/') + 1);
    char* argv[] = {arg0.data(), nullptr};

    // Standard streams of its own: nothing of the caller's (a shell reading the
    // caller's output would wait for the program to end). Standard error goes
    // to "<program>.log" in the session directory.
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int logFd = -1;
    if (!sessionDir().empty())
        logFd = ::open((sessionDir() + "/" + arg0 + ".log").c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    // The pipe is close-on-exec, so a successful execve closes the new program's write end. The
    // reader then meets the end of the pipe instead of an error number.
    int pipeFd[2];
    if (devNull < 0 || ::pipe2(pipeFd, O_CLOEXEC) != 0) {
        if (devNull >= 0) ::close(devNull);
        if (logFd >= 0) ::close(logFd);
        return StartResult::Failed;
    }
    // Two forks: the program is nobody's child here, so it never lingers
    // as a zombie of the client. The middle child reports its pid.
    pid_t middle = ::fork();
    if (middle == 0) {
        pid_t child = ::fork();
        if (child == 0) {
            ::setsid();
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(logFd >= 0 ? logFd : devNull, 2);
            // Inherit nothing but the standard streams (the report pipe is close-on-exec).
            if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
                for (int fd = 3; fd < 4096; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::execve(path.c_str(), argv, envp.data());
            int err = errno;
            ssize_t ignored = ::write(pipeFd[1], &err, sizeof err);
            (void)ignored;
            ::_exit(127);
        }
        std::int32_t pid = child;
        ssize_t ignored = ::write(pipeFd[1], &pid, sizeof pid);
        (void)ignored;
        ::_exit(child > 0 ? 0 : 1);
    }
    ::close(pipeFd[1]);
    ::close(devNull);
    if (logFd >= 0) ::close(logFd);
    if (middle < 0) {
        ::close(pipeFd[0]);
        return StartResult::Failed;
    }
    int status = 0;
    // Reaps the middle process, which exits right after its fork, so the wait is short and no
    // zombie of it remains.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    std::int32_t pid = 0;
    // A failed second fork is reported as -1, so a pid must be positive as well as fully read.
    bool havePid = readFor(pipeFd[0], &pid, sizeof pid, 1000) && pid > 0;
    int err = 0;
    // Only a complete error number counts as a failed exec. The end of the pipe, or 2000 ms
    // without data, is taken to mean that the program runs.
    bool execFailed = havePid && readFor(pipeFd[0], &err, sizeof err, 2000);
    ::close(pipeFd[0]);
    if (!havePid || execFailed) return StartResult::Failed;
    if (pidOut) *pidOut = pid;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The windows are looked at before the deadline, so even a waitMs of 0 gets one check and can
    // return Ready.
    for (;;) {
        for (const WindowInfo& w : enumWindows())
            if (hwndProcessId(w.hwnd) == static_cast<std::uint32_t>(pid)) return StartResult::Ready;
        // Ends the wait early when the program has exited, since it can no longer publish a
        // window.
        if (!detail::processAlive(static_cast<std::uint32_t>(pid))) return StartResult::NotReady;
        if (std::chrono::steady_clock::now() >= deadline) return StartResult::NotReady;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool startedHidden() {
    const char* v = std::getenv(kHiddenVar);
    return v && std::strcmp(v, "1") == 0;
}

SessionLock::SessionLock(const std::string& name, unsigned waitMs) {
    int fd = openLockFile(name, ".lock");
    if (fd < 0) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // flock has no time-out of its own, so the lock is tried without blocking every 5 ms. At
        // least one try is made, even with a waitMs of 0, and fd_ is set only when the lock was
        // obtained.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        // Only a lock held elsewhere or an interrupted call is worth another try; other errors
        // give up at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
}

SessionLock::~SessionLock() {
    // Closing the descriptor releases the lock. The file stays on disk: if it were removed, one
    // process could hold a lock on the deleted file while another locked a new file of the same
    // name.
    if (fd_ >= 0) ::close(fd_);
}

SingleInstance::SingleInstance(const std::string& name) {
    // A suffix different from that of SessionLock lets both kinds use the same name without
    // blocking each other.
    int fd = openLockFile(name, ".instance");
    if (fd < 0) return;
    // Tried once without waiting, because a lock already held means that another instance is
    // running.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        fd_ = fd;
    else
        ::close(fd);
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
