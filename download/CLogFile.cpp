/*
 * Appends time-stamped lines to a log file named after the local date. The three public writers
 * differ only in the text they hand to Append, which opens the file, writes and closes it again
 * within one call, so no descriptor is held between lines. The name and the head of a line both
 * come from the injected clock, which falls back to the system time when none is given.
 */
#include "CLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Trace.h"

CLogFile::CLogFile(std::string folder, Clock clock) : m_folder(std::move(folder)), m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return std::time(nullptr); };
}

std::string CLogFile::Format(const char* format, std::time_t t) const {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string CLogFile::GetDate(int form) const {
    return Format(form == 1 ? "%d.%m.%y" : "%y%m%d", m_clock());
}

std::string CLogFile::GetTime(int form) const {
    return Format(form == 1 ? "%H:%M:%S" : "%H%M%S", m_clock());
}

std::string CLogFile::FileName() const {
    const std::string name = GetDate(0) + ".log";
    return m_folder.empty() ? name : m_folder + "/" + name;
}

int CLogFile::Connect(const std::string& text) {
    return Append(text + " connects");
}

int CLogFile::Disconnect(const std::string& text) {
    return Append(text + " disconnects");
}

int CLogFile::Write(const std::string& text) {
    return Append(text);
}

int CLogFile::Append(const std::string& text) {
    // One time for the name and the head, so a line written at midnight
    // carries the date of the file it is in.
    const std::time_t now = m_clock();
    const std::string name = Format("%y%m%d", now) + ".log";
    const std::string path = m_folder.empty() ? name : m_folder + "/" + name;
    const std::string line = Format("%d.%m.%y %H:%M:%S ", now) + text + "\r\n";

    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        TraceLine("CLogFile", "Open() - " + path + " not opened");
        if (m_error) m_error("Error while openening LogFile: " + name);
        return 0;
    }
    // A line that cannot go out whole is taken back, so the file never ends
    // in half a line.
    struct stat st {};
    // The size before writing is the point to cut back to; -1, when fstat fails, rules the cut
    // out.
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        // An interrupted write is tried again; any other error, or a write of no bytes, leaves
        // done short of the line, which the code below takes as a loss.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Cutting back to the old size presumes that nobody else has appended to the file since fstat.
    if (done < line.size() && done > 0 && before >= 0 && ::ftruncate(fd, before) != 0)
        TraceLine("CLogFile", "Write() - a part line stays in " + path);
    ::close(fd);
    if (done < line.size()) {
        TraceLine("CLogFile", "Write() - line lost in " + path);
        return 0;
    }
    return 1;
}
