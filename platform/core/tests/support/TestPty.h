// Test support: a raw pseudo-terminal whose master end stands for the far side
// of a serial line; the code under test opens slave().
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SerialBaud.h"

namespace plat::testing {

class TestPty {
public:
    TestPty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::ptsname(master_);
        // Raw before anyone opens it, so nothing is echoed back.
        keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (keep_ >= 0 && ::tcgetattr(keep_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(keep_, TCSANOW, &t);
        }
    }
    ~TestPty() {
        if (keep_ >= 0) ::close(keep_);
        if (master_ >= 0) ::close(master_);
    }
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    int master() const { return master_; }
    const std::string& slave() const { return slave_; }
    // The line settings as the code under test left them.
    termios Settings() const {
        termios t{};
        ::tcgetattr(keep_, &t);
        return t;
    }

    // The line's speed in baud as the code under test set it.
    uint32_t Baud() const { return plat::detail::lineSpeed(keep_); }
    // The far side goes away: the slave end hangs up.
    void HangUp() {
        if (keep_ >= 0) ::close(keep_);
        if (master_ >= 0) ::close(master_);
        keep_ = master_ = -1;
    }

    void Write(const std::vector<uint8_t>& bytes) const {
        size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
            if (n > 0)
                off += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Everything that arrives until want bytes came or 5 s passed.
    std::vector<uint8_t> Read(size_t want) const {
        std::vector<uint8_t> got;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            uint8_t buf[4096];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

private:
    int master_ = -1;
    int keep_ = -1;
    std::string slave_;
};

}  // namespace plat::testing
