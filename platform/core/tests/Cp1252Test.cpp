/*
 * Checks the conversion between single-byte text and UTF-8 or QString in both directions. Cases
 * with written-out bytes pin down parts of the table, and loops over all 256 byte values then show
 * that nothing is lost there and back. The QString functions are compared with Cp1252ToCodePoint,
 * so both sides must agree on one table.
 */
#include "Cp1252.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "TextCodec.h"

using namespace plat;

TEST(Cp1252, ConvertsBothWays) {
    struct Case {
        std::string cp, utf8;
    };
    const Case cases[] = {
        {"M\xFCller", "M\xC3\xBCller"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x9F", "\xC5\xB8"},
        {"\x81", "\xC2\x81"},  // unassigned code keeps its number
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp);
    }
    for (int b = 0; b < 256; ++b) {
        // Built with an explicit length, so that byte 0 is tested as a character too.
        std::string s(1, char(b));
        ASSERT_EQ(Utf8ToCp1252(Cp1252ToUtf8(s)), s) << b;
    }
}

TEST(Cp1252, CharactersWithoutCodeAndBadUtf8BecomeReplacement) {
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xB9z"), "a?z");      // rupee sign
    EXPECT_EQ(Utf8ToCp1252("a\xF0\x9F\x98\x80z"), "a?z");  // emoji
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                  // cut sequence
    // The number of replacements depends on the fault: C0 AF gives two, the three bytes ED A0 80
    // below give one.
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");             // overlong
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80", '_'), "_");     // surrogate
    EXPECT_TRUE(Utf8FitsCp1252("\xE2\x82\xAC uro"));
    EXPECT_FALSE(Utf8FitsCp1252("\xE2\x82\xB9"));
}

TEST(Cp1252, LowerCase) {
    // D7 has to stay: adding 0x20, as for C4 to E4, would make it F7, another sign.
    EXPECT_EQ(Cp1252ToLower("Ab\xC4\xD6\xDC\xDF\xD7\x8A"), "ab\xE4\xF6\xFC\xDF\xD7\x9A");
}

TEST(Cp1252, QStringSideUsesTheSameTable) {
    for (int b = 0; b < 256; ++b) {
        std::string s(1, char(b));
        QString q = cp1252ToQString(s);
        ASSERT_EQ(q.size(), 1) << b;
        EXPECT_EQ(char32_t(q[0].unicode()), Cp1252ToCodePoint(static_cast<unsigned char>(b))) << b;
        ASSERT_EQ(qStringToCp1252(q), s) << b;
    }
    EXPECT_EQ(qStringToCp1252(QString::fromUtf8("a\xE2\x82\xB9z")), "a?z");      // rupee sign
    EXPECT_EQ(qStringToCp1252(QString::fromUtf8("a\xF0\x9F\x98\x80z")), "a?z");  // emoji: one '?' for the pair
}
