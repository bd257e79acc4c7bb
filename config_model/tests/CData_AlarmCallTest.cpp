/*
 * Checks how an alarm call record is stored in a file and sent as a nine-byte block. The two forms
 * differ: the file lists the day first and the block the year, though both carry only the year
 * within the century. Values out of range are replaced on either path, while a block that does not
 * belong to the record changes nothing. Most tests start from a helper that sets every field,
 * because a default record does not have a fixed time.
 */
#include "CData_AlarmCall.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordFile.h"
#include "TempSession.h"

using namespace testing_support;

namespace {

CData_AlarmCall Fixed(int index) {
    CData_AlarmCall a;
    a.SetIndex(index);
    a.Year = 2025;
    a.Month = 3;
    a.Day = 9;
    a.Hour = 7;
    a.Minute = 5;
    a.Setting = 0;
    return a;
}

TEST(CData_AlarmCall, DefaultsComeFromTheClock) {
    CData_AlarmCall a;
    // The starting values vary with the time of the run, so only their ranges can be checked,
    // apart from the setting and the section name.
    EXPECT_GE(a.Year, 2000);
    EXPECT_GE(a.Month, 1);
    EXPECT_LE(a.Month, 12);
    EXPECT_GE(a.Day, 1);
    EXPECT_LE(a.Day, 31);
    EXPECT_EQ(a.Setting, 0);
    EXPECT_EQ(a.GetSectionName(), "AlarmCall_00000000");
}

TEST(CData_AlarmCall, FiledWithYearOfTheCentury) {
    plat::testing::TempSession session;
    CData_AlarmCall a = Fixed(2);
    EXPECT_EQ(WriteRecords(session.root() / "a.Zrn", {&a}),
              "\r\n[AlarmCall_00000002]\r\nDay=9\r\nHour=7\r\nMinute=5\r\nMonth=3\r\nYear=25\r\nSetting=0\r\n");

    CData_AlarmCall b;
    // The index selects the section to read, so it must be set before reading; with the default 0
    // the record would look for AlarmCall_00000000.
    b.SetIndex(2);
    ReadRecords(session.root() / "b.Zrn", Slurp(session.root() / "a.Zrn"), {&b});
    EXPECT_TRUE(b == a);
}

TEST(CData_AlarmCall, FileValuesOutsideTheirRangeAreRepaired) {
    plat::testing::TempSession session;
    CData_AlarmCall b;
    // Each value lies outside its range, mostly by one. The repair takes the lowest valid value
    // and not the nearest: day 32 becomes 1, not 31, and year 100 becomes 2000.
    ReadRecords(session.root() / "b.Zrn",
                "[AlarmCall_00000000]\r\nDay=32\r\nHour=24\r\nMinute=-1\r\nMonth=13\r\nYear=100\r\nSetting=3\r\n",
                {&b});
    EXPECT_EQ(b.Day, 1);
    EXPECT_EQ(b.Hour, 0);
    EXPECT_EQ(b.Minute, 0);
    EXPECT_EQ(b.Month, 1);
    EXPECT_EQ(b.Year, 2000);
    EXPECT_EQ(b.Setting, 0);
}

TEST(CData_AlarmCall, SettingTwoTravelsAsThree) {
    CData_AlarmCall a = Fixed(1);
    a.Setting = 2;
    uint8_t buf[BLOCK_SIZE];
    ASSERT_EQ(a.MoveBlock(DATADIR_DATA, buf, 0), 9);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 9), (std::vector<uint8_t>{0x63, 0x01, 0x01, 25, 3, 9, 7, 5, 0x03}));
    EXPECT_EQ(a.Setting, 2);

    struct Case {
        uint8_t onLine;
        int stored;
    };
    // The line value 3 is stored as 2, and so is a plain 2, so both spellings are accepted
    // although sending uses only 3.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{2, 2}}) {
        SCOPED_TRACE(int(c.onLine));
        CData_AlarmCall b = Fixed(1);
        std::vector<uint8_t> block{0x63, 0x01, 0x01, 26, 12, 31, 23, 59, c.onLine};
        ASSERT_EQ(b.MoveBlock(DATADIR_DECODE, block, 0), 9);
        EXPECT_EQ(b.Setting, c.stored);
        EXPECT_EQ(b.Year, 2026);
        EXPECT_EQ(b.Month, 12);
        EXPECT_EQ(b.Day, 31);
        EXPECT_EQ(b.Hour, 23);
        EXPECT_EQ(b.Minute, 59);
    }
}

TEST(CData_AlarmCall, ReceivedValuesAreHeldToTheirRanges) {
    CData_AlarmCall a = Fixed(0);
    // Received bytes follow the same rule as file values: year 200, month 13, day 0, hour 24,
    // minute 60 and setting 7 each fall back to the lowest value. The block still counts as
    // accepted, with all 9 bytes used.
    std::vector<uint8_t> block{0x63, 0x01, 0x00, 200, 13, 0, 24, 60, 7};
    ASSERT_EQ(a.MoveBlock(DATADIR_DECODE, block, 0), 9);
    EXPECT_EQ(a.Year, 2000);
    EXPECT_EQ(a.Month, 1);
    EXPECT_EQ(a.Day, 1);
    EXPECT_EQ(a.Hour, 0);
    EXPECT_EQ(a.Minute, 0);
    EXPECT_EQ(a.Setting, 0);
}

TEST(CData_AlarmCall, ForeignOrShortBlocksChangeNothing) {
    const std::vector<std::vector<uint8_t>> blocks = {
        {0x63, 0x01, 0x02, 26, 12, 31, 23, 59, 1},  // another alarm call
        {0x63, 0x00, 0x01},                         // a request
        {0x62, 0x01, 0x01, 26, 12, 31, 23, 59, 1},  // another record
        {0x63, 0x01, 0x01, 26, 12, 31, 23, 59},     // truncated
        {},
    };
    for (const auto& block : blocks) {
        CData_AlarmCall a = Fixed(1);
        const CData_AlarmCall before = a;
        // MoveBlock takes a span of writable bytes even for decoding, so the const test block
        // needs a copy.
        std::vector<uint8_t> copy = block;
        EXPECT_EQ(a.MoveBlock(DATADIR_DECODE, copy, 0), 0);
        EXPECT_TRUE(a == before);
    }
}

TEST(CData_AlarmCall, RequestCarriesTheIndex) {
    CData_AlarmCall a = Fixed(2);
    uint8_t buf[BLOCK_SIZE];
    ASSERT_EQ(a.MoveBlock(DATADIR_REQUEST, buf, 0), 3);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{0x63, 0x00, 0x02}));
    EXPECT_EQ(a.MoveBlock(DATADIR_SHORTREQ, buf, 0), 0);
}

TEST(CData_AlarmCall, EqualityCoversEveryField) {
    const CData_AlarmCall a = Fixed(0);
    // Pointers to members let one loop raise a single field by one on a fresh copy, so each
    // inequality rests on that field alone. The index is not in the list and is checked separately
    // below.
    int CData_AlarmCall::*fields[] = {&CData_AlarmCall::Setting, &CData_AlarmCall::Minute, &CData_AlarmCall::Hour,
                                      &CData_AlarmCall::Day,     &CData_AlarmCall::Month,  &CData_AlarmCall::Year};
    for (auto f : fields) {
        CData_AlarmCall b = a;
        b.*f += 1;
        EXPECT_FALSE(a == b);
    }
    CData_AlarmCall other = Fixed(1);
    EXPECT_FALSE(a == other);
}

}  // namespace
