// The answering machine's main settings (block 0xA0, section "AnswerMaschine_00000000").
#pragma once

#include <string>

#include "CData.h"

// One object holds all the settings; unlike the time windows, its block is read and built without
// passing an index.
class CData_AnswerMaschine : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0xA0;
    // Limits the number both when building and when decoding the block; the length byte is not
    // counted.
    static constexpr int CALLDEFLECTIONNUMBER_MAX = 26;

    CData_AnswerMaschine();
    ~CData_AnswerMaschine() override;
    CData_AnswerMaschine(const CData_AnswerMaschine&) = default;
    CData_AnswerMaschine& operator=(const CData_AnswerMaschine&) = default;

    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // Affects the file section; MoveBlock does not use the index.
    void SetIndex(int index) { SetIndexAndName(index, "AnswerMaschine"); }

    int Active = 0;
    int Listen = 0;
    int SortMsn = 0;
    int RemoteProgramming = 0;
    // Starts at the top of its range, unlike the other settings, which start at 0 or empty.
    int SpeechQuality = 2;  // 0..2
    int CallDeflection = 0;
    int CallsTillCalldefelction = 0;  // 0..13; travels as value + 1
    int MessageOnCalldeflection = 0;
    int MessageOnFullAM = 0;
    std::string CallDeflectionNumber;  // dial digits, at most 26
};
