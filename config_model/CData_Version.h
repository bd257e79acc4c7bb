// The telephone's identity: type, edition, country, serial number, firmware
// version and release, edition text, least-cost-routing support and database
// version. Filed in the section "Version"; transfer block 0x10, whose layout the
// download program reads as well. User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_Version : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x10;
    static constexpr int SERIALNO_MAX = 9;
    static constexpr int VERSION_MAX = 9;
    static constexpr int RELEASE_MAX = 17;
    static constexpr int OEMSTRING_MAX = 32;

    // Defaults from the edition data: its telephone type, firm and country, and
    // the least-cost-routing property.
    CData_Version();

    bool operator==(const CData& other) const override;
    // Reading starts from the defaults, then converts every key found (a missing
    // key gives its conversion's repair value). Returns 1.
    int MoveFile(int direction, int context) override;
    // Block 0x10 without index byte; the part is ignored.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;

    int PhoneType;
    int OemType;
    int Country;
    std::string SerialNo;   // digits
    std::string Version;    // name set
    std::string Release;    // name set
    std::string OemString;  // name set
    int LcrSupport;
    uint32_t DbVersion = 0;

private:
    int Decode(std::span<const uint8_t> block);
    // Received texts go through the conversions the file reader uses.
    void CheckReceived();
};
