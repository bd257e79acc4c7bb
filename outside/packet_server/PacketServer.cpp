#include "PacketServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Device.h"
#include "LocalSocket.h"

namespace tvx_packet {

namespace {

int remaining(int timeoutMs, Clock::time_point start) {
    if (timeoutMs < 0) return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

}  // namespace

int waitFor(int fd, short events, int timeoutMs, Clock::time_point start, short* revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remaining(timeoutMs, start));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) *revents = p.revents;
        return n < 0 ? -1 : n;
    }
}

void closeSocket(int& fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

std::string failureText(const std::string& what) {
    return errno ? what + ": " + std::strerror(errno) : what;
}

PacketServer::~PacketServer() {
    stop();
}

PacketServer::Result PacketServer::fail(const std::string& what) {
    error_ = failureText(what);
    return Result::Error;
}

bool PacketServer::listen(const std::string& path) {
    if (isListening()) return true;
    path_ = path;
    listenFd_ = plat::localListen(path_, SOCK_SEQPACKET | SOCK_NONBLOCK, 4);
    return listenFd_ >= 0;
}

void PacketServer::stop() {
    drop();
    plat::localUnlisten(listenFd_, path_);
}

void PacketServer::drop() {
    closeSocket(peerFd_);
}

void PacketServer::adopt(int fd) {
    drop();
    peerFd_ = fd;
}

int PacketServer::release() {
    const int fd = peerFd_;
    peerFd_ = -1;
    return fd;
}

PacketServer::Result PacketServer::accept(int timeoutMs, const std::function<Admit(int fd)>& admit) {
    if (peerFd_ >= 0) return Result::Ok;
    if (listenFd_ < 0) return Result::NoPeer;
    const auto start = Clock::now();
    for (;;) {
        short revents = 0;
        const int r = waitFor(listenFd_, POLLIN, timeoutMs, start, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
            return fail("accept");
        }
        const Admit verdict = admit(fd);
        if (verdict == Admit::Take) {
            peerFd_ = fd;
            return Result::Ok;
        }
        closeSocket(fd);
        if (verdict == Admit::TurnAwayAndStop) return Result::Timeout;
    }
}

PacketServer::Result PacketServer::send(const void* data, std::size_t length, int timeoutMs) {
    if (peerFd_ < 0) return Result::NoPeer;
    const auto start = Clock::now();
    for (;;) {
        const ssize_t n = ::send(peerFd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return Result::Ok;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
            drop();
            return Result::Disconnected;
        }
        if (errno != EAGAIN && errno != EINTR) return fail("send");
        short revents = 0;
        const int r = waitFor(peerFd_, POLLOUT, timeoutMs, start, &revents);
        if (r == 0) return Result::Timeout;
        if (r < 0) return fail("poll");
    }
}

PacketServer::Result PacketServer::receive(std::vector<uint8_t>& packet, std::size_t maxLength, int timeoutMs) {
    packet.clear();
    if (peerFd_ < 0) return Result::NoPeer;
    const auto start = Clock::now();
    for (;;) {
        short revents = 0;
        const int r = waitFor(peerFd_, POLLIN, timeoutMs, start, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        packet.resize(maxLength);
        const ssize_t n = ::recv(peerFd_, packet.data(), packet.size(), MSG_DONTWAIT);
        if (n < 0) {
            packet.clear();
            if (errno == EAGAIN || errno == EINTR) continue;
            drop();
            return Result::Disconnected;
        }
        packet.resize(static_cast<size_t>(n));
        // An empty packet or the end of the connection: the peer's shutdown tells.
        if (n == 0 && plat::deviceSocketClosed(peerFd_)) {
            drop();
            return Result::Disconnected;
        }
        return Result::Ok;
    }
}

}  // namespace tvx_packet
