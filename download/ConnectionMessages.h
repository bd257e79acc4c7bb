// The download program's connection vocabulary: the program-wide message ids,
// the panel notifications and the connection types. Register the ids once at
// program start, on the user-interface thread.
#pragma once

#include <cstdint>

// "Connection": handled by the hidden windows of the connections. Every serial
// or USB open hands its address to the client library, which overwrites it with
// the id of "Tavrix_Message" (the same value for every panel).
extern uint32_t connectionMessageId;
// "Connection": carries the panel notifications to the panels.
extern uint32_t panelMessageId;
// "Application service notify": posted by the service-manager library.
extern uint32_t serviceMessageId;

// Registers the three ids; false when one cannot be registered.
bool RegisterConnectionMessages();

// Panel notifications (first parameter of panelMessageId); 0 means nothing.
enum : unsigned {
    DL_CONNECT = 1,
    DL_DISCONNECT = 2,
    DL_DATA = 3,  // second parameter: the byte count for S0, 0 otherwise
    DL_BADDATA = 4,
    DL_DATA_READY = 5,  // from the main frame: firmware loaded
    DL_DATA_NOT_READY = 6,
};

enum : int {
    CONNECTION_S0 = 1,
    CONNECTION_V24 = 2,
    CONNECTION_USB = 4,
};

// Service-manager notification codes (low 16 bits of the first parameter).
enum : unsigned {
    SVC_CONNECTED = 5,
    SVC_DISCONNECT = 6,
    SVC_DATARECEIVED = 9,
    SVC_CONNECT_IND = 13,
};

constexpr unsigned kConnectionBufferSize = 120;
constexpr int kFirmwareService = 3;
constexpr int kUsbLinkPort = 10;  // the link server's first USB device
