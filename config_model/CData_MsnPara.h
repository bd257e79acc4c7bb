// The settings of one of the telephone's ten MSNs: number, name, ring volumes and
// melodies, charge counter and limit, forwarding and deflection numbers. Set i is
// filed in the section "MsnPara_" and i as eight hexadecimal digits; transfer
// block 0x60 with the index. User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_MsnPara : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x60;
    static constexpr int MSN_MAX = 26;
    static constexpr int TXT_MAX = 8;

    CData_MsnPara();
    void SetIndex(int i) { SetIndexAndName(i, "MsnPara"); }

    bool operator==(const CData& other) const override;
    // Reading starts from the defaults (index kept). Returns 1.
    int MoveFile(int direction, int context) override;
    // Block 0x60; the part is ignored.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // The MSN list's columns 0 to 10; others the base's.
    std::string GetText(int column) const override;

    int Loud = 3;
    int Melody = 0;
    int LoudIntern = 3;
    int MelodyIntern = 0;
    uint32_t PayCounter = 0;
    std::string Msn;
    std::string Txt;  // name set
    std::string MsnAws;
    std::string CallDelectionNo;
    int TaxLimit = 0;  // 0: no limit

private:
    int Decode(std::span<const uint8_t> block);
};
