// The link server's end of one logical link on the line: the layer-2 protocol
// with the telephone for one pair of port and service number. Its queues (the
// base class, server side) face the client program; the link table hands it
// the frames received for its service (Write) and asks it for the next frame
// to send (Read). A connect timer of the server window guards the handshake;
// link events are posted to the client as "Tavrix_Message". User-interface
// thread only.
#pragma once

#include <cstdint>

#include "CLink_Tavrix.h"
#include "LinkL2Frame.h"
#include "Message.h"

// Codes of the link notification (low byte of its first parameter).
enum : uint8_t {
    TVXNOTIFY_CONNECT = 1,
    TVXNOTIFY_DISCONNECT = 2,
    TVXNOTIFY_DATA = 3,
    TVXNOTIFY_BADDATA = 4,  // never sent by the server
};

// First parameter of a link notification: port in bits 24..31, service in 16..23, the code in 0..7.
constexpr plat::WParam TvxNotifyParam(unsigned uiCom, unsigned uiService, uint8_t code) {
    return (plat::WParam(uiCom & 0xFF) << 24) | (plat::WParam(uiService & 0xFF) << 16) | code;
}

class CLinkL2_Tavrix : public CLink_Tavrix {
public:
    static constexpr int OPEN_NOT_IDLE = 1;
    static constexpr int OPEN_BAD_MAXLEN = 13;

    // hTimerWnd: the server window, owner of the connect timer.
    explicit CLinkL2_Tavrix(plat::Hwnd hTimerWnd);
    ~CLinkL2_Tavrix();

    // 0 open; 1 not idle; 13 MaxLen of 6 or less; else the code of CLink_Tavrix::Open.
    // A pszParam given (also empty) makes the connect time at least 10000 ms.
    int Open(const char* pszBaseName, int bServer, int bConnect, unsigned uiCom, unsigned uiService, plat::Hwnd hWnd,
             const char* pszApp, std::uint32_t lParam, unsigned* pMsgOut, unsigned MaxLen, unsigned blocks,
             unsigned TimerConnect, const char* pszParam, int iParam);
    // The next frame to send (length), 0 for none.
    unsigned Read(uint8_t* pbBuffer, unsigned uiBufferSize);
    // Takes one frame received from the line for this link; returns 0.
    unsigned Write(const uint8_t* pbFrame, unsigned uiLen);
    // The connect timer expired.
    void OnTimer();
    void Close(int bNotify);

    // Frame of the control code into the buffer; with bData the next block of
    // the client's queue as its data (0 when there is none). The frame length.
    unsigned FrameBuild(uint8_t* pbBuffer, unsigned uiSize, uint8_t ctrl, int bData);
    // The length when the frame is valid (and, with bDeliver, its data taken
    // by the client's queue), else 0; *pCtrl its control code or 0.
    unsigned FrameCrack(const uint8_t* pbFrame, unsigned uiLen, uint8_t* pCtrl, int bDeliver);
    // 1 posted, 0 failed.
    int Notify(uint8_t code);

    LinkL2State GetState() const { return m_state; }
    // The connect timer's id: port << 24 | service << 16.
    std::uintptr_t TimerId() const;
    // The connect time in ms of the open link.
    unsigned ConnectTime() const { return m_uiConnectTime; }

private:
    // Carries out what the state table says besides sending; returns the next state.
    void Apply(const L2Step& step, int bNotify);

    int m_bServerL2 = 0;  // cleared by Close
    int m_bConnectL2 = 0;
    plat::Hwnd m_hTimerWnd;
    unsigned m_uiTimerConnect = 0;
    LinkL2State m_state = LINKL2STATE_IDLE;
    unsigned m_uiConnectTime = 0;
    bool m_bTimer = false;  // the connect timer runs
};

// SERV of a received frame when the length is above 2 and SERVI is its complement, else 0.
unsigned ReadService(const uint8_t* pbFrame, unsigned uiLen);
