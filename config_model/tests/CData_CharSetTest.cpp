/*
 * Checks the two character sets, CHARSET_NAME and CHARSET_TEXT: which bytes belong to them, how
 * text is translated between code page 1252 and the telephone's codes, and in which order texts
 * sort. Membership, translation and collation are tested against the same character table of each
 * set, so a change to a table shows up in several tests. The helpers for bounded copying and for
 * recognising digits are covered at the end.
 */
#include "CData_CharSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TraceCapture.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    // Values above 127 are narrowed to char here, which lets the tables below list plain
    // hexadecimal codes.
    for (int c : b) s += char(c);
    return s;
}

}  // namespace

TEST(CharSet, Membership) {
    struct Case {
        int c;
        int name, text;
    };
    const Case cases[] = {
        {0xE9, 1, 0},                                            // é
        {' ', 1, 1},  {'\t', 0, 0}, {'A', 1, 1},  {0xB4, 0, 1},  // acute accent only in the text set
        {0x80, 1, 0},                                            // euro
        {'#', 1, 0},  {'/', 1, 1},  {0x00, 0, 0}, {0xFF, 0, 0}, {0xDF, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        // Compared with exactly 1 or 0, because the next test adds these results up to count
        // members.
        EXPECT_EQ(CData_CharSet::IsAllowedChar(uint8_t(c.c), CHARSET_NAME), c.name);
        EXPECT_EQ(CData_CharSet::IsAllowedChar(uint8_t(c.c), CHARSET_TEXT), c.text);
    }
}

TEST(CharSet, TablesHoldEveryCharacterOfTheSet) {
    EXPECT_EQ(std::string(CData_CharSet::GetCharTable(CHARSET_NAME)).size(), 128u);
    EXPECT_EQ(std::string(CData_CharSet::GetCharTable(CHARSET_TEXT)).size(), 84u);
    for (int set : {CHARSET_TEXT, CHARSET_NAME}) {
        std::string t = CData_CharSet::GetCharTable(set);
        int members = 0;
        // Starts at 1, since a zero byte ends the table and cannot be a member.
        for (int c = 1; c < 256; ++c) members += CData_CharSet::IsAllowedChar(uint8_t(c), set);
        // The 128 entries of the name table thus stand for 127 different characters, and the 84 of
        // the text table for 83.
        EXPECT_EQ(members + 1, int(t.size())) << "set " << set << ": only '/' stands twice";
        // The opposite direction: with the count above it shows that table and membership test
        // describe the same set.
        for (char c : t) EXPECT_TRUE(CData_CharSet::IsAllowedChar(uint8_t(c), set));
    }
}

TEST(CharSet, TranslationBothWays) {
    struct Case {
        const char* name;
        std::string pc, phone;
        int set;
    };
    const Case cases[] = {
        {"Mueller", "M\xFCller", Bytes({0x4D, 0x81, 0x6C, 0x6C, 0x65, 0x72}), CHARSET_NAME},
        {"euro", "\x80", "\xEE", CHARSET_NAME},
        {"O slash", "\xD8\xF8", "\xE8\xED", CHARSET_NAME},
        {"umlauts in text set", "\xC4\xE4\xD6\xF6\xDF\xDC\xFC", "\x8E\x84\x99\x94\xE1\x9A\x81", CHARSET_TEXT},
        {"e acute has no pair in text set", "\xE9", "\xE9", CHARSET_TEXT},
        {"ascii unchanged", "Abc 123", "Abc 123", CHARSET_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.pc;
        // Works in place, so the same string is translated to the telephone's codes and back
        // again.
        CData_CharSet::ToPhone(s, c.set);
        EXPECT_EQ(s, c.phone);
        CData_CharSet::FromPhone(s, c.set);
        EXPECT_EQ(s, c.pc);
    }
    // The two directions are not interchangeable. Code 0x80 is the euro on the PC side and leaves
    // as 0xEE, yet the same 0x80 arriving from the telephone becomes 0xC7.
    uint8_t b[] = {0x80};
    CData_CharSet::FromPhone(b, 1, CHARSET_NAME);
    EXPECT_EQ(b[0], 0xC7);  // telephone 80 is C cedilla
}

TEST(CharSet, EveryPairTranslatesBackToItself) {
    for (int set : {CHARSET_TEXT, CHARSET_NAME}) {
        // If each character returns to itself, no two of them can share a telephone code, so text
        // made of table characters is translated without loss.
        for (char c : std::string(CData_CharSet::GetCharTable(set))) {
            uint8_t b = uint8_t(c);
            CData_CharSet::ToPhone(&b, 1, set);
            CData_CharSet::FromPhone(&b, 1, set);
            EXPECT_EQ(b, uint8_t(c)) << "set " << set << " char " << int(uint8_t(c));
        }
    }
}

TEST(CharSet, CollationOrder) {
    struct Case {
        std::string a, b;
        int result;
    };
    // Letters sort by their place in the table, not by byte value: capital A umlaut comes after a
    // but before Z, and a acute before B. A capital precedes its small letter, and a text precedes
    // its own extensions.
    const Case cases[] = {
        {"Meier", "meier", -1}, {"Ab", "A", 1},    {"Zoe", "\xC4rger", 1}, {"", "", 0},      {"abc", "abc", 0},
        {"A", "Ab", -1},        {"a", "\xC4", -1}, {"\xE1", "B", -1},      {"", "A", -1},    {"Z", "z", -1},
        {"9", "A", -1},         {" ", "A", -1},    {"~", " ", -1},         {"A\t", "Az", 1},  // outside the set sorts
                                                                                              // after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(CData_CharSet::CollateCompare(c.a, c.b, CHARSET_NAME), c.result);
        // Swapping the arguments must exactly reverse the sign, so one row tests both orders.
        EXPECT_EQ(CData_CharSet::CollateCompare(c.b, c.a, CHARSET_NAME), -c.result);
    }
}

// Characters outside the set all weigh more than the set; among themselves they
// must still order consistently, or sorting breaks.
TEST(CharSet, CollationIsAStrictWeakOrderingOverAllBytes) {
    for (int set : {CHARSET_TEXT, CHARSET_NAME}) {
        std::vector<std::string> texts;
        // Every single byte except zero, and then the empty text: 256 texts, compared in all pairs
        // for each set.
        for (int c = 1; c < 256; ++c) texts.push_back(std::string(1, char(c)));
        texts.push_back("");
        for (const auto& a : texts) {
            for (const auto& b : texts) {
                int ab = CData_CharSet::CollateCompare(a, b, set);
                ASSERT_EQ(ab, -CData_CharSet::CollateCompare(b, a, set));
                // Only identical texts may compare as equal, even outside the set. For the empty
                // text, index 0 yields the terminating zero, so the message can be printed for it
                // too.
                ASSERT_EQ(ab == 0, a == b) << int(uint8_t(a[0])) << " " << int(uint8_t(b[0]));
            }
        }
        auto less = [set](const std::string& a, const std::string& b) {
            return CData_CharSet::CollateCompare(a, b, set) < 0;
        };
        std::sort(texts.begin(), texts.end(), less);
        // Neighbours must be strictly ascending after the sort, which would fail if the pairwise
        // results contradicted one another.
        for (size_t i = 1; i < texts.size(); ++i) ASSERT_TRUE(less(texts[i - 1], texts[i]));
        EXPECT_EQ(texts.front(), "");
        // The set comes first, in table order; two outside characters by code.
        EXPECT_EQ(texts[1][0], set == CHARSET_NAME ? '!' : ' ');
        EXPECT_EQ(CData_CharSet::CollateCompare("\x01", "\x02", set), -1);
        EXPECT_EQ(CData_CharSet::CollateCompare("\xFF", "\x01", set), 1);
    }
}

TEST(CharSet, MemcpycstrTakesAtMost101Bytes) {
    std::string s = "old";
    // One byte more than the limit, so the refused call below still has real data behind its
    // pointer.
    std::string data(102, 'x');
    EXPECT_EQ(memcpycstr(s, data.data(), 101), 1);
    EXPECT_EQ(s, std::string(101, 'x'));
    s = "old";
    // Data that is too long is refused, not cut, and the target keeps its old text.
    EXPECT_EQ(memcpycstr(s, data.data(), 102), 0);
    EXPECT_EQ(s, "old");
    EXPECT_EQ(memcpycstr(s, "ab\0cd", 5), 1);
    EXPECT_EQ(s, "ab");  // a zero byte ends the text
    // Length 0 succeeds and empties the target, whereas a negative length fails and changes
    // nothing.
    EXPECT_EQ(memcpycstr(s, "zz", 0), 1);
    EXPECT_EQ(s, "");
    s = "old";
    EXPECT_EQ(memcpycstr(s, "zz", -1), 0);
    EXPECT_EQ(s, "old");
}

TEST(CharSet, MemcpycstrTracesTooLargeData) {
    // The trace output produced inside the braces is collected in trace. The 150 bytes asked for
    // lie within the buffer, so it is the limit of 101 that is reported.
    TRACE_OF(trace, [] {
        std::string t;
        char big[200] = {};
        memcpycstr(t, big, 150);
    });
    EXPECT_NE(trace.find("CData_CharSet: memcpycstr() to large data!\r\n"), std::string::npos) << trace;
}

TEST(CharSet, DigitPredicates) {
    struct Case {
        int c;
        int digit, dial, comma;
    };
    const Case cases[] = {
        {'0', 1, 1, 1}, {'9', 1, 1, 1}, {'#', 0, 1, 0}, {'*', 0, 1, 0},
        {',', 0, 0, 1}, {'a', 0, 0, 0}, {' ', 0, 0, 0}, {0x100 + '5', 1, 1, 1},  // only the low byte counts
        {'/', 0, 0, 0}, {':', 0, 0, 0},
    };
    // The three tests differ only beyond the digits: # and * count for dialling, the comma for
    // amounts. The characters / and : lie directly beside 0 and 9 in ASCII and catch a range that
    // is one too wide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(IsDigit(c.c), c.digit);
        EXPECT_EQ(IsDialDigit(c.c), c.dial);
        EXPECT_EQ(IsDigitOrComma(c.c), c.comma);
    }
}
