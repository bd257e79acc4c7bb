// The whole configuration: file order, round trips, repairs, equality, the
// look-ups of the transfer, the presets of a new document and the partner
// files.
#include "CData_All.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CAppData.h"
#include "RecordFile.h"
#include "RecordTestSupport.h"
#include "TempSession.h"
#include "TraceCapture.h"

using namespace testing_support;

namespace {

// Drives whole CData_All documents through saving, opening, repairing, comparing and look-ups,
// with the properties of a chosen edition in force. Edition sets those properties on the fixture's
// CAppData, and they decide which sections a file holds and which values Validate accepts, so it
// runs before the document is used. Save and Open pass the path through a name held statically by
// CData and therefore set it right before MoveFile. Most expectations compare saved bytes: a file
// is parsed into sections and keys, or one line of a good file is edited and the result of opening
// and saving it is compared with the whole text.
constexpr int K610 = 1, KV600 = 16, KV610 = 17, KV605 = 19;

// The index is printed as eight upper-case hex digits, so Key 10 is the section Key_0000000A and
// record 255 ends in 000000FF.
std::string Hex8(const char* base, int index) {
    char name[48];
    std::snprintf(name, sizeof name, "%s_%08X", base, index);
    return name;
}

using Layout = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Sections and their keys in file order. A raw key (MacroStruct) carries 33
// bytes that may hold anything, so its value is skipped by length.
Layout Parse(const std::string& file) {
    Layout out;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t eol = file.find("\r\n", pos);
        // A last line without a line end runs to the end of the file; pos then lands behind the
        // size and the loop stops.
        if (eol == std::string::npos) eol = file.size();
        std::string line = file.substr(pos, eol - pos);
        // The raw bytes may themselves contain a line end, so the eol found above is not used
        // here. The step is 12 for "MacroStruct=", 33 for the value and 2 for the line end. A
        // section must already be open, because the key goes to the last one.
        if (line.rfind("MacroStruct=", 0) == 0) {
            out.back().second.push_back("MacroStruct");
            pos += 12 + 33 + 2;
            continue;
        }
        // The position moves on before the blank-line check; after it, a blank line would be read
        // again without end.
        pos = eol + 2;
        if (line.empty()) continue;
        if (line[0] == '[') {
            out.push_back({line.substr(1, line.size() - 2), {}});
        } else if (!out.empty()) {
            // Without an equals sign find gives npos and the whole line counts as the key. Keys
            // ahead of the first section are dropped.
            out.back().second.push_back(line.substr(0, line.find('=')));
        }
    }
    return out;
}

// Builds the expected order by hand, independent of the code that writes it. The sections add up
// to 1 + 1 + 62 + 10 + 14 + 10 + 3 + 1 + 1 + 11 + 9 = 123, the number the first test asserts.
Layout ConfigurationLayout() {
    Layout l;
    l.push_back({"Version_00000000",
                 {"PhoneType", "OemType", "Country", "SerialNo", "Version", "Release", "OemString", "LcrSupport",
                  "DbVersion"}});
    l.push_back({"Basic_00000000", record_testing::kBasicFileKeys});
    for (int i = 0; i < 62; ++i)
        l.push_back(
            {Hex8("Key", i),
             {"KeyUse", "DialKeyUse", "AwsKeyUse", "DialKeyMsn", "LineKeyMsn", "MsnKeyMsn", "VariantKeyMsnTeam",
              "LogOutKeyMsnTeam", "AnnounceKeyMsnInt", "IntercomKeyMsnInt", "ChefKeyMsnInt", "SecKeyMsnInt",
              "AwsMsnExt", "VMailPin", "ExtKeyChannel", "MsnKeyMsnId", "AwsMsnId", "VMailMsnId", "MacroStruct"}});
    for (int i = 0; i < 10; ++i) l.push_back({Hex8("DialVip", i), {"Msn", "Name"}});
    for (int i = 0; i < 14; ++i) l.push_back({Hex8("DialFilter", i), {"Msn"}});
    for (int i = 0; i < 10; ++i)
        l.push_back({Hex8("MsnPara", i),
                     {"Loud", "Melody", "LoudIntern", "MelodyIntern", "PayCounter", "Msn", "Txt", "MsnAws",
                      "CallDelectionNo", "TaxLimit"}});
    for (int i = 0; i < 3; ++i)
        l.push_back({Hex8("AlarmCall", i), {"Day", "Hour", "Minute", "Month", "Year", "Setting"}});
    l.push_back({"AnswerMaschine_00000000",
                 {"Active", "Listen", "RemoteProgramming", "CallDeflection", "MessageOnCalldeflection",
                  "MessageOnFullAM", "SortMsn", "SpeechQuality", "CallsTillCalldefelction", "CallDeflectionNumber"}});
    std::vector<std::string> info;
    // Key numbers start at 1 although the arrays behind them start at 0. In the file FullAbText
    // stands before EndText, while the block from the telephone has these two the other way round.
    for (int i = 1; i <= 10; ++i) info.push_back("Announce" + std::to_string(i));
    info.push_back("FullAbText");
    info.push_back("EndText");
    for (int i = 1; i <= 5; ++i) info.push_back("InfoText" + std::to_string(i));
    l.push_back({"AnsMaschInfoText_00000000", info});
    std::vector<std::string> perMsn{
        "Active", "ActivationTime", "MainOperationMode", "MaxMessageTime",    "MainAnnouncement", "MinorAnnouncement",
        "Timing", "TimeTypeDay",    "TimingWeek",        "MinorOperationMode"};
    // The three keys of a weekday stand together, so the week adds 21 keys to the 10 above and a
    // section has 31.
    for (int d = 1; d <= 7; ++d) {
        perMsn.push_back("TimeTypeWeekAnnounce_" + std::to_string(d));
        perMsn.push_back("TimeTypeWeek_TimeType1_" + std::to_string(d));
        perMsn.push_back("TimeTypeWeek_TimeType2_" + std::to_string(d));
    }
    // The eleventh record carries index 255 instead of 10, which makes its section
    // AnsMaschPerMsn_000000FF.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255}) l.push_back({Hex8("AnsMaschPerMsn", i), perMsn});
    for (int i = 0; i < 9; ++i)
        l.push_back({Hex8("AnsMaschTimeType", i), {"StartHour", "StartMinute", "EndHour", "EndMinute"}});
    return l;
}

