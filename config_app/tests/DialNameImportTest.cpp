/*
 * These tests feed small tab-separated texts and special files to the dial-name import and check
 * it stage by stage: the line parser, the simple and extended importers, the import run that adds
 * encoding and statistics, the phone book that takes the entries, and the number conversion. Most
 * tests loop over a table whose first text labels the row in a failure message. Input mostly comes
 * as bytes in memory, and real paths are opened only where refusal to read is the subject. Column
 * numbers in the options count from 0, and -1 in a name column switches that part off.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Goes straight from bytes to entries. Tests that look at encoding, missing characters or
// statistics call RunImport instead, because this route returns the entries alone.
Entries Simple(const std::string& bytes, SimpleImportOptions o = {}) {
    CParse parse = MakeImportParserFromBytes(bytes, false);
    return ImportSimple(parse, o);
}

// Differs from Simple in the parser's second argument as well as in the importer, so the two
// helpers must not share one parser setup.
Entries Extended(const std::string& bytes, ExtendedImportOptions o = {}) {
    CParse parse = MakeImportParserFromBytes(bytes, true);
    return ImportExtended(parse, o);
}

// Name in column 1, number in column 2 (0-based: 0 and 1).
SimpleImportOptions NameNumber() {
    SimpleImportOptions o;
    // The default number column is 2, so a file with just a name and a number needs this set to 1.
    o.numberColumn = 1;
    return o;
}

}  // namespace

TEST(CParseTest, SplitsColumnsAndTokens) {
    // TAB separates columns, blank and comma separate tokens within a column, and CR ends the
    // line. The first line thus gives the columns "ab cd", empty and "x,y".
    CParse parse(CParse::Bytes{"ab cd\t\tx,y\rnext"}, nullptr, nullptr, nullptr, nullptr);
    // The result tells whether a line end was found, not whether there was text. A reading loop
    // that stops at 0 without looking at the columns would lose "next" below.
    EXPECT_EQ(parse.NextLine(), 1);
    ASSERT_EQ(parse.GetColumns(), 3);
    EXPECT_EQ(parse.GetTokens(0), 2);
    EXPECT_EQ(parse.GetToken(0, 1), "cd");
    EXPECT_EQ(parse.GetTokens(1), 0);  // two TABs: an empty column
    EXPECT_EQ(parse.GetToken(2, 0), "x");
    EXPECT_EQ(parse.GetToken(2, 1), "y");
    // A column past the end reads as an empty string, so a caller may ask for a column that a
    // short line lacks.
    EXPECT_EQ(parse.GetToken(5, 0), "");
    EXPECT_EQ(parse.GetLines(), 1);
    EXPECT_EQ(parse.NextLine(), 0);  // the text without line end still arrives
    EXPECT_EQ(parse.GetToken(0, 0), "next");
}

TEST(CParseTest, OverflowsAreCutNotFatal) {
    std::string line(60, 'a');
    // With the column of a's this makes 56 columns, more than the parser keeps.
    for (int i = 0; i < 55; ++i) line += "\tz";
    CParse parse(CParse::Bytes{line + "\r"}, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(parse.NextLine(), 1);
    // A token is cut at 50 characters and the other ten a's are dropped. They do not spill into a
    // further token.
    EXPECT_EQ(parse.GetToken(0, 0), std::string(50, 'a'));
    EXPECT_EQ(parse.GetColumns(), CParse::MAX_COLS + 1);
    // Column 0 holds the a's and column k the k-th z. Column 50 is the last one, so it collects
    // the 50th to the 55th z, which makes 6 tokens.
    EXPECT_EQ(parse.GetTokens(50), 6);  // further text stays in the last column

    std::string toks;
    // 60 tokens in one column, without a line end. NextLine therefore returns 0, yet the tokens
    // can be read, and their count stops at the maximum.
    for (int i = 0; i < 60; ++i) toks += "t ";
    CParse many(CParse::Bytes{toks}, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(many.NextLine(), 0);
    EXPECT_EQ(many.GetTokens(0), CParse::MAX_TOKS);
}

// A parser whose file could not be opened can still be called: it reports no line and no tokens,
// so callers need no special path to stay out of trouble.
TEST(CParseTest, MissingFileIsNotOpen) {
    CParse parse("/nonexistent/dir/file.txt", nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(parse.IsOpen());
    EXPECT_EQ(parse.NextLine(), 0);
    EXPECT_EQ(parse.GetTokens(0), 0);
}

TEST(DialNameImportTest, SimpleImportTable) {
    struct Case {
        const char* what;
        std::string bytes;
        // Number of lines to pass over before importing. 0 and -1 both skip nothing, 1 skips a
        // single header line.
        int firstLine;
        int maxEntries;
        Entries expected;
    };
    const std::string umlautUtf8 = "M\xC3\xBCller";  // two bytes for one letter
    std::string dropped;
    // The expected name is worked out with the same character test that guards names, so the row
    // holds whatever that table allows. The cast matters because a plain char may be signed, and
    // 0xC3 would then turn negative.
    for (char c : umlautUtf8)
        if (CData_CharSet::IsAllowedChar(uint8_t(c), CHARSET_NAME)) dropped += c;
    // A few rows need a second look. With LF only, "Bert" falls into the number column behind 123
    // and leaves no trace there, so one entry remains. In the row with too few columns, "Bert" has
    // no number, and the 123 of the line before must not be carried over to it. In the last row
    // "0-30 12a" loses the hyphen, the blank and the letter and becomes "03012".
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
        // Options are built anew for each row, so no limit or first line leaks from one case into
        // the next.
        SimpleImportOptions o = NameNumber();
        o.firstLine = c.firstLine;
        o.maxEntries = c.maxEntries;
        EXPECT_EQ(Simple(c.bytes, o), c.expected) << c.what;
    }
}

TEST(DialNameImportTest, SimpleImportPrefixAndColumns) {
    SimpleImportOptions o;  // defaults: name column 1, number column 3
    // The prefix goes in front of the imported number: "301" from column 2 becomes "0301", while
    // the "x" in column 1 is passed over.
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
    // Leaves the first name part alone, so the name is a single token and the next record's
    // columns are not drawn into it.
    twoPerLine.nameColumn[1] = twoPerLine.nameColumn[2] = twoPerLine.nameColumn[3] = -1;
    // Each further record is read two columns to the right. Anna and 11 are columns 0 and 1, Bert
    // and 22 are 2 and 3. When the line ends after "Bert", that record has no number and gives no
    // entry.
    twoPerLine.columnsPerRecord = 2;
    ExtendedImportOptions swapped;
    swapped.numberColumn = 2;
    // The first name part comes from column 1 and the second from column 0, so "John", "Miller"
    // gives "Miller John".
    swapped.nameColumn[0] = 1;
    swapped.nameToken[0] = 0;
    swapped.nameColumn[1] = 0;
    swapped.nameToken[1] = 0;
    swapped.nameColumn[2] = swapped.nameColumn[3] = -1;
    ExtendedImportOptions noFirstPart = swapped;
    // Without a first part the remaining one must stand alone. A joiner that put a blank before
    // each later part would give " John".
    noFirstPart.nameColumn[0] = -1;
    // The extended import builds names from tokens, so the comma in "Miller, John" disappears,
    // whereas the simple import keeps it.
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
    // The limit counts entries, not lines: it has to take effect in the middle of this line, after
    // the second of three records.
    limited.maxEntries = 2;
    EXPECT_EQ(Extended("A\t1\tB\t2\tC\t3\r", limited).size(), 2u);
}

// Checks that the encoding is told from the bytes alone and that names arrive in code page 1252
// either way. Characters that cannot be kept are dropped from the name and listed in UTF-8, even
// when the file itself was code page 1252: byte C8 is reported as C3 88.
TEST(DialNameImportTest, FileEncodingsAreConvertedToTheNameSet) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        std::string name;     // code page 1252
        std::string missing;  // UTF-8
    };
    const Case cases[] = {
        {"UTF-8", "M\xC3\xBCller\t0301\r", true, "M\xFCller", ""},
        {"UTF-8 with BOM", "\xEF\xBB\xBFM\xC3\xBCller\t0301\r", true, "M\xFCller", ""},
        {"code page 1252", "M\xFCller\t0301\r", false, "M\xFCller", ""},
        {"euro sign in UTF-8", "\xE2\x82\xAC Bank\t0301\r", true, "\x80 Bank", ""},
        {"no equivalent: outside the code page", "\xC5\x81ukasz\t0301\r", true, "ukasz", "\xC5\x81"},
        {"no equivalent: in the code page, not in the name set", "Cr\xC8me\t0301\r", false, "Crme", "\xC3\x88"},
        {"each reported once", "\xC8v\xC8\t1\r\xC8x\t2\r", false, "v", "\xC3\x88"},
        {"an unused column is not looked at", "Anna\t\xC8\t0301\r", false, "Anna", ""},
    };
    for (const Case& c : cases) {
        const ImportFile file = ImportFileFromBytes(c.bytes);
        EXPECT_EQ(file.utf8, c.utf8) << c.what;
        SimpleImportOptions o = NameNumber();
        // The row's label decides the number column here, so a row whose text contains "unused"
        // reads its number from column 2. Rewording that label changes what the row tests.
        if (std::string(c.what).find("unused") != std::string::npos) o.numberColumn = 2;
        const ImportResult r = RunImport(file, o);
        // Must stop the test, since the next check reads the first entry.
        ASSERT_FALSE(r.entries.empty()) << c.what;
        EXPECT_EQ(r.entries[0].Name, c.name) << c.what;
        EXPECT_EQ(r.missingChars, c.missing) << c.what;
    }
    // The extended import takes the same conversion.
    const ImportResult ext = RunImport(ImportFileFromBytes("J\xC3\xB6rg \xC5\x81\xC3\xB3"
                                                           "d\xC5\xBA\tx\t1\r"),
                                       ExtendedImportOptions{});
    ASSERT_EQ(ext.entries.size(), 1u);
    EXPECT_EQ(ext.entries[0].Name,
              "J\xF6rg \xF3"
              "d");
    // Both lost letters are collected over the whole name, in the order they occur.
    EXPECT_EQ(ext.missingChars, "\xC5\x81\xC5\xBA");
}

// A skipped line is one that has text but gives no entry: the header, whose number column holds no
// digits, and "Bert" without a number. The limit flag means that lines were left unread, so two
// entries with a limit of two do not set it, and the line left over is not counted as skipped.
TEST(DialNameImportTest, StatsCountSkippedLinesAndTheLimit) {
    struct Case {
        const char* what;
        std::string bytes;
        int maxEntries;
        size_t entries;
        int skipped;
        bool limit;
    };
    const Case cases[] = {
        {"header and a name without number", "Name\tNummer\rAnna\t1\rBert\r\r", 250, 1, 2, false},
        {"empty lines are not skipped lines", "\r\rAnna\t1\r\r", 250, 1, 0, false},
        {"limit with lines left", "A\t1\rB\t2\rC\t3\r", 2, 2, 0, true},
        {"limit exactly reached", "A\t1\rB\t2\r", 2, 2, 0, false},
    };
    for (const Case& c : cases) {
        SimpleImportOptions o = NameNumber();
        o.maxEntries = c.maxEntries;
        const ImportResult r = RunImport(ImportFileFromBytes(c.bytes), o);
        EXPECT_EQ(r.entries.size(), c.entries) << c.what;
        EXPECT_EQ(r.stats.skippedLines, c.skipped) << c.what;
        EXPECT_EQ(r.stats.limitReached, c.limit) << c.what;
    }
    ExtendedImportOptions two;
    two.numberColumn = 1;
    two.nameColumn[1] = two.nameColumn[2] = two.nameColumn[3] = -1;
    two.columnsPerRecord = 2;
    // The first line gives two entries from one line. The second has a single column, gives none
    // and counts as one skipped line.
    const ImportResult ext = RunImport(ImportFileFromBytes("A\t1\tB\t2\rnur Text\r"), two);
    EXPECT_EQ(ext.entries.size(), 2u);
    EXPECT_EQ(ext.stats.skippedLines, 1);
}

// The last argument is the column to keep when there is nothing better to propose. Column 1 is
// proposed only if the lines from firstLine on have a second column and none has a third, which is
// why a three-column header stops counting once it is skipped.
TEST(DialNameImportTest, ProposesTheSecondColumnForTwoColumnFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        int firstLine;
        int expected;
    };
    const Case cases[] = {
        {"the program's export", "Anna\t0301\r\nBert\t0402\r\n", 0, 1},
        {"three columns keep the default", "Anna\tFirma\t0301\r", 0, 2},
        {"one line with a third column is enough", "Anna\t0301\rBert\tx\t0402\r", 0, 2},
        {"the third column only in a header before the first line", "a\tb\tc\rAnna\t0301\r", 1, 1},
        {"one column: nothing to propose", "Anna\rBert\r", 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposeNumberColumn(ImportFileFromBytes(c.bytes), c.firstLine, 2), c.expected) << c.what;
}

TEST(DialNameImportTest, ReadingRefusesWhatIsNotARegularFile) {
    const std::string dir = ::testing::TempDir() + "/import-special";
    // Clears what a broken-off run left behind, since mkfifo fails if the name already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.txt";
    // One byte over the limit. The temporary stream is closed at the end of this statement, so the
    // file has its full size before it is read.
    std::ofstream(big, std::ios::binary) << std::string(ImportFile::MAX_BYTES + 1, 'a');
    struct Case {
        std::string path;
        plat::UserFileError error;
    };
    const Case cases[] = {
        {dir, plat::UserFileError::NotRegular},
        {fifo, plat::UserFileError::NotRegular},  // no writer: must not block
        {"/dev/zero", plat::UserFileError::NotRegular},
        {big, plat::UserFileError::TooLarge},
        {dir + "/missing.txt", plat::UserFileError::NotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadImportFile(c.path).error, c.error) << c.path;
        // The parser of the file path refuses them too, and throws nothing.
        CParse parse = MakeImportParser(c.path, false);
        EXPECT_FALSE(parse.IsOpen()) << c.path;
        EXPECT_EQ(parse.NextLine(), 0);
    }
    std::filesystem::remove_all(dir);
}

// The phone-book tests change data_ alone. app_ is declared before it, so it is constructed first
// and destroyed last.
class DialNameBookTest : public ::testing::Test {
protected:
    CAppData app_;
    CData_All data_;
};

// A round trip: import, write the text the way the export does, import again and compare the
// books. The comma, the blank, * and # are in the input because a character lost on the way would
// show here.
TEST_F(DialNameBookTest, ExportAfterImportReproducesTheBook) {
    ReplaceDialNames(data_, Simple("Zora\t99\rAnna\t12\rMiller, John\t*31#\r", NameNumber()));
    ASSERT_EQ(data_.m_AllDialName.GetCount(), 3u);
    std::string exported;  // name TAB number CR LF, as the export writes it
    CData_LstData& lst = data_.m_AllDialName.Lst();
    // The list keeps the position of the walk itself, since GetNext takes no argument. A second
    // walk over the same list inside this loop would disturb it.
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) {
        auto* e = dynamic_cast<CData_DialName*>(p);
        exported += e->Name + "\t" + e->MsnExt + "\r\n";
    }
    EXPECT_EQ(exported, "Anna\t12\r\nMiller, John\t*31#\r\nZora\t99\r\n");  // sorted

    CData_All again;
    ReplaceDialNames(again, Simple(exported, NameNumber()));
    EXPECT_TRUE(again.m_AllDialName == data_.m_AllDialName);
}

TEST_F(DialNameBookTest, ImportReplacesTheBookEvenWithoutLines) {
    // Fills the book first, so that the count of 0 further down proves that entries were removed.
    // An import without a usable line replaces the book with nothing, it does not leave the old
    // one standing.
    ReplaceDialNames(data_, Simple("A\t1\r", NameNumber()));
    ASSERT_EQ(data_.m_AllDialName.GetCount(), 1u);
    ReplaceDialNames(data_, Simple("Name only\r", NameNumber()));
    EXPECT_EQ(data_.m_AllDialName.GetCount(), 0u);
}

// longer and shorter are exclusive bounds and only matter when a prefix is added: 2 and 6 let
// through 3 to 5 digits. "030123" has six digits and still loses its prefix, and the 26-digit
// number is still cut. A conversion whose result would be empty or longer than 26 characters
// leaves the number alone: "00" before 25 digits would make 27.
TEST(NumberConversionTest, Table) {
    struct Case {
        int mode;
        std::string prefix;
        int cut, longer, shorter;
        std::string number, expected;
    };
    const std::string n26(26, '1');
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
        // The values are matched by position. The last three are all numbers, so changing their
        // order in the struct would still compile and mix up the bounds.
        NumberConversion conv{c.mode, c.prefix, c.cut, c.longer, c.shorter};
        EXPECT_EQ(ConvertNumber(c.number, conv), c.expected) << c.mode << " " << c.number;
    }
}

TEST_F(DialNameBookTest, ConvertNumbersChangesEveryEntry) {
    ReplaceDialNames(data_, Simple("A\t301\rB\t12\rC\t4711\r", NameNumber()));
    NumberConversion conv;
    conv.prefix = "0";
    // Counts the numbers that changed, not those looked at: 301 and 4711 get the prefix, while 12
    // is too short and stays.
    EXPECT_EQ(ConvertNumbers(data_, conv), 2);
    std::vector<std::string> numbers;
    CData_LstData& lst = data_.m_AllDialName.Lst();
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) numbers.push_back(dynamic_cast<CData_DialName*>(p)->MsnExt);
    EXPECT_EQ(numbers, (std::vector<std::string>{"0301", "12", "04711"}));
}
