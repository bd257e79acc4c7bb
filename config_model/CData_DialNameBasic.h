// The phone book's entry count as announced in a transfer (block 0x20, section
// "DialNameBasic_00000000").
#pragma once

#include "CData.h"

class CData_DialNameBasic : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x20;

    CData_DialNameBasic();
    ~CData_DialNameBasic() override;
    CData_DialNameBasic(const CData_DialNameBasic&) = default;
    CData_DialNameBasic& operator=(const CData_DialNameBasic&) = default;

    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;

    int Count = 0;
};
