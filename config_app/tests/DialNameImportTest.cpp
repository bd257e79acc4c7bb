/*
 * Tests the way from the bytes of a text file to the entries of the telephone book. CParse splits
 * the bytes into lines, columns and tokens, the two import functions build names and numbers from
 * them, and ReplaceDialNames puts the result into the book. The parser is tested by itself first,
 * then each import by a table of inputs, then the book with sorting, repeated import and the
 * conversion of its numbers. Neither a window nor an input file is needed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_CharSet.h"
#include "CParse.h"
#include "DialNameImport.h"

namespace {

using Entries = std::vector<ImportedDialName>;

// The false makes a parser that keeps a column in one piece, so a blank or a comma stays in the
// name. Extended passes true to have columns split into tokens, which it then joins with blanks.
Entries Simple(const std::string& bytes, SimpleImportOptions o = {}) {
    CParse parse = MakeImportParserFromBytes(bytes, false);
    return ImportSimple(parse, o);
}

Entries Extended(const std::string& bytes, ExtendedImportOptions o = {}) {
    CParse parse = MakeImportParserFromBytes(bytes, true);
    return ImportExtended(parse, o);
}

// Name in column 1, number in column 2 (0-based: 0 and 1).
SimpleImportOptions NameNumber() {
    SimpleImportOptions o;
    o.numberColumn = 1;
    return o;
}

}  // namespace

TEST(CParseTest, SplitsColumnsAndTokens) {
    // A TAB ends a column, a blank or comma ends a token, and a CR ends the line.
    CParse parse(CParse::Bytes{"ab cd\t\tx,y\rnext"}, nullptr, nullptr, nullptr, nullptr);
    // The result is 1 for a line closed by a CR and 0 for the rest at the end of the text. That
    // rest is still filled in, so a reading loop must use the line before it stops on 0.
    EXPECT_EQ(parse.NextLine(), 1);
    ASSERT_EQ(parse.GetColumns(), 3);
    EXPECT_EQ(parse.GetTokens(0), 2);
    EXPECT_EQ(parse.GetToken(0, 1), "cd");
    EXPECT_EQ(parse.GetTokens(1), 0);  // two TABs: an empty column
    EXPECT_EQ(parse.GetToken(2, 0), "x");
    EXPECT_EQ(parse.GetToken(2, 1), "y");
    // Column 5 does not exist. Asking for it gives an empty string, so callers need not check the
    // range first.
    EXPECT_EQ(parse.GetToken(5, 0), "");
    EXPECT_EQ(parse.GetLines(), 1);
    EXPECT_EQ(parse.NextLine(), 0);  // the text without line end still arrives
    EXPECT_EQ(parse.GetToken(0, 0), "next");
}

TEST(CParseTest, OverflowsAreCutNotFatal) {
    std::string line(60, 'a');
    // Together with the long first one this makes 56 columns, more than the parser can hold.
    for (int i = 0; i < 55; ++i) line += "\tz";
    CParse parse(CParse::Bytes{line + "\r"}, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(parse.NextLine(), 1);
    EXPECT_EQ(parse.GetToken(0, 0), std::string(50, 'a'));
    EXPECT_EQ(parse.GetColumns(), CParse::MAX_COLS + 1);
    // Columns 0 to 49 hold one text each. Index 50 is the last one there is and collects texts 50
    // to 55, which makes 6 tokens.
    EXPECT_EQ(parse.GetTokens(50), 6);  // further text stays in the last column

    std::string toks;
    for (int i = 0; i < 60; ++i) toks += "t ";
    CParse many(CParse::Bytes{toks}, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(many.NextLine(), 0);
    EXPECT_EQ(many.GetTokens(0), CParse::MAX_TOKS);
}

TEST(CParseTest, MissingFileIsNotOpen) {
    CParse parse("/nonexistent/dir/file.txt", nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(parse.IsOpen());
    // A parser without a file behaves like one with an empty text: no line and no tokens.
    EXPECT_EQ(parse.NextLine(), 0);
    EXPECT_EQ(parse.GetTokens(0), 0);
}

TEST(DialNameImportTest, SimpleImportTable) {
    struct Case {
        const char* what;
        std::string bytes;
        int firstLine;
        int maxEntries;
        Entries expected;
    };
    const std::string umlautUtf8 = "M\xC3\xBCller";  // two bytes for one letter
    std::string dropped;
    // The expected name is worked out with the same character rule the import is meant to follow,
    // byte by byte. The cast keeps bytes from 80 upwards positive where char is signed.
    for (char c : umlautUtf8)
        if (CData_CharSet::IsAllowedChar(uint8_t(c), CHARSET_NAME)) dropped += c;
    // A lone LF does not end a line. In that case the second column is "123", LF, "Bert", of which
    // the digits remain, and "456" falls into a third column that is not read. After CR LF the LF
    // starts the next line and is dropped from the name in the same way.
    const Case cases[] = {
        {"CR ends", "Anna\t123\rBert\t456\r", 0, 250, {{"Anna", "123"}, {"Bert", "456"}}},
        {"CR LF as CR", "Anna\t123\r\nBert\t456\r\n", 0, 250, {{"Anna", "123"}, {"Bert", "456"}}},
        {"LF only is one line", "Anna\t123\nBert\t456\n", 0, 250, {{"Anna", "123"}}},
        {"last line without end", "Anna\t123\rBert\t456", 0, 250, {{"Anna", "123"}, {"Bert", "456"}}},
        {"header skipped", "Name\tNummer\rAnna\t123\r", 1, 250, {{"Anna", "123"}}},
        {"first line 0 skips nothing", "Anna\t123\r", -1, 250, {{"Anna", "123"}}},
        {"empty lines skipped", "\r\rAnna\t123\r\r", 0, 250, {{"Anna", "123"}}},
        {"too few columns never takes the last number",
         "Anna\t123\rBert\rCarl\t789\r",
         0,
         250,
         {{"Anna", "123"}, {"Carl", "789"}}},
        {"maximum entries", "A\t1\rB\t2\rC\t3\rD\t4\r", 0, 3, {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"blank and comma stay in the name", "Miller, John\t0301\r", 0, 250, {{"Miller, John", "0301"}}},
        {"cut to 20 and 26",
         std::string(25, 'n') + "\t" + std::string(60, '1') + "\r",
         0,
         250,
         {{std::string(20, 'n'), std::string(26, '1')}}},
        {"UTF-8 bytes outside the name set dropped", umlautUtf8 + "\t5\r", 0, 250, {{dropped, "5"}}},
        {"letters in the number dropped", "Anna\t0-30 12a\r", 0, 250, {{"Anna", "03012"}}},
    };
    for (const Case& c : cases) {
        SimpleImportOptions o = NameNumber();
        o.firstLine = c.firstLine;
        o.maxEntries = c.maxEntries;
        EXPECT_EQ(Simple(c.bytes, o), c.expected) << c.what;
    }
}

TEST(DialNameImportTest, SimpleImportPrefixAndColumns) {
    SimpleImportOptions o;  // defaults: name column 1, number column 3
    // The prefix is put before the imported number, so 301 becomes 0301. The column x between name
    // and number is skipped.
    o.prefix = "0";
    EXPECT_EQ(Simple("Anna\tx\t301\r", o), (Entries{{"Anna", "0301"}}));
}

TEST(DialNameImportTest, ExtendedImportTable) {
    struct Case {
        const char* what;
        std::string bytes;
        ExtendedImportOptions options;
        Entries expected;
    };
    ExtendedImportOptions defaults;  // name tokens 1-4 of column 1, number column 3
    ExtendedImportOptions twoPerLine;
    twoPerLine.numberColumn = 1;
    // -1 switches a name part off, which leaves the first part alone.
    twoPerLine.nameColumn[1] = twoPerLine.nameColumn[2] = twoPerLine.nameColumn[3] = -1;
    // A record takes two columns, so the numbers of one line are read from columns 1, 3 and 5.
    // Bert without a number in the last record gives no entry.
    twoPerLine.columnsPerRecord = 2;
    ExtendedImportOptions swapped;
    swapped.numberColumn = 2;
    // The first part comes from column 1 and the second from column 0, so "John", "Miller" becomes
    // "Miller John".
    swapped.nameColumn[0] = 1;
    swapped.nameToken[0] = 0;
    swapped.nameColumn[1] = 0;
    swapped.nameToken[1] = 0;
    swapped.nameColumn[2] = swapped.nameColumn[3] = -1;
    ExtendedImportOptions noFirstPart = swapped;
    // With the first part off, the second one has to start the name without the joining blank.
    noFirstPart.nameColumn[0] = -1;
    const Case cases[] = {
        {"tokens joined", "Miller, John\tx\t0301\r", defaults, {{"Miller John", "0301"}}},
        {"several records a line",
         "Anna\t11\tBert\t22\tCarl\t33\r",
         twoPerLine,
         {{"Anna", "11"}, {"Bert", "22"}, {"Carl", "33"}}},
        {"incomplete last record", "Anna\t11\tBert\r", twoPerLine, {{"Anna", "11"}}},
        {"parts from columns", "John\tMiller\t55\r", swapped, {{"Miller John", "55"}}},
        {"no blank without first part", "John\tMiller\t55\r", noFirstPart, {{"John", "55"}}},
        {"empty line skipped", "\rAnna b\tx\t1\r", defaults, {{"Anna b", "1"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Extended(c.bytes, c.options), c.expected) << c.what;

    ExtendedImportOptions limited = twoPerLine;
    // The limit applies within a line too: the third record of this single line is left out.
    limited.maxEntries = 2;
    EXPECT_EQ(Extended("A\t1\tB\t2\tC\t3\r", limited).size(), 2u);
}

class DialNameBookTest : public ::testing::Test {
protected:
    CAppData app_;
    CData_All data_;
};

TEST_F(DialNameBookTest, ExportAfterImportReproducesTheBook) {
    // The names arrive unsorted, and one holds a comma and one number has signs, so the round trip
    // covers sorting as well as characters that a stricter split or filter would lose.
    ReplaceDialNames(data_, Simple("Zora\t99\rAnna\t12\rMiller, John\t*31#\r", NameNumber()));
    ASSERT_EQ(data_.m_AllDialName.GetCount(), 3u);
    std::string exported;  // name TAB number CR LF, as the export writes it
    CData_LstData& lst = data_.m_AllDialName.Lst();
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) {
        auto* e = dynamic_cast<CData_DialName*>(p);
        exported += e->Name + "\t" + e->MsnExt + "\r\n";
    }
    EXPECT_EQ(exported, "Anna\t12\r\nMiller, John\t*31#\r\nZora\t99\r\n");  // sorted

    CData_All again;
    // The exported lines end in CR LF. Reading them back must give an equal book, with no LF left
    // in the names.
    ReplaceDialNames(again, Simple(exported, NameNumber()));
    EXPECT_TRUE(again.m_AllDialName == data_.m_AllDialName);
}

TEST_F(DialNameBookTest, ImportReplacesTheBookEvenWithoutLines) {
    ReplaceDialNames(data_, Simple("A\t1\r", NameNumber()));
    ASSERT_EQ(data_.m_AllDialName.GetCount(), 1u);
    // This line has no number column and gives no entries. The old book is emptied all the same,
    // as the import replaces and does not merge.
    ReplaceDialNames(data_, Simple("Name only\r", NameNumber()));
    EXPECT_EQ(data_.m_AllDialName.GetCount(), 0u);
}

TEST(NumberConversionTest, Table) {
    struct Case {
        int mode;
        std::string prefix;
        // Both limits are exclusive: with longer 2 and shorter 6, numbers of 3 to 5 digits get the
        // prefix.
        int cut, longer, shorter;
        std::string number, expected;
    };
    const std::string n26(26, '1');
    // A conversion that would give an empty number or more than 26 characters leaves the number as
    // it is: 25 digits with "00" would be 27 and are kept, with "0" they make 26. The length
    // limits apply to adding a prefix, since 26 digits are still cut with shorter at 6.
    const Case cases[] = {
        // add prefix only to 3, 4 or 5 digits with the defaults
        {CONVERT_ADD_PREFIX, "0", 1, 2, 6, "12", "12"},
        {CONVERT_ADD_PREFIX, "0", 1, 2, 6, "123", "0123"},
        {CONVERT_ADD_PREFIX, "0", 1, 2, 6, "12345", "012345"},
        {CONVERT_ADD_PREFIX, "0", 1, 2, 6, "123456", "123456"},
        {CONVERT_ADD_PREFIX, "00", 1, 2, 30, std::string(25, '1'), std::string(25, '1')},  // past 26: kept
        {CONVERT_ADD_PREFIX, "0", 1, 2, 30, std::string(25, '1'), "0" + std::string(25, '1')},
        {CONVERT_STRIP_PREFIX, "030", 1, 2, 6, "030123", "123"},
        {CONVERT_STRIP_PREFIX, "030", 1, 2, 6, "030", "030"},  // only the prefix: kept
        {CONVERT_STRIP_PREFIX, "030", 1, 2, 6, "040123", "040123"},
        {CONVERT_CUT, "", 3, 2, 6, "12345", "45"},
        {CONVERT_CUT, "", 3, 2, 6, "123", "123"},  // would be empty: kept
        {CONVERT_CUT, "", 3, 2, 6, "12", "12"},
        {CONVERT_CUT, "", 1, 2, 6, n26, std::string(25, '1')},
    };
    for (const Case& c : cases) {
        NumberConversion conv{c.mode, c.prefix, c.cut, c.longer, c.shorter};
        EXPECT_EQ(ConvertNumber(c.number, conv), c.expected) << c.mode << " " << c.number;
    }
}

TEST_F(DialNameBookTest, ConvertNumbersChangesEveryEntry) {
    ReplaceDialNames(data_, Simple("A\t301\rB\t12\rC\t4711\r", NameNumber()));
    // The default mode adds a prefix within the default limits, so just the prefix is set here.
    NumberConversion conv;
    conv.prefix = "0";
    // The result counts the changed numbers: 301 and 4711 get the 0, while 12 has two digits and
    // is passed over.
    EXPECT_EQ(ConvertNumbers(data_, conv), 2);
    std::vector<std::string> numbers;
    CData_LstData& lst = data_.m_AllDialName.Lst();
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) numbers.push_back(dynamic_cast<CData_DialName*>(p)->MsnExt);
    EXPECT_EQ(numbers, (std::vector<std::string>{"0301", "12", "04711"}));
}
