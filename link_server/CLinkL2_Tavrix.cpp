/*
 * Drives layer 2 of one link as a state machine. Opening, reading, a received frame, the connect
 * timer and closing each become an event for LinkL2Next, which answers with the next state and a
 * set of action bits that Apply carries out. Read produces the next frame to send and takes its
 * data from the base class queue; Write checks a received frame, queues its data and posts a
 * notice to the application's window. The timer belongs to the window given to the constructor,
 * and its expiry has to be passed on to OnTimer.
 */
#include "CLinkL2_Tavrix.h"

#include <string>

#include "Trace.h"
#include "Window.h"

namespace {
constexpr const char* kTag = "CLinkL2_Tavrix";
void T(const char* text) {
    TraceLine(kTag, text);
}

// Relies on FrameCrack having refused invalid control bytes already, since whatever is not one of
// the three named codes counts as data.
L2Event EventOf(uint8_t ctrl) {
    switch (ctrl) {
        case CTRL_CONNECT:
            return L2Event::RxConnect;
        case CTRL_CONNECT_ACK:
            return L2Event::RxConnectAck;
        case CTRL_DISCONNECT:
            return L2Event::RxDisconnect;
        default:
            return L2Event::RxData;
    }
}
}  // namespace

CLinkL2_Tavrix::CLinkL2_Tavrix(plat::Hwnd hTimerWnd) : m_hTimerWnd(hTimerWnd) {}

CLinkL2_Tavrix::~CLinkL2_Tavrix() {
    Close(0);
    // Close leaves the connect timer running, so it is stopped here; otherwise it would go on
    // firing for a link that no longer exists.
    if (m_bTimer) plat::killTimer(m_hTimerWnd, TimerId());
    m_bTimer = false;
}

std::uintptr_t CLinkL2_Tavrix::TimerId() const {
    // Port 20 (0x14) with service 3 gives 0x14030000. Only the low 8 bits of each number count, so
    // links that share a timer window must differ in those bits. Both numbers must stay unchanged
    // while the timer runs, or killTimer would miss it.
    return (std::uintptr_t(m_uiCom & 0xFF) << 24) | (std::uintptr_t(m_uiService & 0xFF) << 16);
}

int CLinkL2_Tavrix::Open(const char* pszBaseName, int bServer, int bConnect, unsigned uiCom, unsigned uiService,
                         plat::Hwnd hWnd, const char* pszApp, std::uint32_t lParam, unsigned* pMsgOut, unsigned MaxLen,
                         unsigned blocks, unsigned TimerConnect, const char* pszParam, int iParam) {
    T("Open().");
    if (m_state != LINKL2STATE_IDLE) {
        T("Open() fails, is opened!");
        return OPEN_NOT_IDLE;
    }
    // At least one byte must remain for data after the frame overhead.
    if (MaxLen <= L2_OVERHEAD) {
        T("Open() invalid MaxLen!");
        return OPEN_BAD_MAXLEN;
    }
    const int code = CLink_Tavrix::Open(pszBaseName, bServer, bConnect, uiCom, uiService, hWnd, pszApp, lParam, pMsgOut,
                                        MaxLen, blocks, pszParam, iParam);
    // The state leaves idle only once the base class is open, so a failure here returns with no
    // timer started and Open can be tried again.
    if (code != 0) {
        T("CLink_Tavrix::Open() fails!");
        return code;
    }
    m_bServerL2 = bServer;
    m_bConnectL2 = bConnect;
    m_uiTimerConnect = TimerConnect;
    m_uiConnectTime = L2ConnectTime(TimerConnect, pszParam != nullptr);
    Apply(LinkL2Next(m_state, bConnect ? L2Event::OpenConnect : L2Event::OpenListen), 0);
    return 0;
}

