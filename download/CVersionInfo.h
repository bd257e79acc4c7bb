// The download program's decoded version block (block 0x10): a telephone's
// answer to the version request, or the record a firmware image carries. Raw
// values, the display names of type, edition and country, and the version as a
// number for comparison. Plain value; any thread, one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class CVersionInfo {
public:
    // Longest block a parse reads: 16 bytes plus the four texts at their limits.
    static constexpr int MAX_BLOCK = 16 + 9 + 9 + 17 + 32;

    // Parses the block of exactly the bytes given. It counts only when it starts
    // with 10 01, every length is within its limit and every field lies within
    // the bytes; otherwise 0 and the record holds its initial values, so that a
    // refused block is never taken for a telephone's identity.
    int Parse(std::span<const uint8_t> block);
    void Assign(const CVersionInfo& other) { *this = other; }

    // Builds 10 01 and the block from the fields (texts byte for byte, each cut
    // to its limit). Returns the length, 0 when it does not fit.
    int Build(std::span<uint8_t> out) const;

    uint8_t PhoneType = 0xFF;
    std::string PhoneTypeName;
    uint8_t OemType = 0xFF;
    std::string OemTypeName;
    uint8_t LcrSupport = 0;
    std::string SerialNo;
    float Version = 0.0f;
    std::string VersionText;
    std::string Release;
    uint8_t Country = 0xFF;
    std::string CountryName;
    std::string OemString;
    std::array<uint8_t, 4> DbVersion{};  // block order, most significant first

    bool operator==(const CVersionInfo&) const = default;
};

// Display names of the codes; unknown codes get "Unknown ..." texts.
std::string PhoneTypeToName(uint8_t code);
std::string OemTypeToName(uint8_t code);
std::string CountryToName(uint8_t code);

// A decimal number at the start of the text, read the same in every locale:
// leading blanks and a sign allowed, stops at the first character that does
// not fit; nothing convertible gives 0.
float VersionTextToNumber(std::string_view text);
