#include "Session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::string computeSessionDir() {
    std::string dir;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg)
        dir = std::string(xdg) + "/tavrix";
    else
        dir = "/tmp/tavrix-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "tavrix: cannot create session directory %s: %s\n", dir.c_str(), std::strerror(errno));
        return {};
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "tavrix: session directory %s is not a directory\n", dir.c_str());
        return {};
    }
    if (st.st_uid != ::getuid()) {
        std::fprintf(stderr, "tavrix: session directory %s belongs to another user\n", dir.c_str());
        return {};
    }
    if (st.st_mode & 077) {
        std::fprintf(stderr, "tavrix: session directory %s is open to others\n", dir.c_str());
        return {};
    }
    return dir;
}

}  // namespace

const std::string& sessionDir() {
    // Computed once per process; tests set XDG_RUNTIME_DIR before the first use.
    static const std::string dir = computeSessionDir();
    return dir;
}

const std::string& sessionTag() {
    // The session directory's inode: two sessions of one user (a test beside
    // the user's own programs) never meet in the shared-memory namespace.
    static const std::string tag = [] {
        struct stat st {};
        const std::string& dir = sessionDir();
        if (dir.empty() || ::stat(dir.c_str(), &st) != 0) return std::string("0");
        char buf[24];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(st.st_ino));
        return std::string(buf);
    }();
    return tag;
}

std::string sharedMemoryName(const std::string& name) {
    return "/tavrix-" + std::to_string(::getuid()) + "-" + sessionTag() + "-" + name;
}

}  // namespace plat
