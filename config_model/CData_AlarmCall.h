// One of the three alarm calls of a configuration (block 0x63, section
// "AlarmCall_%08X"). Its date and time default to the local clock at construction.
#pragma once

#include "CData.h"

class CData_AlarmCall : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x63;

    CData_AlarmCall();
    ~CData_AlarmCall() override;
    CData_AlarmCall(const CData_AlarmCall&) = default;
    CData_AlarmCall& operator=(const CData_AlarmCall&) = default;

    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    void SetIndex(int index) { SetIndexAndName(index, "AlarmCall"); }

    int Setting = 0;  // 0..2; 2 travels as 3 on the line
    int Minute = 0;
    int Hour = 0;
    int Day = 1;
    int Month = 1;
    int Year = 2000;  // with the century; filed and sent as Year - 2000
};
