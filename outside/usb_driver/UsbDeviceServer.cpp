#include "UsbDeviceServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Device.h"
#include "LocalSocket.h"

namespace tvx_usb {

namespace {

constexpr size_t kMaxFrame = 65536;

using tvx_packet::PacketServer;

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

UsbDeviceServer::Result UsbDeviceServer::fail(const std::string& what) {
    error_ = tvx_packet::failureText(what);
    return Result::Error;
}

UsbDeviceServer::Result UsbDeviceServer::result(PacketServer::Result r) {
    if (r == PacketServer::Result::Error) error_ = server_.errorText();
    return tvx_packet::resultAs(r, Result::NoHost);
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
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        fail("device is served already");
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    if (!server_.listen(socketPath_)) {
        fail("cannot create " + socketPath_);
        unplug();
        return false;
    }
    return true;
}

void UsbDeviceServer::unplug() {
    server_.stop();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void UsbDeviceServer::dropHost() {
    server_.drop();
}

UsbDeviceServer::Result UsbDeviceServer::acceptHost(int timeoutMs) {
    // A host of another user is turned away.
    return result(server_.accept(timeoutMs, [](int fd) {
        return plat::peerIsSameUser(fd) ? PacketServer::Admit::Take : PacketServer::Admit::TurnAway;
    }));
}

UsbDeviceServer::Result UsbDeviceServer::sendFrame(const void* frame, std::size_t length, int timeoutMs) {
    return result(server_.send(frame, length, timeoutMs));
}

UsbDeviceServer::Result UsbDeviceServer::receiveFrame(std::vector<uint8_t>& frame, int timeoutMs) {
    return result(server_.receive(frame, kMaxFrame, timeoutMs));
}

}  // namespace tvx_usb
