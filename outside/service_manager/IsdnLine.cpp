#include "IsdnLine.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "Drelmo.h"
#include "LocalSocket.h"
#include "Session.h"

namespace tvx_isdn {

namespace {

using tvx_packet::Clock;
using tvx_packet::closeSocket;
using tvx_packet::PacketServer;
using tvx_packet::waitFor;
// The longest setup is 6 + 32 + 1 + 32 = 71 bytes. A packet cut at 128 bytes cannot pass as two
// valid numbers.
constexpr size_t kMaxControl = 128;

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

IsdnLine::Result IsdnLine::fail(const std::string& what) {
    error_ = tvx_packet::failureText(what);
    return Result::Error;
}

IsdnLine::Result IsdnLine::result(PacketServer::Result r) {
    if (r == PacketServer::Result::Error) error_ = server_.errorText();
    return tvx_packet::resultAs(r, Result::NoCall);
}

bool IsdnLine::listen() {
    if (isListening()) return true;
    error_.clear();
    errno = 0;
    const std::string path = SocketPath(number_);
    sockaddr_un addr;
    if (!plat::localAddress(path, &addr)) {
        errno = 0;
        fail(ValidNumber(number_) ? "no usable session directory" : "invalid number '" + number_ + "'");
        return false;
    }
    // A live line answers a probe; a socket file that nobody serves is replaced.
    int probe = plat::localConnect(path, SOCK_SEQPACKET);
    if (probe >= 0) {
        closeSocket(probe);
        errno = 0;
        fail("number " + number_ + " is answered already");
        return false;
    }
    if (!server_.listen(path)) {
        fail("cannot create " + path);
        stop();
        return false;
    }
    return true;
}

void IsdnLine::stop() {
    server_.stop();
}

void IsdnLine::hangUp() {
    server_.drop();
}

int IsdnLine::releaseCall() {
    return server_.release();
}

IsdnLine::Result IsdnLine::takeCall(int timeoutMs, bool answer) {
    // A caller of another user, or one that does not say SETUP to this number,
    // is turned away; without answer every call is.
    return result(server_.accept(timeoutMs, [this, answer](int fd) {
        std::string called, caller;
        if (!plat::peerIsSameUser(fd) || !ReadSetup(fd, 1000, &called, &caller) || called != number_ || !answer ||
            !SendAnswer(fd, 1000))
            return answer ? PacketServer::Admit::TurnAway : PacketServer::Admit::TurnAwayAndStop;
        peer_ = caller;
        return PacketServer::Admit::Take;
    }));
}

IsdnLine::Result IsdnLine::call(const std::string& number, int timeoutMs) {
    if (inCall()) return Result::Ok;
    const std::string path = SocketPath(number);
    sockaddr_un addr;
    errno = 0;
    if (!plat::localAddress(path, &addr) || !ValidNumber(number_)) {
        errno = 0;
        return fail("invalid number");
    }
    // A Unix socket connects at once or not at all (a full backlog counts as no answer).
    bool noAnswer = false;
    int fd = plat::localConnect(path, SOCK_SEQPACKET | SOCK_NONBLOCK, &noAnswer);
    if (fd < 0 && !noAnswer) return fail("socket");
    if (fd < 0 || !plat::peerIsSameUser(fd)) {
        closeSocket(fd);
        return Result::Refused;
    }
    const std::string setup = DRELMO_SETUP_TEXT + number + " " + number_;
    const auto start = Clock::now();
    if (::send(fd, setup.data(), setup.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        closeSocket(fd);
        return Result::Refused;
    }
    char answer[kMaxControl];
    for (;;) {
        short revents = 0;
        const int r = waitFor(fd, POLLIN, timeoutMs, start, &revents);
        if (r <= 0) {
            closeSocket(fd);
            return r == 0 ? Result::Timeout : fail("poll");
        }
        const ssize_t n = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n != static_cast<ssize_t>(std::strlen(DRELMO_ANSWER_TEXT)) ||
            std::memcmp(answer, DRELMO_ANSWER_TEXT, static_cast<size_t>(n)) != 0) {
            closeSocket(fd);
            return Result::Refused;
        }
        peer_ = number;
        server_.adopt(fd);
        return Result::Ok;
    }
}

IsdnLine::Result IsdnLine::sendBlock(const void* data, std::size_t length, int timeoutMs) {
    return result(server_.send(data, length, timeoutMs));
}

IsdnLine::Result IsdnLine::receiveBlock(std::vector<uint8_t>& block, int timeoutMs) {
    return result(server_.receive(block, DRELMO_MAX_BLOCK + 1, timeoutMs));
}

}  // namespace tvx_isdn
