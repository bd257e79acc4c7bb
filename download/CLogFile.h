// The connection log: one file a day in the current directory, named by the
// local date ("%y%m%d.log"). Each line is appended whole by one open, one
// write and one close, so it goes to the file of the day it is written on and
// is never left half written. User-interface thread only.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class CLogFile {
public:
    using Clock = std::function<std::time_t()>;
    // Shown when a file can neither be opened nor created.
    using ErrorSink = std::function<void(const std::string& text)>;

    // folder empty: the current directory; the clock is the system's.
    explicit CLogFile(std::string folder = {}, Clock clock = {});

    void SetErrorSink(ErrorSink sink) { m_error = std::move(sink); }

    // 1 when the line is in the file, 0 when it was lost.
    int Connect(const std::string& text);
    int Disconnect(const std::string& text);
    int Write(const std::string& text);

    // form 1 "%d.%m.%y" (lines), form 0 "%y%m%d" (file name).
    std::string GetDate(int form) const;
    // form 1 "%H:%M:%S", form 0 "%H%M%S".
    std::string GetTime(int form) const;
    // The file a line written now goes to.
    std::string FileName() const;

private:
    int Append(const std::string& text);
    std::string Format(const char* format, std::time_t t) const;

    std::string m_folder;
    Clock m_clock;
    ErrorSink m_error;
};
