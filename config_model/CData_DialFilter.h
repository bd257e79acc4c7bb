// One of the fourteen dial-filter numbers. Number i is filed in the section
// "DialFilter_" and i as eight hexadecimal digits; transfer block 0x61 with the
// index. User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_DialFilter : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x61;
    static constexpr int MSN_MAX = 26;

    CData_DialFilter() { SetName("DialFilter"); }
    void SetIndex(int i) { SetIndexAndName(i, "DialFilter"); }

    bool operator==(const CData& other) const override;
    // Reading starts from the defaults (index kept). Returns 1.
    int MoveFile(int direction, int context) override;
    // Block 0x61; the part is ignored.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // 0 the label (two groups of seven, each numbered 1 to 7), 1 the number.
    std::string GetText(int column) const override;

    std::string Msn;
};
