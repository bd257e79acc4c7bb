// Test support: switches the trace logger of this module on in a fresh folder
// and reads back what was written. The logger decides once per process at its
// first call, so create one before anything traces (CTest runs every case in
// a process of its own); Active() tells whether that worked.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Trace.h"

namespace tvx::testing {

class TraceCapture {
public:
    TraceCapture() {
        char tmpl[] = "/tmp/tvx-trace-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        std::ofstream(dir_ / "##Trace.###") << "";
        active_ = TraceIsOn();
    }
    ~TraceCapture() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    bool Active() const { return active_; }
    const std::filesystem::path& dir() const { return dir_; }

    std::string Text() const {
        std::string name = TraceFileName();
        if (name.empty()) return {};
        std::ifstream f(dir_ / std::filesystem::path(name).filename(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
    std::filesystem::path dir_;
    std::filesystem::path old_;
    bool active_ = false;
};

}  // namespace tvx::testing