class Configuration : public ::testing::Test {
protected:
    // The edition's data and the properties they give for a telephone type.
    void Edition(const char* oem, const char* country, int version, int type, bool cfg, bool pb) {
        // The name knows three types and falls back to "KV600" for the rest, for example for codes
        // 0 or 20. What tells those types apart is the code handed to DerivatToProperties, which
        // runs last, after the strings and flags are in place.
        app.m_strOem = oem;
        app.m_strCountry = country;
        app.m_nVersion = version;
        app.m_strPhoneType = type == KV610 ? "KV610" : type == K610 ? "K610" : type == KV605 ? "KV605" : "KV600";
        app.m_strDispLan = country;
        app.m_bCfgEdition = cfg;
        app.m_bPbEdition = pb;
        app.DerivatToProperties(type);
    }

    // A new document as the program makes one, with the alarm calls at a fixed
    // time instead of now.
    void NewDocument(CData_All& doc) {
        // Assigning a fresh document drops whatever the caller's document held, so the presets
        // below start from defaults.
        doc = CData_All();
        // The fixed time makes two documents built at different moments equal and their files
        // comparable byte for byte. The year is kept as 2025 in memory and written as 25.
        for (CData_AlarmCall& a : doc.m_AllCfg.m_AlarmCall) {
            a.Year = 2025, a.Month = 3, a.Day = 9, a.Hour = 7, a.Minute = 5;
        }
        doc.SetGVoxBox();
        doc.SetKeyDefaults();
    }

    std::string Save(CData_All& doc, const char* name = "doc.Zrn") {
        // The name is shared by all records, so a Save or Open in between would leave another path
        // behind. It has to be set directly before MoveFile.
        CData::SetFileName(Path(name).c_str());
        doc.MoveFile(MOVEFILE_WRITE, 0);
        return Slurp(Path(name));
    }

    // Reading and validating belong together here: MoveFile repairs values while it reads,
    // Validate then turns key kinds the edition refuses into DIAL. The result of MoveFile is not
    // looked at, so empty input can be opened as well.
    void Open(CData_All& doc, const std::string& bytes, const char* name = "in.Zrn") {
        Spit(Path(name), bytes);
        CData::SetFileName(Path(name).c_str());
        doc.MoveFile(MOVEFILE_READ, 0);
        doc.Validate();
    }

    // The file that a document opened from these bytes saves.
    std::string Resaved(const std::string& bytes) {
        // The document is new for every call, so nothing from an earlier case can hide a value
        // that was not read. Output goes to its own name and leaves the input file as it was.
        CData_All opened;
        Open(opened, bytes);
        return Save(opened, "saved.Zrn");
    }

    std::filesystem::path Path(const char* name) const { return session.root() / name; }

    // Declared ahead of app, so the session exists before app is built and is still there when app
    // is destroyed.
    plat::testing::TempSession session;
    // No document is handed this object, yet its properties change what documents do. It has to be
    // alive and set up while they are used.
    CAppData app;
};

