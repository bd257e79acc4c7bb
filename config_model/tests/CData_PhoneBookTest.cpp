// Phone-book entries, the count record and the phone book with its three file
// layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_AllDialName.h"
#include "RecordTestSupport.h"
#include "ResourceLibrary.h"

using namespace testing_support;
using namespace record_testing;

namespace {

// The fields are assigned directly and pass through no text filter, so a test can also build
// entries that a file or a telephone would not deliver. The default loudness of 3 is also what an
// entry gets when its old file section names none.
CData_DialName Entry(int index, const std::string& name, const std::string& number, int loud = 3, int melody = 0,
                     int msnGo = 0) {
    CData_DialName e;
    e.SetIndex(index);
    e.Name = name;
    e.MsnExt = number;
    e.Loud = loud;
    e.MelodyExt = melody;
    e.MsnGo = msnGo;
    return e;
}

// The entries of a phone book as (index, name, number).
struct Row {
    // The defaulted comparison lets whole lists of rows be compared in one expectation, so order
    // and length are checked along with the contents.
    int index;
    std::string name, number;
    bool operator==(const Row&) const = default;
};
// GetNext takes no position, so the list itself holds the place of the walk. Don't start a second
// walk over the same book inside this loop.
std::vector<Row> Rows(CData_AllDialName& book) {
    std::vector<Row> rows;
    for (CData* r = book.Lst().GetFirst(); r; r = book.Lst().GetNext()) {
        auto* e = static_cast<CData_DialName*>(r);
        rows.push_back({e->GetIndex(), e->Name, e->MsnExt});
    }
    return rows;
}

// Members are built in the order of declaration and destroyed in reverse, so the temporary session
// exists before the application data and outlives it.
class PhoneBook : public ::testing::Test {
protected:
    std::filesystem::path Path(const char* name = "pb.Zrn") const { return session.root() / name; }

