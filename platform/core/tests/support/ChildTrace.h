// Test support: runs a body in a child process inside a fresh folder that holds
// the trace marker, so that the child's trace logger writes a file of its own,
// and gives back the child's exit code and everything it traced.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace plat::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string trace;  // all trace files of the child, in name order
};

// body returns the child's exit code (0 for success).
inline ChildResult RunTracedChild(const std::function<int()>& body) {
    char tmpl[] = "/tmp/tvx-child-XXXXXX";
    std::filesystem::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "##Trace.###") << "";
    ChildResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".Lg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        r.trace += ss.str();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

}  // namespace plat::testing
