// Moves records through the shared configuration file in a test's temporary
// folder: write them and get the file's bytes, or read them from given bytes.
#pragma once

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
