/*
 * Settles once per process which directory the session uses, and derives from it a random tag that
 * goes into shared-memory names. Asking for a name pulls the tag, and the tag pulls the directory;
 * both stay in function-local statics, so a later change of the environment has no effect. A
 * refused directory travels on as empty strings: no directory, no tag, no name. Processes agree on
 * the tag through a file in that directory, published with a hard link.
 */
#include "Session.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

struct SessionState {
    std::string dir;
    std::string problem;
};

std::string refused(const std::string& dir, const std::string& why, const std::string& todo) {
    return "session folder " + dir + " refused: " + why + ". " + todo;
}

SessionState computeSession() {
    SessionState s;
    std::string dir;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const bool fromXdg = xdg && *xdg;
    dir = fromXdg ? std::string(xdg) + "/tavrix" : "/tmp/tavrix-" + std::to_string(::getuid());
    const std::string ownFolder = fromXdg ? "Point XDG_RUNTIME_DIR at another folder of your own."
                                          : "Or set XDG_RUNTIME_DIR to a folder of your own (mode 0700).";
    // A directory that already exists is no error here, since later runs find it made; the checks
    // below decide whether it will do.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        s.problem = "session folder " + dir + " cannot be created: " + std::strerror(errno) + ". " + ownFolder;
        return s;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so even a link to a directory fails S_ISDIR and is
    // refused.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        s.problem = refused(dir, "it is not a directory", "Remove it. " + ownFolder);
        return s;
    }
    if (st.st_uid != ::getuid()) {
        s.problem = refused(dir,
                            "it belongs to user " + std::to_string(st.st_uid) + ", not to you (user " +
                                std::to_string(::getuid()) + "), who could read or replace what is kept there",
                            "Have it removed by its owner or the administrator. " + ownFolder);
        return s;
    }
    // One group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        s.problem = refused(dir, std::string("it is open to other users (mode ") + mode + ")",
                            "Make it private with chmod 700 " + dir + ", or remove it.");
        return s;
    }
    s.dir = dir;
    return s;
}

const SessionState& session() {
    // Computed once per process; tests set XDG_RUNTIME_DIR before the first use.
    static const SessionState s = [] {
        SessionState r = computeSession();
        if (!r.problem.empty()) std::fprintf(stderr, "tavrix: %s\n", r.problem.c_str());
        return r;
    }();
    return s;
}

constexpr std::size_t kTagLen = 32;  // 128 random bits in hex

bool validTag(const std::string& t) {
    return t.size() == kTagLen && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The tag of the file, empty when it is missing or not one of ours.
std::string readTag(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    struct stat st {};
    // The extra byte lets a longer file show itself: it reads as 33 bytes and fails the length
    // test in validTag instead of passing as its first 32.
    char buf[kTagLen + 1] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    std::string tag(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return validTag(tag) ? tag : std::string();
}

bool randomTag(std::string* out) {
    unsigned char bytes[kTagLen / 2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t r = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    char hex[kTagLen + 1];
    // The NUL that ends one pair is overwritten by the next pair; the last lands in hex[32], hence
    // the extra byte.
    for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    out->assign(hex, kTagLen);
    return true;
}

// The first process of the session makes the file; link() makes sure that
// processes racing for it all end up with the same one.
std::string computeTag() {
    const std::string& dir = sessionDir();
    if (dir.empty()) return {};
    const std::string path = dir + "/shm.tag";
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string tag = readTag(path);
        if (!tag.empty()) return tag;
        if (!randomTag(&tag)) return {};
        const std::string tmp = path + "." + std::to_string(::getpid()) + ".new";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return {};
        // A leftover file keeps its old mode through open(), and readTag refuses group or other
        // bits, so the mode is set again. A short write counts as failed and is not linked.
        const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, tag.data(), tag.size()) == ssize_t(tag.size());
        ::close(fd);
        // link() fails rather than replace an existing file, so the loser of a race reads the
        // winner's tag in the next round. With a damaged file, attempt 0 leaves it in case a
        // racing process has just put a good one there, attempt 1 unlinks it, attempt 2 links a
        // new one, and the read after the loop returns that.
        if (written && ::link(tmp.c_str(), path.c_str()) != 0 && errno == EEXIST && attempt > 0 &&
            readTag(path).empty())
            ::unlink(path.c_str());  // a damaged file: the next attempt makes a new one
        ::unlink(tmp.c_str());
    }
    return readTag(path);
}

}  // namespace

const std::string& sessionDir() {
    return session().dir;
}

const std::string& sessionDirProblem() {
    return session().problem;
}

const std::string& sessionTag() {
    static const std::string tag = computeTag();
    return tag;
}

std::string sharedMemoryName(const std::string& name) {
    const std::string& tag = sessionTag();
    if (tag.empty()) return {};  // no usable session: no name
    return "/tavrix-" + std::to_string(::getuid()) + "-" + tag + "-" + name;
}

}  // namespace plat
