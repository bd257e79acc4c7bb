// Time-stamped log of the simulated telephone: every frame in both directions,
// faults and line events, one line each, flushed at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tsim {

class SimLog {
public:
    // Writes to the file (appending), or to stderr when path is empty; quiet
    // when the file cannot be opened (Ok() false).
    explicit SimLog(const std::string& path = {});
    ~SimLog();
    SimLog(const SimLog&) = delete;
    SimLog& operator=(const SimLog&) = delete;

    bool Ok() const { return m_file != nullptr; }
    // Quiet silences standard error only; a log file is always written.
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // "[hh:mm:ss.mmm] <what>" and, with data, " xx xx ...".
    void Line(const std::string& what, const uint8_t* data = nullptr, size_t len = 0);
    // "RX"/"TX", the frame decoded ("S01 CONNECT") and its bytes, a PIN
    // block's digits and the frame's checksum masked.
    void Frame(const char* dir, const uint8_t* frame, size_t len, const std::string& note = {});

private:
    FILE* m_file = nullptr;
    bool m_own = false;
    bool m_quiet = false;
};

}  // namespace tsim
