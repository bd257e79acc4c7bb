// The answering machine's settings for one MSN (block 0xA1, section
// "AnsMaschPerMsn_%08X"). There are eleven: indexes 0..9 and 255 for the
// eleventh (SetIndex(10) stores 255). Only records 0..2 carry the week programme
// on the line.
#pragma once

#include <string>

#include "CData.h"

class CData_AnsMaschPerMsn : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0xA1;
    static constexpr int WEEKDAYS = 7;

    CData_AnsMaschPerMsn();
    ~CData_AnsMaschPerMsn() override;
    CData_AnsMaschPerMsn(const CData_AnsMaschPerMsn&) = default;
    CData_AnsMaschPerMsn& operator=(const CData_AnsMaschPerMsn&) = default;

    // Every field but the two text tables.
    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // Columns of the answering-machine list: number 1..11, active, activation
    // time, longest message. A received value outside its text table shows an
    // empty text.
    std::string GetText(int n) const override;
    void SetIndex(int index) { SetIndexAndName(index == 10 ? 255 : index, "AnsMaschPerMsn"); }

    int Timing = 0;
    int TimingWeek = 0;
    int Active = 0;
    int MinorAnnouncement = 0;                  // 0..10
    int MainAnnouncement = 0;                   // 0..10
    int MaxMessageTime = 4;                     // 1..4
    int MainOperationMode = 1;                  // 1..4
    int MinorOperationMode = 1;                 // 1..4
    int ActivationTime = 3;                     // 0..9
    int TimeTypeWeekAnnounce[WEEKDAYS] = {};    // _1 .. _7, 0..10
    int TimeTypeWeek_TimeType1[WEEKDAYS] = {};  // _1 .. _7, 0..8
    int TimeTypeWeek_TimeType2[WEEKDAYS] = {};  // _1 .. _7, 0..8
    int TimeTypeDay = 0;                        // 0..8

    // Display texts for MaxMessageTime 1..4 and ActivationTime 0..9, loaded at
    // construction; neither filed, sent nor compared.
    std::string m_strMaxMessageTime[4];
    std::string m_strActivationTime[10];

private:
    // Received values are held to what the file would make of them, so no page
    // meets a list position outside its list.
    void RefileReceived();
};
