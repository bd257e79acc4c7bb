/*
 * Appends trace pieces to a file through one state object, created on first use and guarded by a
 * mutex. The writing functions take the lock, leave early once tracing is known to be off, and
 * pass on to the helpers ending in Locked, which rely on the caller holding it. The first write,
 * or a call of TraceIsOn, looks for the marker and creates the file; that answer then stands until
 * the process ends. Nothing is buffered between calls, so a line is kept whole by holding the lock
 * across its pieces.
 */
#include "Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "TracePinMask.h"

namespace {

constexpr int kMaxDump = 128;

struct TraceState {
    std::recursive_mutex lock;
    bool firstCallDone = false;
    bool enabled = false;
    int fd = -1;  // kept open for the life of the module
    std::string fileName;
    // The stamp is 15 characters, as in "[14:07:09.042] ", plus the final zero: exactly 16.
    char stamp[16] = {};
    // A full dump needs 1 for the brace, 3 * 128 = 384 for the bytes, 2 for " }" and 1 for the
    // zero, 388 in all.
    char dump[2 + 3 * kMaxDump + 2 + 1] = {};
};

TraceState& State() {
    static TraceState* state = new TraceState;  // never freed: traces may run during exit
    return *state;
}

// Carries on after a short write until all n bytes are out and repeats a call that a signal
// interrupted. With fd -1 it does nothing.
void WriteAll(int fd, const char* p, size_t n) {
    while (fd >= 0 && n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // lost lines are not reported
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Creates the trace file exclusively and owner-only. A name that exists already
// (another module started in the same second) gets a distinct suffix instead of
// sharing or truncating that file.
int CreateTraceFile(std::string& nameOut) {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    char base[32];
    std::snprintf(base, sizeof base, "S%02d%02d%02d-%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The first try has no suffix, later ones get _1 to _99, for example S240305-140709_1.Lg.
    for (int n = 0; n < 100; ++n) {
        std::string name = base;
        if (n > 0) name += "_" + std::to_string(n);
        name += ".Lg";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            nameOut = name;
            return fd;
        }
        // Only a name already taken is worth another try; any other error would meet the next name
        // as well.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Runs once, under the lock. The flag is set before the marker is looked for, so a missing marker
// is final too. If the file cannot be created, enabled stays true while fd stays -1, and WriteAll
// drops the text.
void Decide(TraceState& s) {
    s.firstCallDone = true;
    int marker = ::open("##Trace.###", O_RDONLY | O_CLOEXEC);
    if (marker < 0) return;
    ::close(marker);
    s.enabled = true;
    s.fd = CreateTraceFile(s.fileName);
}

void WriteLocked(TraceState& s, const char* p, size_t n) {
    if (!s.firstCallDone) Decide(s);
    if (s.enabled) WriteAll(s.fd, p, n);
}

void StampLocked(TraceState& s) {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    std::snprintf(s.stamp, sizeof s.stamp, "[%02d:%02d:%02d.%03d] ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000));
    WriteLocked(s, s.stamp, std::strlen(s.stamp));
}

// Clips to 128 bytes before masking, so the mask array is never overrun. PIN digits come out as
// stars: 18 01 02 37 33 gives "{ 18 01 02 ** ** }". Null data or a negative len skips the loop and
// leaves "{ }".
void DumpLocked(TraceState& s, const void* data, int len) {
    static const char hex[] = "0123456789abcdef";
    const auto* b = static_cast<const unsigned char*>(data);
    char* o = s.dump;
    *o++ = '{';
    int n = len < kMaxDump ? len : kMaxDump;
    bool pin[kMaxDump] = {};
    TracePinMask(b, n, pin);
    for (int i = 0; b && i < n; ++i) {
        *o++ = ' ';
        *o++ = pin[i] ? '*' : hex[b[i] >> 4];
        *o++ = pin[i] ? '*' : hex[b[i] & 15];
    }
    *o++ = ' ';
    *o++ = '}';
    *o = 0;
    WriteLocked(s, s.dump, static_cast<size_t>(o - s.dump));
}

}  // namespace

void TraceWrite(const char* text) {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    // An undecided state must pass here, because the decision is made further down in WriteLocked.
    if (s.firstCallDone && !s.enabled) return;
    WriteLocked(s, text ? text : "", text ? std::strlen(text) : 0);
}

void TraceTimeStamp() {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    if (s.firstCallDone && !s.enabled) return;
    StampLocked(s);
}

void TraceHexDump(const void* data, int len) {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    if (s.firstCallDone && !s.enabled) return;
    DumpLocked(s, data, len);
}

bool TraceIsOn() {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    if (!s.firstCallDone) Decide(s);
    return s.enabled;
}

namespace {

void LineLocked(TraceState& s, std::string_view tag, std::string_view text, const void* data, int len, bool dump) {
    StampLocked(s);
    WriteLocked(s, tag.data(), tag.size());
    WriteLocked(s, ": ", 2);
    WriteLocked(s, text.data(), text.size());
    if (dump) DumpLocked(s, data, len);
    WriteLocked(s, "\r\n", 2);
}

}  // namespace

void TraceLine(std::string_view tag, std::string_view text) {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    if (s.firstCallDone && !s.enabled) return;
    LineLocked(s, tag, text, nullptr, 0, false);
}

void TraceLine(std::string_view tag, std::string_view text, const void* data, int len) {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    if (s.firstCallDone && !s.enabled) return;
    LineLocked(s, tag, text, data, len, true);
}

// Does not decide by itself: before the first trace call the name is empty even when the marker
// exists.
std::string TraceFileName() {
    TraceState& s = State();
    std::lock_guard g(s.lock);
    return s.enabled ? s.fileName : std::string();
}
