/*
 * Checks CVersionInfo in both directions: Parse turns the bytes of a version block into fields,
 * and Build turns the fields back into bytes. Block() assembles a block from four texts, so a test
 * can vary one of them and compare whole results. The cases cover the code-to-name tables, how the
 * version number is read from its text, the length limits, and what is left in a record after a
 * refused block. Parse answers 1 or 0; Build answers the number of bytes written, or 0 when the
 * buffer is too small.
 */
#include "CVersionInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A KV610 of edition 0 with least-cost routing, serial 123456789, version text
// 2.10, release R1, country 1, edition text ABC, database version 01 02 03 04.
const Bytes kSample{0x10, 0x01, 0x11, 0x00, 0x01, 0x09, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                    0x37, 0x38, 0x39, 0x04, 0x32, 0x2E, 0x31, 0x30, 0x02, 0x52, 0x31, 0x01,
                    0x01, 0x03, 0x41, 0x42, 0x43, 0x04, 0x01, 0x02, 0x03, 0x04};

// A block with the given texts and otherwise the sample's values.
Bytes Block(const std::string& serial, const std::string& version, const std::string& release, const std::string& oem) {
    // The fixed start: identifier 10 01, telephone type 11, edition 00, least-cost routing 01. The
    // three texts follow, each behind its own length byte and without a length check, so over-long
    // texts for the refusal cases can be built here too.
    Bytes b{0x10, 0x01, 0x11, 0x00, 0x01};
    for (const std::string* t : {&serial, &version, &release}) {
        b.push_back(uint8_t(t->size()));
        b.insert(b.end(), t->begin(), t->end());
    }
    b.insert(b.end(), {0x01, 0x01, uint8_t(oem.size())});
    b.insert(b.end(), oem.begin(), oem.end());
    b.insert(b.end(), {0x04, 0x01, 0x02, 0x03, 0x04});
    return b;
}

}  // namespace

TEST(VersionInfo, ParsesTheSampleAndBuildsItBack) {
    CVersionInfo v;
    ASSERT_EQ(v.Parse(kSample), 1);
    EXPECT_EQ(v.PhoneType, 17);
    EXPECT_EQ(v.PhoneTypeName, "KV610");
    EXPECT_EQ(v.OemTypeName, "Zarnu");
    EXPECT_EQ(v.LcrSupport, 1);
    EXPECT_EQ(v.SerialNo, "123456789");
    EXPECT_EQ(v.VersionText, "2.10");
    EXPECT_FLOAT_EQ(v.Version, 0.1f);  // the first character is always dropped
    EXPECT_EQ(v.Release, "R1");
    EXPECT_EQ(v.CountryName, "Deutschland");
    EXPECT_EQ(v.OemString, "ABC");
    EXPECT_EQ(v.DbVersion, (std::array<uint8_t, 4>{1, 2, 3, 4}));

    uint8_t out[CVersionInfo::MAX_BLOCK];
    const int n = v.Build(out);
    EXPECT_EQ(Bytes(out, out + n), kSample);
    // One byte less than the 34 the record needs gives 0, not a shortened block.
    EXPECT_EQ(v.Build(std::span<uint8_t>(out, kSample.size() - 1)), 0);
}

