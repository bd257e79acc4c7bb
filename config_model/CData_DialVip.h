// One of the ten VIP numbers, with a name. Number i is filed in the section
// "DialVip_" and i as eight hexadecimal digits; transfer block 0x62 with the
// index. User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_DialVip : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x62;
    static constexpr int MSN_MAX = 26;
    static constexpr int VIPNAME_MAX = 20;

    CData_DialVip() { SetName("DialVip"); }
    void SetIndex(int i) { SetIndexAndName(i, "DialVip"); }

    bool operator==(const CData& other) const override;
    // Reading starts from the defaults (index kept). Returns 1.
    int MoveFile(int direction, int context) override;
    // Block 0x62; the part is ignored.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // 0 the label ("v0".."v9", or "k0".."k9"), 1 the number, 2 the name.
    std::string GetText(int column) const override;

    std::string Msn;
    std::string Name;  // name set
};