// bNotify matters only for the disconnect notice that the step marks as conditional; an
// unconditional one is posted regardless, and with both bits set there is still just one.
void CLinkL2_Tavrix::Apply(const L2Step& step, int bNotify) {
    const unsigned a = step.actions;
    if (a & L2A_START_TIMER) {
        m_bTimer = plat::setTimer(m_hTimerWnd, TimerId(), m_uiConnectTime);
        // Without its timer a link that never connects would wait for ever.
        if (!m_bTimer) T("Open() SetTimer fails!");
    }
    if ((a & L2A_STOP_TIMER) && m_bTimer) {
        plat::killTimer(m_hTimerWnd, TimerId());
        m_bTimer = false;
    }
    // Stored before anything is posted, so whoever handles the notice finds the link in its new
    // state.
    m_state = step.next;
    if (a & L2A_NOTIFY_CONNECT) Notify(TVXNOTIFY_CONNECT);
    if ((a & L2A_NOTIFY_DISCONNECT) || ((a & L2A_NOTIFY_DISCONNECT_IF_ASKED) && bNotify)) Notify(TVXNOTIFY_DISCONNECT);
    if (a & L2A_CLOSE_QUEUES) CLink_Tavrix::Close();
}

unsigned CLinkL2_Tavrix::Read(uint8_t* pbBuffer, unsigned uiBufferSize) {
    T("Read().");
    const L2Step step = LinkL2Next(m_state, L2Event::Read);
    unsigned len = 0;
    if (step.actions & L2A_SEND_CONNECT) len = FrameBuild(pbBuffer, uiBufferSize, CTRL_CONNECT, 0);
    if (step.actions & L2A_SEND_CONNECT_ACK) len = FrameBuild(pbBuffer, uiBufferSize, CTRL_CONNECT_ACK, 0);
    if (step.actions & L2A_SEND_DATA) len = FrameBuild(pbBuffer, uiBufferSize, CTRL_DATA, 1);
    if (step.actions & L2A_SEND_DISCONNECT) len = FrameBuild(pbBuffer, uiBufferSize, CTRL_DISCONNECT, 0);
    // Applied even when FrameBuild returned 0, so the caller's buffer must hold at least
    // L2_OVERHEAD bytes; otherwise the state would advance as if the control frame had been built.
    Apply(step, 0);
    return len;
}

// Returns 0 on every path, so the result says nothing about acceptance; an accepted frame shows
// only in the state and the notices.
unsigned CLinkL2_Tavrix::Write(const uint8_t* pbFrame, unsigned uiLen) {
    T("Write().");
    if (m_state != LINKL2STATE_CONNECTING && m_state != LINKL2STATE_CONNECTED) {
        T("Write() not allowed");
        return 0;
    }
    uint8_t ctrl = 0;
    // Data is delivered only on a connected link; while connecting it is dropped.
    if (!FrameCrack(pbFrame, uiLen, &ctrl, m_state == LINKL2STATE_CONNECTED)) return 0;
    const L2Step step = LinkL2Next(m_state, EventOf(ctrl));
    Apply(step, 0);
    // FrameCrack has queued the data of a connected link by now, so the application finds it when
    // the notice arrives.
    if (step.actions & L2A_DELIVER) Notify(TVXNOTIFY_DATA);
    return 0;
}

void CLinkL2_Tavrix::OnTimer() {
    T("OnTimer().");
    // Stopped before the step is applied, so one start gives one expiry; a stop bit in the step
    // then finds m_bTimer false and does nothing.
    if (m_bTimer) plat::killTimer(m_hTimerWnd, TimerId());
    m_bTimer = false;
    if (m_state == LINKL2STATE_OPENED || m_state == LINKL2STATE_CONNECTING || m_state == LINKL2STATE_CONNECTCOLL)
        TraceLine(kTag, "OnTimer() port " + std::to_string(m_uiCom) + " service " + std::to_string(m_uiService) +
                            ": the telephone did not answer within " + std::to_string(m_uiConnectTime) +
                            " ms, the link ends!");
    Apply(LinkL2Next(m_state, L2Event::ConnectTimer), 0);
}

