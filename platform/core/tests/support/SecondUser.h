// Test support: a second local user, created for the test and removed after
// it, and a way to run a body in a child process as that user. Creating one
// needs root and useradd; reason() says why there is none.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace plat::testing {

class SecondUser {
public:
    SecondUser() {
        if (::geteuid() != 0) {
            reason_ = "creating a second user needs root";
            return;
        }
        name_ = "tvxu" + std::to_string(::getpid());
        // useradd may find the user files locked by a parallel test: try again.
        for (int i = 0; i < 20 && uid_ == 0; ++i) {
            if (run("useradd -M -N -r -s /usr/sbin/nologin " + name_) == 0) {
                if (const passwd* pw = ::getpwnam(name_.c_str())) {
                    uid_ = pw->pw_uid;
                    gid_ = pw->pw_gid;
                }
                created_ = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        if (uid_ == 0) reason_ = "useradd could not create a user";
    }
    ~SecondUser() {
        if (!created_) return;
        for (int i = 0; i < 20 && run("userdel " + name_) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;

    bool ok() const { return uid_ != 0; }
    const std::string& reason() const { return reason_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Runs body in a child process as this user; its exit code, -1 when it
    // could not become the user or did not exit normally.
    int runAs(const std::function<int()>& body) const {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
                ::setresuid(uid_, uid_, uid_) != 0)
                ::_exit(255);
            ::_exit(body());
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
    }

private:
    static int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

    std::string name_;
    std::string reason_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool created_ = false;
};

}  // namespace plat::testing
