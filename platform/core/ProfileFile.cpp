#include "ProfileFile.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "UserFile.h"

namespace plat {

namespace {

constexpr size_t npos = std::string::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result points into the caller's characters, so it must not outlive them or be used after the
// line is changed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c;
}

// Only A-Z are folded, independent of the locale; bytes above 0x7F must be equal to match.
bool sameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The section name of a header line, or nothing for other lines.
std::optional<std::string_view> headerName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    // Text behind the first ']' is ignored and a missing ']' is accepted, so "[ Main ] x" and
    // "[Main" both give "Main". "[]" gives an empty name, which still counts as a header and so
    // ends the section before it.
    size_t close = t.find(']');
    if (close != npos) t = t.substr(0, close);
    return trim(t);
}

// Key and raw value of a key line, or nothing for comments and other lines.
bool splitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first '=' divides the line: "a = b=c" gives the key "a" and the value " b=c". The value
    // keeps its blanks, and getters that do not want them trim it themselves.
    size_t eq = t.find('=');
    if (eq == npos) return false;
    key = trim(t.substr(0, eq));
    value = t.substr(eq + 1);
    return !key.empty();
}

bool hasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 is needed because a view built from the literal alone would stop at
    // the NUL.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

// A ']' would cut the name short in headerName(). A '=' does no harm here, since a line that
// starts with '[' is never taken for a key line.
bool validSectionName(std::string_view s) {
    s = trim(s);
    return !s.empty() && !hasLineBreakOrNul(s) && s.find(']') == npos;
}

bool validKeyName(std::string_view s) {
    s = trim(s);
    return !s.empty() && !hasLineBreakOrNul(s) && s.find('=') == npos && s.front() != '[' && s.front() != ';';
}

const char kHex[] = "0123456789ABCDEF";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool ProfileFile::load(const std::string& path) {
    path_ = path;
    error_.clear();
    lines_.clear();
    std::string text;
    UserFileOptions options;
    options.maxBytes = kMaxFileSize;
    int err = 0;
    switch (readUserFile(path, &text, options, &err)) {
        case UserFileError::None:
            break;
        case UserFileError::NotFound:
            return true;
        case UserFileError::NotRegular:
            error_ = path + " is not a regular file";
            return false;
        case UserFileError::TooLarge:
            error_ = path + " is too large for a profile file";
            return false;
        default:
            error_ = "cannot read " + path + ": " + std::strerror(err);
            return false;
    }
    parse(text);
    return true;
}

void ProfileFile::parse(std::string_view text) {
    lines_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == npos) {
            // A last line without a line end still counts, while a line end at the very end of the
            // text adds no empty line after it.
            lines_.push_back({std::string(text.substr(start))});
            break;
        }
        lines_.push_back({std::string(text.substr(start, end - start))});
        start = end + 1;
        // CR LF is one line end: in "a\r\nb" the CR is at 1, start becomes 2, and the LF there is
        // skipped so the next line begins at 3. Two LFs in a row still give an empty line between
        // them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

std::string ProfileFile::text() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

bool ProfileFile::save() {
    error_.clear();
    if (path_.empty()) {
        error_ = "profile file has no path";
        return false;
    }
    // Written beside the real file and renamed over it.
    int err = 0;
    if (!writeUserFile(path_, text(), &err)) {
        error_ = "cannot write " + path_ + ": " + std::strerror(err);
        return false;
    }
    return true;
}

size_t ProfileFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = headerName(lines_[i].text);
        if (name && sameName(*name, section)) return i;
    }
    return npos;
}

// Comment lines, blank lines and lines without '=' belong to the section they stand in. The result
// is lines_.size() for the last section, so it serves as an exclusive end and not as a valid
// index.
size_t ProfileFile::sectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && !headerName(lines_[i].text)) ++i;
    return i;
}

size_t ProfileFile::findKey(size_t header, std::string_view key) const {
    size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (splitKeyLine(lines_[i].text, k, v) && sameName(k, key)) return i;
    }
    return npos;
}

bool ProfileFile::hasSection(std::string_view section) const {
    return findSection(section) != npos;
}

// Gives the text behind '=' unchanged, blanks and quotes included. Only the first section of the
// name is searched: a key that stands only in a second section of the same name is not found.
std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const {
    size_t header = findSection(section);
    if (header == npos) return std::nullopt;
    size_t line = findKey(header, key);
    if (line == npos) return std::nullopt;
    std::string_view k, v;
    splitKeyLine(lines_[line].text, k, v);
    return std::string(v);
}

std::string ProfileFile::getString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    auto raw = value(section, key);
    if (!raw) return std::string(defaultValue);
    std::string_view v = trim(*raw);
    // The length check leaves a lone quote as it is. Blanks inside the quotes survive, because
    // trimming came first.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v.remove_prefix(1);
        v.remove_suffix(1);
    }
    return std::string(v);
}

