// One of the answering machine's nine time windows (block 0xA2, section
// "AnsMaschTimeType_%08X").
#pragma once

#include "CData.h"

// Holds a window as four plain integers, starting at 00:00 to 00:00; MoveFile and MoveBlock
// convert them, nothing here checks that the end follows the start.
class CData_AnsMaschTimeType : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0xA2;

    CData_AnsMaschTimeType();
    ~CData_AnsMaschTimeType() override;
    CData_AnsMaschTimeType(const CData_AnsMaschTimeType&) = default;
    CData_AnsMaschTimeType& operator=(const CData_AnsMaschTimeType&) = default;

    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // Call before a move, since the section name and block header depend on it.
    void SetIndex(int index) { SetIndexAndName(index, "AnsMaschTimeType"); }

    int StartHour = 0;
    int StartMinute = 0;
    int EndHour = 0;
    int EndMinute = 0;
};
