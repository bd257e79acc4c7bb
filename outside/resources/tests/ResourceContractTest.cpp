// Every string number that the configuration program asks its edition library
// for is present, and the edition data have the formats the program reads.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <vector>

#include "ResourceLibrary.h"
#include "TextCodec.h"

namespace {

std::vector<unsigned> Range(unsigned from, unsigned to) {
    std::vector<unsigned> v;
    for (unsigned i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// The numbers of the texts, by the part of the program that shows them.
std::vector<unsigned> TextNumbers() {
    std::vector<unsigned> ids;
    auto add = [&](std::vector<unsigned> r) { ids.insert(ids.end(), r.begin(), r.end()); };
    add({330, 331});       // basic-record defaults
    add(Range(352, 366));  // display languages
    add(Range(170, 172));  // telephone types
    add(Range(180, 184));
    add(Range(201, 206));  // list headers and cells
    add(Range(210, 219));
    add(Range(220, 247));
    add({250, 252, 256});
    add(Range(270, 273));
    add(Range(280, 284));
    add(Range(291, 304));
    add(Range(3104, 3119));
    add({207, 208, 295, 432, 3120});  // messages and questions
    add(Range(305, 310));
    add(Range(3121, 3127));  // weekday tabs
    add(Range(400, 404));    // transfer status
    add(Range(410, 417));
    add({420, 421});
    add({430, 431, 500});  // file filters, count pane
    add({110, 57344});     // document template, title
    return ids;
}

const std::set<std::string> kFirms = {"ZARNU",   "LUMBA",  "DUMESKA", "BORVANIS",
                                      "GRIMOLA", "HOSTRA", "JARDENO", "OSKAPIR"};
const std::set<std::string> kCountries = {"NON", "GER", "DUT", "UK",   "ITA", "DAN",
                                          "SPA", "SW",  "FRA", "PORT", "TCH", "GER_G"};
const std::set<std::string> kTypes = {"K600", "K610", "K620", "KV600", "KV610", "KV620", "KV605", "KV590"};

bool IsDecimal(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

struct Edition {
    const char* library;
    const char* cfg;
    const char* pb;
    const char* title;
};

}  // namespace

TEST(ResourceContract, EditionLibrariesHoldEveryText) {
    const Edition editions[] = {
        {"Volmer_A.dll", "1", "0", "K600Cf"},
        {"Volmer_B.dll", "0", "1", "K600Pb"},
    };
    for (const auto& e : editions) {
        SCOPED_TRACE(e.library);
        plat::ResourceLibrary res;
        ASSERT_TRUE(res.load(e.library)) << res.errorText();
        for (unsigned id : TextNumbers()) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(res.hasString(id));
            // Labels may end in a blank for the number behind them; none is blank.
            EXPECT_NE(QString::fromStdString(res.loadString(id)).trimmed(), "");
        }
        // Edition data in the formats the program reads.
        EXPECT_EQ(res.loadString(131), "ZARNU");
        EXPECT_EQ(res.loadString(132), "GER");
        EXPECT_TRUE(kTypes.count(res.loadString(133)));
        EXPECT_TRUE(kCountries.count(res.loadString(134)));
        EXPECT_EQ(res.loadString(130), "2.100");
        EXPECT_EQ(res.loadString(150), e.cfg);
        EXPECT_EQ(res.loadString(151), e.pb);
        EXPECT_TRUE(IsDecimal(res.loadString(160)));
        EXPECT_TRUE(IsDecimal(res.loadString(161)));
        EXPECT_EQ(res.loadString(57344), e.title);

        // The document template: seven fields, the second the document name.
        std::string doc = res.loadString(110);
        EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 6);
        EXPECT_EQ(doc.substr(0, doc.find('\n')), e.title);
        // The running pattern: 64 digits 0 and 1, below 100 characters.
        std::string pattern = res.loadString(421);
        EXPECT_EQ(pattern.size(), 64u);
        EXPECT_EQ(pattern.find_first_not_of("01"), std::string::npos);
        // The count pane takes the count at its first "0", within 100 characters.
        std::string pane = res.loadString(500);
        ASSERT_NE(pane.find('0'), std::string::npos);
        EXPECT_LT(pane.find('0') + 3, 100u);
        // Dial-filter labels are followed by their number.
        EXPECT_EQ(res.loadString(270).back(), ' ');
        EXPECT_EQ(res.loadString(271).back(), ' ');
    }
}

TEST(ResourceContract, TextsAreInTheCodePage) {
    // Every text of the bundle converts to code page 1252 without loss.
    plat::ResourceLibrary res;
    ASSERT_TRUE(res.load("Volmer_A.dll")) << res.errorText();
    std::vector<uint8_t> raw;
    ASSERT_TRUE(res.readFile("strings.tsv", raw));
    QString source = QString::fromUtf8(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
    for (const auto& [id, text] : res.strings()) {
        SCOPED_TRACE(id);
        QString back = plat::cp1252ToQString(text);
        // Escapes aside, the converted text appears in the source as it stands.
        back.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t");
        EXPECT_TRUE(source.contains(QString::number(id) + "\t" + back + "\n")) << text;
    }
    EXPECT_EQ(res.loadString(246), "verz\xF6gert");
}

TEST(ResourceContract, FurtherEditionsComeFromTheSameSources) {
    struct Case {
        const char* library;
        const char* oem;
        const char* country;
        bool hasCfg;
    };
    const Case cases[] = {
        {"VolmerTest_Lumba.dll", "LUMBA", "ITA", false},
        {"VolmerTest_Grimola.dll", "GRIMOLA", "GER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        plat::ResourceLibrary res;
        ASSERT_TRUE(res.load(c.library)) << res.errorText();
        EXPECT_EQ(res.loadString(131), c.oem);
        EXPECT_EQ(res.loadString(132), c.country);
        EXPECT_TRUE(kFirms.count(res.loadString(131)));
        EXPECT_EQ(res.hasString(150), c.hasCfg);
        for (unsigned id : TextNumbers()) EXPECT_TRUE(res.hasString(id)) << id;
    }
}

TEST(ResourceContract, MacroEditorLibraryHoldsItsTexts) {
    plat::ResourceLibrary res;
    ASSERT_TRUE(res.load("Kestrum.dll")) << res.errorText();
    for (unsigned id : {4354u, 4355u, 4356u}) {
        SCOPED_TRACE(id);
        EXPECT_NE(QString::fromStdString(res.loadString(id)).trimmed(), "");
    }
    // The name given to a macro without one stays within the telephone's name
    // characters: letters only.
    std::string name = res.loadString(4356);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // The edition libraries' texts are not the macro editor's.
    EXPECT_FALSE(res.hasString(57344));
}