int ProfileFile::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    auto raw = value(section, key);
    if (!raw) return defaultValue;
    std::string_view v = trim(*raw);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (char c : v) {
        // Reading stops at the first non-digit, so "12ab" gives 12 and "abc" gives 0.
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Holding n at INT_MAX + 1 keeps long digit strings from overflowing and still leaves room
        // for INT_MIN: "-2147483648" becomes exactly INT_MIN, while "2147483648" is lowered to
        // INT_MAX below.
        if (n > (long long)INT_MAX + 1) n = (long long)INT_MAX + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return int(n);
}

bool ProfileFile::getStruct(std::string_view section, std::string_view key, void* destination, size_t n) const {
    auto raw = value(section, key);
    if (!raw) return false;
    std::string_view v = trim(*raw);
    // Two digits for each of the n bytes and two for the checksum: n = 2 needs exactly 6
    // characters.
    if (v.size() != 2 * (n + 1)) return false;
    // Decoding goes into a buffer of its own, so the destination is not touched until digits and
    // checksum have both passed.
    std::vector<uint8_t> bytes(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        int hi = hexDigit(v[2 * i]), lo = hexDigit(v[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + bytes[i]);
    if (sum != bytes[n]) return false;
    if (n) std::memcpy(destination, bytes.data(), n);
    return true;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    size_t header = findSection(section);
    if (header == npos) return out;
    size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        // A key that occurs twice is listed twice, in the file's spelling, though value() reaches
        // only the first.
        if (splitKeyLine(lines_[i].text, k, v)) out.emplace_back(k);
    }
    return out;
}

bool ProfileFile::setString(std::string_view section, std::string_view key, std::string_view value) {
    if (!validSectionName(section) || !validKeyName(key) || hasLineBreakOrNul(value)) return false;
    // The line is rebuilt with the caller's spelling of the key; the value is stored as given,
    // without trimming.
    std::string line = std::string(trim(key)) + "=" + std::string(value);
    size_t header = findSection(section);
    if (header == npos) {
        // A blank line sets the new section apart, unless the profile is empty or already ends in
        // one.
        if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back({""});
        lines_.push_back({"[" + std::string(trim(section)) + "]"});
        lines_.push_back({line});
        return true;
    }
    size_t found = findKey(header, key);
    if (found != npos) {
        lines_[found].text = line;
        return true;
    }
    // The new key goes before the blank lines that end the section. With the header at 0, a key at
    // 1, a blank line at 2 and the next header at 3, at moves from 3 to 2.
    size_t at = sectionEnd(header);
    while (at > header + 1 && trim(lines_[at - 1].text).empty()) --at;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), Line{line});
    return true;
}

// Writes the form that getStruct() reads: the bytes F0 20 sum to 0x110, the checksum keeps 0x10,
// and the value is "F02010".
bool ProfileFile::setStruct(std::string_view section, std::string_view key, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::string hex;
    hex.reserve(2 * (n + 1));
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        hex += kHex[p[i] >> 4];
        hex += kHex[p[i] & 15];
        sum = uint8_t(sum + p[i]);
    }
    hex += kHex[sum >> 4];
    hex += kHex[sum & 15];
    return setString(section, key, hex);
}

bool ProfileFile::removeKey(std::string_view section, std::string_view key) {
    size_t header = findSection(section);
    if (header == npos) return false;
    size_t found = findKey(header, key);
    if (found == npos) return false;
    lines_.erase(lines_.begin() + std::ptrdiff_t(found));
    return true;
}

bool ProfileFile::removeSection(std::string_view section) {
    size_t header = findSection(section);
    if (header == npos) return false;
    // Everything up to the next header goes, comments and blank lines included.
    lines_.erase(lines_.begin() + std::ptrdiff_t(header), lines_.begin() + std::ptrdiff_t(sectionEnd(header)));
    return true;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path) {
    ProfileFile f;
    // The result can be ignored, because a failed load leaves no lines and the lookup then gives
    // the default.
    f.load(path);
    return f.getString(section, key, defaultValue);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path) {
    ProfileFile f;
    f.load(path);
    return f.getInt(section, key, defaultValue);
}

bool GetPrivateProfileStruct(std::string_view section, std::string_view key, void* destination, size_t n,
                             const std::string& path) {
    ProfileFile f;
    f.load(path);
    return f.getStruct(section, key, destination, n);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path) {
    ProfileFile f;
    // A failed load must stop the chain: saving after it would replace an existing file with a
    // profile that holds just this one key.
    return f.load(path) && f.setString(section, key, value) && f.save();
}

bool WritePrivateProfileStruct(std::string_view section, std::string_view key, const void* data, size_t n,
                               const std::string& path) {
    ProfileFile f;
    return f.load(path) && f.setStruct(section, key, data, n) && f.save();
}

}  // namespace plat
