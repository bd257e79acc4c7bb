#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../common/tests/support/TraceCapture.h"
#include "ServerSettings.h"

namespace {

// Values by "Section/Name"; a value stored as text that is no number reads as missing.
class MapStore : public SettingsStore {
public:
    std::map<std::string, std::string> values;
    bool ReadInt(const std::string& section, const std::string& name, int& value) override {
        auto it = values.find(section + "/" + name);
        if (it == values.end()) return false;
        try {
            size_t used = 0;
            value = std::stoi(it->second, &used);
            return used == it->second.size();
        } catch (...) {
            return false;
        }
    }
    void WriteInt(const std::string& section, const std::string& name, int value) override {
        values[section + "/" + name] = std::to_string(value);
    }
};

}  // namespace

TEST(ServerSettings, EmptyStoreGivesDefaultsAndWritesAllTwenty) {
    MapStore store;
    ServerSettings s;
    s.Stay = 7;
    ProfileSettingsGet(store, s);
    const ServerSettings d;
    int count = 0;
    const ServerSettingInfo* table = ServerSettingsTable(&count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(s.*table[i].member, d.*table[i].member) << table[i].name;
    EXPECT_EQ(s.BaudRate, 57600);
    EXPECT_EQ(s.MaxDataLen, 120);
    EXPECT_EQ(s.Right, 640);

    ProfileSettingsSet(store, s);
    const std::map<std::string, std::string> expected = {
        {"Mode/Taskbar", "1"},      {"Mode/Visible", "0"},         {"Mode/Stay", "0"},
        {"Mode/LinkList", "0"},     {"Mode/ThreadPriority", "0"},  {"Mode/TimerLinkList", "500"},
        {"Mode/TimerScan", "5"},    {"Link/TimerConnect", "1000"}, {"Link/TimerWriteDelay", "0"},
        {"Link/MaxDataLen", "120"}, {"Link/MaxDataCntLink", "32"}, {"Link/MaxDataCntIO", "4"},
        {"Link/BaudRate", "57600"}, {"Link/RtsCtsFlow", "1"},      {"Link/DsrCheck", "1"},
        {"Link/CtsCheck", "1"},     {"Screen/Left", "20"},         {"Screen/Top", "20"},
        {"Screen/Right", "640"},    {"Screen/Bottom", "220"},
    };
    EXPECT_EQ(store.values, expected);
}

TEST(ServerSettings, StoredValuesAreReadAndUnreadableOnesTakeTheDefault) {
    MapStore store;
    store.values = {{"Mode/Stay", "1"}, {"Link/BaudRate", "19200"}, {"Mode/Visible", "ja"}, {"Screen/Left", "-5"}};
    ServerSettings s;
    ProfileSettingsGet(store, s);
    EXPECT_EQ(s.Stay, 1);
    EXPECT_EQ(s.BaudRate, 19200);
    EXPECT_EQ(s.Visible, 0);
    EXPECT_EQ(s.Left, -5);
}

TEST(ServerSettings, ValuesThatWouldStopTheServerAreBroughtIntoRange) {
    tvx::testing::TraceCapture trace;
    struct Case {
        const char* key;
        const char* stored;
        int ServerSettings::*member;
        int used;
    };
    const Case cases[] = {
        {"Link/MaxDataCntIO", "0", &ServerSettings::MaxDataCntIO, 1},
        {"Link/MaxDataCntLink", "0", &ServerSettings::MaxDataCntLink, 1},
        {"Link/MaxDataLen", "100000", &ServerSettings::MaxDataLen, kMaxDataLenLimit},
        {"Link/MaxDataLen", "0", &ServerSettings::MaxDataLen, 7},
        {"Mode/TimerScan", "0", &ServerSettings::TimerScan, 1},
        {"Mode/TimerLinkList", "0", &ServerSettings::TimerLinkList, 10},
        {"Link/TimerWriteDelay", "-1", &ServerSettings::TimerWriteDelay, 0},
        {"Link/TimerConnect", "-20", &ServerSettings::TimerConnect, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MapStore store;
        store.values[c.key] = c.stored;
        ServerSettings s;
        ProfileSettingsGet(store, s);
        EXPECT_EQ(s.*c.member, c.used);
    }
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsGet() MaxDataCntIO 0 out of range, 1 used\r\n"));
        EXPECT_TRUE(trace.Has("TavrixsDlg: ProfileSettingsGet() MaxDataLen 100000 out of range, 4090 used\r\n"));
    }

    ServerSettings fine;
    EXPECT_EQ(ServerSettingsClamp(fine), 0);
    fine.MaxDataLen = kMaxDataLenLimit;  // the largest block still fits a device frame
    EXPECT_EQ(ServerSettingsClamp(fine), 0);
}
