// The command-line switches, the tiling of the panels and the panel count read
// from the dialog bar: no windows.
#include <gtest/gtest.h>

#include "CK600DWLApp.h"
#include "PanelLayout.h"

namespace {

// The arguments and the flags expected from them. The rows below are filled by position, so the
// order of the fields must match them.
struct SwitchCase {
    std::vector<std::string> args;
    bool server, log, checksum, statistics, checkVersion, checkType, checkSeriel;
};

TEST(Switches, AreFoundAnywhereInTheArguments) {
    // Each argument is searched for the switch as a substring, so "/CHECKSUMS" still turns the
    // checksum on. The three check flags start as true and are switched off, and the log flag
    // follows server mode.
    const SwitchCase cases[] = {
        {{}, false, false, false, false, true, true, true},
        {{"/SERVERMODE", "/STATISTICS"}, true, true, false, true, true, true, true},
        {{"/CHECKSUM"}, false, false, true, false, true, true, true},
        {{"/DONTCHECKVERSION", "/DONTCHECKTYPE", "/DONTCHECKSERIEL"}, false, false, false, false, false, false, false},
        {{"/DONTCHECKOEM"}, false, false, false, false, true, true, true},
        {{"/DONTCHECKCOUNTRY", "/DONTCHECKOEM"}, false, false, false, false, true, true, true},
        // Inside a longer word, or two in one argument.
        {{"/CHECKSUM/STATISTICS"}, false, false, true, true, true, true, true},
        {{"x/SERVERMODEx", "/CHECKSUMS"}, true, true, true, false, true, true, true},
        // Case counts; a switch is not made of two arguments.
        {{"/checksum", "/CHECK", "SUM"}, false, false, false, false, true, true, true},
    };
    for (const SwitchCase& c : cases) {
        const DwlAppFlags f = ParseSwitches(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(f.m_bServerMode, c.server) << what;
        EXPECT_EQ(f.m_bLogFile, c.log) << what;
        EXPECT_EQ(f.m_bChecksum, c.checksum) << what;
        EXPECT_EQ(f.m_bStatistics, c.statistics) << what;
        EXPECT_EQ(f.m_bCheckVersion, c.checkVersion) << what;
        EXPECT_EQ(f.m_bCheckType, c.checkType) << what;
        EXPECT_EQ(f.m_bCheckSeriel, c.checkSeriel) << what;
        // These two are false in every row, with or without their /DONTCHECK switches.
        EXPECT_FALSE(f.m_bCheckOem) << what;
        EXPECT_FALSE(f.m_bCheckCountry) << what;
    }
}

// places lists the expected top left corner of each panel in order; width and height are the size
// of the view fitted around them.
struct TileCase {
    int clientWidth, count;
    std::vector<PanelPlace> places;
    int width, height;
};

TEST(Tiling, RowsFromTheLeftAndTheFittedSize) {
    // The columns are the whole panels that fit, at least one: 700 / 320 gives 2, 100 / 320 gives
    // 0 and so 1. Index 4 in two columns is row 2, column 0, at (0, 300). The fitted width counts
    // only columns in use, so one panel in 700 gives 320, and without panels one row of height
    // remains.
    const TileCase cases[] = {
        {700, 3, {{0, 0}, {320, 0}, {0, 150}}, 640, 300},
        {700, 1, {{0, 0}}, 320, 150},
        {700, 5, {{0, 0}, {320, 0}, {0, 150}, {320, 150}, {0, 300}}, 640, 450},
        {960,
         12,
         {{0, 0},
          {320, 0},
          {640, 0},
          {0, 150},
          {320, 150},
          {640, 150},
          {0, 300},
          {320, 300},
          {640, 300},
          {0, 450},
          {320, 450},
          {640, 450}},
         960,
         600},
        {640, 2, {{0, 0}, {320, 0}}, 640, 150},
        // Narrower than one panel: each panel its own row, the first in row 0.
        {100, 3, {{0, 0}, {0, 150}, {0, 300}}, 320, 450},
        {0, 0, {}, 0, 150},
    };
    for (const TileCase& c : cases) {
        const PanelTiling t = TilePanelPlaces(c.clientWidth, c.count, 320, 150);
        // Must hold before the loop, which indexes both lists by the expected size.
        ASSERT_EQ(t.places.size(), c.places.size()) << c.clientWidth << "/" << c.count;
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(t.places[i].x, c.places[i].x) << c.clientWidth << "/" << c.count << " panel " << i;
            EXPECT_EQ(t.places[i].y, c.places[i].y) << c.clientWidth << "/" << c.count << " panel " << i;
        }
        EXPECT_EQ(t.width, c.width) << c.clientWidth << "/" << c.count;
        EXPECT_EQ(t.height, c.height) << c.clientWidth << "/" << c.count;
    }
}

TEST(PanelCount, FirstTwoCharactersAsADecimalNumber) {
    // The text is cut to two characters first, so "123" gives 12, and a sign uses up one of them.
    // Reading stops at the first non-digit; a leading blank gives 0. The range is not checked
    // here: 13, 0 and -5 come back as they are, for the caller to refuse.
    const std::pair<const char*, int> cases[] = {
        {"3", 3},  {"12", 12}, {"123", 12}, {"13", 13}, {"0", 0},  {"-5", -5},
        {"+7", 7}, {"", 0},    {"ab", 0},   {" 3", 0},  {"7x", 7}, {"-", 0},
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(ReadPanelCount(text), n) << '"' << text << '"';
}

}  // namespace
