// The configuration file: sections "[name]" and key lines "key=value" ending in
// CR LF. Reading loads the whole file once and indexes its lines and sections in
// memory; writing creates the file anew (in a temporary file beside it that
// replaces the old one only when every write succeeded). One instance is shared
// by every record (CData::File()); user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CLst_StrPtr;
class CMap_StrPtr;

class CData_FileExRam {
public:
    static constexpr size_t MAX_PATH_LEN = 259;     // longer paths are refused
    static constexpr size_t MAX_SECTION_LEN = 103;  // longest section name held
    // A whole configuration takes well under a megabyte; a larger file is no
    // configuration and is not read.
    static constexpr size_t MAX_FILE_SIZE = size_t(16) << 20;

    // "$HOME/K600Cf.Zrn": the path of the shared instance until it is given another.
    static std::string DefaultPath();

    explicit CData_FileExRam(const char* path);
    ~CData_FileExRam();
    CData_FileExRam(const CData_FileExRam&) = delete;
    CData_FileExRam& operator=(const CData_FileExRam&) = delete;

    // Stores the path when it has at most 259 characters and returns 1; a longer
    // or null path empties the path, traces "SetFileName() Path too long!" and returns 0.
    int SetFileName(const char* path);
    // Copies the path when size is at least 260 and returns 1; else empties dest, 0.
    int GetFileName(char* dest, size_t size) const;
    const std::string& GetFileName() const { return m_strPath; }

    // bRead != 0 reads the existing file, else starts writing a new one. 1 on
    // success, 0 when already open or the file cannot be opened ("Open() fails!").
    // In the phone-book build a missing file reads as an empty one.
    int Open(int bRead);
    // Closes. After writing, the new file replaces the old one; 0 when a write
    // failed or the replacement failed (the old file is then left as it was).
    int Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsOpenForReading() const { return m_fd >= 0 && m_bRead; }

    // One key line, with a section header first when the section changes. CR and
    // LF in the value are written as blanks. 1, or 0 when not open for writing or
    // the write failed.
    int PutString(std::string_view section, std::string_view key, std::string_view value);
    // The key's value (at most size - 1 characters, always terminated) and 1; the
    // default and 0 when the section or the key is missing.
    int GetString(std::string_view section, std::string_view key, const char* def, char* dest, size_t size);
    int GetString(std::string_view section, std::string_view key, const char* def, std::string& dest);
    // n raw bytes as the value (in the phone-book build: hexadecimal with a checksum byte).
    int PutStruct(std::string_view section, std::string_view key, const void* bytes, int n);
    // The n bytes behind "key=" as they stand in the file (fewer when the file ends
    // first; the rest of dest is unchanged) and 1; 0 and dest untouched when the
    // section or key is missing (in the phone-book build also when the hexadecimal
    // text or its checksum is wrong).
    int GetStruct(std::string_view section, std::string_view key, void* dest, int n);

private:
    bool SelectSection(std::string_view section, const char* fn);
    // The offset of the value behind "key=" in the current section, or -1; the
    // number of its line in *line.
    long FindKey(std::string_view key, uint32_t* line = nullptr) const;
    bool WriteAll(const void* p, size_t n);
    bool WriteHeaderIfNew(std::string_view section);
    void Release();

    std::string m_strPath;
    int m_fd = -1;      // the file read, or the temporary file written
    int m_lockFd = -1;  // the existing file, locked while it is rewritten
    bool m_bRead = false;
    bool m_bWriteFailed = false;
    std::string m_strTarget;  // the file that the written one replaces
    std::string m_strTempPath;
    bool m_bSectionFound = false;
    std::string m_strSection;
    std::vector<char> m_buffer;  // the file as read, split into lines in place
    std::vector<char> m_raw;     // the file's bytes as they were (raw values)
    std::unique_ptr<CLst_StrPtr> m_lines;
    std::unique_ptr<CMap_StrPtr> m_sections;
    long m_nSectionStart = 0;
};
