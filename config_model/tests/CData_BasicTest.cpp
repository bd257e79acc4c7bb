/*
 * Checks the CData_Basic record in its two outside forms: the numbered blocks exchanged with a
 * telephone and the Basic_00000000 section of the configuration file. Build turns a record into
 * the bytes of one part and Decode reads such bytes back, returning how many it used, or 0 for a
 * refused block. The properties in app decide whether the tone and display blocks carry an extra
 * last byte, so a test sets them before it builds or decodes. Sample supplies the filled record
 * for the round trips, the cut blocks, the file tests and the comparison.
 */
#include "CData_Basic.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "ResourceLibrary.h"

using namespace record_testing;

namespace {

class Basic : public RecordTest {
protected:
    // Every field away from its default, as a telephone might report them.
    static CData_Basic Sample() {
        // The numbers lie inside the ranges applied on receipt, so a round trip brings them back
        // unchanged. LoudHand 3 survives, for example, while a received 4 would be read as 0.
        CData_Basic b;
        b.DialFilterUse = 2;
        b.Silence = 2;
        b.LcrMode = 4;
        b.DispCall = 3;
        b.DispCharge = 3;
        b.DialPre = "0";
        b.DialPreInt = "00";
        // Travels as a whole number and a count of decimal places: 1,25 becomes 125 (0x7D) with 2
        // places.
        b.PayMult = "1,25";
        b.PayStr = "EUR";
        b.ParkCode = "12";
        b.UnitName =
            "B\xFC"
            "ro";  // Büro
        b.DirectCall = "0211*#5";
        b.LoudBox = 6;
        b.LoudHand = 3;
        b.LoudKnock = 5;
        b.LoudAlarmCall = 4;
        b.LoudSilence = 2;
        b.LcrRepeat = 9;
        b.PabxType = 7;
        b.DialLen = 9;
        // Larger than one byte on purpose: 300 is 0x012C, so a wrong byte order in the counter
        // would show.
        b.PayCounter = 300;
        b.R900 = 1;
        b.AutoExt = 1;
        b.ToneKnock = 2;
        b.ToneError = 1;
        b.ToneQuit = 1;
        b.DispNumberOut = 0;
        b.DispNumberIn = 0;
        b.DispNumberListLed = 0;
        b.LetterLarge = 1;
        b.HeadSet = 1;
        b.Lcr = 1;
        b.PabxAtLowPower = 1;
        b.FreeSpeakSilence = 1;
        b.DisplayLanguage = 22;
        b.SmsServiceNo = "0193010";
        return b;
    }
    // With both properties on, the tone block ends with LoudAlarmCall and the display block with
    // DisplayLanguage. Without them those two fields are not transferred, and a round trip over
    // the blocks would lose them.
    void AllBlockProperties() {
        app.m_bPropLoudAlarmCall = 1;
        app.m_bPropDispLan = 1;
    }
};

}  // namespace

TEST_F(Basic, Defaults) {
    // Has to be set before the record is constructed, because the constructor derives
    // DisplayLanguage from it; POL gives 21 below.
    app.m_strDispLan = "POL";
    CData_Basic b;
    EXPECT_EQ(b.GetSectionName(), "Basic_00000000");
    EXPECT_EQ(b.LcrMode, 2);
    EXPECT_EQ(b.DispCharge, 1);
    EXPECT_EQ(b.ParkCode, "55");
    EXPECT_EQ(b.LoudHand, 1);
    EXPECT_EQ(b.LcrRepeat, 4);
    EXPECT_EQ(b.DialLen, 4);
    EXPECT_EQ(b.ToneKnock, 1);
    EXPECT_EQ(b.DispNumberListLed, 1);
    EXPECT_EQ(b.DisplayLanguage, 21);
    EXPECT_EQ(b.PayMult, "0,12");  // strings 330 and 331 of the edition
    EXPECT_EQ(b.PayStr, "EUR");
    EXPECT_EQ(b.PIN, "7391");
    EXPECT_EQ(b.ToneFlag, 0);
}

