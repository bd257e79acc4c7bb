// Registered message ids: one name a line in "<session>/messages", the id is
// 0xC000 plus the line number; the file is locked while it is read and grown.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "Session.h"
#include "Window.h"

namespace plat {

namespace {

std::mutex g_cacheLock;
// The map is never destroyed, so it stays usable while static objects are torn down at exit.
// Callers hold g_cacheLock.
std::map<std::string, unsigned>& cache() {
    static auto* m = new std::map<std::string, unsigned>;
    return *m;
}

unsigned lookupOrAdd(const std::string& name) {
    const std::string& dir = sessionDir();
    if (dir.empty()) return 0;
    std::string path = dir + "/messages";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    // The exclusive lock covers both the search and the append; without it two processes could
    // give the same line number to different names.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(fd);
            return 0;
        }
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        text.append(buf, static_cast<size_t>(r));
    }
    unsigned index = 0;
    unsigned id = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {  // a torn last line: cut it off
            text.resize(pos);
            // If the cut fails, this index pushes the range check below over its limit, so no name
            // is appended behind the torn text.
            if (::ftruncate(fd, static_cast<off_t>(pos)) != 0) index = kRegisteredMessageLast;
            break;
        }
        if (text.compare(pos, nl - pos, name) == 0 && nl - pos == name.size()) {
            id = kRegisteredMessageFirst + index;
            break;
        }
        ++index;
        pos = nl + 1;
    }
    // index now counts the complete lines, starting from 0: with two names in the file, a third
    // gets kRegisteredMessageFirst + 2.
    if (id == 0 && kRegisteredMessageFirst + index <= kRegisteredMessageLast) {
        std::string line = name + "\n";
        // Reading moved the file offset past a torn line that was cut off, so the offset is set
        // back to the end of the kept text.
        if (::lseek(fd, static_cast<off_t>(text.size()), SEEK_SET) >= 0 &&
            ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
            id = kRegisteredMessageFirst + index;
    }
    ::close(fd);  // releases the lock
    return id;
}

}  // namespace

unsigned registerWindowMessage(const std::string& name) {
    // A line feed in the name would make two lines of it and shift the ids of later names.
    if (name.empty() || name.find_first_of(std::string("\n\0", 2)) != std::string::npos) return 0;
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = cache().find(name);
    if (it != cache().end()) return it->second;
    unsigned id = lookupOrAdd(name);
    // A failure (0) is not cached, so the next call tries the file again.
    if (id) cache()[name] = id;
    return id;
}

}  // namespace plat
