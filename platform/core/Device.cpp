/*
 * Implements the host's handle to a device: open() connects to the packet socket behind the device
 * name, and ioControl() sends or receives one frame on it. Calls run without holding lock_, so a
 * read and a write can overlap; busy_ counts them. close() sets closing_, signals the wake
 * descriptor that each wait also polls, and releases the descriptors once busy_ is back to 0. The
 * socket is non-blocking, so waiting happens only in poll().
 */
#include "Device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "LocalSocket.h"
#include "Session.h"

namespace plat {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr size_t kMaxDeviceName = 64;

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll(); -1 waits for ever.
int remaining(int timeoutMs, Clock::time_point start) {
    // The time already spent is subtracted, so retries share one limit: with 1000 ms allowed and
    // 300 ms gone, poll() gets 700. Once the limit is passed the result is 0, never a negative
    // number, which poll() would take as no limit.
    if (timeoutMs < 0) return -1;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

// Waits for the events on fd: Ok with *revents set, Timeout, Cancelled when
// the wake descriptor is signalled, or Failed.
DeviceStatus waitFor(int fd, short events, int wake, int timeoutMs, Clock::time_point start, short* revents) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int n = ::poll(p, 2, remaining(timeoutMs, start));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DeviceStatus::Failed;
        // Checked before the socket's own events, so a close() wins even when a frame is ready.
        // Nothing reads the eventfd, so it stays signalled and ends all waiting calls, not just
        // one.
        if (p[1].revents) return DeviceStatus::Cancelled;
        if (n == 0) return DeviceStatus::Timeout;
        *revents = p[0].revents;
        return DeviceStatus::Ok;
    }
}

}  // namespace

const char* deviceStatusText(DeviceStatus status) {
    switch (status) {
        case DeviceStatus::Ok:
            return "ok";
        case DeviceStatus::NotFound:
            return "no such device";
        case DeviceStatus::InvalidName:
            return "invalid device name";
        case DeviceStatus::NotOwned:
            return "device served by another user";
        case DeviceStatus::NotOpen:
            return "device not open";
        case DeviceStatus::InvalidFunction:
            return "invalid control code";
        case DeviceStatus::Timeout:
            return "timed out";
        case DeviceStatus::Cancelled:
            return "cancelled";
        case DeviceStatus::Disconnected:
            return "device disconnected";
        case DeviceStatus::TooLarge:
            return "frame too large";
        case DeviceStatus::Failed:
            return "failed";
    }
    // Reached only for a value outside the enumeration; without a default case the compiler can
    // warn when a new status has no text.
    return "failed";
}

bool deviceSocketClosed(int fd) {
    // A read of 0 bytes is an empty frame or the end of the connection: the
    // other end's shutdown tells them apart.
    pollfd p{fd, POLLRDHUP, 0};
    // A timeout of 0 makes this a look at the current state, without waiting. POLLHUP is reported
    // even though it is not requested.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP));
}

std::string devicePath(std::string_view windowsName) {
    if (windowsName.substr(0, kDevicePrefix.size()) != kDevicePrefix) return {};
    std::string_view base = windowsName.substr(kDevicePrefix.size());
    if (base.empty() || base.size() > kMaxDeviceName) return {};
    // With neither '/' nor '.' allowed, the result is an entry directly in the session directory;
    // a name such as "\\.\.." cannot lead out of it.
    for (char c : base) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return {};
    }
    const std::string& dir = sessionDir();
    if (dir.empty()) return {};
    return dir + "/" + std::string(base);
}

DeviceStatus Device::open(std::string_view windowsName) {
    close();
    // devicePath() also returns an empty path when there is no session directory; testing that
    // first keeps it from being reported as InvalidName.
    if (sessionDir().empty()) return DeviceStatus::Failed;
    std::string path = devicePath(windowsName);
    if (path.empty()) return DeviceStatus::InvalidName;
    sockaddr_un addr;
    if (!localAddress(path, &addr)) return DeviceStatus::InvalidName;

    int fd = localConnect(path, SOCK_SEQPACKET | SOCK_NONBLOCK);
    if (fd < 0) {
        // A socket file that nobody listens on, or a rendezvous of another kind.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == EPROTOTYPE || errno == ENOTSOCK)
            return DeviceStatus::NotFound;
        return DeviceStatus::Failed;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return DeviceStatus::NotOwned;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return DeviceStatus::Failed;
    }
    // Both descriptors are published together, after everything that can fail, so a failed open()
    // leaves the device closed.
    std::lock_guard g(lock_);
    fd_ = fd;
    wakeFd_ = wake;
    return DeviceStatus::Ok;
}

