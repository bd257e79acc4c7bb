#include "SimLog.h"

#include <ctime>
#include <memory>

#include "LinkL2Frame.h"
#include "TracePinMask.h"

namespace tsim {

SimLog::SimLog(const std::string& path) {
    if (path.empty()) {
        // m_own stays false here, so the destructor does not close stderr.
        m_file = stderr;
    } else {
        m_file = std::fopen(path.c_str(), "a");
        m_own = m_file != nullptr;
    }
}

SimLog::~SimLog() {
    if (m_own) std::fclose(m_file);
}

void SimLog::Line(const std::string& what, const uint8_t* data, size_t len) {
    if (!m_file || (m_quiet && !m_own)) return;
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    std::string line(32, '\0');
    line.resize(std::snprintf(line.data(), line.size(), "[%02d:%02d:%02d.%03ld] ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                              ts.tv_nsec / 1000000));
    line += what;
    char hex[4];
    for (size_t i = 0; data && i < len; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        line += hex;
    }
    line += '\n';
    std::fputs(line.c_str(), m_file);
    std::fflush(m_file);
}

void SimLog::Frame(const char* dir, const uint8_t* frame, size_t len, const std::string& note) {
    if (!m_file || (m_quiet && !m_own)) return;
    static const char* const ctrls[] = {"?", "CONNECT", "CONNECT_ACK", "DISCONNECT", "DATA"};
    std::string what = dir;
    if (len >= L2_HEADER) {
        char s[8];
        std::snprintf(s, sizeof s, " S%02X ", frame[1]);
        what += s;
        what += frame[3] <= CTRL_DATA ? ctrls[frame[3]] : "?";
    }
    if (!note.empty()) what += " (" + note + ")";
    what += ':';
    // A PIN and the checksum that would give away its digits show as "**",
    // as in the link server's trace.
    std::unique_ptr<bool[]> pin(new bool[len]{});
    TracePinMask(frame, static_cast<int>(len), pin.get());
    char hex[4];
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", frame[i]);
        what += pin[i] ? " **" : hex;
    }
    Line(what);
}

}  // namespace tsim