TEST_F(Configuration, NewDocumentFileHoldsEverySectionInOrder) {
    Edition("ZARNU", "GER", 2100, KV610, true, false);
    CData_All doc;
    NewDocument(doc);
    const std::string file = Save(doc);
    const Layout got = Parse(file);
    const Layout want = ConfigurationLayout();
    // The count is asserted, not just expected, because the loop below indexes got by the
    // positions of want and would run past a shorter list.
    ASSERT_EQ(got.size(), 123u);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].first);
        EXPECT_EQ(got[i].first, want[i].first);
        EXPECT_EQ(got[i].second, want[i].second);
    }
    // A blank line precedes even the first section: 2 characters for the line end and 18 for the
    // header make the 20.
    EXPECT_EQ(file.substr(0, 20), "\r\n[Version_00000000]");

    // The network-mailbox presets of the edition firm on keys 1a to 4a.
    EXPECT_EQ(ValueIn(file, "Key_00000007", "KeyUse"), "DIAL");
    EXPECT_EQ(ValueIn(file, "Key_00000007", "DialKeyUse"), "MSN");
    EXPECT_FALSE(ValueIn(file, "Key_00000007", "DialKeyMsn").empty());
    EXPECT_EQ(ValueIn(file, "Key_00000008", "DialKeyUse"), "DTMF");
    EXPECT_EQ(ValueIn(file, "Key_00000008", "DialKeyMsn"), "5907*");
    EXPECT_EQ(ValueIn(file, "Key_00000009", "DialKeyMsn"), "9");
    EXPECT_EQ(ValueIn(file, "Key_0000000A", "DialKeyMsn"), "3");
    EXPECT_EQ(ValueIn(file, "Key_0000000B", "DialKeyMsn"), "");
    EXPECT_EQ(ValueIn(file, "AlarmCall_00000002", "Year"), "25");
    EXPECT_EQ(ValueIn(file, "AnsMaschPerMsn_000000FF", "MaxMessageTime"), "4");
    EXPECT_EQ(ValueIn(file, "AnsMaschPerMsn_000000FF", "ActivationTime"), "3");
    EXPECT_EQ(ValueIn(file, "AnswerMaschine_00000000", "SpeechQuality"), "2");

    // Opened and saved again, the file keeps its bytes.
    CData_All again;
    Open(again, file);
    // Object equality leaves the version record out, so the byte comparison on the next line is
    // what covers it.
    EXPECT_TRUE(again == doc);
    EXPECT_TRUE(Save(again, "again.Zrn") == file);
}

// The stored format: a new document of the edition saved, byte for byte as the
// file kept beside this test (alarm calls at 9 March 2025, 07:05).
TEST_F(Configuration, NewDocumentFileIsTheStoredOne) {
    // The path is built from the place of this source file, so the stored file is found without
    // regard to the working directory, as long as the compiled-in path can be resolved.
    const auto stored = std::filesystem::path(__FILE__).parent_path() / "data" / "NewZarnuGer.Zrn";
    ASSERT_TRUE(std::filesystem::exists(stored)) << stored;
    const std::string golden = Slurp(stored);
    Edition("ZARNU", "GER", 2100, KV610, true, false);
    CData_All doc;
    NewDocument(doc);
    // Comparing inside EXPECT_TRUE keeps a failure to the short message; EXPECT_EQ would print
    // both files, raw bytes included.
    EXPECT_TRUE(Save(doc) == golden) << "the saved new document differs from the stored file";
    // Reading the stored bytes is checked apart from writing them. A round trip alone would still
    // pass if writer and reader changed the format in the same way.
    CData_All opened;
    Open(opened, golden);
    EXPECT_TRUE(opened == doc);
    EXPECT_TRUE(Save(opened, "again.Zrn") == golden);
}

TEST_F(Configuration, PhoneBookEditionFileHoldsVersionAndPhoneBook) {
    Edition("ZARNU", "GER", 2100, KV610, false, true);
    CData_All doc;
    NewDocument(doc);
    const std::string file = Save(doc);
    const Layout got = Parse(file);
    // One version section, one DialNameBasic and the four mailbox entries make six. No
    // configuration section appears, although the presets were also set on the keys.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].first, "Version_00000000");
    EXPECT_EQ(got[1], (Layout::value_type{"DialNameBasic_00000000", {"Count"}}));
    // The umlauts are single bytes, E4 and F6. The last name needs the octal form \344 for E4,
    // because a hex escape swallows every hex digit after it and would take the c of "chste"
    // along.
    const char* names[] = {"G-Vox-Box anw\xE4hlen", "Nachricht abh\xF6ren", "Nachricht l\xF6schen",
                           "n\344chste Nachricht"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[2 + i],
                  (Layout::value_type{Hex8("DialName", i), {"MelodyExt", "Loud", "Name", "MsnExt", "MsnGo"}}));
        EXPECT_EQ(ValueIn(file, Hex8("DialName", i), "Name"), names[i]);
    }
    CData_All again;
    Open(again, file);
    EXPECT_EQ(again.m_AllDialName.GetCount(), 4u);
    EXPECT_TRUE(Save(again, "again.Zrn") == file);
}

