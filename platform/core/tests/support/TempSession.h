// Test fixture support: a private session directory and configuration folder,
// so tests never meet each other or the user's own session. Create one before
// the first use of the platform layer in the process (the session directory is
// computed once per process).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace plat::testing {

class TempSession {
public:
    TempSession() {
        char tmpl[] = "/tmp/tvx-test-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
    }
    ~TempSession() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempSession(const TempSession&) = delete;
    TempSession& operator=(const TempSession&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path runDir() const { return root_ / "run"; }
    std::filesystem::path configDir() const { return root_ / "config"; }

private:
    std::filesystem::path root_;
};

}  // namespace plat::testing
