/*
 * Carries one call at a time over Unix sequenced-packet sockets, for the side that answers or the
 * side that dials. listen() followed by takeCall(), or call() alone, sets the call's descriptor,
 * and sendBlock() and receiveBlock() use it until a hang-up, a release or a lost connection puts
 * it back to -1. The waiting steps use non-blocking socket calls and poll against one deadline
 * counted from their start, so interruptions do not lengthen a wait. System failures are kept as
 * text beside the result code.
 */
#include "IsdnLine.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Drelmo.h"
#include "LocalSocket.h"
#include "Session.h"

namespace tvx_isdn {

namespace {

using Clock = std::chrono::steady_clock;
// The longest setup is 6 + 32 + 1 + 32 = 71 bytes. A packet cut at 128 bytes cannot pass as two
// valid numbers.
constexpr size_t kMaxControl = 128;

// Milliseconds left of the wait. A negative timeout stays -1, which poll takes as endless. An
// overrun gives 0 and not a negative number: of 3000 ms, 1200 spent leave 1800, and 3100 spent
// leave 0.
int remaining(int timeoutMs, Clock::time_point start) {
    if (timeoutMs < 0) return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

// poll() of one descriptor until the deadline; 1 ready, 0 timed out, -1 error.
int waitFor(int fd, short events, int timeoutMs, Clock::time_point start, short* revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remaining(timeoutMs, start));
        if (n < 0 && errno == EINTR) continue;
        // A hang-up or socket error also counts as ready, so callers must still look at the result
        // of their recv or send.
        if (n > 0) *revents = p.revents;
        return n < 0 ? -1 : n;
    }
}

// The reference lets it store -1, so closing twice does nothing. The shutdown ends the connection
// even while a duplicate of the descriptor is open elsewhere.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

}  // namespace

IsdnLine::IsdnLine(std::string number) : number_(std::move(number)) {}

IsdnLine::~IsdnLine() {
    stop();
}

