/*
 * Loads, checks and stores the server's settings, all driven by one table that ties each section
 * and key to a member, a default and a range. ProfileSettingsGet reads each row and then clamps
 * the result, while ProfileSettingsSet writes the values as they stand. A new setting therefore
 * needs a member and a table row, and no change to the functions.
 */
#include "ServerSettings.h"

#include <climits>
#include <cstdio>
#include <iterator>

#include "Trace.h"

namespace {

constexpr const char* kTag = "TavrixsDlg";

// The member's name doubles as the stored key, so renaming a member loses the value saved under
// the old name. The default is read from a fresh ServerSettings, which keeps the header the only
// place that states it.
#define TVX_SETTING(section, name, lo, hi) \
    { section, #name, &ServerSettings::name, ServerSettings{}.name, lo, hi }

// Ranges are what the server needs to work: at least one transmit entry and
// one queue block, a data block that fits the devices' frame buffers, a scan
// wait and a write delay that neither spin nor stall the user-interface thread.
const ServerSettingInfo kTable[] = {
    TVX_SETTING("Mode", Taskbar, INT_MIN, INT_MAX),
    TVX_SETTING("Mode", Visible, INT_MIN, INT_MAX),
    TVX_SETTING("Mode", Stay, INT_MIN, INT_MAX),
    TVX_SETTING("Mode", LinkList, INT_MIN, INT_MAX),
    TVX_SETTING("Mode", ThreadPriority, INT_MIN, INT_MAX),
    TVX_SETTING("Mode", TimerLinkList, 10, 3600000),
    TVX_SETTING("Mode", TimerScan, 1, 1000),
    TVX_SETTING("Link", TimerConnect, 0, 3600000),
    TVX_SETTING("Link", TimerWriteDelay, 0, 1000),
    TVX_SETTING("Link", MaxDataLen, 7, kMaxDataLenLimit),
    TVX_SETTING("Link", MaxDataCntLink, 1, 4096),
    TVX_SETTING("Link", MaxDataCntIO, 1, 64),
    TVX_SETTING("Link", BaudRate, INT_MIN, INT_MAX),
    TVX_SETTING("Link", RtsCtsFlow, INT_MIN, INT_MAX),
    TVX_SETTING("Link", DsrCheck, INT_MIN, INT_MAX),
    TVX_SETTING("Link", CtsCheck, INT_MIN, INT_MAX),
    TVX_SETTING("Screen", Left, INT_MIN, INT_MAX),
    TVX_SETTING("Screen", Top, INT_MIN, INT_MAX),
    TVX_SETTING("Screen", Right, INT_MIN, INT_MAX),
    TVX_SETTING("Screen", Bottom, INT_MIN, INT_MAX),
};

#undef TVX_SETTING

}  // namespace

const ServerSettingInfo* ServerSettingsTable(int* count) {
    // The table is static, so the returned pointer stays valid; count may be null.
    if (count) *count = static_cast<int>(std::size(kTable));
    return kTable;
}

int ServerSettingsClamp(ServerSettings& s) {
    int changed = 0;
    for (const auto& e : kTable) {
        int& v = s.*e.member;
        if (v >= e.min && v <= e.max) continue;
        // The nearer limit is used, not the default: a TimerScan of 0 becomes 1, and a MaxDataLen
        // of 5000 becomes 4090.
        const int used = v < e.min ? e.min : e.max;
        char text[128];
        std::snprintf(text, sizeof text, "ProfileSettingsGet() %s %d out of range, %d used", e.name, v, used);
        TraceLine(kTag, text);
        v = used;
        ++changed;
    }
    return changed;
}

plat::Settings ServerSettingsStore() {
    return plat::Settings("Tavrix", "Tavrixs");
}

void ProfileSettingsGet(const plat::Settings& store, ServerSettings& s) {
    TraceLine(kTag, "ProfileSettingsGet()");
    if (store.notRegularFile())
        TraceLine(kTag, "ProfileSettingsGet() " + store.filePath() + " is not a regular file, defaults used!");
    for (const auto& e : kTable) s.*e.member = store.getInt(e.section, e.name, e.def);
    // Runs after all values are read, so stored values and defaults pass the same check.
    ServerSettingsClamp(s);
}

bool ProfileSettingsSet(plat::Settings& store, const ServerSettings& s) {
    TraceLine(kTag, "ProfileSettingsSet()");
    if (store.notRegularFile()) {
        TraceLine(kTag, "ProfileSettingsSet() " + store.filePath() + " is not a regular file, not written!");
        return false;
    }
    bool ok = true;
    // setInt stands before && ok so that the remaining values are still written after one has
    // failed.
    for (const auto& e : kTable) ok = store.setInt(e.section, e.name, s.*e.member) && ok;
    if (!ok) TraceLine(kTag, "ProfileSettingsSet() settings could not be written!");
    return ok;
}