void CLinkL2_Tavrix::Close(int bNotify) {
    T("Close().");
    if (m_state == LINKL2STATE_IDLE) T("Close() - LINKL2STATE_IDLE.");
    // The connect timer keeps running: it ends a link whose disconnect never goes out.
    L2Step step = LinkL2Next(m_state, L2Event::Close);
    // With the bit cleared m_bTimer stays true, which lets OnTimer or the destructor stop the
    // timer later.
    step.actions &= ~static_cast<unsigned>(L2A_STOP_TIMER);
    Apply(step, bNotify);
    m_bServerL2 = 0;
}

unsigned CLinkL2_Tavrix::FrameBuild(uint8_t* pbBuffer, unsigned uiSize, uint8_t ctrl, int bData) {
    if (!pbBuffer || uiSize < L2_OVERHEAD) return 0;
    unsigned dataLen = 0;
    if (bData) {
        // The queue writes straight to the data's final place behind the header. The size passed
        // leaves room for the whole overhead, so the checksum still fits after the largest block.
        // An empty queue gives no frame at all.
        dataLen = CLink_Tavrix::Read(pbBuffer + L2_HEADER, uiSize - L2_OVERHEAD);
        if (dataLen == 0) return 0;
    }
    // The data is in place already; L2FrameBuild copies it onto itself.
    return static_cast<unsigned>(
        L2FrameBuild(pbBuffer, uiSize, static_cast<uint8_t>(m_uiService), ctrl, pbBuffer + L2_HEADER, dataLen));
}

// Returns uiLen for an accepted frame and 0 for a refused one, with *pCtrl left at 0. With
// bDeliver 0 a valid data frame is still accepted, so its event reaches the state machine although
// its data is not queued.
unsigned CLinkL2_Tavrix::FrameCrack(const uint8_t* pbFrame, unsigned uiLen, uint8_t* pCtrl, int bDeliver) {
    uint8_t ctrl = 0;
    *pCtrl = 0;
    switch (L2FrameCheck(pbFrame, uiLen, &ctrl)) {
        case L2Check::Ok:
            break;
        case L2Check::TooSmall:
            T("FrameCrack() frame to small!");
            return 0;
        case L2Check::BadProt:
            T("FrameCrack() invalid PROT!");
            return 0;
        case L2Check::BadCtrl:
            T("FrameCrack() invalid CTRL!");
            return 0;
        case L2Check::BadChecksum:
            T("FrameCrack() invalid CHKL/CHKH!");
            return 0;
    }
    // The queue answers a refused block with 0, also a data frame without data.
    if (bDeliver && ctrl == CTRL_DATA && CLink_Tavrix::Write(pbFrame + L2_HEADER, uiLen - L2_OVERHEAD) == 0) {
        T("FrameCrack() CLink_Tavrix::Write fails!");
        // The 0 makes Write stop before LinkL2Next, so a block the queue refused neither changes
        // the state nor raises a data notice.
        return 0;
    }
    *pCtrl = ctrl;
    return uiLen;
}

int CLinkL2_Tavrix::Notify(uint8_t code) {
    // Posted rather than sent: the application handles it later from its message loop, not in the
    // middle of Apply.
    if (!plat::postMessage(m_hWnd, m_uiMsg, TvxNotifyParam(m_uiCom, m_uiService, code),
                           static_cast<plat::LParam>(m_lParam))) {
        T("Write() PostMessage fails!");
        return 0;
    }
    return 1;
}

// Needs no link object. Both failure reasons are only traced; the caller gets whatever
// L2FrameService returned in those cases too.
unsigned ReadService(const uint8_t* pbFrame, unsigned uiLen) {
    L2ServiceCheck why;
    const uint8_t s = L2FrameService(pbFrame, uiLen, &why);
    if (why == L2ServiceCheck::TooSmall) T("ReadService() frame to small!");
    if (why == L2ServiceCheck::BadComplement) T("ReadService() Bad SERV/SERVI field!");
    return s;
}
