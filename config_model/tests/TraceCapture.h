// Runs a piece of code in a child process inside a fresh folder holding the
// trace marker, and gives back what it traced. The logger decides once per
// process at its first call, so this works while nothing in the test process has
// traced yet (CTest runs every case in a process of its own); otherwise the case
// is skipped.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "Trace.h"

namespace testing_support {

inline std::optional<std::string> TraceOf(const std::function<void()>& body) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/tvx-model-trace-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "##Trace.###") << "";
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(3);
        if (!TraceIsOn()) ::_exit(7);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 7) {
        fs::remove_all(dir);
        return std::nullopt;
    }
    std::string text;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".Lg") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        text += ss.str();
    }
    fs::remove_all(dir);
    return text;
}

}  // namespace testing_support

// Declares `var` with the trace of body, or skips the case.
#define TRACE_OF(var, ...)                                                         \
    auto var##_opt = testing_support::TraceOf(__VA_ARGS__);                        \
    if (!var##_opt) GTEST_SKIP() << "tracing was decided earlier in this process"; \
    const std::string& var = *var##_opt
