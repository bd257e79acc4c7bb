/*
 * Checks the version record in its two outside forms, the telephone block and its section of the
 * configuration file. Most cases start from Sample() and sampleBlock, which describe the same
 * record, so a change to one needs the same change in the other. The block cases go through Build
 * and Decode, where a result of 0 means refused and any other result is the number of bytes used.
 * The file cases write a record, sometimes edit one line of the text, and read it into another
 * record. Both ways must cut and filter texts alike, or a record would change on its way from
 * telephone to file.
 */
#include "CData_Version.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

using namespace record_testing;

namespace {

class Version : public RecordTest {
protected:
    // A KV610 of edition 0 with least-cost routing, serial 123456789, version
    // 2.10, release R1, country GER, edition text ABC, database version 01020304.
    static CData_Version Sample() {
        CData_Version v;
        v.PhoneType = 17;
        v.OemType = 0;
        v.LcrSupport = 1;
        v.SerialNo = "123456789";
        v.Version = "2.10";
        v.Release = "R1";
        v.Country = 1;
        v.OemString = "ABC";
        v.DbVersion = 0x01020304;
        return v;
    }
    const Bytes sampleBlock{0x10, 0x01, 0x11, 0x00, 0x01, 0x09, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                            0x37, 0x38, 0x39, 0x04, 0x32, 0x2E, 0x31, 0x30, 0x02, 0x52, 0x31, 0x01,
                            0x01, 0x03, 0x41, 0x42, 0x43, 0x04, 0x01, 0x02, 0x03, 0x04};
};

}  // namespace

// Decode gives the count of bytes it used: 5 for id, kind and the three numbers, 10 for the serial
// number, 5 for the version, 3 for the release, 2 for the country, 4 for the edition text and 5
// for the database version make 34. A request is only the id and a 0 as kind, with no fields
// behind it.
TEST_F(Version, SampleBlockBothWays) {
    CData_Version v = Sample();
    EXPECT_EQ(Build(v), sampleBlock);
    CData_Version decoded;
    EXPECT_EQ(Decode(decoded, sampleBlock), 34);
    EXPECT_EQ(decoded, v);
    EXPECT_EQ(Build(v, DATADIR_REQUEST), (Bytes{0x10, 0x00}));
}

TEST_F(Version, TranslatesTheNameSetTexts) {
    CData_Version v;
    v.Version = "\xE9";     // é
    v.OemString = "M\xFC";  // Mü
    // The serial number and release are empty here, one zero length byte each, which puts the
    // version's length at 6 and the edition text's length at 11.
    Bytes block = Build(v);
    // Version and edition text in telephone codes, the release untranslated.
    EXPECT_EQ(block[6], 0x01);
    EXPECT_EQ(block[7], 0x82);
    EXPECT_EQ((Bytes{block.begin() + 11, block.begin() + 14}), (Bytes{0x02, 'M', 0x81}));
    CData_Version back;
    EXPECT_EQ(Decode(back, block), int(block.size()));
    EXPECT_EQ(back.Version, "\xE9");
    EXPECT_EQ(back.OemString, "M\xFC");
}

TEST_F(Version, OverlongSerialLengthMisalignsTheRest) {
    // Length 12: nine digits are taken, and the version length is the tenth byte.
    Bytes block = Concat({{0x10, 0x01, 0x11, 0x00, 0x01, 12},
                          {'1', '2', '3', '4', '5', '6', '7', '8', '9'},
                          Text("2.10"),
                          Text("R1"),
                          {0x01, 0x01},
                          Text("ABC"),
                          {0x04, 0, 0, 0, 7}});
    CData_Version v;
    // Skipping all 12 announced bytes would land on the '1' of "2.10" and take 0x31 as a length of
    // 49. Using the whole block shows that the decoder moved on by nine.
    EXPECT_EQ(Decode(v, block), int(block.size()));
    EXPECT_EQ(v.SerialNo, "123456789");
    EXPECT_EQ(v.Version, "2.10");
    EXPECT_EQ(v.DbVersion, 7u);
}