    plat::testing::TempSession session;
    CAppData app;  // the program's application data while the test runs
};

// ---- entry blocks
// ------------------------------------------------------------

TEST_F(PhoneBook, EntryBlockWithAndWithoutMsnGo) {
    CData_DialName e = Entry(7, "M\xFCller", "0301234", 5, 2, 3);
    app.m_bPropMsnGo = 0;
    // After the two head bytes come index 7, melody 2 and loudness 5, then name and number, both
    // led by a length byte. The umlaut is 0xFC in memory but 0x81 in the block, so the name is
    // converted and not just copied.
    const Bytes plain = Concat({{0x21, 0x01, 7, 2, 5}, {6, 0x4D, 0x81, 0x6C, 0x6C, 0x65, 0x72}, Text("0301234")});
    EXPECT_EQ(Build(e, DATADIR_DATA), plain);
    app.m_bPropMsnGo = 1;
    // With the property set, one more byte (3) stands between loudness and name. Everything behind
    // it moves by one, so building and decoding must run under the same setting.
    const Bytes withGo = Concat({{0x21, 0x01, 7, 2, 5, 3}, {6, 0x4D, 0x81, 0x6C, 0x6C, 0x65, 0x72}, Text("0301234")});
    EXPECT_EQ(Build(e, DATADIR_DATA), withGo);

    CData_DialName back;
    // The index is a precondition for decoding, not a result of it: a block for another index is
    // refused.
    back.SetIndex(7);
    EXPECT_EQ(Decode(back, withGo), int(withGo.size()));
    EXPECT_TRUE(back == e);

    // A request has 0x00 where data has 0x01 and ends after the index. The short request is the
    // single byte 0x20, which is the first byte of the count record and not of an entry.
    EXPECT_EQ(Build(e, DATADIR_REQUEST), (Bytes{0x21, 0x00, 7}));
    EXPECT_EQ(Build(e, DATADIR_SHORTREQ), (Bytes{0x20}));
}

TEST_F(PhoneBook, ReceivedTextsAreHeldToTheirFileForm) {
    app.m_bPropMsnGo = 0;
    struct Case {
        const char* what;
        Bytes name, number;
        std::string expectName, expectNumber;
    };
    // In the last case 26 bytes are taken as the number: the four remaining "n", the length byte
    // 30 and 21 nines. Filtering then leaves the 21 nines.
    const Case cases[] = {
        {"line breaks", Text("Anna\r\nB"), Text("12\r\n34"), "AnnaB", "1234"},
        {"section bracket", Text("[X]"), Text("5]6"), "[X]", "56"},  // brackets are in the name set
        {"tabulator and letters", Text("a\tb"), Text("0-1 x2"), "ab", "012"},
        {"oversize number", Text("Anna"), Text(std::string(30, '9')), "Anna", std::string(26, '9')},
        // The number is read right behind the 20 name bytes taken: its length
        // byte is the 21st "n", and what is no dial digit is dropped.
        {"oversize name", Text(std::string(25, 'n')), Text(std::string(30, '9')), std::string(20, 'n'),
         std::string(21, '9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CData_DialName e;
        e.SetIndex(0);
        // Melody 1 and loudness 4 are in range and there is no MsnGo byte, so only the two texts
        // can need a repair.
        Bytes block = Concat({{0x21, 0x01, 0, 1, 4}, c.name, c.number});
        EXPECT_GT(Decode(e, block), 0);
        EXPECT_EQ(e.Name, c.expectName);
        EXPECT_EQ(e.MsnExt, c.expectNumber);
    }
}

TEST_F(PhoneBook, ReceivedValuesAreHeldToTheirRanges) {
    app.m_bPropMsnGo = 1;
    CData_DialName e;
    e.SetIndex(0);
    // Melody 22, loudness 7 and MsnGo 11 are each one above the limit. They become 0 instead of
    // the nearest valid value, and the block still counts as read: 6 bytes plus twice a length
    // byte with one character gives 10.
    ASSERT_EQ(Decode(e, Concat({{0x21, 0x01, 0, 22, 7, 11}, Text("A"), Text("1")})), 10);
    EXPECT_EQ(e.MelodyExt, 0);
    EXPECT_EQ(e.Loud, 0);
    EXPECT_EQ(e.MsnGo, 0);
    // The same entry takes the highest valid values next, which shows that the limits themselves
    // are included.
    ASSERT_EQ(Decode(e, Concat({{0x21, 0x01, 0, 21, 6, 10}, Text("A"), Text("1")})), 10);
    EXPECT_EQ(e.MelodyExt, 21);
    EXPECT_EQ(e.Loud, 6);
    EXPECT_EQ(e.MsnGo, 10);
}

TEST_F(PhoneBook, ShortOrForeignEntryBlocksChangeNothing) {
    app.m_bPropMsnGo = 1;
    CData_DialName e = Entry(2, "Bert", "555");
    Bytes good = Build(e, DATADIR_DATA);
    // The first block lacks the last byte of the number, the second ends after the loudness and so
    // before the MsnGo byte, and the third is a request instead of data.
    std::vector<Bytes> bad = {
        Bytes(good.begin(), good.end() - 1), Bytes(good.begin(), good.begin() + 5), {0x21, 0x00, 2}};
    Bytes other = good;
    // Byte 2 holds the index, so this block is complete but meant for entry 3.
    other[2] = 3;
    bad.push_back(other);
    for (const Bytes& b : bad) {
        // Name and number differ from those in the blocks, so values stored before the block was
        // found to be bad would show in the comparison.
        CData_DialName target = Entry(2, "Old", "1");
        const CData_DialName before = target;
        EXPECT_EQ(Decode(target, b), 0);
        EXPECT_TRUE(target == before);
    }
}

TEST_F(PhoneBook, CountBlock) {
    CData_DialNameBasic c;
    c.Count = 250;
    EXPECT_EQ(Build(c, DATADIR_DATA), (Bytes{0x20, 0x01, 250}));
    EXPECT_EQ(Build(c, DATADIR_REQUEST), (Bytes{0x20, 0x00}));
    CData_DialNameBasic back;
    // The result is the number of bytes used. The block without its count byte gives 0 and leaves
    // the 17 read here in place.
    EXPECT_EQ(Decode(back, {0x20, 0x01, 17}), 3);
    EXPECT_EQ(back.Count, 17);
    EXPECT_EQ(Decode(back, {0x20, 0x01}), 0);
    EXPECT_EQ(back.Count, 17);
}

TEST_F(PhoneBook, EntryColumns) {
    app.m_bPropMsnGo = 1;
    struct Case {
        int column;
        CData_DialName e;
        std::string text;
    };
    // Melodies 0 and 1 show as resource texts. Higher ones show one less than the stored value, so
    // 21 appears as "20".
    const Case cases[] = {
        {0, Entry(0, "Anna", "1"), "Anna"},
        {1, Entry(0, "Anna", "0301"), "0301"},
        {2, Entry(0, "A", "1", 6), "6"},
        {3, Entry(0, "A", "1", 3, 0), plat::loadResString(280)},
        {3, Entry(0, "A", "1", 3, 1), plat::loadResString(281)},
        {3, Entry(0, "A", "1", 3, 21), "20"},
        {4, Entry(0, "A", "1", 3, 0, 0), plat::loadResString(282)},
        // Without a current configuration, and for values beyond the ten MSN sets
        // that only a telephone can send, the MSN shows by its number.
        {4, Entry(0, "A", "1", 3, 0, 2), plat::loadResString(284) + "-2"},
        {4, Entry(0, "A", "1", 3, 0, 200), plat::loadResString(284) + "-200"},
        {5, Entry(0, "A", "1"), "Inf 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.e.GetText(c.column), c.text);
    }
    // Without the property the MSN column stays empty, even though this entry holds MsnGo 2.
    app.m_bPropMsnGo = 0;
    EXPECT_EQ(Entry(0, "A", "1", 3, 0, 2).GetText(4), "");
}

TEST_F(PhoneBook, EntryColumnShowsTheMsnOfTheCurrentConfiguration) {
    app.m_bPropMsnGo = 1;
    CData_All current;
    // MsnGo counts the sets from 1 while the array starts at 0, so MsnGo 2 shows set [1] and MsnGo
    // 10 shows set [9]. 0 is left for the resource text without a number.
    current.m_AllCfg.m_MsnPara[1].Msn = "123";
    current.m_AllCfg.m_MsnPara[1].Txt = "Home";
    current.m_AllCfg.m_MsnPara[9].Txt = "Last";
    current.m_AllCfg.m_MsnPara[9].Msn = "999";
    CData_All::SetCurrent(&current);
    EXPECT_EQ(Entry(0, "A", "1", 3, 0, 2).GetText(4), "Home (123)");
    EXPECT_EQ(Entry(0, "A", "1", 3, 0, 10).GetText(4), "Last (999)");
    EXPECT_EQ(Entry(0, "A", "1", 3, 0, 3).GetText(4), plat::loadResString(284) + "-3");  // set 2 has no number
    EXPECT_EQ(Entry(0, "A", "1", 3, 0, 11).GetText(4), plat::loadResString(284) + "-11");
    // The current configuration is a local object, so the pointer is cleared while the object
    // still exists. Later tests would otherwise find a pointer to a destroyed configuration.
    CData_All::SetCurrent(nullptr);
}

// ---- entry file layouts
// ------------------------------------------------------

TEST_F(PhoneBook, EntryWritesOnlyTheCurrentLayout) {
    // The program version decides whether MsnGo is written: 2100 writes the line, 1999 leaves it
    // out although the entry holds 2.
    app.m_nVersion = 2100;
    CData_DialName e = Entry(0, "Anna", "0301", 4, 5, 2);
    EXPECT_EQ(WriteRecords(Path(), {&e}),
              "\r\n[DialName_00000000]\r\nMelodyExt=5\r\nLoud=4\r\nName="
              "Anna\r\nMsnExt=0301\r\nMsnGo=2\r\n");
    app.m_nVersion = 1999;
    EXPECT_EQ(WriteRecords(Path(), {&e}),
              "\r\n[DialName_00000000]\r\nMelodyExt=5\r\nLoud=4\r\nName="
              "Anna\r\nMsnExt=0301\r\n");
    CData::File().Open(0);
    // The older layouts can be read but not written. The call returns 0 for them and for layout
    // number 3, and nothing may reach the file.
    EXPECT_EQ(e.MoveFile(MOVEFILE_WRITE, DIALNAME_LAYOUT_NUMBERED), 0);
    EXPECT_EQ(e.MoveFile(MOVEFILE_WRITE, DIALNAME_LAYOUT_OFFSET), 0);
    EXPECT_EQ(e.MoveFile(MOVEFILE_WRITE, 3), 0);
    CData::File().Close();
    EXPECT_EQ(Slurp(Path()), "");
}

// ---- the phone book
// ------------------------------------------------------------

std::string CurrentSection(int index, const std::string& name, const std::string& number, int loud = 3,
                           int melody = 0) {
    char header[40];
    // The section number has eight upper-case hexadecimal digits, so entry 250 is
    // DialName_000000FA. The header takes 23 characters and the closing zero, which fits the
    // buffer.
    std::snprintf(header, sizeof header, "\r\n[DialName_%08X]\r\n", index);
    // Key order and line ends match what the book writes for version 2100, since one test compares
    // these texts with a written file byte by byte.
    return header + ("MelodyExt=" + std::to_string(melody) + "\r\nLoud=" + std::to_string(loud) + "\r\nName=" + name +
                     "\r\nMsnExt=" + number + "\r\nMsnGo=0\r\n");
}

TEST_F(PhoneBook, EntryWithoutNumberIsSkippedNotTheEnd) {
    app.m_nVersion = 2100;
    // Indices are given anew after reading: with Carl left out, Dora moves from section 3 to index
    // 2 and Emil from 4 to 3.
    const std::string file = CurrentSection(0, "Anna", "1") + CurrentSection(1, "Bert", "2") +
                             CurrentSection(2, "Carl", "") + CurrentSection(3, "Dora", "4") +
                             CurrentSection(4, "Emil", "5") + CurrentSection(6, "Hidden", "7");
    CData_AllDialName book;
    ReadRecords(Path(), file, {&book});
    // Entry 2 has no number; the gap at 5 ends the book.
    EXPECT_EQ(Rows(book), (std::vector<Row>{{0, "Anna", "1"}, {1, "Bert", "2"}, {2, "Dora", "4"}, {3, "Emil", "5"}}));
}

TEST_F(PhoneBook, UnnamedEntriesAreNamedInFileOrderThenSorted) {
    app.m_nVersion = 2100;
    // The counter runs over the unnamed entries and not over the sections, so section 2 becomes
    // A_001. Naming comes before sorting, otherwise number "10" would have become A_000. The order
    // ignores case by lower-case letters: "_" (0x5F) sorts before "n" (0x6E) but would sort after
    // "N" (0x4E).
    const std::string file = CurrentSection(0, "", "30") + CurrentSection(1, "Zoe", "2") + CurrentSection(2, "", "10") +
                             CurrentSection(3, "anna", "99");
    CData_AllDialName book;
    ReadRecords(Path(), file, {&book});
    EXPECT_EQ(Rows(book),
              (std::vector<Row>{{0, "A_000", "30"}, {1, "A_001", "10"}, {2, "anna", "99"}, {3, "Zoe", "2"}}));
}

TEST_F(PhoneBook, OlderLayoutsReadIntoTheCurrentOne) {
    app.m_nVersion = 2100;
    struct Case {
        const char* what;
        std::string file;
        std::vector<Row> rows;
        // These hold one value for each expected row, in sorted order and not in file order.
        std::vector<int> loud, melody;
    };
    // Numbered sections start at 1, offset sections at 23000000. The blank in "0301 5" is filtered
    // out, and "Gone" is not reached because section 23000002 is missing. Where the file gives no
    // loudness or melody, 3 and 0 apply.
    const Case cases[] = {
        {"numbered sections",
         "[DialName_1]\r\nMelodyExt=4\r\nLoud=6\r\nName=Zoe\r\nMsn=0301 5\r\n"
         "[DialName_2]\r\nMelodyExt=2\r\nLoud=1\r\nName=Bert\r\nMsn=0402\r\n",
         {{0, "Bert", "0402"}, {1, "Zoe", "03015"}},
         {1, 6},
         {2, 4}},
        {"offset sections",
         "[DialName_23000000]\r\nsName=Zoe\r\nsMsnExt=1\r\n[DialName_23000001]"
         "\r\nsName=Anna\r\nsMsnExt=2\r\n"
         "[DialName_23000003]\r\nsName=Gone\r\nsMsnExt=3\r\n",
         {{0, "Anna", "2"}, {1, "Zoe", "1"}},
         {3, 3},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CData_AllDialName book;
        ReadRecords(Path(), c.file, {&book});
        EXPECT_EQ(Rows(book), c.rows);
        int i = 0;
        for (CData* r = book.Lst().GetFirst(); r; r = book.Lst().GetNext(), ++i) {
            EXPECT_EQ(static_cast<CData_DialName*>(r)->Loud, c.loud[i]);
            EXPECT_EQ(static_cast<CData_DialName*>(r)->MelodyExt, c.melody[i]);
        }
        // Saved again, the book is in the current layout.
        const std::string written = WriteRecords(Path("w.Zrn"), {&book});
        EXPECT_NE(written.find("[DialName_00000001]\r\nMelodyExt="), std::string::npos);
        EXPECT_EQ(written.find("sName"), std::string::npos);
    }
}

TEST_F(PhoneBook, AtMost250Entries) {
    app.m_nVersion = 2100;
    std::string file = "\r\n[DialNameBasic_00000000]\r\nCount=250\r\n";
    // Sections 0 to 250 are one more than the book holds. The zero-padded names sort in file
    // order, so entry 249 is still N249, and no number is empty, so no section is skipped.
    for (int i = 0; i < 251; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%03d", i);
        file += CurrentSection(i, name, std::to_string(1000 + i));
    }
    CData_AllDialName book;
    ReadRecords(Path(), file, {&book});
    // This stops the test on a wrong count, because the lookup of entry 249 below is dereferenced
    // unchecked.
    ASSERT_EQ(book.GetCount(), 250u);
    EXPECT_EQ(static_cast<CData_DialName*>(book.Lst().Find(249))->Name, "N249");
    EXPECT_EQ(book.m_DialNameBasic.Count, 250);

    // The first 250 sections, read and written again, give the same bytes.
    std::string first250 = file.substr(0, file.find("\r\n[DialName_000000FA]"));
    EXPECT_TRUE(WriteRecords(Path("w.Zrn"), {&book}) == first250);
}

TEST_F(PhoneBook, ReadingReplacesTheEntriesHeldBefore) {
    app.m_nVersion = 2100;
    CData_AllDialName book;
    book.Lst().Insert(new CData_DialName(Entry(5, "Old", "9")));
    // The file read next has no count section. The count must go back to 0, neither keeping the 7
    // nor being worked out from the one entry read.
    book.m_DialNameBasic.Count = 7;
    ReadRecords(Path(), CurrentSection(0, "New", "1"), {&book});
    EXPECT_EQ(Rows(book), (std::vector<Row>{{0, "New", "1"}}));
    EXPECT_EQ(book.m_DialNameBasic.Count, 0);
}

TEST_F(PhoneBook, SortRenumbersByNameThenNumberEmptyNameLast) {
    CData_AllDialName book;
    // The indices have gaps and the loudness differs from entry to entry, so the test can tell
    // renumbering from a mere exchange of names.
    book.Lst().Insert(new CData_DialName(Entry(3, "Bert", "30", 1)));
    book.Lst().Insert(new CData_DialName(Entry(8, "", "5", 2)));
    book.Lst().Insert(new CData_DialName(Entry(10, "anna", "7", 4, 6, 2)));
    book.Lst().Insert(new CData_DialName(Entry(20, "Bert", "20", 5)));
    EXPECT_EQ(book.Sort(), 1);
    EXPECT_EQ(Rows(book), (std::vector<Row>{{0, "anna", "7"}, {1, "Bert", "20"}, {2, "Bert", "30"}, {3, "", "5"}}));
    auto* anna = static_cast<CData_DialName*>(book.Lst().Find(0));
    // The section name follows the new index 0. With the old index 10 it would end in 0000000A.
    EXPECT_EQ(anna->GetSectionName(), "DialName_00000000");
    EXPECT_EQ(anna->Loud, 4);
    EXPECT_EQ(anna->MelodyExt, 6);
    EXPECT_EQ(anna->MsnGo, 2);
}

TEST_F(PhoneBook, CopyIsDeepAndSafeOnItself) {
    CData_AllDialName book;
    book.Lst().Insert(new CData_DialName(Entry(0, "Anna", "1")));
    book.Lst().Insert(new CData_DialName(Entry(1, "Bert", "2")));
    book.m_DialNameBasic.Count = 2;

    // An assignment that emptied its target before copying would lose both entries here, since
    // source and target are the same book. The reference keeps compilers from warning about a
    // plain self-assignment.
    CData_AllDialName& alias = book;
    book = alias;
    EXPECT_EQ(Rows(book), (std::vector<Row>{{0, "Anna", "1"}, {1, "Bert", "2"}}));
    EXPECT_EQ(book.m_DialNameBasic.Count, 2);

    CData_AllDialName copy;
    copy = book;
    EXPECT_TRUE(copy == book);
    // The original is changed after copying. If the two books shared their entries, the copy would
    // change too and still compare equal.
    static_cast<CData_DialName*>(book.Lst().Find(1))->MsnExt = "3";
    EXPECT_FALSE(copy == book);
    EXPECT_EQ(Rows(copy)[1].number, "2");

    CData_AllDialName constructed(book);
    EXPECT_TRUE(constructed == book);
}

TEST_F(PhoneBook, EqualityLooksAtCountAndEveryEntry) {
    CData_AllDialName a, b;
    EXPECT_TRUE(a == b);
    // Both lists are empty here, so the count alone makes the difference. It is set back below so
    // that the next comparisons depend on the entries.
    b.m_DialNameBasic.Count = 1;
    EXPECT_FALSE(a == b);
    b.m_DialNameBasic.Count = 0;
    a.Lst().Insert(new CData_DialName(Entry(0, "A", "1")));
    EXPECT_FALSE(a == b);
    // Index, name and number agree and only the loudness differs, 4 against 3, so comparing the
    // visible columns of a row would not be enough.
    b.Lst().Insert(new CData_DialName(Entry(0, "A", "1", 4)));
    EXPECT_FALSE(a == b);
}

}  // namespace