bool Device::isOpen() const {
    std::lock_guard g(lock_);
    return fd_ >= 0 && !closing_;
}

void Device::close() {
    std::unique_lock g(lock_);
    // From here on ioControl() refuses new calls with NotOpen, so busy_ can only fall.
    if (fd_ < 0 || closing_) return;
    closing_ = true;
    uint64_t one = 1;
    ssize_t w = ::write(wakeFd_, &one, sizeof one);
    (void)w;  // an eventfd write of 1 cannot fail short of overflow
    // The wait gives up the lock, which the ending calls need to lower busy_. Closing the
    // descriptors earlier could let a running call use a number that the system has already given
    // to another file.
    idle_.wait(g, [this] { return busy_ == 0; });
    ::close(fd_);
    ::close(wakeFd_);
    fd_ = -1;
    wakeFd_ = -1;
    closing_ = false;
}

DeviceStatus Device::ioControl(uint32_t code, const void* in, std::size_t inLen, void* out, std::size_t outLen,
                               std::size_t* bytesReturned, int timeoutMs) {
    std::size_t bytes = 0;
    if (bytesReturned) *bytesReturned = 0;
    // The code is checked before the handle, so an unknown code gives InvalidFunction even on a
    // closed device.
    if (code != kDeviceWriteFrame && code != kDeviceReadFrame) return DeviceStatus::InvalidFunction;
    int fd, wake;
    {
        std::lock_guard g(lock_);
        if (fd_ < 0 || closing_) return DeviceStatus::NotOpen;
        // Counted under the same lock that reads the descriptors, so close() cannot release them
        // between the two steps.
        ++busy_;
        fd = fd_;
        wake = wakeFd_;
    }
    DeviceStatus status;
    if (code == kDeviceWriteFrame) {
        status = writeFrame(fd, wake, in, inLen, timeoutMs);
        if (status == DeviceStatus::Ok) bytes = inLen;
    } else {
        status = readFrame(fd, wake, out, outLen, &bytes, timeoutMs);
    }
    {
        std::lock_guard g(lock_);
        if (--busy_ == 0) idle_.notify_all();
    }
    // The count is passed on whatever the status: for TooLarge it is the length of the dropped
    // frame.
    if (bytesReturned) *bytesReturned = bytes;
    return status;
}

DeviceStatus Device::writeFrame(int fd, int wake, const void* in, std::size_t inLen, int timeoutMs) {
    // A null pointer is accepted only with length 0, which sends an empty frame.
    if (!in && inLen) return DeviceStatus::Failed;
    const auto start = Clock::now();
    for (;;) {
        short revents = 0;
        const DeviceStatus ready = waitFor(fd, POLLOUT, wake, timeoutMs, start, &revents);
        if (ready != DeviceStatus::Ok) return ready;
        if (revents & (POLLHUP | POLLERR)) return DeviceStatus::Disconnected;
        ssize_t n = ::send(fd, in, inLen, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return DeviceStatus::Ok;  // a packet goes whole or not at all
        if (errno == EAGAIN || errno == EINTR) continue;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return DeviceStatus::Disconnected;
        if (errno == EMSGSIZE) return DeviceStatus::TooLarge;
        return DeviceStatus::Failed;
    }
}

DeviceStatus Device::readFrame(int fd, int wake, void* out, std::size_t outLen, std::size_t* bytes, int timeoutMs) {
    // Without a buffer only an empty frame fits; any other is taken from the queue and reported as
    // TooLarge.
    if (!out) outLen = 0;
    const auto start = Clock::now();
    for (;;) {
        short revents = 0;
        const DeviceStatus ready = waitFor(fd, POLLIN, wake, timeoutMs, start, &revents);
        if (ready != DeviceStatus::Ok) return ready;
        // MSG_TRUNC: the frame's real length, also when it does not fit.
        ssize_t n = ::recv(fd, out, outLen, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ECONNRESET || errno == ENOTCONN) return DeviceStatus::Disconnected;
            return DeviceStatus::Failed;
        }
        // For the end of the connection and for an empty frame alike, *bytes keeps the 0 that
        // ioControl() gave it.
        if (n == 0) return deviceSocketClosed(fd) ? DeviceStatus::Disconnected : DeviceStatus::Ok;
        *bytes = static_cast<std::size_t>(n);
        // recv() returned the real length, so a 5000-byte frame read into 4096 bytes compares as
        // larger. The packet has left the queue by then and cannot be read again with a bigger
        // buffer.
        return static_cast<std::size_t>(n) > outLen ? DeviceStatus::TooLarge : DeviceStatus::Ok;
    }
}

}  // namespace plat
