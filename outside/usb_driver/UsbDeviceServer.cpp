/*
 * Serves one device as a listening packet socket in the session directory, guarded by a lock file,
 * and holds at most one host connection at a time. plugIn() must succeed before acceptHost() can
 * take a host; sendFrame() and receiveFrame() then work on that connection. When either finds the
 * host gone it drops the connection, while the listening socket stays for another acceptHost().
 * Failures pass through fail(), which leaves their text in error_.
 */
#include "UsbDeviceServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Device.h"
#include "LocalSocket.h"

namespace tvx_usb {

namespace {

constexpr size_t kMaxFrame = 65536;

// poll() of one descriptor; 1 ready, 0 timed out, -1 error.
int waitFor(int fd, short events, int timeoutMs, short* revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) *revents = p.revents;
        return n < 0 ? -1 : n;
    }
}

}  // namespace

UsbDeviceServer::UsbDeviceServer(int deviceNumber) : number_(deviceNumber) {}

UsbDeviceServer::~UsbDeviceServer() {
    unplug();
}

std::string UsbDeviceServer::DeviceName(int deviceNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\TVXUSB%d", deviceNumber);
    return name;
}

// Appends the system's reason when errno is set. A caller whose failure did not come from a system
// call therefore clears errno first, and cleanup that could change errno comes after this call.
UsbDeviceServer::Result UsbDeviceServer::fail(const std::string& what) {
    error_ = what;
    if (errno) error_ += std::string(": ") + std::strerror(errno);
    return Result::Error;
}

bool UsbDeviceServer::plugIn() {
    if (isPluggedIn()) return true;
    error_.clear();
    errno = 0;
    if (number_ < kFirstDevice || number_ > kLastDevice) {
        fail("device number out of range");
        return false;
    }
    socketPath_ = plat::devicePath(DeviceName(number_));
    if (socketPath_.empty()) {
        fail("no session directory");
        return false;
    }
    sockaddr_un addr;
    // The address is built only to test that the path fits, before a lock file is created.
    if (!plat::localAddress(socketPath_, &addr)) {
        errno = 0;
        fail("session directory path too long");
        return false;
    }

    // The lock tells a live server from a socket file that a dead one left.
    lockPath_ = socketPath_ + ".lock";
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        fail("cannot open " + lockPath_);
        return false;
    }
    // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock
    // when its holder dies, so a leftover lock file does not block the device.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        fail("device is served already");
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    listenFd_ = plat::localListen(socketPath_, SOCK_SEQPACKET | SOCK_NONBLOCK, 4);
    if (listenFd_ < 0) {
        fail("cannot create " + socketPath_);
        // Nothing listens yet, but the lock is held; unplug() releases it so that a later attempt
        // can succeed.
        unplug();
        return false;
    }
    return true;
}

void UsbDeviceServer::unplug() {
    dropHost();
    // The lock goes last: the socket's name is removed while no other server can have put its own
    // there.
    plat::localUnlisten(listenFd_, socketPath_);
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void UsbDeviceServer::dropHost() {
    if (hostFd_ >= 0) ::close(hostFd_);
    hostFd_ = -1;
}

UsbDeviceServer::Result UsbDeviceServer::acceptHost(int timeoutMs) {
    if (hostFd_ >= 0) return Result::Ok;
    if (listenFd_ < 0) return Result::NoHost;
    for (;;) {
        short revents = 0;
        int r = waitFor(listenFd_, POLLIN, timeoutMs, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // The host may give up between poll() and accept4(), so these errors mean waiting
            // again, not failure.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
            return fail("accept");
        }
        if (!plat::peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        hostFd_ = fd;
        return Result::Ok;
    }
}

UsbDeviceServer::Result UsbDeviceServer::sendFrame(const void* frame, std::size_t length, int timeoutMs) {
    if (hostFd_ < 0) return Result::NoHost;
    for (;;) {
        short revents = 0;
        int r = waitFor(hostFd_, POLLOUT, timeoutMs, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        // MSG_NOSIGNAL turns a vanished host into EPIPE; without it SIGPIPE would by default end
        // the process.
        ssize_t n = ::send(hostFd_, frame, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return Result::Ok;
        if (errno == EAGAIN || errno == EINTR) continue;
        if (errno == EPIPE || errno == ECONNRESET) {
            dropHost();
            return Result::Disconnected;
        }
        return fail("send");
    }
}

UsbDeviceServer::Result UsbDeviceServer::receiveFrame(std::vector<uint8_t>& frame, int timeoutMs) {
    frame.clear();
    if (hostFd_ < 0) return Result::NoHost;
    for (;;) {
        short revents = 0;
        int r = waitFor(hostFd_, POLLIN, timeoutMs, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        frame.resize(kMaxFrame);
        ssize_t n = ::recv(hostFd_, frame.data(), frame.size(), MSG_DONTWAIT);
        if (n < 0) {
            frame.clear();
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ECONNRESET) {
                dropHost();
                return Result::Disconnected;
            }
            return fail("recv");
        }
        frame.resize(static_cast<size_t>(n));
        // Zero bytes alone do not mean a close: an empty frame gives Ok and keeps the connection.
        if (n == 0 && plat::deviceSocketClosed(hostFd_)) {
            dropHost();
            return Result::Disconnected;
        }
        return Result::Ok;
    }
}

}  // namespace tvx_usb
