// Our own maker of firmware files for tests and the demo: bank contents in,
// Intel HEX text out, with the page (04) and segment (02) records the reader
// expects and an optional header. Plain functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CVersionInfo.h"

namespace fwhex {

constexpr int kBanks = 32;
constexpr int kBankSize = 32768;

struct Image {
    std::string name;  // header name; no header when empty
    int oem = 0;       // header edition code
    // Bank contents; an empty bank gets no records. A shorter one is padded with 0xFF.
    std::array<std::vector<uint8_t>, kBanks> banks;
};

// The text of the file: header line, then per bank a 04 and a 02 record and
// data records of up to 32 bytes (runs of 0xFF left out), then the end record.
std::string ToHex(const Image& image);

// Writes the version block and the two release texts into bank 0 (made 32768 bytes long).
void PutVersion(Image& image, const CVersionInfo& version, const std::string& release1, const std::string& release2);

// Banks 0 .. count-1 of 32768 bytes, a pattern from the seed, with the version
// block of the record. lastUsed gives the last byte that is not 0xFF in each
// bank after bank 0 (32767: full banks).
Image Sample(int count, const CVersionInfo& version, uint32_t seed = 1, int lastUsed = kBankSize - 1);

// A firmware version record: type, edition, version text and database version.
CVersionInfo SampleVersion(uint8_t phoneType, uint8_t oemType, const std::string& versionText,
                           std::array<uint8_t, 4> dbVersion = {0, 0, 0, 1});

}  // namespace fwhex