TEST_F(Version, RefusedBlocks) {
    struct Case {
        const char* name;
        Bytes block;
    };
    Bytes wrongCountryMark = sampleBlock;
    // The country's length byte: 5 leading bytes, then 10, 5 and 3 for the three texts, give
    // offset 23. The database version's length follows 2 + 4 bytes later, at 29.
    wrongCountryMark[23] = 0x02;
    Bytes wrongDbMark = sampleBlock;
    wrongDbMark[29] = 0x03;
    // The block with the other id has to stay first, since cases[0] is used again below.
    const Case cases[] = {
        {"other block id", Concat({{0x11}, {sampleBlock.begin() + 1, sampleBlock.end()}})},
        {"request", {0x10, 0x00}},
        {"country length not 1", wrongCountryMark},
        {"database length not 4", wrongDbMark},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CData_Version v;
        EXPECT_EQ(Decode(v, c.block), 0);
    }
    // A wrong marker leaves the fields before it stored.
    CData_Version v;
    Decode(v, wrongCountryMark);
    EXPECT_EQ(v.PhoneType, 17);
    EXPECT_EQ(v.Release, "R1");
    // The country stands behind the wrong marker, so it still has the value the constructor gave
    // it.
    EXPECT_EQ(v.Country, CData_Version().Country);
    // The id or kind does not match: nothing changes.
    CData_Version untouched = Sample();
    Decode(untouched, cases[0].block);
    EXPECT_EQ(untouched, Sample());
}

TEST_F(Version, TruncatedBlocksFail) {
    // Tries every length from 0 to 33. The full 34 bytes are left out because they decode.
    for (size_t n = 0; n < sampleBlock.size(); ++n) {
        SCOPED_TRACE(n);
        CData_Version v;
        EXPECT_EQ(Decode(v, Bytes(sampleBlock.begin(), sampleBlock.begin() + long(n))), 0);
    }
}

TEST_F(Version, ReceivedTextsKeepToTheirSets) {
    // Texts as a telephone might garble them: line ends, a tabulator, letters in
    // the serial number, and a zero byte that ends a text.
    Bytes block = Concat({{0x10, 0x01, 0x10, 0x00, 0x00},
                          Text("12\r\n3a4"),
                          Text("V2\t1"),
                          Text("R1\r\n[x]"),
                          {0x01, 0x00},
                          Text(std::string("AB\0CD", 5)),
                          {0x04, 0, 0, 0, 0}});
    CData_Version v;
    // Filtering changes what is stored, not how far the decoder moves: the edition text uses its 5
    // announced bytes although only "AB" is kept. The explicit 5 in the block above is needed, as
    // a plain literal would end at the zero byte.
    EXPECT_EQ(Decode(v, block), int(block.size()));
    EXPECT_EQ(v.SerialNo, "1234");
    EXPECT_EQ(v.Version, "V21");
    EXPECT_EQ(v.Release, "R1[x]");
    EXPECT_EQ(v.OemString, "AB");
    // So the file holds them on one line each, and reading gives them back.
    CData_Version back;
    ReadFile(WriteFile({&v}), {&back});
    EXPECT_EQ(back, v);
}

TEST_F(Version, OversizeTextsAreSentAtTheirMaximum) {
    CData_Version v;
    v.SerialNo = "12345678901";
    v.OemString = std::string(40, 'x');
    Bytes block = Build(v);
    // The 16 bytes are there whatever the texts hold: 5 leading bytes, 4 text lengths, 2 for the
    // country and 5 for the database version. The 11 digits are cut to 9 and the 40 letters to 32,
    // and the length bytes must state the cut sizes for Decode to find the next field.
    EXPECT_EQ(block.size(), size_t(16 + 9 + 32));
    CData_Version back;
    EXPECT_EQ(Decode(back, block), int(block.size()));
    EXPECT_EQ(back.SerialNo, "123456789");
    EXPECT_EQ(back.OemString, std::string(32, 'x'));
}

TEST_F(Version, FileRoundTripAndKeys) {
    CData_Version v = Sample();
    // The file holds this number as a signed one, so the largest unsigned value appears as -1 and
    // must come back as 4294967295.
    v.DbVersion = 4294967295u;
    std::string file = WriteFile({&v});
    EXPECT_EQ(file,
              "\r\n[Version_00000000]\r\nPhoneType=KV610\r\nOemType=ZARNU\r\nCountry=GER\r\n"
              "SerialNo=123456789\r\nVersion=2.10\r\nRelease=R1\r\nOemString=ABC\r\nLcrSupport=On\r\n"
              "DbVersion=-1\r\n");
    CData_Version back;
    ReadFile(file, {&back});
    EXPECT_EQ(back, v);
    // The longest edition text survives the file.
    v.OemString = std::string(32, 'Z');
    ReadFile(WriteFile({&v}), {&back});
    EXPECT_EQ(back.OemString, v.OemString);
}

