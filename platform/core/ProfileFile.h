// Private-profile (ini) files of other programs and of the user: sections of
// "key=value" lines, as pabx.ini, KavlinConfig.ini and the key-map files are
// written. Files are byte strings of the 8-bit character set; section and key
// names compare without regard to letter case (A-Z) and surrounding blanks; the
// first matching section and the first matching key in it win; a missing value
// gives the caller's default. Lines end in CR LF, LF or CR when read, CR LF
// when written; lines that a write does not touch keep their bytes. Lines
// starting with ';' are comments. One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ProfileFile {
public:
    // Files larger than this are refused as damaged.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    ProfileFile() = default;
    // Reads the whole file; a missing file is an empty profile (true), an
    // unreadable or oversized one gives false with errorText() and stays empty.
    bool load(const std::string& path);
    // Writes the profile to its file through a temporary file in the same folder
    // that is renamed over the old one, so a failed write leaves the old file.
    bool save();
    // Takes the profile from text (for files already in memory).
    void parse(std::string_view text);
    std::string text() const;

    const std::string& path() const { return path_; }
    const std::string& errorText() const { return error_; }

    bool hasSection(std::string_view section) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The value, its blanks at both ends removed and one pair of matching quotes
    // (" or ') around it dropped; the default when the key is missing.
    std::string getString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The leading decimal number of the value (optional sign); 0 when the value
    // has none; the default when the key is missing. Saturates at the 32-bit
    // limits.
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Bytes stored as upper-case hexadecimal digits followed by the checksum
    // byte (sum of the bytes, modulo 256). Fills exactly n bytes and returns true
    // only when the value has that length and its checksum matches; otherwise
    // the destination is unchanged.
    bool getStruct(std::string_view section, std::string_view key, void* destination, size_t n) const;
    // The keys of a section in file order (the first section of that name).
    std::vector<std::string> keys(std::string_view section) const;

    // Replaces the first matching key's line, else appends the key behind the
    // last line of the section, else appends the section at the end. Refuses
    // (false) names and values that hold CR, LF or NUL, and names that are
    // empty, hold '=' or ']' or start with '[' or ';', which would not read back.
    bool setString(std::string_view section, std::string_view key, std::string_view value);
    bool setStruct(std::string_view section, std::string_view key, const void* data, size_t n);
    // Removes the first matching key (true when there was one).
    bool removeKey(std::string_view section, std::string_view key);
    // Removes the first matching section with its lines (true when there was one).
    bool removeSection(std::string_view section);

private:
    struct Line {
        std::string text;  // without its line end
    };
    // Index of the header line of the first matching section, or npos.
    size_t findSection(std::string_view section) const;
    // End of the section that starts at header: the next header or the end.
    size_t sectionEnd(size_t header) const;
    size_t findKey(size_t header, std::string_view key) const;

    std::string path_;
    std::string error_;
    std::vector<Line> lines_;
};

// One-call forms as programs use them on a file path; each reads the file anew,
// and each write saves it at once.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path);
bool GetPrivateProfileStruct(std::string_view section, std::string_view key, void* destination, size_t n,
                             const std::string& path);
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);
bool WritePrivateProfileStruct(std::string_view section, std::string_view key, const void* data, size_t n,
                               const std::string& path);

}  // namespace plat
