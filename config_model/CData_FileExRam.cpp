#include "CData_FileExRam.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "CData.h"
#include "CData_Edition.h"
#include "CLst_StrPtr.h"
#include "CMap_StrPtr.h"
#include "Trace.h"

namespace {

constexpr const char* kTag = "CData_FileExRam";
constexpr size_t kMaxFileSize = CData_FileExRam::MAX_FILE_SIZE;

}  // namespace

// The password database's home when HOME is not set.
std::string CData_FileExRam::DefaultPath() {
    const char* home = ::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "";
    }
    std::string path = home;
    // A home of "/" gets no second slash. An empty one leaves the bare file name, which is
    // relative to the current directory.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "K600Cf.Zrn";
}

namespace {

// Text values stay on their line: CR and LF become blanks.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The directory part of a path ("." when it has none).
std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

CData_FileExRam& CData::File() {
    // Built on the first call, so HOME is looked up then and not at program start. The records
    // share this one instance.
    static CData_FileExRam file(CData_FileExRam::DefaultPath().c_str());
    return file;
}

int CData::SetFileName(const char* path) {
    return File().SetFileName(path);
}

CData_FileExRam::CData_FileExRam(const char* path) {
    SetFileName(path);
}

CData_FileExRam::~CData_FileExRam() {
    Close();
}

int CData_FileExRam::SetFileName(const char* path) {
    if (!path || std::strlen(path) > MAX_PATH_LEN) {
        // A refused path is cleared rather than kept, so the next Open fails instead of using the
        // previous file.
        m_strPath.clear();
        TraceLine(kTag, "SetFileName() Path too long!");
        return 0;
    }
    m_strPath = path;
    return 1;
}

int CData_FileExRam::GetFileName(char* dest, size_t size) const {
    if (!dest) return 0;
    // The buffer must hold more than MAX_PATH_LEN bytes even for a short path. SetFileName limits
    // the stored length to that, so the copy with its final zero fits.
    if (size <= MAX_PATH_LEN) {
        if (size > 0) dest[0] = '\0';
        return 0;
    }
    std::memcpy(dest, m_strPath.c_str(), m_strPath.size() + 1);
    return 1;
}

int CData_FileExRam::Open(int bRead) {
    TraceLine(kTag, "Open() " + m_strPath);
    if (IsOpen()) return 0;
    auto fails = [this](int fd) {
        if (fd >= 0) ::close(fd);
        Release();
        TraceLine(kTag, "Open() fails!");
        return 0;
    };
    if (m_strPath.empty()) return fails(-1);
    m_bRead = bRead != 0;
    m_bWriteFailed = false;
    m_bSectionFound = false;
    m_nSectionStart = 0;

    if (!m_bRead) {
        // The new file is written beside the old one and replaces it in Close, so
        // a failed write never destroys what was there. Through a symbolic link
        // the link's target is replaced.
        m_strTarget = m_strPath;
        if (char* real = ::realpath(m_strPath.c_str(), nullptr)) {
            m_strTarget = real;
            ::free(real);
        }
        mode_t mode = 0666;
        m_lockFd = ::open(m_strTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (m_lockFd >= 0) {
            struct stat st {};
            if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0 || ::fstat(m_lockFd, &st) != 0 || !S_ISREG(st.st_mode))
                return fails(-1);
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        size_t slash = m_strTarget.rfind('/');
        std::string name = slash == std::string::npos ? m_strTarget : m_strTarget.substr(slash + 1);
        std::string temp = DirOf(m_strTarget) + "/." + name + ".XXXXXX";
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return fails(-1);
        m_strTempPath = temp;
        if (::fchmod(fd, mode) != 0) {
            ::unlink(temp.c_str());
            return fails(fd);
        }
        m_fd = fd;
        m_strSection.clear();
        return 1;
    }

    int fd = ::open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT && IsPhoneBookBuild())
        fd = ::open(m_strPath.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return fails(-1);
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        size_t(st.st_size) > kMaxFileSize)
        return fails(fd);
    m_strSection.clear();

    // One read of the whole size; whatever the file holds beyond or short of its
    // stated size, only the bytes actually read count. A file that grows past
    // the limit while it is read is refused.
    m_raw.resize(size_t(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == m_raw.size()) {
            if (m_raw.size() > kMaxFileSize) break;
            m_raw.resize(std::min(m_raw.size() * 2, kMaxFileSize + 1));
        }
        ssize_t r = ::read(fd, m_raw.data() + got, m_raw.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;  // read errors after the open are not reported
        got += size_t(r);
    }
    if (got > kMaxFileSize) return fails(fd);
    m_raw.resize(got);
    m_buffer.assign(m_raw.begin(), m_raw.end());
    m_buffer.push_back('\0');
    m_fd = fd;

    m_lines = std::make_unique<CLst_StrPtr>(10000, 5000);
    m_sections = std::make_unique<CMap_StrPtr>(500, 500);
    // Lines end at CR and LF; "]" ends a line only where it closes a section
    // header, so values may hold it.
    bool lineStart = true, header = false;
    for (size_t i = 0; i < got; ++i) {
        char c = m_buffer[i];
        if (c == '\r' || c == '\n' || (c == ']' && header)) {
            m_buffer[i] = '\0';
            lineStart = true;
            header = false;
        } else if (lineStart) {
            m_lines->Add(&m_buffer[i]);
            lineStart = false;
            if (c == '[') {
                header = true;
                m_sections->Add(&m_buffer[i + 1], int32_t(m_lines->GetCount()));
            }
        }
    }
    return 1;
}

void CData_FileExRam::Release() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_fd = m_lockFd = -1;
    m_lines.reset();
    m_sections.reset();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_raw.clear();
    m_raw.shrink_to_fit();
    m_strTempPath.clear();
    m_bSectionFound = false;
}

int CData_FileExRam::Close() {
    if (!IsOpen()) {
        Release();
        return 1;
    }
    int result = 1;
    if (!m_bRead) {
        bool ok = !m_bWriteFailed && ::fsync(m_fd) == 0;
        // close stands before "&& ok" so that it runs even after a failed write. Its own failure
        // counts as well, since the old file may be replaced only by a complete one.
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        if (ok && ::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) ok = false;
        if (!ok) {
            ::unlink(m_strTempPath.c_str());
            TraceLine(kTag, "Close() fails! " + m_strTarget);
            result = 0;
        }
    }
    Release();
    return result;
}

bool CData_FileExRam::SelectSection(std::string_view section, const char* fn) {
    // Name and outcome are remembered, so a run of keys from one section costs one lookup, and a
    // missing section is traced once rather than per key.
    if (section != m_strSection) {
        m_strSection = section;
        int32_t first = 0;
        m_bSectionFound = m_sections->Lookup(m_strSection.c_str(), first) != nullptr;
        m_nSectionStart = first;
        if (!m_bSectionFound) TraceLine(kTag, std::string(fn) + " Section not found: " + m_strSection);
    }
    return m_bSectionFound;
}

long CData_FileExRam::FindKey(std::string_view key, uint32_t* lineNo) const {
    for (uint32_t l = uint32_t(m_nSectionStart); l < m_lines->GetCount(); ++l) {
        const char* line = m_lines->GetAt(l);
        if (line[0] == '[') break;
        size_t k = 0;
        while (k < key.size() && line[k] != '\0' && line[k] == key[k]) ++k;
        // The "=" must follow the whole key: "Msn" does not match "MsnExt=1". Of duplicate keys
        // the first wins. The answer is an offset, not a pointer, because GetStruct applies it to
        // m_raw too.
        if (k == key.size() && line[k] == '=') {
            if (lineNo) *lineNo = l;
            return long(line + k + 1 - m_buffer.data());
        }
    }
    return -1;
}

int CData_FileExRam::GetString(std::string_view section, std::string_view key, const char* def, std::string& dest) {
    if (!def) def = "";
    if (!IsOpenForReading()) {
        TraceLine(kTag, "GetString() File not opened!");
        dest = def;
        return 0;
    }
    if (SelectSection(section, "GetString()")) {
        long at = FindKey(key);
        if (at >= 0) {
            dest = &m_buffer[size_t(at)];
            return 1;
        }
    }
    dest = def;
    TraceLine(kTag, m_strSection + " GetString() default: " + std::string(key));
    return 0;
}

int CData_FileExRam::GetString(std::string_view section, std::string_view key, const char* def, char* dest,
                               size_t size) {
    std::string value;
    int result = GetString(section, key, def, value);
    if (dest && size > 0) {
        // A value longer than the buffer is cut to size - 1 bytes; the result still says whether
        // the key was found.
        size_t n = std::min(value.size(), size - 1);
        std::memcpy(dest, value.data(), n);
        dest[n] = '\0';
    }
    return result;
}

int CData_FileExRam::GetStruct(std::string_view section, std::string_view key, void* dest, int n) {
    if (!IsOpenForReading()) {
        TraceLine(kTag, "GetStruct() File not opened!");
        return 0;
    }
    uint32_t keyLine = 0;
    long at = SelectSection(section, "GetStruct()") ? FindKey(key, &keyLine) : -1;
    if (at < 0 || !dest || n < 0) {
        TraceLine(kTag, m_strSection + " GetStruct() default: " + std::string(key));
        return 0;
    }
    if (IsPhoneBookBuild()) {
        // Hexadecimal text of the n bytes and of their sum's low byte.
        const char* text = &m_buffer[size_t(at)];
        // Two digits per byte and two for the sum, so n = 3 needs 8 characters. Checking the
        // length first keeps the loop inside the text.
        if (std::strlen(text) != size_t(n) * 2 + 2) {
            TraceLine(kTag, m_strSection + " GetStruct() Invalid data: " + std::string(key));
            return 0;
        }
        std::vector<unsigned char> bytes(size_t(n) + 1);
        unsigned sum = 0;
        for (size_t i = 0; i <= size_t(n); ++i) {
            int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                TraceLine(kTag, m_strSection + " GetStruct() Invalid data: " + std::string(key));
                return 0;
            }
            bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
            if (i < size_t(n)) sum += bytes[i];
        }
        if ((sum & 0xFF) != bytes[size_t(n)]) {
            TraceLine(kTag, m_strSection + " GetStruct() Invalid data: " + std::string(key));
            return 0;
        }
        // The destination is written after the sum has matched, so invalid data leaves it
        // unchanged.
        std::memcpy(dest, bytes.data(), size_t(n));
        return 1;
    }
    // Raw bytes as they stand in the file, CR, LF and "]" included.
    size_t avail = m_raw.size() - size_t(at);
    // The copy ends with the file if fewer than n bytes follow the key. The rest of dest then
    // keeps its content and the result is still 1.
    size_t end = size_t(at) + std::min(avail, size_t(n));
    std::memcpy(dest, m_raw.data() + at, end - size_t(at));
    // Pieces of the value that the scan took for lines of their own are no lines:
    // empty them, so that later key searches neither match nor stop at them.
    for (uint32_t l = keyLine + 1; l < m_lines->GetCount(); ++l) {
        size_t start = size_t(m_lines->GetAt(l) - m_buffer.data());
        // Lines are listed in file order, so the first one at or past the end finishes the search.
        if (start >= end) break;
        // An emptied line begins with a zero, which is neither "[" nor the start of a key.
        m_buffer[start] = '\0';
    }
    return 1;
}

