/*
 * Builds and checks layer-2 frames and decides how a link reacts to events. The functions keep no
 * state between calls: the caller stores the link state, passes it to LinkL2Next with an event,
 * carries out the returned actions and stores the returned state. For received bytes,
 * L2FrameService yields the service for routing and L2FrameCheck then validates the rest and
 * yields the control code, which selects the Rx event.
 */
#include "LinkL2Frame.h"

const char* LinkL2StateName(int state) {
    // The order must follow the values of LinkL2State, which index this array.
    static const char* const names[] = {"Idle", "Opened", "Connecting", "Connected", "Disconnecting", "ConnectColl"};
    if (state < 0 || state > LINKL2STATE_CONNECTCOLL) return nullptr;
    return names[state];
}

uint16_t L2Checksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    // Service 1 with CTRL_CONNECT gives 01 01 FE 01, a sum of 257 (0x0101), so the frame ends in
    // 01 01.
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return static_cast<uint16_t>(sum);
}

size_t L2FrameBuild(uint8_t* buf, size_t size, uint8_t service, uint8_t ctrl, const uint8_t* data, size_t len) {
    if (ctrl == CTRL_DATA && (!data || len == 0)) return 0;
    // Control frames never carry data, so whatever the caller passed is ignored.
    if (ctrl != CTRL_DATA) len = 0;
    // The first test protects the second: with size below 6 the unsigned subtraction would wrap to
    // a huge limit.
    if (size < L2_OVERHEAD || len > size - L2_OVERHEAD) return 0;
    buf[0] = PROT;
    buf[1] = service;
    buf[2] = static_cast<uint8_t>(~service);
    buf[3] = ctrl;
    for (size_t i = 0; i < len; ++i) buf[L2_HEADER + i] = data[i];
    const size_t n = L2_HEADER + len;
    const uint16_t sum = L2Checksum(buf, n);
    buf[n] = static_cast<uint8_t>(sum & 0xFF);
    buf[n + 1] = static_cast<uint8_t>(sum >> 8);
    return n + 2;
}

L2Check L2FrameCheck(const uint8_t* frame, size_t len, uint8_t* ctrl) {
    *ctrl = 0;
    if (!frame || len < L2_OVERHEAD) return L2Check::TooSmall;
    if (frame[0] != PROT) return L2Check::BadProt;
    if (frame[3] == 0 || frame[3] > CTRL_DATA) return L2Check::BadCtrl;
    const uint16_t sum = L2Checksum(frame, len - 2);
    if (frame[len - 2] != (sum & 0xFF) || frame[len - 1] != (sum >> 8)) return L2Check::BadChecksum;
    *ctrl = frame[3];
    return L2Check::Ok;
}

// A result of 0 is ambiguous, since the bytes 00 FF form a valid pair for service 0; *why tells
// that apart from a failure. The cast on the complement is needed because ~ works on int: ~0x01 is
// -2, which would never equal the byte FE.
uint8_t L2FrameService(const uint8_t* frame, size_t len, L2ServiceCheck* why) {
    L2ServiceCheck r = L2ServiceCheck::Ok;
    if (!frame || len <= 2)
        r = L2ServiceCheck::TooSmall;
    else if (frame[2] != static_cast<uint8_t>(~frame[1]))
        r = L2ServiceCheck::BadComplement;
    if (why) *why = r;
    return r == L2ServiceCheck::Ok ? frame[1] : 0;
}

uint32_t L2ConnectTime(uint32_t timerConnect, bool dialParamGiven) {
    // A TimerConnect of 1000 becomes 10000 with a dial parameter, while 15000 stays.
    if (dialParamGiven && timerConnect < 10000) return 10000;
    return timerConnect;
}

// Opening to connect goes Opened, Connecting, Connected: the first Read sends the connect and the
// confirm completes it. Opening to listen starts in Connecting and sends nothing; a received
// connect leads to ConnectColl, and the next Read sends the acknowledge. Sending happens only on
// Read, so the other events just choose the state that the next Read acts on.
L2Step LinkL2Next(LinkL2State s, L2Event e) {
    switch (e) {
        case L2Event::OpenConnect:
        case L2Event::OpenListen:
            if (s != LINKL2STATE_IDLE) return {L2A_REFUSE, s};
            return {L2A_START_TIMER, e == L2Event::OpenConnect ? LINKL2STATE_OPENED : LINKL2STATE_CONNECTING};

        case L2Event::Read:
            switch (s) {
                case LINKL2STATE_OPENED:
                    return {L2A_SEND_CONNECT, LINKL2STATE_CONNECTING};
                case LINKL2STATE_CONNECTED:
                    return {L2A_SEND_DATA, LINKL2STATE_CONNECTED};
                case LINKL2STATE_DISCONNECTING:
                    return {L2A_SEND_DISCONNECT, LINKL2STATE_IDLE};
                case LINKL2STATE_CONNECTCOLL:
                    return {L2A_SEND_CONNECT_ACK, LINKL2STATE_CONNECTED};
                default:
                    return {L2A_NONE, s};
            }

        case L2Event::RxConnect:
        case L2Event::RxConnectAck:
        case L2Event::RxDisconnect:
        case L2Event::RxData:
            if (s == LINKL2STATE_CONNECTING) {
                switch (e) {
                    case L2Event::RxConnectAck:
                        return {L2A_STOP_TIMER | L2A_NOTIFY_CONNECT, LINKL2STATE_CONNECTED};
                    case L2Event::RxConnect:
                        return {L2A_STOP_TIMER | L2A_NOTIFY_CONNECT, LINKL2STATE_CONNECTCOLL};
                    case L2Event::RxDisconnect:
                        return {L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, LINKL2STATE_IDLE};
                    default:
                        // Data before the connect confirm is dropped; the timer
                        // keeps running so that the client still hears in time.
                        return {L2A_DROP, LINKL2STATE_CONNECTING};
                }
            }
            if (s == LINKL2STATE_CONNECTED) {
                switch (e) {
                    case L2Event::RxData:
                        return {L2A_DELIVER, LINKL2STATE_CONNECTED};
                    case L2Event::RxDisconnect:
                        return {L2A_NOTIFY_DISCONNECT, LINKL2STATE_IDLE};
                    default:
                        return {L2A_NONE, LINKL2STATE_CONNECTED};
                }
            }
            return {L2A_NOT_ALLOWED, s};

        case L2Event::Close:
            switch (s) {
                case LINKL2STATE_OPENED:
                    // Nothing has been sent yet, so the link can go straight to Idle; the states
                    // below still owe the telephone a disconnect, which the next Read sends.
                    return {L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, LINKL2STATE_IDLE};
                case LINKL2STATE_CONNECTING:
                case LINKL2STATE_CONNECTED:
                case LINKL2STATE_CONNECTCOLL:
                    return {L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, LINKL2STATE_DISCONNECTING};
                default:
                    return {L2A_NONE, s};
            }

        case L2Event::ConnectTimer:
            // An expiry that arrives after the link was connected or ended must not disturb it, so
            // only the timer is stopped.
            if (s == LINKL2STATE_IDLE || s == LINKL2STATE_CONNECTED) return {L2A_STOP_TIMER, s};
            return {L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, LINKL2STATE_IDLE};
    }
    return {L2A_NONE, s};
}