// Starts from the filled sample so that a value left over would show: type 17 has to become 16 and
// country 1 has to become 0. The repair type 16 is also not the constructor's 1, and LcrSupport
// ends at 0 although the application's own property is 1.
TEST_F(Version, MissingSectionGivesTheRepairValues) {
    app.m_strPhoneType = "K610";
    app.m_strCountry = "ITA";
    app.m_bPropLcr = 1;
    CData_Version v = Sample();
    EXPECT_EQ(CData_Version().PhoneType, 1);  // the edition's default type
    ReadFile("\r\n[Basic_00000000]\r\nLoudBox=3\r\n", {&v});
    EXPECT_EQ(v.PhoneType, 16);
    EXPECT_EQ(v.OemType, 0);
    EXPECT_EQ(v.Country, 0);
    EXPECT_EQ(v.SerialNo, "");
    EXPECT_EQ(v.Version, "");
    EXPECT_EQ(v.Release, "");
    EXPECT_EQ(v.OemString, "");
    EXPECT_EQ(v.LcrSupport, 0);
    EXPECT_EQ(v.DbVersion, 0u);
}

// Each edit starts from the same written file, so the cases don't influence each other. Names must
// match in case: "kv610" gives the repair type 16 instead of 17, and "on" counts as off. Serial
// number and version are cut to nine characters, after the serial number has lost everything but
// its digits.
TEST_F(Version, OneLineEdits) {
    struct Case {
        const char* key;
        const char* value;  // null: the line is removed
        void (*check)(const CData_Version&);
    };
    const Case cases[] = {
        {"PhoneType", "kv610", [](const CData_Version& v) { EXPECT_EQ(v.PhoneType, 16); }},
        {"PhoneType", "KV605", [](const CData_Version& v) { EXPECT_EQ(v.PhoneType, 19); }},
        {"Country", "FRA", [](const CData_Version& v) { EXPECT_EQ(v.Country, 10); }},
        {"SerialNo", "12 34-56", [](const CData_Version& v) { EXPECT_EQ(v.SerialNo, "123456"); }},
        {"SerialNo", "1234567890123", [](const CData_Version& v) { EXPECT_EQ(v.SerialNo, "123456789"); }},
        {"Version", "2.10.1234", [](const CData_Version& v) { EXPECT_EQ(v.Version, "2.10.1234"); }},
        {"Version", "2.10.12345", [](const CData_Version& v) { EXPECT_EQ(v.Version, "2.10.1234"); }},
        {"LcrSupport", "on", [](const CData_Version& v) { EXPECT_EQ(v.LcrSupport, 0); }},
        {"DbVersion", "-2", [](const CData_Version& v) { EXPECT_EQ(v.DbVersion, 4294967294u); }},
        {"Release", nullptr, [](const CData_Version& v) { EXPECT_EQ(v.Release, ""); }},
    };
    CData_Version v = Sample();
    const std::string file = WriteFile({&v});
    for (const auto& c : cases) {
        // A std::string can't be made from a null pointer, so a removed line gets a word of its
        // own here.
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(removed)"));
        CData_Version back;
        ReadFile(EditLine(file, "Version_00000000", c.key, c.value), {&back});
        c.check(back);
    }
}

TEST_F(Version, ComparedFieldByField) {
    CData_Version a = Sample();
    CData_Version b = a;
    EXPECT_EQ(a, b);
    b.DbVersion ^= 1;
    EXPECT_NE(a, b);
    // Makes the two equal again, so that the next difference comes from the edition text alone.
    b = a;
    b.OemString += "x";
    EXPECT_NE(a, b);
    // Assigning a record to itself must leave its texts whole.
    CData_Version& self = a;
    a = self;
    EXPECT_EQ(a, Sample());
}

TEST_F(Version, TruncatedBlockChangesNothing) {
    // Cut short anywhere behind the frame, even after most fields: the record
    // keeps every field, while a wrong marker keeps what came before it.
    for (size_t n = 3; n < sampleBlock.size(); ++n) {
        SCOPED_TRACE(n);
        CData_Version v;
        // These values differ from the block's "123456789" and "R1", so a field stored before the
        // end was found missing would show in the comparison.
        v.SerialNo = "1";
        v.Release = "old";
        const CData_Version before = v;
        EXPECT_EQ(Decode(v, Bytes(sampleBlock.begin(), sampleBlock.begin() + long(n))), 0);
        EXPECT_EQ(v, before);
    }
}
