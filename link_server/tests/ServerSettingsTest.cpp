/*
 * Checks how the server's settings travel between the ServerSettings struct and the configuration
 * file. Each test works in its own temporary session, writes the file by hand or through
 * ProfileSettingsSet(), and then reads it back. ProfileSettingsGet() has to fill the struct
 * whatever it finds: no file, text that is no number, values out of range, or a path that is no
 * regular file. Where a trace line is expected, it is checked only if the capture is active.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../common/tests/support/TraceCapture.h"
#include "ServerSettings.h"
#include "TempSession.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Creates the folder first, since an ofstream does not make missing directories. The open
// truncates, so the file afterwards holds this text and nothing from an earlier call.
void WriteConf(const plat::Settings& store, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(store.filePath()).parent_path());
    std::ofstream(store.filePath()) << text;
}

}  // namespace

TEST(ServerSettings, NoFileGivesDefaultsAndWritingStoresAllTwenty) {
    plat::testing::TempSession session;
    plat::Settings store = ServerSettingsStore();
    ASSERT_TRUE(store.isValid());
    EXPECT_EQ(store.filePath(), (session.configDir() / "Tavrix" / "Tavrixs.conf").string());

    ServerSettings s;
    // 7 is not the default, so the comparison below fails if reading without a file leaves the
    // field untouched.
    s.Stay = 7;
    ProfileSettingsGet(store, s);
    const ServerSettings d;
    int count = 0;
    const ServerSettingInfo* table = ServerSettingsTable(&count);
    ASSERT_EQ(count, 20);
    // The table holds pointers to members, so one loop compares each setting with a freshly
    // constructed struct and names the one that differs.
    for (int i = 0; i < count; ++i) EXPECT_EQ(s.*table[i].member, d.*table[i].member) << table[i].name;
    EXPECT_EQ(s.BaudRate, 57600);
    EXPECT_EQ(s.MaxDataLen, 120);
    EXPECT_EQ(s.Right, 640);

    ASSERT_TRUE(ProfileSettingsSet(store, s));
    const std::map<std::string, int> expected = {
        {"Mode/Taskbar", 1},      {"Mode/Visible", 0},         {"Mode/Stay", 0},
        {"Mode/LinkList", 0},     {"Mode/ThreadPriority", 0},  {"Mode/TimerLinkList", 500},
        {"Mode/TimerScan", 5},    {"Link/TimerConnect", 1000}, {"Link/TimerWriteDelay", 0},
        {"Link/MaxDataLen", 120}, {"Link/MaxDataCntLink", 32}, {"Link/MaxDataCntIO", 4},
        {"Link/BaudRate", 57600}, {"Link/RtsCtsFlow", 1},      {"Link/DsrCheck", 1},
        {"Link/CtsCheck", 1},     {"Screen/Left", 20},         {"Screen/Top", 20},
        {"Screen/Right", 640},    {"Screen/Bottom", 220},
    };
    // A second store reads the values back, so the check does not rest on what the writing store
    // holds in memory.
    plat::Settings reread = ServerSettingsStore();
    for (const auto& [key, value] : expected) {
        const std::string section = key.substr(0, key.find('/'));
        const std::string name = key.substr(key.find('/') + 1);
        EXPECT_TRUE(reread.contains(section, name)) << key;
        // The fallback -99 is none of the expected values, so a value that cannot be read as a
        // number does not pass by chance.
        EXPECT_EQ(reread.getInt(section, name, -99), value) << key;
    }
    const std::string text = Slurp(store.filePath());
    for (const char* section : {"[Mode]", "[Link]", "[Screen]"}) EXPECT_NE(text.find(section), std::string::npos);
}

TEST(ServerSettings, StoredValuesAreReadAndUnreadableOnesTakeTheDefault) {
    plat::testing::TempSession session;
    plat::Settings store = ServerSettingsStore();
    // "ja" is no number, so Visible falls back to 0, while Left=-5 is a valid number and stays
    // negative.
    WriteConf(store, "[Mode]\nStay=1\nVisible=ja\n[Link]\nBaudRate=19200\n[Screen]\nLeft=-5\n");
    plat::Settings reread = ServerSettingsStore();
    ServerSettings s;
    ProfileSettingsGet(reread, s);
    EXPECT_EQ(s.Stay, 1);
    EXPECT_EQ(s.BaudRate, 19200);
    EXPECT_EQ(s.Visible, 0);
    EXPECT_EQ(s.Left, -5);
}

TEST(ServerSettings, ValuesThatWouldStopTheServerAreBroughtIntoRange) {
    tvx::testing::TraceCapture trace;
    plat::testing::TempSession session;
    struct Case {
        const char* section;
        const char* name;
        const char* stored;
        int ServerSettings::*member;
        int used;
    };
    // Each row stores one value and names the one used instead. A value goes to the nearest usable
    // limit, not to the default: MaxDataLen 0 becomes 7, not 120.
    const Case cases[] = {
        {"Link", "MaxDataCntIO", "0", &ServerSettings::MaxDataCntIO, 1},
        {"Link", "MaxDataCntLink", "0", &ServerSettings::MaxDataCntLink, 1},
        {"Link", "MaxDataLen", "100000", &ServerSettings::MaxDataLen, kMaxDataLenLimit},
        {"Link", "MaxDataLen", "0", &ServerSettings::MaxDataLen, 7},
        {"Mode", "TimerScan", "0", &ServerSettings::TimerScan, 1},
        {"Mode", "TimerLinkList", "0", &ServerSettings::TimerLinkList, 10},
        {"Link", "TimerWriteDelay", "-1", &ServerSettings::TimerWriteDelay, 0},
        {"Link", "TimerConnect", "-20", &ServerSettings::TimerConnect, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // This store only supplies the path and is gone before the next one is opened on the
            // rewritten file.
            plat::Settings store = ServerSettingsStore();
            WriteConf(store, std::string("[") + c.section + "]\n" + c.name + "=" + c.stored + "\n");
        }
        plat::Settings store = ServerSettingsStore();
        ServerSettings s;
        ProfileSettingsGet(store, s);
        EXPECT_EQ(s.*c.member, c.used);
    }
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsGet() MaxDataCntIO 0 out of range, 1 used\r\n"));
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsGet() MaxDataLen 100000 out of range, 4090 used\r\n"));
    }

    ServerSettings fine;
    // The defaults pass unchanged, which the return value 0 reports; the upper limit itself must
    // pass as well.
    EXPECT_EQ(ServerSettingsClamp(fine), 0);
    fine.MaxDataLen = kMaxDataLenLimit;  // the largest block still fits a device frame
    EXPECT_EQ(ServerSettingsClamp(fine), 0);
}

TEST(ServerSettings, FileThatIsNoRegularFileGivesDefaultsWithATrace) {
    plat::testing::TempSession session;
    tvx::testing::TraceCapture trace;
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    const std::string fifo = (session.configDir() / "Tavrix" / "Tavrixs.conf").string();
    // Opening a FIFO for reading normally blocks until a writer comes, so code that opened the
    // path without looking at its type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    plat::Settings store = ServerSettingsStore();
    ServerSettings s;
    s.Stay = 7;
    ProfileSettingsGet(store, s);
    EXPECT_EQ(s.Stay, 0);
    EXPECT_EQ(s.BaudRate, 57600);
    EXPECT_FALSE(ProfileSettingsSet(store, s));
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsGet() " + fifo + " is not a regular file, defaults used!"));
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsSet() " + fifo + " is not a regular file, not written!"));
    }
}