bool CData_FileExRam::WriteAll(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    // write may take fewer bytes than asked, so the rest is offered again. The failure flag stays
    // set until the next Open and makes Close drop the temporary file.
    while (n > 0) {
        ssize_t w = ::write(m_fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (!m_bWriteFailed) TraceLine(kTag, "Write() fails! " + m_strTarget);
            m_bWriteFailed = true;
            return false;
        }
        c += w;
        n -= size_t(w);
    }
    return true;
}

bool CData_FileExRam::WriteHeaderIfNew(std::string_view section) {
    // Returning to an earlier section writes its header a second time, so callers should finish
    // one section before starting the next.
    if (section == m_strSection) return true;
    m_strSection = section;
    // OneLine replaces character for character, so the original size still fits the cleaned text.
    return WriteAll("\r\n[", 3) && WriteAll(OneLine(section).data(), section.size()) && WriteAll("]\r\n", 3);
}

int CData_FileExRam::PutString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsOpen() || m_bRead) {
        TraceLine(kTag, "PutString() File not opened!");
        return 0;
    }
    if (!WriteHeaderIfNew(section)) return 0;
    std::string line = OneLine(key);
    line += '=';
    line += OneLine(value);
    line += "\r\n";
    return WriteAll(line.data(), line.size()) ? 1 : 0;
}