TEST(VersionInfo, Names) {
    struct Case {
        uint8_t code;
        const char *type, *oem, *country;
    };
    // One code is looked up in three independent tables, so a row can be known in one and unknown
    // in another: 16 is a telephone type but neither an edition nor a country.
    const Case cases[] = {
        {0, "K600", "Zarnu", "Kein Land"},
        {2, "K620", "Dumeska", "Holland"},
        {3, "Unknown Telephone Type", "Borvanis", "Groß Britannien"},
        {4, "Unknown Telephone Type", "Grimola", "Belgien"},
        {5, "Unknown Telephone Type", "Unknown OEM Type", "Italien"},
        {15, "Unknown Telephone Type", "Unknown OEM Type", "Slowenien"},
        {16, "KV600", "Unknown OEM Type", "Unknown Country"},
        {0x12, "KV620", "Unknown OEM Type", "Unknown Country"},
        {255, "Unknown Telephone Type", "Unknown OEM Type", "International"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(PhoneTypeToName(c.code), c.type);
        EXPECT_EQ(OemTypeToName(c.code), c.oem);
        EXPECT_EQ(CountryToName(c.code), c.country);
    }
}

TEST(VersionInfo, VersionNumber) {
    struct Case {
        const char* text;
        float number;
    };
    // The number is read behind the first character. Blanks before it are skipped and reading
    // stops at the first character that does not fit: "V1,5" gives 1 because only a point
    // separates decimals, "V1e5" gives 1 because exponents are not read, and a text without digits
    // gives 0.
    const Case cases[] = {
        {"V2.10", 2.1f},  {"V", 0.0f},    {"", 0.0f},     {"2.10", 0.1f}, {"V 3.5x", 3.5f},
        {"V-1.5", -1.5f}, {"V1,5", 1.0f}, {"Vinf", 0.0f}, {"V1e5", 1.0f}, {"V.25", 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CVersionInfo v;
        ASSERT_EQ(v.Parse(Block("1", c.text, "R", "")), 1);
        EXPECT_FLOAT_EQ(v.Version, c.number);
    }
}

TEST(VersionInfo, LimitsAndRefusals) {
    struct Case {
        const char* name;
        Bytes block;
        int result;
    };
    Bytes lcr2 = kSample;
    lcr2[4] = 2;
    Bytes request{0x10, 0x00, 0x11, 0x00, 0x01};
    Bytes otherId = kSample;
    otherId[0] = 0x00;
    otherId[1] = 0xFF;
    // Release and edition text are tried on both sides of their limits: 17 against 18 characters,
    // and 32 against 33.
    const Case cases[] = {
        {"release 17, edition text 32", Block("1", "V1", std::string(17, 'r'), std::string(32, 'o')), 1},
        {"serial 10", Block(std::string(10, '1'), "V1", "R", ""), 0},
        {"version 10", Block("1", std::string(10, 'V'), "R", ""), 0},
        {"release 18", Block("1", "V1", std::string(18, 'r'), ""), 0},
        {"edition text 33", Block("1", "V1", "R", std::string(33, 'o')), 0},
        {"least-cost routing 2", lcr2, 0},
        {"identifier bytes other than 10 01", otherId, 1},
        {"a version request: too short", request, 0},
        {"cut before the database version", Bytes(kSample.begin(), kSample.end() - 1), 0},
        {"cut inside the serial number", Bytes(kSample.begin(), kSample.begin() + 9), 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVersionInfo v;
        // A good block goes in first, so that the record holds values which a refusal has to
        // clear.
        ASSERT_EQ(v.Parse(kSample), 1);
        EXPECT_EQ(v.Parse(c.block), c.result);
        // A refused block leaves nothing of itself or of the record before it.
        if (c.result == 0) {
            EXPECT_EQ(v, CVersionInfo());
        }
    }
}

TEST(VersionInfo, TextsAreTakenAsTheyStand) {
    CVersionInfo v;
    // The length 3 is passed because the literal contains a zero byte; built from the pointer
    // alone, the string would end after the R.
    ASSERT_EQ(v.Parse(Block("1", "V1", std::string("R\0x", 3), "\x81\xE9")), 1);
    EXPECT_EQ(v.Release, std::string("R\0x", 3));
    EXPECT_EQ(v.OemString, "\x81\xE9");
    uint8_t out[CVersionInfo::MAX_BLOCK];
    EXPECT_EQ(Bytes(out, out + v.Build(out)), Block("1", "V1", std::string("R\0x", 3), "\x81\xE9"));
}

TEST(VersionInfo, BuildCutsTextsToTheirLimits) {
    CVersionInfo v;
    v.PhoneType = 0;
    v.OemType = 0;
    v.Country = 1;
    v.DbVersion = {1, 2, 3, 4};
    v.LcrSupport = 1;
    v.SerialNo = "1";
    v.VersionText = "V1";
    v.Release = "R";
    v.OemString = std::string(40, 'o');
    uint8_t out[CVersionInfo::MAX_BLOCK];
    const int n = v.Build(out);
    Bytes expect = Block("1", "V1", "R", std::string(32, 'o'));
    // Block() writes telephone type 11, while this record has type 0, so the expected byte is
    // patched.
    expect[2] = 0;
    EXPECT_EQ(Bytes(out, out + n), expect);
}