TEST_F(Basic, BlocksOfEveryPart) {
    CData_Basic b = Sample();
    // Sample leaves ToneFlag and PIN at their defaults. They get values here so that the tone
    // block and the PIN block have something to show.
    b.ToneFlag = 1;
    b.PIN = "1234";
    struct Case {
        const char* name;
        int part;
        bool properties;
        Bytes block;
    };
    // A data block starts with its id and 0x01, then the fields follow. Least-cost routing packs
    // two fields into one byte: LcrMode 4 in the high half and LcrRepeat 9 in the low half give
    // 0x49. Texts carry a length byte in front, and the unit name is translated, so the u umlaut
    // 0xFC leaves as 0x81.
    const Case cases[] = {
        {"switches", 0, false, {0x30, 0x01, 1, 1, 1, 1, 2, 9}},
        {"tones", 1, false, {0x31, 0x01, 2, 1, 1, 1, 2, 6, 3, 5, 2}},
        {"tones with the alarm-call volume", 1, true, {0x31, 0x01, 2, 1, 1, 1, 2, 6, 3, 5, 2, 4}},
        {"least-cost routing", 2, false, {0x32, 0x01, 1, 0x49}},
        {"letters", 3, false, {0x33, 0x01, 1, 1, 7}},
        {"display", 4, false, {0x34, 0x01, 0, 0, 3, 3, 0}},
        {"display with language", 4, true, {0x34, 0x01, 0, 0, 3, 3, 0, 22}},
        {"charges", 5, false,
         Concat({{0x38, 0x01, 0x00, 0x7D, 0x02},
                 Text("EUR"),
                 Text("12"),
                 Text("0"),
                 Text("00"),
                 Text("0211*#5"),
                 {0x04, 0, 0, 0x01, 0x2C}})},
        {"unit name in telephone codes", 6, false, {0x11, 0x01, 4, 'B', 0x81, 'r', 'o'}},
        {"SMS service number", 7, false, Concat({{0x40, 0x01}, Text("0193010")})},
        {"PIN", 256, false, {0x18, 0x01, 4, '1', '2', '3', '4'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned on each pass, so no case inherits the setting of the one before. Switching both
        // together does no harm, as each property lengthens a different block.
        app.m_bPropLoudAlarmCall = app.m_bPropDispLan = c.properties;
        EXPECT_EQ(Build(b, DATADIR_DATA, c.part), c.block);
    }
}

TEST_F(Basic, ChargeBlockExample) {
    CData_Basic b;
    b.PayMult = "1,25";
    b.PayStr = "EUR";
    b.ParkCode = "55";
    b.PayCounter = 300;
    // Byte by byte: id 0x38 and 0x01, mantissa 0x007D (125), 2 decimal places, length 3 and EUR,
    // length 2 and 55, three empty texts as bare zero lengths for DialPre, DialPreInt and
    // DirectCall, then length 4 and the counter 300 as 0x0000012C, high byte first.
    EXPECT_EQ(Build(b, DATADIR_DATA, 5), (Bytes{0x38, 0x01, 0x00, 0x7D, 0x02, 0x03, 0x45, 0x55, 0x52, 0x02,
                                                0x35, 0x35, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x2C}));
}

TEST_F(Basic, EveryPartRoundTrips) {
    // Needed before Build, or LoudAlarmCall and DisplayLanguage would stay at their defaults in
    // the received record and the final comparison would fail.
    AllBlockProperties();
    CData_Basic sent = Sample();
    sent.ToneFlag = 1;
    // One record collects the eight parts in turn. The comparison after the loop therefore also
    // shows that decoding a later part does not disturb fields set by an earlier one.
    CData_Basic received;
    for (int part = 0; part <= 7; ++part) {
        SCOPED_TRACE(part);
        Bytes block = Build(sent, DATADIR_DATA, part);
        ASSERT_FALSE(block.empty());
        // Decode must report the whole block as used, not merely succeed.
        EXPECT_EQ(Decode(received, block, part), int(block.size()));
    }
    EXPECT_EQ(received, sent);
}

TEST_F(Basic, RequestsAndTheOtherDirections) {
    CData_Basic b;
    // Indexed by part number. The ids do not follow the part order throughout: parts 5, 6 and 7
    // use 0x38, 0x11 and 0x40. A request is the id followed by 0x00, where a data block has 0x01.
    const uint8_t ids[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x38, 0x11, 0x40};
    for (int part = 0; part <= 7; ++part) EXPECT_EQ(Build(b, DATADIR_REQUEST, part), (Bytes{ids[part], 0x00}));
    // The PIN block is only built; other part numbers give nothing at all.
    EXPECT_TRUE(Build(b, DATADIR_REQUEST, 256).empty());
    // A well-formed PIN block is still refused on the way in, so a received block cannot change
    // the PIN.
    EXPECT_EQ(Decode(b, {0x18, 0x01, 4, '1', '2', '3', '4'}, 256), 0);
    // These are the neighbours of the valid part numbers 0 to 7 and 256. They must yield nothing
    // in any of the directions tried, including those that otherwise produce an acknowledgement.
    for (int part : {-1, 8, 255, 257})
        for (int dir = 0; dir <= 5; ++dir) EXPECT_TRUE(Build(b, dir, part).empty()) << part << " " << dir;
    // The acknowledgements are the base's, with the part as their argument.
    EXPECT_EQ(Build(b, DATADIR_ACK, 1), (Bytes{0x00, 0x01}));
    // The part number acts as a flag here: 1 puts 0x01 in the second byte, 2 puts 0x00.
    EXPECT_EQ(Build(b, DATADIR_ACK, 2), (Bytes{0x00, 0x00}));
    // Acknowledgement bytes offered as data for part 0 are refused; a data block of that part
    // starts with 0x30.
    EXPECT_EQ(Decode(b, {0x00, 0x01}, 0), 0);
    Bytes ack{0x00, 0x01};
    // Called directly with the checking direction; the result 2 means both bytes were used.
    EXPECT_EQ(b.MoveBlock(DATADIR_CHECKACK, ack, 0), 2);
}

TEST_F(Basic, OptionalFieldsFollowTheProperties) {
    // Without the property the alarm-call volume is not read: 11 of 12 bytes.
    CData_Basic b;
    // Two header bytes, nine tone and volume values, and a last byte 6 that counts as
    // LoudAlarmCall only while the property is on.
    Bytes twelve{0x31, 0x01, 1, 0, 0, 0, 0, 3, 1, 3, 3, 6};
    EXPECT_EQ(Decode(b, twelve, 1), 11);
    // Still the default, as the twelfth byte was left unread.
    EXPECT_EQ(b.LoudAlarmCall, 3);
    app.m_bPropLoudAlarmCall = 1;
    EXPECT_EQ(Decode(b, twelve, 1), 12);
    EXPECT_EQ(b.LoudAlarmCall, 6);
    // A block built for an edition with the property misses a byte for one with it.
    app.m_bPropDispLan = 1;
    // Seven bytes where eight are now required: the language byte is missing, so the whole block
    // is refused instead of being read in part.
    EXPECT_EQ(Decode(b, {0x34, 0x01, 1, 1, 0, 1, 1}, 4), 0);
}

TEST_F(Basic, OversizeTextsAreSentAtTheirMaximum) {
    CData_Basic b;
    // An empty multiplier is sent as mantissa 0 with 0 decimal places.
    b.PayMult = "";
    b.PayStr = "EURO-Cent";
    b.DirectCall = std::string(30, '1');
    b.UnitName = std::string(25, 'u');
    b.PIN = "123456";
    // The limits are applied while building: PayStr is cut to 6 characters and DirectCall from 30
    // to 26. The length byte in front of a text gives the shortened length, so the receiver stays
    // in step with the fields behind it.
    EXPECT_EQ(Build(b, DATADIR_DATA, 5), Concat({{0x38, 0x01, 0, 0, 0},
                                                 Text("EURO-C"),
                                                 Text("55"),
                                                 Text(""),
                                                 Text(""),
                                                 Text(std::string(26, '1')),
                                                 {4, 0, 0, 0, 0}}));
    // 25 characters become 20, and in the next check the PIN 123456 becomes 1234.
    EXPECT_EQ(Build(b, DATADIR_DATA, 6), Concat({{0x11, 0x01}, Text(std::string(20, 'u'))}));
    EXPECT_EQ(Build(b, DATADIR_DATA, 256), Concat({{0x18, 0x01}, Text("1234")}));
}

TEST_F(Basic, ChargeBlockOfAnOlderTelephone) {
    CData_Basic b;
    // A value other than 0, so that the check below proves the counter was reset and not just left
    // alone.
    b.PayCounter = 77;
    // Ends right behind the empty DirectCall, without length byte and counter. That shorter form
    // is accepted in full. Mantissa 5 with 3 decimal places reads as 0,005.
    Bytes block = Concat({{0x38, 0x01, 0x00, 0x05, 0x03}, Text("DM"), Text("55"), Text(""), Text(""), Text("")});
    EXPECT_EQ(Decode(b, block, 5), int(block.size()));
    EXPECT_EQ(b.PayCounter, 0u);
    EXPECT_EQ(b.PayMult, "0,005");
    // A byte below 4 behind DirectCall is not part of what was decoded.
    b.PayCounter = 77;
    // The counter needs a length byte of at least 4. A 3 in that place is treated as if the block
    // had ended, so the returned size excludes it and the counter becomes 0 again.
    Bytes odd = Concat({block, {0x03}});
    EXPECT_EQ(Decode(b, odd, 5), int(block.size()));
    EXPECT_EQ(b.PayCounter, 0u);
}

TEST_F(Basic, ChargeMultiplierIsClampedAsItArrives) {
    CData_Basic b;
    // 0x4268 is 17000. Mantissa and exponent are limited separately, to 16383 and 3, and 16383
    // with three decimal places is 16,383.
    Bytes block =
        Concat({{0x38, 0x01, 0x42, 0x68, 0x05}, Text(""), Text(""), Text(""), Text(""), Text(""), {4, 0, 0, 0, 0}});
    EXPECT_EQ(Decode(b, block, 5), int(block.size()));
    EXPECT_EQ(b.PayMult, "16,383");  // mantissa 17000 and exponent 5, clamped
}

TEST_F(Basic, TruncatedBlocksFail) {
    // With the properties on, the optional last byte becomes mandatory. Otherwise the tone block
    // cut to 11 bytes would count as complete and break the expectation of 0.
    AllBlockProperties();
    CData_Basic sent = Sample();
    for (int part = 0; part <= 7; ++part) {
        Bytes block = Build(sent, DATADIR_DATA, part);
        for (size_t n = 0; n < block.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "part " << part << ", " << n << " bytes");
            CData_Basic b;
            // Dropping the last 5 bytes of the charge block removes exactly the length byte and
            // the four counter bytes, which leaves the valid shorter form. Every other cut must be
            // refused.
            int expected = part == 5 && n == block.size() - 5 ? int(n) : 0;  // no counter: an older telephone
            EXPECT_EQ(Decode(b, Bytes(block.begin(), block.begin() + long(n)), part), expected);
            if (!expected) {
                // Values may be taken over only once the block has proved complete; a record
                // filled halfway would differ from a new one here.
                EXPECT_EQ(b, CData_Basic());  // a failed block changes nothing
            }
        }
    }
}

// An out-of-range number does not make a block fail. The field gets a substitute, mostly 0, and
// the rest of the block is read as usual.
TEST_F(Basic, ReceivedValuesAreHeldToTheirRanges) {
    struct Case {
        const char* name;
        int part;
        Bytes block;
        void (*check)(const CData_Basic&);
    };
    const Case cases[] = {
        {"dial filter use and length",
         0,
         {0x30, 0x01, 0, 0, 0, 0, 7, 12},
         [](const CData_Basic& b) {
             // The received 7 becomes 0, not the nearest valid value, and so does the length 12
             // below.
             EXPECT_EQ(b.DialFilterUse, 0);
             EXPECT_EQ(b.DialLen, 0);
         }},
        {"tones and volumes",
         1,
         {0x31, 0x01, 3, 0, 0, 0, 5, 9, 4, 7, 0xFF},
         [](const CData_Basic& b) {
             // ToneKnock goes up to 2, so 3 falls back to 0. The volumes below behave alike, each
             // with a limit of its own: 4 is already too much for LoudHand, though LoudBox accepts
             // 6.
             EXPECT_EQ(b.ToneKnock, 0);
             EXPECT_EQ(b.Silence, 0);
             EXPECT_EQ(b.LoudBox, 0);
             EXPECT_EQ(b.LoudHand, 0);
             EXPECT_EQ(b.LoudKnock, 0);
             EXPECT_EQ(b.LoudSilence, 0);
         }},
        {"repeat count",
         2,
         {0x32, 0x01, 1, 0x2F},
         [](const CData_Basic& b) {
             // 0x2F holds mode 2 and repeat count 15. The count is replaced by 0 while the mode
             // from the same byte is kept.
             EXPECT_EQ(b.LcrRepeat, 0);
             EXPECT_EQ(b.LcrMode, 2);
         }},
        {"PABX type", 3, {0x33, 0x01, 0, 0, 10}, [](const CData_Basic& b) { EXPECT_EQ(b.PabxType, 0); }},
        {"display modes",
         4,
         {0x34, 0x01, 1, 1, 4, 0, 1},
         [](const CData_Basic& b) {
             EXPECT_EQ(b.DispCall, 0);
             // A received 0 ends up as 1 here, unlike DispCall, whose invalid 4 becomes 0.
             EXPECT_EQ(b.DispCharge, 1);
         }},
        {"texts", 5,
         Concat({{0x38, 0x01, 0, 1, 0},
                 Text("E\r\n"),
                 Text("5x"),
                 Text("0\n"),
                 Text("[9]"),
                 Text("0211 555-12"),
                 {4, 0, 0, 0, 1}}),
         [](const CData_Basic& b) {
             // Characters that do not belong are dropped and the others close up, so line ends
             // cannot get from a block into the configuration file.
             EXPECT_EQ(b.PayStr, "E");
             EXPECT_EQ(b.ParkCode, "5");
             EXPECT_EQ(b.DialPre, "0");
             EXPECT_EQ(b.DialPreInt, "9");
             // Separators vanish, but DirectCall may hold * and #, as the value in Sample does.
             // SmsServiceNo below loses both and keeps digits alone.
             EXPECT_EQ(b.DirectCall, "021155512");
         }},
        {"unit name", 6, Concat({{0x11, 0x01}, Text("A\tB\rC")}),
         [](const CData_Basic& b) { EXPECT_EQ(b.UnitName, "ABC"); }},
        {"SMS number", 7, Concat({{0x40, 0x01}, Text("0193*010#")}),
         [](const CData_Basic& b) { EXPECT_EQ(b.SmsServiceNo, "0193010"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CData_Basic b;
        // The full length is reported even where values were replaced or shortened, so the caller
        // does not take the block for a broken one.
        EXPECT_EQ(Decode(b, c.block, c.part), int(c.block.size()));
        c.check(b);
    }
}

TEST_F(Basic, FileRoundTrip) {
    CData_Basic b = Sample();
    std::string file = WriteFile({&b});
    // Compares the keys of the written section with the expected list, so a renamed or missing key
    // is noticed even if reading and writing still agree with each other.
    EXPECT_EQ(KeysOf(file), kBasicFileKeys);
    // Modes are stored as names, not numbers: DialFilterUse 2 is BLOCKALLEXPECTFREE and LcrMode 4
    // is REPEAT_CARRIER. The line ends in the pattern make it match whole lines in this order.
    EXPECT_NE(file.find("\r\nDialFilterUse=BLOCKALLEXPECTFREE\r\nSilence=OFF_EXCEPTNOTICE\r\nLcrMode=REPEAT_CARRIER\r\n"
                        "DispCall=DATE_TIME\r\nDispCharge=CHARGE\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("\r\nDisplayLanguage=HUN\r\nSmsServiceNo=0193010\r\n"), std::string::npos);
    // The PIN must not reach the file in any form. The comparison below still holds because
    // equality ignores it.
    EXPECT_EQ(file.find("PIN"), std::string::npos);
    CData_Basic back;
    ReadFile(file, {&back});
    EXPECT_EQ(back, b);
}

TEST_F(Basic, ReadingStartsFromTheDefaults) {
    // What the file does not hold must not survive from the configuration before.
    CData_Basic b = Sample();
    b.ToneFlag = 1;
    b.PIN = "0000";
    CData_Basic empty;
    // The file comes from a default record and is read into one that is filled, so anything left
    // over from Sample would show up.
    ReadFile(WriteFile({&empty}), {&b});
    // Neither ToneFlag nor the PIN comes back from the file, so only the reset before reading can
    // restore them.
    EXPECT_EQ(b.ToneFlag, 0);
    EXPECT_EQ(b.PIN, "7391");
    EXPECT_EQ(b, empty);
}

// Reading a file follows the same idea as receiving a block: unknown names and numbers out of
// range give 0, unsuitable characters are dropped and long texts are cut. Names must match
// exactly, so "On " with a trailing space is not on. PayMult keeps its first comma only, 1,2,5
// becoming 1,25, and a PayCounter of -1 wraps to 4294967295.
TEST_F(Basic, OneLineEdits) {
    struct Case {
        const char* key;
        const char* value;  // null: the line is removed
        void (*check)(const CData_Basic&);
    };
    const Case cases[] = {
        {"LoudBox", "9", [](const CData_Basic& b) { EXPECT_EQ(b.LoudBox, 0); }},
        {"LoudHand", "4", [](const CData_Basic& b) { EXPECT_EQ(b.LoudHand, 0); }},
        {"ToneKnock", "3", [](const CData_Basic& b) { EXPECT_EQ(b.ToneKnock, 0); }},
        {"ToneKnock", "2", [](const CData_Basic& b) { EXPECT_EQ(b.ToneKnock, 2); }},
        {"Silence", "on", [](const CData_Basic& b) { EXPECT_EQ(b.Silence, 0); }},
        {"LcrMode", "NEXT", [](const CData_Basic& b) { EXPECT_EQ(b.LcrMode, 1); }},
        {"DispCharge", "TIME", [](const CData_Basic& b) { EXPECT_EQ(b.DispCharge, 2); }},
        {"PayMult", "1,2,5", [](const CData_Basic& b) { EXPECT_EQ(b.PayMult, "1,25"); }},
        {"PayMult", "123456", [](const CData_Basic& b) { EXPECT_EQ(b.PayMult, "1234"); }},
        {"PayStr", "EURO-Cent", [](const CData_Basic& b) { EXPECT_EQ(b.PayStr, "EURO-C"); }},
        {"ParkCode", "5a5", [](const CData_Basic& b) { EXPECT_EQ(b.ParkCode, "55"); }},
        {"UnitName", nullptr, [](const CData_Basic& b) { EXPECT_EQ(b.UnitName, ""); }},
        {"DirectCall", "0211 555-12", [](const CData_Basic& b) { EXPECT_EQ(b.DirectCall, "021155512"); }},
        {"PayCounter", "-1", [](const CData_Basic& b) { EXPECT_EQ(b.PayCounter, 4294967295u); }},
        {"R900", "On ", [](const CData_Basic& b) { EXPECT_EQ(b.R900, 0); }},
        {"DisplayLanguage", nullptr, [](const CData_Basic& b) { EXPECT_EQ(b.DisplayLanguage, 0); }},
        {"DisplayLanguage", "GER_G", [](const CData_Basic& b) { EXPECT_EQ(b.DisplayLanguage, 18); }},
        {"SmsServiceNo", "0193 010", [](const CData_Basic& b) { EXPECT_EQ(b.SmsServiceNo, "0193010"); }},
    };
    CData_Basic b = Sample();
    const std::string file = WriteFile({&b});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(removed)"));
        CData_Basic back;
        // Each case changes one line of the same unmodified text, so the cases do not influence
        // one another.
        ReadFile(EditLine(file, "Basic_00000000", c.key, c.value), {&back});
        c.check(back);
    }
}

TEST_F(Basic, Comparison) {
    CData_Basic a = Sample();
    CData_Basic b = a;
    b.PIN = "0000";
    // Equality leaves the PIN out; two records that differ in nothing else count as equal.
    EXPECT_EQ(a, b);
    // Compared even though the property that puts this field into a block is not set here.
    b.LoudAlarmCall = 1;
    EXPECT_NE(a, b);
    b = a;
    // ToneFlag takes part in the comparison although the file does not restore it, so a record
    // with the flag set differs from its own copy read back from a file.
    b.ToneFlag = 1;
    EXPECT_NE(a, b);
    CData_Basic& self = a;
    // Assigning a record to itself must leave its texts and numbers intact.
    a = self;
    EXPECT_EQ(a, Sample());
}

TEST_F(Basic, DisplayLanguageNames) {
    CData_Basic b;
    EXPECT_EQ(b.GetText(0), "");
    // Language codes have gaps: 4 lies inside the range yet has no name, and 23 is past the last
    // name. Both give an empty text, not an error.
    EXPECT_EQ(b.GetText(4), "");
    EXPECT_EQ(b.GetText(23), "");
    // Strings of the configuration edition, in code page 1252.
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {{1, "Deutsch"},        {2, "Niederl\xE4ndisch"}, {10, "Franz\xF6sisch"},
                          {11, "Portugiesisch"}, {14, "Tschechisch"},      {16, "Norwegisch"},
                          {18, "Deutsch (G)"},   {20, "Isl\xE4ndisch"},    {22, "Ungarisch"}};
    for (const auto& c : cases) EXPECT_EQ(b.GetText(c.code), c.name) << c.code;
}