int CData_FileExRam::PutStruct(std::string_view section, std::string_view key, const void* bytes, int n) {
    if (!IsOpen() || m_bRead) {
        TraceLine(kTag, "PutStruct() File not opened!");
        return 0;
    }
    // A null pointer is accepted with n = 0 and gives an empty value.
    if (n < 0 || (n > 0 && !bytes)) return 0;
    if (!WriteHeaderIfNew(section)) return 0;
    std::string line = OneLine(key);
    line += '=';
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (IsPhoneBookBuild()) {
        static const char hex[] = "0123456789ABCDEF";
        unsigned sum = 0;
        for (int i = 0; i < n; ++i) {
            line += hex[b[i] >> 4];
            line += hex[b[i] & 15];
            sum += b[i];
        }
        // Just the low byte of the sum is written: F0 and 20 add up to 0x110, so "F020" is
        // followed by "10".
        line += hex[(sum >> 4) & 15];
        line += hex[sum & 15];
    } else if (n > 0) {
        // Raw bytes skip OneLine, as changing a CR or LF would alter the data. The file does not
        // record their length, so the reader must ask for the same n.
        line.append(reinterpret_cast<const char*>(b), size_t(n));
    }
    line += "\r\n";
    return WriteAll(line.data(), line.size()) ? 1 : 0;
}
