// The connection log: the file of the day, the line form, midnight, and a
// folder that cannot take the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CLogFile.h"
#include "TempSession.h"

namespace fs = std::filesystem;

namespace {

// Builds a time from a local calendar date. The struct counts years from 1900 and months from 0,
// so 2001 and 10 become 101 and 9.
std::time_t Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime work out daylight saving itself, so the hour given is the hour
    // the log prints in summer and winter.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string Slurp(const fs::path& p) {
    // Binary mode keeps the \r\n line ends as they are in the file. A missing file gives an empty
    // string, which fails the comparison in the test.
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class LogFileTest : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    std::time_t now = Local(2001, 10, 24, 14, 5, 9);
    // The clock reads now at each call, so a test moves the time by assigning to it. session and
    // now are declared first because the log is built from them.
    CLogFile log{session.root().string(), [this] { return now; }};
};

TEST_F(LogFileTest, LinesGoToTheFileOfTheDayWithDateAndTime) {
    // Form 0 is the compact one that names the file, 011024.log; form 1 is the one printed at the
    // start of a line.
    EXPECT_EQ(log.GetDate(0), "011024");
    EXPECT_EQ(log.GetDate(1), "24.10.01");
    EXPECT_EQ(log.GetTime(0), "140509");
    EXPECT_EQ(log.GetTime(1), "14:05:09");
    EXPECT_EQ(log.Connect("Index 03"), 1);
    EXPECT_EQ(log.Disconnect("MSN 4711"), 1);
    EXPECT_EQ(log.Write("Index 0A connection terminated..."), 1);
    EXPECT_EQ(Slurp(session.root() / "011024.log"),
              "24.10.01 14:05:09 Index 03 connects\r\n"
              "24.10.01 14:05:09 MSN 4711 disconnects\r\n"
              "24.10.01 14:05:09 Index 0A connection terminated...\r\n");

    // A second log object (another panel) appends to the same file.
    CLogFile other(session.root().string(), [this] { return now; });
    EXPECT_EQ(other.Write("x"), 1);
    // The searched text spans the end of the third line and the start of the new one, so it proves
    // that the new line follows directly and the old ones survive.
    EXPECT_NE(Slurp(session.root() / "011024.log").find("connection terminated...\r\n24.10.01 14:05:09 x\r\n"),
              std::string::npos);
}

TEST_F(LogFileTest, LinesAroundMidnightGoToTwoFiles) {
    // The log object was built with the clock in October. The two file names below therefore show
    // that the day is taken anew for each line, not once at construction.
    now = Local(2001, 12, 31, 23, 59, 59);
    EXPECT_EQ(log.Write("before"), 1);
    now = Local(2002, 1, 1, 0, 0, 1);
    EXPECT_EQ(log.Write("after"), 1);
    EXPECT_EQ(Slurp(session.root() / "011231.log"), "31.12.01 23:59:59 before\r\n");
    EXPECT_EQ(Slurp(session.root() / "020101.log"), "01.01.02 00:00:01 after\r\n");
}

TEST_F(LogFileTest, AFolderThatTakesNoFileShowsTheErrorForEveryLine) {
    // A folder below a plain file: nobody, not even root, can make the file there.
    std::ofstream(session.root() / "plain") << "x";
    const fs::path ro = session.root() / "plain" / "logs";
    CLogFile lost(ro.string(), [this] { return now; });
    std::vector<std::string> shown;
    lost.SetErrorSink([&](const std::string& text) { shown.push_back(text); });
    // Both calls return 0 and each one reports to the sink, so a lasting failure is shown again
    // for every line.
    EXPECT_EQ(lost.Connect("Index 01"), 0);
    EXPECT_EQ(lost.Write("again"), 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Error while openening LogFile: 011024.log");
}

}  // namespace
