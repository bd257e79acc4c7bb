/*
 * Creates, connects and checks Unix-domain sockets named by a file path. Listening and connecting
 * both build the address first, so an unusable path fails before a descriptor exists, and later
 * failures pass through one helper that keeps errno of the call that failed. The peer check relies
 * on credentials recorded by the kernel, not on data the peer sent.
 */
#include "LocalSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Closes fd (and removes path when given) without changing errno.
int failWith(int fd, const char* path) {
    const int err = errno;
    if (path) ::unlink(path);
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
}

}  // namespace

bool localAddress(const std::string& path, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    // An equal size is refused too because the terminating NUL must fit: with the 108 bytes Linux
    // provides, the longest path is 107 characters.
    if (path.empty() || path.size() >= sizeof addr->sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int localListen(const std::string& path, int type, int backlog) {
    sockaddr_un addr;
    if (!localAddress(path, &addr)) return -1;
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ::unlink(addr.sun_path);
    // No path is passed on a failed bind, since this call has then created no file to remove.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return failWith(fd, nullptr);
    // The session directory is private; the socket itself is made owner-only too.
    if (::chmod(addr.sun_path, 0600) != 0 || ::listen(fd, backlog) != 0) return failWith(fd, addr.sun_path);
    return fd;
}

void localUnlisten(int& fd, const std::string& path) {
    if (fd < 0) return;
    ::unlink(path.c_str());
    ::close(fd);
    fd = -1;
}

int localConnect(const std::string& path, int type, bool* noAnswer) {
    if (noAnswer) *noAnswer = false;
    sockaddr_un addr;
    if (!localAddress(path, &addr)) return -1;
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (noAnswer) *noAnswer = true;
        return failWith(fd, nullptr);
    }
    return fd;
}

bool peerIsSameUser(int fd, std::uint32_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (pid) *pid = static_cast<std::uint32_t>(cred.pid);
    return cred.uid == ::getuid();
}

}  // namespace plat
