// The answering-machine records: main settings, info texts, per-MSN settings and
// time types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CData_AnsMaschInfoText.h"
#include "CData_AnsMaschPerMsn.h"
#include "CData_AnsMaschTimeType.h"
#include "CData_AnswerMaschine.h"
#include "RecordTestSupport.h"

using namespace testing_support;
using namespace record_testing;

namespace {

// ---- main record ------------------------------------------------------------

CData_AnswerMaschine SampleMachine() {
    // Listen, MessageOnFullAM and SortMsn stay 0, so flags of both values occur. 13 is the highest
    // accepted number of calls, and the telephone number includes the signs * and # that must pass
    // as dial characters.
    CData_AnswerMaschine m;
    m.Active = 1;
    m.RemoteProgramming = 1;
    m.SpeechQuality = 1;
    m.CallDeflection = 1;
    m.CallsTillCalldefelction = 13;
    m.MessageOnCalldeflection = 1;
    m.CallDeflectionNumber = "0301234*#";
    return m;
}

TEST(CData_AnswerMaschine, BlockLayout) {
    CData_AnswerMaschine m = SampleMachine();
    // After the id comes 1 for data or 0 for a request. The number of calls is sent one higher, 13
    // as 14, and the last byte before the text is its length, here 9.
    Bytes expected{0xA0, 0x01, 1, 0, 1, 1, 1, 0, 14, 1, 0, 9};
    for (char c : std::string("0301234*#")) expected.push_back(uint8_t(c));
    EXPECT_EQ(Build(m, DATADIR_DATA), expected);
    EXPECT_EQ(Build(m, DATADIR_REQUEST), (Bytes{0xA0, 0x00}));

    CData_AnswerMaschine back;
    // The result is the number of bytes used, so a caller can go on behind the block.
    EXPECT_EQ(Decode(back, expected), int(expected.size()));
    EXPECT_TRUE(back == m);
}

TEST(CData_AnswerMaschine, ReceivedNumberIsHeldToDialDigits) {
    // Length byte 30: clipped to 26, then the conversion of the file reader drops
    // what is no dial digit, so no line break can reach the file.
    Bytes block{0xA0, 0x01, 0, 0, 0, 2, 0, 0, 1, 0, 0, 30};
    // The text has 30 characters, of which the first 26 are taken. Seven of those are line end,
    // brackets and letters, which leaves the 19 digits expected below.
    const std::string text = "12\r\n[X]34ab5678901234567890123";
    for (char c : text) block.push_back(uint8_t(c));
    CData_AnswerMaschine m;
    EXPECT_EQ(Decode(m, block), 12 + 26);
    EXPECT_EQ(m.CallDeflectionNumber, "1234567890123456789");
    EXPECT_EQ(m.CallsTillCalldefelction, 0);  // the byte 0 would be -1

    // Active 2 and SpeechQuality 3 are out of range and become 0. The calls byte 15 means 14 after
    // taking off one, which is also too high and becomes 0. A length of 0 ends the block with no
    // text.
    Bytes values{0xA0, 0x01, 2, 1, 0, 3, 1, 1, 15, 1, 0, 0};
    ASSERT_EQ(Decode(m, values), 12);
    EXPECT_EQ(m.Active, 0);  // a flag is 1 or 0, as the file has it
    EXPECT_EQ(m.Listen, 1);
    EXPECT_EQ(m.SpeechQuality, 0);
    EXPECT_EQ(m.CallsTillCalldefelction, 0);
}

TEST(CData_AnswerMaschine, TruncatedOrForeignBlocksChangeNothing) {
    const CData_AnswerMaschine before = SampleMachine();
    Bytes good = Build(const_cast<CData_AnswerMaschine&>(before), DATADIR_DATA);
    // The first block still announces 9 characters but has 8, and the second ends before the
    // length byte. The third is a request without data, and the fourth carries the id of the info
    // texts.
    std::vector<Bytes> bad = {
        Bytes(good.begin(), good.end() - 1),  // text cut short
        Bytes(good.begin(), good.begin() + 11),
        {0xA0, 0x00},
        {0xA3, 0x01, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const Bytes& b : bad) {
        CData_AnswerMaschine m = before;
        // 0 means that nothing was used. The record must still equal its earlier state, so a block
        // has to be checked in full before the first field is stored.
        EXPECT_EQ(Decode(m, b), 0);
        EXPECT_TRUE(m == before);
    }
}

TEST(CData_AnswerMaschine, FileKeysInOrder) {
    plat::testing::TempSession session;
    CData_AnswerMaschine m = SampleMachine();
    // The file has its own order, with SpeechQuality after the flags, and holds the number of
    // calls as it is, 13, without the one added in the block.
    EXPECT_EQ(WriteRecords(session.root() / "m.Zrn", {&m}),
              "\r\n[AnswerMaschine_00000000]\r\nActive=On\r\nListen=Off\r\nRemoteProgramming=On\r\n"
              "CallDeflection=On\r\nMessageOnCalldeflection=On\r\nMessageOnFullAM=Off\r\nSortMsn=Off\r\n"
              "SpeechQuality=1\r\nCallsTillCalldefelction=13\r\nCallDeflectionNumber=0301234*#\r\n");
    CData_AnswerMaschine back;
    ReadRecords(session.root() / "b.Zrn", Slurp(session.root() / "m.Zrn"), {&back});
    EXPECT_TRUE(back == m);
}

TEST(CData_AnswerMaschine, DamagedFileValuesAreRepaired) {
    plat::testing::TempSession session;
    // Starting from set values matters: RemoteProgramming is 1 here and has no key in the text, so
    // the 0 below shows that a key not found resets the field.
    CData_AnswerMaschine m = SampleMachine();
    ReadRecords(session.root() / "m.Zrn",
                "[AnswerMaschine_00000000]\r\nActive=on\r\nSpeechQuality=3\r\nCallsTillCalldefelction=14\r\n"
                "CallDeflectionNumber=0171 55-5\r\n",
                {&m});
    EXPECT_EQ(m.Active, 0);
    EXPECT_EQ(m.RemoteProgramming, 0);  // missing key
    EXPECT_EQ(m.SpeechQuality, 0);
    EXPECT_EQ(m.CallsTillCalldefelction, 0);
    EXPECT_EQ(m.CallDeflectionNumber, "0171555");
}

// ---- info texts ------------------------------------------------------------

TEST(CData_AnsMaschInfoText, DecodedInBlockOrderNeverSent) {
    // One flag set at each position of the block in turn.
    CData_AnsMaschInfoText ref;
    // The pointers list the fields in the order of the block: ten announcements, EndText,
    // FullAbText, five info texts, 17 in all. They stay valid because ref lives to the end of the
    // test and is changed in place.
    std::vector<int*> order;
    for (int& a : ref.Announce) order.push_back(&a);
    order.push_back(&ref.EndText);
    order.push_back(&ref.FullAbText);
    for (int& t : ref.InfoText) order.push_back(&t);
    for (size_t pos = 0; pos < order.size(); ++pos) {
        SCOPED_TRACE(pos);
        Bytes block{0xA3, 0x01};
        // Exactly one flag is set in a block, so two fields read in swapped order cannot hide each
        // other. Position 10, for example, must set EndText and nothing else.
        for (size_t i = 0; i < 17; ++i) block.push_back(i == pos ? 1 : 0);
        CData_AnsMaschInfoText t, expected;
        *order[pos] = 1;
        // The copy is taken while the flag is set; the flag is then cleared so that ref is blank
        // again for the next position.
        expected = ref;
        *order[pos] = 0;
        EXPECT_EQ(Decode(t, block), 19);
        EXPECT_TRUE(t == expected);
    }

    CData_AnsMaschInfoText t;
    Bytes block{0xA3, 0x01};
    for (int i = 0; i < 17; ++i) block.push_back(0xFF);  // a flag is 1 or 0, as the file has it
    EXPECT_EQ(Decode(t, block), 19);
    EXPECT_EQ(t.EndText, 0);

    // Data for this record builds to an empty block, while a request can still be made.
    EXPECT_EQ(Build(t, DATADIR_DATA), Bytes{});
    EXPECT_EQ(Build(t, DATADIR_REQUEST), (Bytes{0xA3, 0x00}));

    // A value other than the default is set first, so that a rejected block which cleared the
    // record would be noticed. The block passed is one byte short of its 19.
    t.EndText = 1;
    const CData_AnsMaschInfoText before = t;
    EXPECT_EQ(Decode(t, Bytes(block.begin(), block.end() - 1)), 0);
    EXPECT_TRUE(t == before);
}

TEST(CData_AnsMaschInfoText, FileKeysInOrder) {
    plat::testing::TempSession session;
    CData_AnsMaschInfoText t;
    // The last element of each array is set, which ties Announce[9] to the key Announce10 and
    // InfoText[4] to InfoText5.
    t.Announce[9] = 1;
    t.EndText = 1;
    t.InfoText[4] = 1;
    std::string expected = "\r\n[AnsMaschInfoText_00000000]\r\n";
    for (int i = 1; i <= 10; ++i) expected += "Announce" + std::to_string(i) + (i == 10 ? "=On\r\n" : "=Off\r\n");
    expected += "FullAbText=Off\r\nEndText=On\r\n";
    for (int i = 1; i <= 5; ++i) expected += "InfoText" + std::to_string(i) + (i == 5 ? "=On\r\n" : "=Off\r\n");
    EXPECT_EQ(WriteRecords(session.root() / "t.Zrn", {&t}), expected);
    CData_AnsMaschInfoText back;
    ReadRecords(session.root() / "b.Zrn", expected, {&back});
    EXPECT_TRUE(back == t);
}

// ---- per MSN ---------------------------------------------------------------

CData_AnsMaschPerMsn PerMsn(int index) {
    CData_AnsMaschPerMsn p;
    // The position from 0 to 10 is given; for 10 the record turns it into the index 255.
    p.SetIndex(index);
    p.Active = 1;
    p.ActivationTime = 5;
    p.MainOperationMode = 2;
    p.MaxMessageTime = 3;
    p.MainAnnouncement = 4;
    p.MinorAnnouncement = 6;
    p.Timing = 1;
    p.TimeTypeDay = 8;
    p.TimingWeek = 1;
    p.MinorOperationMode = 4;
    // The three values of a day run differently, 1 to 7, 0 to 6 and 8 down to 2, so that mixed-up
    // days or columns show. All of them are within range and survive reading unchanged.
    for (int d = 0; d < 7; ++d) {
        p.TimeTypeWeekAnnounce[d] = d + 1;
        p.TimeTypeWeek_TimeType1[d] = d;
        p.TimeTypeWeek_TimeType2[d] = 8 - d;
    }
    return p;
}

TEST(CData_AnsMaschPerMsn, EleventhRecordIsIndex255WithoutWeekProgramme) {
    CData_AnsMaschPerMsn p = PerMsn(10);
    EXPECT_EQ(p.GetIndex(), 255);
    EXPECT_EQ(p.GetSectionName(), "AnsMaschPerMsn_000000FF");
    EXPECT_EQ(Build(p, DATADIR_DATA), (Bytes{0xA1, 0x01, 0xFF, 1, 5, 2, 3, 4, 6, 1, 8}));
    EXPECT_EQ(Build(p, DATADIR_REQUEST), (Bytes{0xA1, 0x00, 0xFF}));
    // The text comes from the position and not from the index 255: position 10 is shown as 11.
    EXPECT_EQ(p.GetText(0), "11");
}

TEST(CData_AnsMaschPerMsn, WeekProgrammeOnlyForTheFirstThree) {
    for (int index = 0; index < 11; ++index) {
        SCOPED_TRACE(index);
        CData_AnsMaschPerMsn p = PerMsn(index);
        Bytes block = Build(p, DATADIR_DATA);
        // The short form has 11 bytes. The week programme adds 2 for TimingWeek and
        // MinorOperationMode and 7 times 3 for the days, which makes 34.
        ASSERT_EQ(block.size(), index < 3 ? 34u : 11u);
        if (index < 3) {
            // These are TimingWeek 1, MinorOperationMode 4 and then the first day with
            // announcement 1 and time types 0 and 8.
            EXPECT_EQ(Bytes(block.begin() + 11, block.begin() + 16), (Bytes{1, 4, 1, 0, 8}));
            EXPECT_EQ(block.back(), 2);  // weekday 7, second time type
        }
        CData_AnsMaschPerMsn back;
        // The index must be set before decoding, because a block for another index is refused.
        back.SetIndex(index);
        EXPECT_EQ(Decode(back, block), int(block.size()));
        if (index >= 3) {
            // The week programme is not on the line: it stays at the defaults.
            CData_AnsMaschPerMsn expected = p;
            expected.TimingWeek = 0;
            expected.MinorOperationMode = 1;
            for (int d = 0; d < 7; ++d)
                expected.TimeTypeWeekAnnounce[d] = expected.TimeTypeWeek_TimeType1[d] =
                    expected.TimeTypeWeek_TimeType2[d] = 0;
            EXPECT_TRUE(back == expected);
        } else {
            EXPECT_TRUE(back == p);
        }
    }
}

TEST(CData_AnsMaschPerMsn, ShortOrForeignBlocksChangeNothing) {
    CData_AnsMaschPerMsn src = PerMsn(1);
    Bytes full = Build(src, DATADIR_DATA);
    std::vector<Bytes> bad = {
        Bytes(full.begin(), full.begin() + 11),  // index 1 needs the week programme
        Bytes(full.begin(), full.end() - 1),
    };
    Bytes wrongIndex = full;
    // The length is right, but the block now names index 2 while the record has index 1.
    wrongIndex[2] = 2;
    bad.push_back(wrongIndex);
    for (const Bytes& b : bad) {
        CData_AnsMaschPerMsn p;
        p.SetIndex(1);
        const CData_AnsMaschPerMsn before = p;
        EXPECT_EQ(Decode(p, b), 0);
        EXPECT_TRUE(p == before);
    }
}

TEST(CData_AnsMaschPerMsn, TextColumnsNeverLookOutsideTheirTables) {
    CData_AnsMaschPerMsn p;
    p.SetIndex(4);
    EXPECT_EQ(p.GetText(0), "5");
    // ActivationTime is used as the table position directly, whereas MaxMessageTime counts from 1,
    // so its value 4 shows entry 3.
    EXPECT_EQ(p.GetText(2), p.m_strActivationTime[3]);  // default 3
    EXPECT_EQ(p.GetText(3), p.m_strMaxMessageTime[3]);  // default 4
    EXPECT_EQ(p.GetText(4), "Inf 4");

    // Values set out of range do not reach past the tables.
    p.ActivationTime = 200;
    // Taking off one turns 0 into position -1, below the table, while 200 lies above the other
    // one. Both give an empty text.
    p.MaxMessageTime = 0;
    EXPECT_EQ(p.GetText(2), "");
    EXPECT_EQ(p.GetText(3), "");
}

TEST(CData_AnsMaschPerMsn, ReceivedValuesAreHeldToTheirRanges) {
    // Every byte the telephone chose, out of range; stored as the file would
    // read it back.
    Bytes block{0xA1, 0x01, 1, 7, 200, 0, 0, 11, 11, 9, 10, 9, 5};
    for (int d = 0; d < 7; ++d) block.insert(block.end(), {11, 10, 10});
    CData_AnsMaschPerMsn p;
    p.SetIndex(1);
    ASSERT_EQ(Decode(p, block), 34);
    EXPECT_EQ(p.Active, 0);
    EXPECT_EQ(p.ActivationTime, 0);
    EXPECT_EQ(p.MainOperationMode, 1);
    EXPECT_EQ(p.MaxMessageTime, 1);
    EXPECT_EQ(p.MainAnnouncement, 0);
    EXPECT_EQ(p.MinorAnnouncement, 0);
    EXPECT_EQ(p.Timing, 0);
    EXPECT_EQ(p.TimeTypeDay, 0);
    EXPECT_EQ(p.TimingWeek, 0);
    EXPECT_EQ(p.MinorOperationMode, 1);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(p.TimeTypeWeekAnnounce[d], 0);
        EXPECT_EQ(p.TimeTypeWeek_TimeType1[d], 0);
        EXPECT_EQ(p.TimeTypeWeek_TimeType2[d], 0);
    }
    EXPECT_EQ(p.GetText(2), p.m_strActivationTime[0]);
    EXPECT_EQ(p.GetText(3), p.m_strMaxMessageTime[0]);

    // In range, the values stay as sent.
    Bytes good{0xA1, 0x01, 7, 1, 9, 4, 4, 10, 10, 1, 8};
    CData_AnsMaschPerMsn q;
    q.SetIndex(7);
    ASSERT_EQ(Decode(q, good), 11);
    EXPECT_EQ(q.ActivationTime, 9);
    EXPECT_EQ(q.MaxMessageTime, 4);
    EXPECT_EQ(q.MainAnnouncement, 10);
    EXPECT_EQ(q.TimeTypeDay, 8);
}

TEST(CData_AnsMaschPerMsn, EqualityIgnoresOnlyTheTextTables) {
    const CData_AnsMaschPerMsn a = PerMsn(0);
    CData_AnsMaschPerMsn b = a;
    b.TimingWeek = 0;
    EXPECT_FALSE(a == b);
    b = a;
    // The last weekday of the last array, so a comparison that leaves out the end of the week is
    // caught.
    b.TimeTypeWeek_TimeType2[6] = 0;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_strActivationTime[0] = "other";
    EXPECT_TRUE(a == b);
}

TEST(CData_AnsMaschPerMsn, FileRoundTripAndKeyOrder) {
    plat::testing::TempSession session;
    // This record sends no week programme in its block, but the file holds it all the same, so the
    // round trip below must bring back every field.
    CData_AnsMaschPerMsn p = PerMsn(10);
    const std::string file = WriteRecords(session.root() / "p.Zrn", {&p});
    std::string expected =
        "\r\n[AnsMaschPerMsn_000000FF]\r\nActive=On\r\nActivationTime=5\r\nMainOperationMode=2\r\n"
        "MaxMessageTime=3\r\nMainAnnouncement=4\r\nMinorAnnouncement=6\r\nTiming=On\r\nTimeTypeDay=8\r\n"
        "TimingWeek=On\r\nMinorOperationMode=4\r\n";
    for (int d = 1; d <= 7; ++d) {
        expected += "TimeTypeWeekAnnounce_" + std::to_string(d) + "=" + std::to_string(d) + "\r\n";
        expected += "TimeTypeWeek_TimeType1_" + std::to_string(d) + "=" + std::to_string(d - 1) + "\r\n";
        // Keys count days from 1, so the value 8 - d of the array becomes 9 - d here: day 1 has 8
        // and day 7 has 2.
        expected += "TimeTypeWeek_TimeType2_" + std::to_string(d) + "=" + std::to_string(9 - d) + "\r\n";
    }
    EXPECT_EQ(file, expected);
    CData_AnsMaschPerMsn back;
    back.SetIndex(10);
    ReadRecords(session.root() / "b.Zrn", file, {&back});
    EXPECT_TRUE(back == p);
}

// ---- time types ------------------------------------------------------------

TEST(CData_AnsMaschTimeType, BlockAndFile) {
    plat::testing::TempSession session;
    CData_AnsMaschTimeType t;
    t.SetIndex(8);
    t.StartHour = 7;
    t.StartMinute = 30;
    t.EndHour = 18;
    t.EndMinute = 45;
    // The index follows the data mark, then start and end as hour and minute, 7 bytes in total.
    EXPECT_EQ(Build(t, DATADIR_DATA), (Bytes{0xA2, 0x01, 8, 7, 30, 18, 45}));
    EXPECT_EQ(Build(t, DATADIR_REQUEST), (Bytes{0xA2, 0x00, 8}));
    CData_AnsMaschTimeType back;
    back.SetIndex(8);
    EXPECT_EQ(Decode(back, Build(t, DATADIR_DATA)), 7);
    EXPECT_TRUE(back == t);
    // One byte short: the result is 0 and the times read before must remain.
    EXPECT_EQ(Decode(back, Bytes{0xA2, 0x01, 8, 1, 2, 3}), 0);
    EXPECT_TRUE(back == t);
    // Every field is judged by itself. Hour 24 and minute 60 are the first values too high and
    // become 0, while 23 and 59 in the same block are kept.
    EXPECT_EQ(Decode(back, Bytes{0xA2, 0x01, 8, 24, 60, 23, 59}), 7);
    EXPECT_EQ(back.StartHour, 0);
    EXPECT_EQ(back.StartMinute, 0);
    EXPECT_EQ(back.EndHour, 23);
    EXPECT_EQ(back.EndMinute, 59);

    EXPECT_EQ(WriteRecords(session.root() / "t.Zrn", {&t}),
              "\r\n[AnsMaschTimeType_00000008]\r\nStartHour=7\r\nStartMinute=30\r\nEndHour=18\r\nEndMinute=45\r\n");
}

}  // namespace
