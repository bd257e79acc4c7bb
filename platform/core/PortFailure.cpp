#include "PortFailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "Session.h"

namespace plat {

namespace {

constexpr size_t kMaxLine = 512;

// Port names are short and plain ("COM2"); anything else gets no file.
std::string failureFile(const std::string& name) {
    if (name.empty() || name.size() > 16 || sessionDir().empty()) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return sessionDir() + "/portfail-" + name;
}

}  // namespace

void recordPortFailure(const std::string& name, const std::string& device, const std::string& reason) {
    const std::string file = failureFile(name);
    if (file.empty()) return;
    std::string line = (device.empty() ? std::string("no device") : device) + ": " + reason;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    const std::string tmp = file + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) ::unlink(tmp.c_str());
}

void clearPortFailure(const std::string& name) {
    const std::string file = failureFile(name);
    if (!file.empty()) ::unlink(file.c_str());
}

std::string portFailure(const std::string& name) {
    const std::string file = failureFile(name);
    if (file.empty()) return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string line;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[kMaxLine];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) line.assign(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return line;
}

}  // namespace plat