// Allowing digits alone also keeps slashes and dots out of the socket's file name.
bool IsdnLine::ValidNumber(const std::string& number) {
    if (number.empty() || number.size() > DRELMO_MAX_NUMBER) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string IsdnLine::SocketPath(const std::string& number) {
    if (!ValidNumber(number)) return {};
    const std::string& dir = plat::sessionDir();
    if (dir.empty()) return {};
    return dir + "/" DRELMO_SOCKET_PREFIX + number;
}

// Leaves fd open in all cases; closing it is the caller's part. On false, *called and *caller may
// already hold rejected text.
bool IsdnLine::ReadSetup(int fd, int waitMs, std::string* called, std::string* caller) {
    const auto start = Clock::now();
    char buf[kMaxControl];
    for (;;) {
        short revents = 0;
        if (waitFor(fd, POLLIN, waitMs, start, &revents) <= 0) return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        std::string text(buf, static_cast<size_t>(n));
        const size_t prefix = std::strlen(DRELMO_SETUP_TEXT);
        if (text.compare(0, prefix, DRELMO_SETUP_TEXT) != 0) return false;
        text.erase(0, prefix);
        // "SETUP 555 4711" splits into "555" and "4711". A further blank would stay in the
        // caller's part and fail the digit check.
        const size_t blank = text.find(' ');
        if (blank == std::string::npos) return false;
        *called = text.substr(0, blank);
        *caller = text.substr(blank + 1);
        return ValidNumber(*called) && ValidNumber(*caller);
    }
}

bool IsdnLine::SendAnswer(int fd, int waitMs) {
    const auto start = Clock::now();
    for (;;) {
        // MSG_NOSIGNAL turns a vanished caller into an EPIPE error; without it SIGPIPE would end
        // the process.
        const ssize_t n = ::send(fd, DRELMO_ANSWER_TEXT, std::strlen(DRELMO_ANSWER_TEXT), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
        short revents = 0;
        if (waitFor(fd, POLLOUT, waitMs, start, &revents) <= 0) return false;
    }
}

// Adds the system's reason only when errno is set, so callers zero errno first when the cause is
// not a system call.
IsdnLine::Result IsdnLine::fail(const std::string& what) {
    error_ = what;
    if (errno) error_ += std::string(": ") + std::strerror(errno);
    return Result::Error;
}

bool IsdnLine::listen() {
    if (isListening()) return true;
    error_.clear();
    errno = 0;
    path_ = SocketPath(number_);
    sockaddr_un addr;
    if (!plat::localAddress(path_, &addr)) {
        errno = 0;
        fail(ValidNumber(number_) ? "no usable session directory" : "invalid number '" + number_ + "'");
        return false;
    }
    // A live line answers a probe; a socket file that nobody serves is replaced.
    int probe = plat::localConnect(path_, SOCK_SEQPACKET);
    // The probe sends no SETUP, so the live line's takeCall() drops it like any caller that hangs
    // up early.
    if (probe >= 0) {
        closeFd(probe);
        errno = 0;
        fail("number " + number_ + " is answered already");
        return false;
    }
    // Non-blocking, so that accept4 cannot hang when a caller disappears between poll and accept.
    listenFd_ = plat::localListen(path_, SOCK_SEQPACKET | SOCK_NONBLOCK, 4);
    if (listenFd_ < 0) {
        fail("cannot create " + path_);
        stop();
        return false;
    }
    return true;
}

void IsdnLine::stop() {
    hangUp();
    plat::localUnlisten(listenFd_, path_);
}

void IsdnLine::hangUp() {
    closeFd(callFd_);
}

// No shutdown here: the connection lives on with the new owner, and a later hangUp() or the
// destructor no longer touches it. Gives -1 when no call is up.
int IsdnLine::releaseCall() {
    const int fd = callFd_;
    callFd_ = -1;
    return fd;
}

// A call that is already up gives Ok at once, whatever answer says. Callers turned away do not
// restart the deadline.
IsdnLine::Result IsdnLine::takeCall(int timeoutMs, bool answer) {
    if (callFd_ >= 0) return Result::Ok;
    if (listenFd_ < 0) return Result::NoCall;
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
        std::string called, caller;
        // The order matters: another user's data is never read, and CONNECT goes out only after
        // every other check has passed. The two steps have waits of 1000 ms of their own, on top
        // of timeoutMs.
        if (!plat::peerIsSameUser(fd) || !ReadSetup(fd, 1000, &called, &caller) || called != number_ || !answer ||
            !SendAnswer(fd, 1000)) {
            closeFd(fd);
            if (!answer) return Result::Timeout;
            continue;
        }
        // Set only once the answer is out, so a caller turned away leaves the last peer number as
        // it was.
        peer_ = caller;
        callFd_ = fd;
        return Result::Ok;
    }
}

IsdnLine::Result IsdnLine::call(const std::string& number, int timeoutMs) {
    if (callFd_ >= 0) return Result::Ok;
    const std::string path = SocketPath(number);
    sockaddr_un addr;
    errno = 0;
    // Our own number is checked too, because it travels in the setup and the far end's ReadSetup()
    // would reject a bad one.
    if (!plat::localAddress(path, &addr) || !ValidNumber(number_)) {
        errno = 0;
        return fail("invalid number");
    }
    // A Unix socket connects at once or not at all (a full backlog counts as no answer).
    bool noAnswer = false;
    int fd = plat::localConnect(path, SOCK_SEQPACKET | SOCK_NONBLOCK, &noAnswer);
    if (fd < 0 && !noAnswer) return fail("socket");
    if (fd < 0 || !plat::peerIsSameUser(fd)) {
        closeFd(fd);
        return Result::Refused;
    }
    const std::string setup = DRELMO_SETUP_TEXT + number + " " + number_;
    const auto start = Clock::now();
    if (::send(fd, setup.data(), setup.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        closeFd(fd);
        return Result::Refused;
    }
    char answer[kMaxControl];
    for (;;) {
        short revents = 0;
        const int r = waitFor(fd, POLLIN, timeoutMs, start, &revents);
        if (r <= 0) {
            closeFd(fd);
            return r == 0 ? Result::Timeout : fail("poll");
        }
        const ssize_t n = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // The length test comes first, so memcmp never sees a negative n. A far end that closes
        // without answering gives n = 0 and thus Refused.
        if (n != static_cast<ssize_t>(std::strlen(DRELMO_ANSWER_TEXT)) ||
            std::memcmp(answer, DRELMO_ANSWER_TEXT, static_cast<size_t>(n)) != 0) {
            closeFd(fd);
            return Result::Refused;
        }
        peer_ = number;
        callFd_ = fd;
        return Result::Ok;
    }
}

IsdnLine::Result IsdnLine::sendBlock(const void* data, std::size_t length, int timeoutMs) {
    if (callFd_ < 0) return Result::NoCall;
    const auto start = Clock::now();
    for (;;) {
        // A sequenced packet goes out whole or not at all, so there is no partial send to
        // continue.
        const ssize_t n = ::send(callFd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return Result::Ok;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
            hangUp();
            return Result::Disconnected;
        }
        if (errno != EAGAIN && errno != EINTR) return fail("send");
        short revents = 0;
        const int r = waitFor(callFd_, POLLOUT, timeoutMs, start, &revents);
        if (r == 0) return Result::Timeout;
        if (r < 0) return fail("poll");
    }
}

IsdnLine::Result IsdnLine::receiveBlock(std::vector<uint8_t>& block, int timeoutMs) {
    block.clear();
    if (callFd_ < 0) return Result::NoCall;
    const auto start = Clock::now();
    for (;;) {
        short revents = 0;
        const int r = waitFor(callFd_, POLLIN, timeoutMs, start, &revents);
        if (r == 0) return Result::Timeout;
        errno = 0;
        if (r < 0) return fail("poll");
        // One byte above the limit, 65536, so an oversized block comes out longer than 65535 and
        // the receiver can tell it from one of exactly the maximum size.
        block.resize(DRELMO_MAX_BLOCK + 1);
        const ssize_t n = ::recv(callFd_, block.data(), block.size(), MSG_DONTWAIT);
        if (n < 0) {
            block.clear();
            if (errno == EAGAIN || errno == EINTR) continue;
            hangUp();
            return Result::Disconnected;
        }
        block.resize(static_cast<size_t>(n));
        if (n == 0) {
            // An empty block or the end of the call: the shutdown state tells.
            pollfd p{callFd_, POLLRDHUP, 0};
            // Polls with a zero wait, just to read the state. If the far end is still connected,
            // the empty block is returned as Ok with size 0.
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP))) {
                hangUp();
                return Result::Disconnected;
            }
        }
        return Result::Ok;
    }
}

}  // namespace tvx_isdn
