// The link server's settings (company key "Tavrix", program "Tavrixs"): twenty
// integers in the sections Mode, Link and Screen, with their defaults. Reading
// takes the default for a value that is missing or unreadable and brings a
// value that would stop the server from working into its working range, with
// a trace line.
#pragma once

#include "Settings.h"

struct ServerSettings {
    // Mode
    int Taskbar = 1;
    int Visible = 0;
    int Stay = 0;
    int LinkList = 0;
    int ThreadPriority = 0;
    int TimerLinkList = 500;
    int TimerScan = 5;
    // Link
    int TimerConnect = 1000;
    int TimerWriteDelay = 0;
    int MaxDataLen = 120;
    int MaxDataCntLink = 32;
    int MaxDataCntIO = 4;
    int BaudRate = 57600;
    int RtsCtsFlow = 1;
    int DsrCheck = 1;
    int CtsCheck = 1;
    // Screen
    int Left = 20;
    int Top = 20;
    int Right = 640;
    int Bottom = 220;
};

// Largest frame a port device can carry in one transfer (USB and S0 receive
// buffers); a data block leaves room for the six bytes of the layer-2 frame.
constexpr int kMaxDeviceFrame = 4096;
constexpr int kMaxDataLenLimit = kMaxDeviceFrame - 6;

// One value of the table, for callers that walk all of them.
struct ServerSettingInfo {
    const char* section;
    const char* name;
    int ServerSettings::*member;
    int def;
    int min;  // working range; a value outside it is replaced
    int max;
};
const ServerSettingInfo* ServerSettingsTable(int* count);

// The program's own settings: company key "Tavrix", program "Tavrixs".
plat::Settings ServerSettingsStore();
// Reads every value (trace "ProfileSettingsGet()").
void ProfileSettingsGet(const plat::Settings& store, ServerSettings& s);
// Writes every value (trace "ProfileSettingsSet()"); false when one could not be written.
bool ProfileSettingsSet(plat::Settings& store, const ServerSettings& s);
// Brings every value into its working range; returns how many were changed.
int ServerSettingsClamp(ServerSettings& s);
