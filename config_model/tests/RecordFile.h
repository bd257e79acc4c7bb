// Moves records through the shared configuration file in a test's temporary
// folder: write them and get the file's bytes, or read them from given bytes;
// read or edit one line of such a file text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "CData.h"
#include "CData_FileExRam.h"

namespace testing_support {

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The file text with the line "key=..." of the given section replaced by
// "key=value", or removed when value is null.
inline std::string EditLine(std::string file, const std::string& section, const std::string& key, const char* value) {
    size_t at = file.find("[" + section + "]\r\n");
    EXPECT_NE(at, std::string::npos) << section;
    at = file.find("\r\n" + key + "=", at);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return file;
    size_t end = file.find("\r\n", at + 2);
    file.replace(at, end - at, value ? "\r\n" + key + "=" + value : std::string());
    return file;
}

// The value of a key in a section of a file text ("" when missing).
inline std::string ValueIn(const std::string& file, const std::string& section, const std::string& key) {
    size_t s = file.find("[" + section + "]\r\n");
    if (s == std::string::npos) return "";
    size_t end = file.find("\r\n[", s + 1);
    size_t k = file.find("\r\n" + key + "=", s);
    if (k == std::string::npos || k > end) return "";
    k += 3 + key.size();
    return file.substr(k, file.find("\r\n", k) - k);
}

inline void Spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The file that every record writes in turn, between one Open and one Close.
inline std::string WriteRecords(const std::filesystem::path& p, std::initializer_list<CData*> records,
                                int context = 0) {
    CData::SetFileName(p.c_str());
    CData::File().Open(0);
    for (CData* r : records) r->MoveFile(MOVEFILE_WRITE, context);
    CData::File().Close();
    return Slurp(p);
}

inline void ReadRecords(const std::filesystem::path& p, const std::string& bytes, std::initializer_list<CData*> records,
                        int context = 0) {
    Spit(p, bytes);
    CData::SetFileName(p.c_str());
    CData::File().Open(1);
    for (CData* r : records) r->MoveFile(MOVEFILE_READ, context);
    CData::File().Close();
}

}  // namespace testing_support