TEST_F(Configuration, DamagedLinesAreRepairedOnOpenAndSave) {
    Edition("ZARNU", "GER", 2100, KV610, true, false);
    CData_All doc;
    NewDocument(doc);
    const std::string golden = Save(doc);
    struct Case {
        const char* section;
        const char* key;
        const char* edit;  // nullptr: the line is missing
        // What the file holds after opening and saving. It is given for lines that were removed as
        // well, since saving writes them again.
        const char* saved;
    };
    // Numbers outside their range fall back to a fixed value and are not clipped to the nearest
    // limit: LoudBox 9 becomes 0, not the highest loudness. Texts are cut or filtered instead: a
    // Name of 25 letters keeps 20, and 12ab34 keeps its digits. Words are compared by case, so
    // "on" and "ON" both read as Off.
    const Case cases[] = {
        {"Version_00000000", "PhoneType", "kv610", "KV600"},
        {"Version_00000000", "Country", "XX", "NON"},
        {"Version_00000000", "SerialNo", "12a34", "1234"},
        {"Basic_00000000", "LoudBox", "9", "0"},
        {"Basic_00000000", "ParkCode", nullptr, ""},
        {"Key_00000003", "KeyUse", "NOPE", "DIAL"},
        {"Key_00000003", "DialKeyMsn", "12ab34", "1234"},
        {"DialVip_00000009", "Name", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
        {"MsnPara_00000000", "Txt", "TooLongName", "TooLongN"},
        {"AlarmCall_00000001", "Day", "0", "1"},
        {"AlarmCall_00000001", "Year", "-5", "0"},
        {"AlarmCall_00000001", "Setting", nullptr, "0"},
        {"AnswerMaschine_00000000", "SpeechQuality", "7", "0"},
        {"AnswerMaschine_00000000", "SpeechQuality", nullptr, "0"},
        {"AnswerMaschine_00000000", "Active", "on", "Off"},
        {"AnswerMaschine_00000000", "CallDeflectionNumber", "0 30-12", "03012"},
        {"AnswerMaschine_00000000", "CallsTillCalldefelction", "14", "0"},
        {"AnsMaschInfoText_00000000", "EndText", "ON", "Off"},
        {"AnsMaschPerMsn_000000FF", "MaxMessageTime", "0", "1"},
        {"AnsMaschPerMsn_00000002", "ActivationTime", "10", "0"},
        {"AnsMaschPerMsn_00000000", "TimeTypeWeek_TimeType2_7", "10", "0"},
        {"AnsMaschPerMsn_00000004", "MainOperationMode", "5", "1"},
        {"AnsMaschTimeType_00000008", "EndMinute", "60", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        const std::string saved = Resaved(EditLine(golden, c.section, c.key, c.edit));
        EXPECT_EQ(ValueIn(saved, c.section, c.key), c.saved);
        // The expected file is the good one with just this line replaced. That shows both that the
        // repair leaves its neighbours alone and that a removed line returns to its old place.
        EXPECT_TRUE(saved == EditLine(golden, c.section, c.key, c.saved)) << "other lines changed";
    }
}

TEST_F(Configuration, DamagedPhoneBookLinesAreRepairedOnOpenAndSave) {
    Edition("ZARNU", "GER", 2100, KV610, false, true);
    CData_All doc;
    NewDocument(doc);
    const std::string golden = Save(doc);
    struct Case {
        const char* section;
        const char* key;
        const char* edit;
        const char* saved;
    };
    // The row with an unchanged Name is the control: its umlaut byte must pass the repair
    // untouched. The Count row shows that a count refused and set to 0 does not cost the four
    // entries, as the rest of the file must stay the same.
    const Case cases[] = {
        {"DialName_00000001", "Loud", "9", "0"},
        {"DialName_00000001", "MelodyExt", "22", "0"},
        {"DialName_00000001", "MsnGo", "11", "0"},
        {"DialName_00000001", "MsnExt", "59a07*", "5907*"},
        {"DialName_00000001", "Name", "Nachricht abh\xF6ren", "Nachricht abh\xF6ren"},
        {"DialNameBasic_00000000", "Count", "251", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        const std::string saved = Resaved(EditLine(golden, c.section, c.key, c.edit));
        EXPECT_TRUE(saved == EditLine(golden, c.section, c.key, c.saved)) << ValueIn(saved, c.section, c.key);
    }
    // A name that sorts elsewhere after the repair moves: a tabulator is dropped.
    const std::string saved = Resaved(EditLine(golden, "DialName_00000003", "Name", "\tAaron"));
    // Section numbers follow the sorted order, so the entry goes from number 3 to 0 and the former
    // first entry moves up to 1.
    EXPECT_EQ(ValueIn(saved, "DialName_00000000", "Name"), "Aaron");
    EXPECT_EQ(ValueIn(saved, "DialName_00000001", "Name"), "G-Vox-Box anw\xE4hlen");
}

TEST_F(Configuration, ReadingStartsFromDefaults) {
    // An edition that files neither the internal MSN values nor the port fields.
    Edition("ZARNU", "GER", 1999, K610, true, true);
    CData_All fresh;
    NewDocument(fresh);
    const std::string file = Save(fresh);

    CData_All doc;
    NewDocument(doc);
    // The next lines give the document values that differ from a new one. Reading must put them
    // back to defaults even where the file has no key for them; otherwise data of the previous
    // document would survive an open.
    doc.m_AllCfg.m_MsnPara[0].LoudIntern = 5;
    doc.m_AllCfg.m_Key[0].HosTraPort = 7;
    doc.m_AllCfg.m_AnsMaschPerMsn[3].TimingWeek = 1;
    // An entry at an index the file does not use. After the open it is looked up by index and not
    // through this pointer, because the list is emptied on reading.
    auto* stale = new CData_DialName;
    stale->SetIndex(200);
    stale->Name = "Stale";
    stale->MsnExt = "1";
    doc.m_AllDialName.Lst().Insert(stale);
    Open(doc, file);
    EXPECT_EQ(doc.m_AllCfg.m_MsnPara[0].LoudIntern, fresh.m_AllCfg.m_MsnPara[0].LoudIntern);
    EXPECT_EQ(doc.m_AllCfg.m_Key[0].HosTraPort, 0);
    EXPECT_TRUE(doc == fresh);
    EXPECT_EQ(doc.m_AllDialName.Lst().Find(200), nullptr);
}

TEST_F(Configuration, FileOfTheOtherEditionGivesConversionDefaults) {
    Edition("ZARNU", "GER", 2100, KV610, false, true);
    CData_All pb;
    NewDocument(pb);
    const std::string pbFile = Save(pb);

    Edition("ZARNU", "GER", 2100, KV610, true, false);
    // A phone-book file has no configuration sections, so opening it must give the same
    // configuration as opening an empty file.
    CData_All fromPb, fromEmpty;
    Open(fromPb, pbFile);
    Open(fromEmpty, "");
    EXPECT_TRUE(fromPb.m_AllCfg == fromEmpty.m_AllCfg);
    EXPECT_EQ(fromPb.m_AllCfg.m_AnsMaschPerMsn[0].MaxMessageTime,
              1);  // repair of "", not the default 4
    const std::string cfgFile = Save(fromPb);

    Edition("ZARNU", "GER", 2100, KV610, false, true);
    CData_All fromCfg;
    // The four preset entries are needed here: without them the phone book would be empty anyway,
    // and the last check would prove nothing about reading.
    NewDocument(fromCfg);
    Open(fromCfg, cfgFile);
    EXPECT_TRUE(fromCfg.IsDialNameEmpty());
}

TEST_F(Configuration, EqualityIgnoresOnlyTheVersionRecord) {
    Edition("ZARNU", "GER", 2100, KV610, true, true);
    CData_All a, b;
    // A new alarm call takes the current time. Without these copies the two documents could differ
    // merely because a minute passed between them.
    b.m_AllCfg.m_AlarmCall[0] = a.m_AllCfg.m_AlarmCall[0];
    b.m_AllCfg.m_AlarmCall[1] = a.m_AllCfg.m_AlarmCall[1];
    b.m_AllCfg.m_AlarmCall[2] = a.m_AllCfg.m_AlarmCall[2];
    b.m_Version.SerialNo = "123";
    EXPECT_TRUE(a == b);
    // The last of the nine time types, so a comparison that stops short of the end of the array is
    // noticed.
    b.m_AllCfg.m_AnsMaschTimeType[8].EndHour = 1;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // Copying brings b back to equality, so that the next change is the sole difference under
    // test.
    b = a;
    b.m_AllCfg.m_AnsMaschInfoText.FullAbText = 1;
    EXPECT_FALSE(a == b);
    b = a;
    auto* e = new CData_DialName;
    e->SetIndex(0);
    e->MsnExt = "1";
    b.m_AllDialName.Lst().Insert(e);
    EXPECT_FALSE(a == b);
}

TEST_F(Configuration, CopyOntoItselfKeepsEverything) {
    Edition("ZARNU", "GER", 2100, KV610, true, true);
    CData_All doc;
    NewDocument(doc);
    doc.m_AllCfg.m_AnswerMaschine.CallDeflectionNumber = "0301";
    const CData_All before = doc;
    CData_All& alias = doc;
    // Through the reference both sides are the same object. An assignment that emptied its phone
    // book before copying would lose the four entries counted below.
    doc = alias;
    EXPECT_TRUE(doc == before);
    EXPECT_EQ(doc.m_AllDialName.GetCount(), 4u);
    EXPECT_EQ(doc.m_AllCfg.m_AnswerMaschine.CallDeflectionNumber, "0301");
}

TEST_F(Configuration, ValidateTurnsKindsTheEditionRefusesIntoDial) {
    // Every telephone type the edition admits (KV590 and KV605 by their
    // settings): the KV types KV600, KV605, KV610 and KV620 take every kind, the
    // others only DIAL, MSN, DIALFILTER, AWS and DIRECTCALL. Kinds 0 and 19 do
    // not exist.
    app.m_bSettingKV590 = 1;
    app.m_bSettingKV605 = 1;
    struct Type {
        int code;
        const char* name;
        bool kv;
    };
    // KV590 is listed with kv false: despite its name it takes just the five basic kinds.
    const Type types[] = {{0, "K600", false},  {1, "K610", false},  {2, "K620", false},  {16, "KV600", true},
                          {17, "KV610", true}, {18, "KV620", true}, {19, "KV605", true}, {20, "KV590", false}};
    for (const Type& t : types) {
        Edition("ZARNU", "GER", 2100, t.code, true, false);
        // Codes 0 and 20 depend on properties of the edition. If one were not admitted, the kinds
        // expected below would not apply, so the test stops here.
        ASSERT_TRUE(t.code == 0 ? app.m_bPropTypeK600 : t.code == 20 ? app.m_bPropTypeKV590 : 1) << t.name;
        // Runs from one below to one above the existing kinds 1 to 18, which covers both edges.
        for (int kind = 0; kind <= 19; ++kind) {
            SCOPED_TRACE(std::string(t.name) + " kind " + std::to_string(kind));
            const bool exists = kind >= 1 && kind <= 18;
            const bool basic = kind == 1 || kind == 4 || kind == 14 || kind == 15 || kind == 16;
            // Kind 7 stays 7 on a KV610 but becomes 1, DIAL, on a K610. Kind 14 stays on both, and
            // kind 19 becomes 1 on both.
            const int expected = exists && (t.kv || basic) ? kind : 1;
            CData_All doc;
            doc.m_AllCfg.m_Key[5].KeyUse = kind;
            doc.m_AllCfg.m_Key[5].DialKeyMsn = "77";
            // The result is 1 whether or not a kind was changed, so it does not tell a caller that
            // a repair took place.
            EXPECT_EQ(doc.Validate(), 1);
            EXPECT_EQ(doc.m_AllCfg.m_Key[5].KeyUse, expected);
            EXPECT_EQ(doc.m_AllCfg.m_Key[5].DialKeyMsn,
                      "77");  // only the kind changes
        }
    }
    // Without the configuration part nothing is looked at.
    Edition("ZARNU", "GER", 2100, K610, false, true);
    CData_All doc;
    // Kind 18 would be refused on a K610, so finding it unchanged shows that the check was
    // skipped.
    doc.m_AllCfg.m_Key[5].KeyUse = 18;
    doc.Validate();
    EXPECT_EQ(doc.m_AllCfg.m_Key[5].KeyUse, 18);
}

TEST_F(Configuration, KeyAndBasicBlockCounts) {
    struct Case {
        int type;
        int propR900;
        int basicR900;
        int keys;
    };
    // A KV600 has 62 keys only when the property and the Basic record both say R900; with one of
    // them missing it has 14. The KV605 rows give 40 with either one alone.
    const Case cases[] = {
        {KV600, 1, 1, 62}, {KV600, 1, 0, 14}, {KV605, 1, 0, 40}, {KV605, 0, 1, 40}, {KV600, 0, 1, 14},
    };
    for (const Case& c : cases) {
        CData_All doc;
        // The telephone type comes from the document's own version record and the R900 property
        // from app. Edition is not called, so both are set by hand.
        doc.m_Version.PhoneType = c.type;
        app.m_bPropR900 = c.propR900;
        doc.m_AllCfg.m_Basic.R900 = c.basicR900;
        EXPECT_EQ(doc.GetKeyCount(), c.keys) << c.type << " " << c.propR900 << c.basicR900;
    }
    CData_All doc;
    // The SMS property alone adds nothing to the 6 blocks. The unit name adds one, and the SMS
    // property adds another only on top of it, giving 7 and 8.
    app.m_bPropUnitName = 0, app.m_bPropSmsServiceNo = 1;
    EXPECT_EQ(doc.GetBasicBlockCount(), 6);
    app.m_bPropUnitName = 1, app.m_bPropSmsServiceNo = 0;
    EXPECT_EQ(doc.GetBasicBlockCount(), 7);
    app.m_bPropSmsServiceNo = 1;
    EXPECT_EQ(doc.GetBasicBlockCount(), 8);
}

TEST_F(Configuration, RecordOfAReceivedBlock) {
    Edition("ZARNU", "GER", 2100, KV610, true, true);
    CData_All doc;
    // Entries 0 to 2 exist, so index 3 is the first that must find nothing.
    for (int i = 0; i < 3; ++i) {
        auto* e = new CData_DialName;
        e->SetIndex(i);
        e->MsnExt = "1";
        doc.m_AllDialName.Lst().Insert(e);
    }
    CData_AllCfg& cfg = doc.m_AllCfg;
    struct Case {
        int id;
        int index;
        const CData* record;
        // The index is passed by reference and may be rewritten, so its value after the call is
        // checked too.
        int indexAfter;
    };
    // Ids of the Basic record replace the index by a block number: 0x30 gives 0, 0x34 gives 4 and
    // 0x38 gives 5, whatever came in. The other rows leave the index alone, found or not. For
    // arrays the last valid index is paired with the first one behind it. 0xA0 and 0xA1 belong to
    // answering-machine records, yet this look-up returns null for them.
    const Case cases[] = {
        {0x10, 7, &doc.m_Version, 7},
        {0x110, 7, &doc.m_Version, 7},  // the id is taken as a byte
        {0x20, 0, &doc.m_AllDialName.m_DialNameBasic, 0},
        {0x21, 2, doc.m_AllDialName.Lst().Find(2), 2},
        {0x21, 3, nullptr, 3},
        {0x21, -1, nullptr, -1},
        {0x30, 9, &cfg.m_Basic, 0},
        {0x34, 9, &cfg.m_Basic, 4},
        {0x38, 9, &cfg.m_Basic, 5},
        {0x11, 0, nullptr, 0},
        {0x18, 0, nullptr, 0},
        {0x40, 0, nullptr, 0},
        {0x60, 0, &cfg.m_MsnPara[0], 0},
        {0x60, 9, &cfg.m_MsnPara[9], 9},
        {0x60, 10, nullptr, 10},
        {0x60, -1, nullptr, -1},
        {0x61, 13, &cfg.m_DialFilter[13], 13},
        {0x61, 14, nullptr, 14},
        {0x62, 9, &cfg.m_DialVip[9], 9},
        {0x62, 10, nullptr, 10},
        {0x80, 61, &cfg.m_Key[61], 61},
        {0x80, 62, nullptr, 62},
        {0x63, 0, nullptr, 0},
        {0xA0, 0, nullptr, 0},
        {0xA1, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.index));
        int index = c.index;
        // Pointers are compared, so the look-up must return the record inside this document and
        // not an equal copy.
        EXPECT_EQ(doc.ObjInd_From_BlockInd(c.id, index), c.record);
        EXPECT_EQ(index, c.indexAfter);
    }
}

TEST_F(Configuration, PresetsOfANewDocument) {
    Edition("ZARNU", "GER", 2100, KV605, true,
            true);  // no network mailbox on a KV605
    CData_All off;
    // The result 0 says that no preset was made; the phone book and key 8 are checked to be
    // untouched.
    EXPECT_EQ(off.SetGVoxBox(), 0);
    EXPECT_EQ(off.SetKeyDefaults(), 0);
    EXPECT_TRUE(off.IsDialNameEmpty());
    EXPECT_EQ(off.m_AllCfg.m_Key[8].DialKeyUse, 1);

    Edition("ZARNU", "GER", 2100, KV610, true, true);
    CData_All doc;
    EXPECT_EQ(doc.SetGVoxBox(), 1);
    EXPECT_EQ(doc.m_AllDialName.GetCount(), 4u);
    auto* first = static_cast<CData_DialName*>(doc.m_AllDialName.Lst().Find(0));
    EXPECT_EQ(first->Name, "G-Vox-Box anw\xE4hlen");
    // The same number has to be on the key and in the phone book, since both dial the mailbox.
    EXPECT_EQ(first->MsnExt, doc.m_AllCfg.m_Key[7].DialKeyMsn);
    EXPECT_EQ(static_cast<CData_DialName*>(doc.m_AllDialName.Lst().Find(1))->MsnExt, "5907*");
    // 2 is what the file writes as DTMF and 1 is MSN, so the first mailbox key keeps the default
    // use.
    for (int k = 8; k <= 10; ++k) EXPECT_EQ(doc.m_AllCfg.m_Key[k].DialKeyUse, 2);
    EXPECT_EQ(doc.m_AllCfg.m_Key[7].DialKeyUse, 1);

    Edition("GRIMOLA", "GER", 2100, KV600, true, true);
    CData_All grimola;
    // Here the roles are reversed: SetGVoxBox does nothing and SetKeyDefaults fills keys 7 to 13
    // with the numbers of phone-book entries 0 to 6. NewDocument can therefore call both for any
    // edition.
    EXPECT_EQ(grimola.SetGVoxBox(), 0);
    EXPECT_EQ(grimola.SetKeyDefaults(), 1);
    EXPECT_EQ(grimola.m_AllDialName.GetCount(), 7u);
    const char* names[] = {"Auskunft Inland", "Auskunft Ausland", "Grimola",       "G-Infotel",
                           "G-Helpdsk",       "G-VoxBox",         "G-call by call"};
    // Entries are found in the order they were made, not sorted: "Grimola" has index 2 and
    // "G-Infotel" index 3.
    for (int i = 0; i < 7; ++i) {
        auto* e = static_cast<CData_DialName*>(grimola.m_AllDialName.Lst().Find(i));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Name, names[i]);
        EXPECT_FALSE(e->MsnExt.empty());
        EXPECT_EQ(grimola.m_AllCfg.m_Key[7 + i].KeyUse, 1);
        EXPECT_EQ(grimola.m_AllCfg.m_Key[7 + i].DialKeyMsn, e->MsnExt);
    }
}

TEST_F(Configuration, PartnerFiles) {
    CData_All doc;
    Spit(Path("KavlinConfig.ini"),
         "[KavlinConfiguration]\r\nSerialNo=4711\r\nPortId=12\r\nLink="
         "ISDN\r\nType=KV610\r\nName=Empfang\r\n");
    CData::SetFileName(Path("KavlinConfig.ini").c_str());
    EXPECT_EQ(doc.MoveFileKavlin(), 1);
    // The values arrive in app and not in the document, which merely starts the reading.
    EXPECT_EQ(app.GetKavlinSerialNo(), "4711");
    EXPECT_EQ(app.GetKavlinPortId(), 12);
    EXPECT_EQ(app.GetKavlinLink(), "ISDN");
    EXPECT_EQ(app.GetKavlinType(), "KV610");
    EXPECT_EQ(app.GetKavlinName(), "Empfang");
    EXPECT_EQ(CData::File().GetFileName(), Path("KavlinConfig.ini").string());

    // An absent file clears the earlier values, so a caller cannot go on with the data of a
    // previous partner file. The registry value below behaves differently and is kept.
    CData::SetFileName(Path("missing.ini").c_str());
    doc.MoveFileKavlin();
    EXPECT_EQ(app.GetKavlinSerialNo(), "");
    EXPECT_EQ(app.GetKavlinName(), "");

    app.SetPabxRegistry("before");
    CData::SetFileName(Path("pabx.ini").c_str());
    // The call returns 1 although the file does not exist yet, so the result does not show whether
    // a value was read.
    EXPECT_EQ(doc.MoveFilePabx(), 1);
    EXPECT_EQ(app.GetPabxRegistry(), "before");  // no file: unchanged
    Spit(Path("pabx.ini"), "[System]\r\nRegistry=Tavrix\\Pabx\r\n");
    doc.MoveFilePabx();
    EXPECT_EQ(app.GetPabxRegistry(), "Tavrix\\Pabx");
}

}  // namespace

