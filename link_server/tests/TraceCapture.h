// Test support: switches the trace logger on for this test process (a private
// folder with the marker file becomes the current directory before the first
// trace) and gives the lines written since the capture began. Tracing is
// decided once per process, so this works for tests run one per process (as
// CTest runs them) or for the first test of a process that traces.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Trace.h"

namespace tvx_test {

class TraceCapture {
public:
    TraceCapture() : file_(TraceFile()), start_(Size(file_)) {}

    // Everything traced since construction (or the last clear()).
    std::string text() const {
        std::ifstream f(file_, std::ios::binary);
        f.seekg(static_cast<std::streamoff>(start_));
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool has(const std::string& line) const { return text().find(line) != std::string::npos; }
    void clear() { start_ = Size(file_); }
    bool on() const { return !file_.empty(); }

private:
    static std::filesystem::path TraceFile() {
        static const std::filesystem::path file = [] {
            char tmpl[] = "/tmp/tvx-trace-XXXXXX";
            if (!::mkdtemp(tmpl)) return std::filesystem::path();
            std::filesystem::path dir = tmpl;
            std::ofstream(dir / "##Trace.###") << "";
            std::filesystem::current_path(dir);
            static std::filesystem::path cleanup = dir;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(cleanup, ec);
            });
            if (!TraceIsOn()) return std::filesystem::path();  // decided before: off for this process
            return dir / TraceFileName();
        }();
        return file;
    }
    static std::uintmax_t Size(const std::filesystem::path& p) {
        std::error_code ec;
        auto n = p.empty() ? 0 : std::filesystem::file_size(p, ec);
        return ec ? 0 : n;
    }

    std::filesystem::path file_;
    std::uintmax_t start_;
};

}  // namespace tvx_test
