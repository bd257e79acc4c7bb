// For the record tests: a temporary session whose application data starts at
// its defaults, the configuration edition's resource strings, the shared
// configuration file in the session's folder, and blocks as byte vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CData.h"
#include "CData_Block.h"
#include "CData_FileExRam.h"
#include "RecordFile.h"
#include "ResourceLibrary.h"
#include "TempSession.h"

namespace record_testing {

using Bytes = std::vector<uint8_t>;
using testing_support::EditLine;

// The block a record builds (DataDir 1 or 2), trimmed to its length.
inline Bytes Build(CData& record, int DataDir = DATADIR_DATA, int part = 0) {
    Bytes buffer(BLOCK_SIZE, 0xEE);
    int n = record.MoveBlock(DataDir, buffer, part);
    buffer.resize(size_t(n > 0 ? n : 0));
    return buffer;
}

// Decodes exactly these bytes, as the transfer layer hands them over.
inline int Decode(CData& record, Bytes block, int part = 0) {
    return record.MoveBlock(DATADIR_DECODE, block, part);
}

inline Bytes Concat(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A length byte and the text's bytes.
inline Bytes Text(const std::string& s) {
    Bytes out(s.size() + 1);
    out[0] = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i + 1] = uint8_t(s[i]);
    return out;
}

// The keys of the basic settings' section, in the order the file holds them.
inline const std::vector<std::string> kBasicFileKeys = {"DialFilterUse",
                                                        "Silence",
                                                        "LcrMode",
                                                        "DispCall",
                                                        "DispCharge",
                                                        "DialPre",
                                                        "DialPreInt",
                                                        "PayMult",
                                                        "PayStr",
                                                        "ParkCode",
                                                        "UnitName",
                                                        "DirectCall",
                                                        "LoudBox",
                                                        "LoudHand",
                                                        "LoudKnock",
                                                        "LoudAlarmCall",
                                                        "LoudSilence",
                                                        "LcrRepeat",
                                                        "PabxType",
                                                        "DialLen",
                                                        "PayCounter",
                                                        "R900",
                                                        "AutoExt",
                                                        "ToneKnock",
                                                        "ToneError",
                                                        "ToneQuit",
                                                        "DispNumberOut",
                                                        "DispNumberIn",
                                                        "DispNumberListLed",
                                                        "LetterLarge",
                                                        "HeadSet",
                                                        "Lcr",
                                                        "PabxAtLowPower",
                                                        "FreeSpeakSilence",
                                                        "DisplayLanguage",
                                                        "SmsServiceNo"};

// The keys of a written file, in their order ("[" lines and empty lines left out).
inline std::vector<std::string> KeysOf(const std::string& file) {
    std::vector<std::string> keys;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line == "\r" || line[0] == '[') continue;
        keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(strings.load("Volmer_A.dll")) << strings.errorText();
        plat::setResourceSource(&strings);
    }
    void TearDown() override { plat::setResourceSource(nullptr); }

    std::filesystem::path FilePath() const { return session.root() / "Test.Zrn"; }

    // Writes the records between one Open and one Close; gives the file's bytes.
    std::string WriteFile(std::initializer_list<CData*> records) {
        return testing_support::WriteRecords(FilePath(), records);
    }
    // Reads the records from a file of these bytes.
    void ReadFile(const std::string& bytes, std::initializer_list<CData*> records) {
        testing_support::ReadRecords(FilePath(), bytes, records);
    }

    plat::testing::TempSession session;
    CAppData app;  // every property at its default
    plat::ResourceLibrary strings;
};

}  // namespace record_testing