namespace {

TEST(ConfigurationTrace, OperationsWriteTheirLines) {
    // Uses no fixture, so the operations run here without a CAppData made by the test. Their
    // results are discarded because only the lines they write matter.
    TRACE_OF(trace, [] {
        CData_All a, b;
        (void)(a == b);
        // MsnPara has indexes 0 to 9, so 10 drives the look-up into the branch that reports the
        // failure.
        int index = 10;
        a.ObjInd_From_BlockInd(0x60, index);
        a.Validate();
        a.m_AllDialName = b.m_AllDialName;
    });
    for (const char* line : {"CData_All: operator==()", "CData_AllCfg: operator==()", "CData_AllDialName: operator==()",
                             "CData_All: ObjInd_From_BlockInd() fails, invalid block or index!",
                             "CData_All: Validate()", "CData_AllDialName: =()"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

}  // namespace

namespace {

TEST_F(Configuration, FileThatCannotBeWrittenOrReadIsReported) {
    Edition("ZARNU", "GER", 2100, KV610, true, true);
    CData_All doc;
    NewDocument(doc);
    // A name other than the default makes the saved file distinguishable from what a failed read
    // leaves behind.
    doc.m_AllCfg.m_Basic.UnitName = "Saved";
    CData::SetFileName(Path("doc.Zrn").c_str());
    EXPECT_EQ(doc.MoveFile(MOVEFILE_WRITE, 0), 1);
    const std::string saved = Slurp(Path("doc.Zrn"));

    // A folder that does not exist: nothing is written, and the save says so.
    CData::SetFileName(Path("missing/doc.Zrn").c_str());
    EXPECT_EQ(doc.MoveFile(MOVEFILE_WRITE, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
    // A file that is not there reads as defaults, and the open says so.
    CData_All read;
    read.m_AllCfg.m_Basic.UnitName = "Before";
    EXPECT_EQ(read.MoveFile(MOVEFILE_READ, 0), 0);
    // The failed read has still replaced the old value. A caller that wants to keep its document
    // must read into another one or check the file first.
    EXPECT_EQ(read.m_AllCfg.m_Basic.UnitName, "");

    CData::SetFileName(Path("doc.Zrn").c_str());
    // The same object and a new name are enough to read again, so the earlier failure leaves
    // nothing behind that blocks the next file.
    EXPECT_EQ(read.MoveFile(MOVEFILE_READ, 0), 1);
    EXPECT_EQ(read.m_AllCfg.m_Basic.UnitName, "Saved");
    EXPECT_EQ(Slurp(Path("doc.Zrn")), saved);
}

}  // namespace
