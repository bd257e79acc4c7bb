// The layer-2 frame and the link's state table, without queues, windows or
// tracing, so that the link server, the simulated telephone, the tests and the
// fuzz targets share one definition.
//
// Frame: PROT SERV SERVI CTRL [data] CHKL CHKH; the checksum is the sum of the
// bytes before it, modulo 65536, low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t PROT = 1;
constexpr size_t L2_HEADER = 4;    // PROT SERV SERVI CTRL
constexpr size_t L2_OVERHEAD = 6;  // header and checksum

enum : uint8_t {
    CTRL_CONNECT = 1,
    CTRL_CONNECT_ACK = 2,
    CTRL_DISCONNECT = 3,
    CTRL_DATA = 4,
};

enum LinkL2State : int {
    LINKL2STATE_IDLE = 0,
    LINKL2STATE_OPENED = 1,
    LINKL2STATE_CONNECTING = 2,
    LINKL2STATE_CONNECTED = 3,
    LINKL2STATE_DISCONNECTING = 4,
    LINKL2STATE_CONNECTCOLL = 5,
};

// "Idle", "Opened", ...; nullptr for a value that is no state.
const char* LinkL2StateName(int state);

uint16_t L2Checksum(const uint8_t* p, size_t n);

// Writes PROT, SERV, SERVI, CTRL, the data and the checksum into buf. Returns the
// frame length; 0 when it does not fit into size, or for CTRL_DATA without data.
size_t L2FrameBuild(uint8_t* buf, size_t size, uint8_t service, uint8_t ctrl, const uint8_t* data, size_t len);

// What is wrong with a received frame, checked in this order.
enum class L2Check { Ok, TooSmall, BadProt, BadCtrl, BadChecksum };

// Checks a received frame; SERV and SERVI are not looked at (routing has chosen
// the link). Sets *ctrl to the control code when Ok, else to 0.
L2Check L2FrameCheck(const uint8_t* frame, size_t len, uint8_t* ctrl);

enum class L2ServiceCheck { Ok, TooSmall, BadComplement };
// SERV of a frame whose SERVI is its complement; 0 otherwise (see *why).
uint8_t L2FrameService(const uint8_t* frame, size_t len, L2ServiceCheck* why = nullptr);

// Connect time of a link: TimerConnect, and at least 10000 ms when a
// dial-parameter field is passed with the request.
uint32_t L2ConnectTime(uint32_t timerConnect, bool dialParamGiven);

// Events that drive a link.
enum class L2Event {
    OpenConnect,  // opened to connect
    OpenListen,   // opened to wait for the telephone
    Read,         // the scan pass asks for the next frame to send
    RxConnect,    // valid frames received from the line, by control code
    RxConnectAck,
    RxDisconnect,
    RxData,
    Close,         // the server closes the link
    ConnectTimer,  // the connect timer expired
};

// What the link does on an event; several may apply.
enum L2Action : unsigned {
    L2A_NONE = 0,
    L2A_START_TIMER = 1u << 0,
    L2A_STOP_TIMER = 1u << 1,
    L2A_SEND_CONNECT = 1u << 2,
    L2A_SEND_CONNECT_ACK = 1u << 3,
    L2A_SEND_DATA = 1u << 4,  // a block of the client, if one waits
    L2A_SEND_DISCONNECT = 1u << 5,
    L2A_NOTIFY_CONNECT = 1u << 6,
    L2A_NOTIFY_DISCONNECT = 1u << 7,
    L2A_NOTIFY_DISCONNECT_IF_ASKED = 1u << 8,  // Close with notification only
    L2A_DELIVER = 1u << 9,                     // data to the client, notify DATA when taken
    L2A_DROP = 1u << 10,                       // a received frame is ignored
    L2A_NOT_ALLOWED = 1u << 11,                // a frame in a state that takes none
    L2A_CLOSE_QUEUES = 1u << 12,
    L2A_REFUSE = 1u << 13,  // Open of a link that is not idle
};

struct L2Step {
    unsigned actions;
    LinkL2State next;
};

// The link's state table.
L2Step LinkL2Next(LinkL2State state, L2Event event);
