/*
 * Runs a transfer as a numbered state machine in which one handler serves both the entry to a
 * state and the replies that arrive in it. A connect indication enters the first state of the
 * transfer type. A handler then typically sends a block through MoveBlock, which leaves it in the
 * transmit buffer and starts the reply timer; OnRx reads the reply and runs the same state again,
 * which sends the next block or moves on. A negative acknowledgement or a time-out sends the
 * buffered block again while repeats are left. Properties taken from the telephone are put back
 * unless the transfer reaches its end.
 */
#include "CLayerPP_Data.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_Edition.h"
#include "CData_Types.h"
#include "Trace.h"

namespace {
constexpr const char* kTag = "CLayerPP_Data";

// NextState adds one to the state, so the numbers are also the order of the steps. A state put in
// between shifts those behind it, and FirstState, ListStateOf, RunState, STATE_LAST and the fixed
// m_nCounter indexes 19 and 41 have to follow.
constexpr int STATE_END = 1;
constexpr int STATE_ERR = 2;
constexpr int STATE_REJECTED = 3;
// Has to stay the number for which ListStateOf returns kTxPin, because OnRx turns a negative
// acknowledgement in this state into Rejected instead of a repeat.
constexpr int STATE_TX_PIN = 27;

// Builds acknowledgement blocks only.
class AckRecord : public CData {
public:
    int MoveFile(int, int) override { return 1; }
};

// The Kavlin types run the same states as the plain ones; which kind of open the link gets is
// decided in Open from AppData().m_bKavlin, not from the type. An unknown type goes straight to
// Error once the link is connected.
int FirstState(int type) {
    switch (type) {
        case TRANSFER_CFG_RX:
        case TRANSFER_CFG_RX_KAVLIN:
            return 4;
        case TRANSFER_CFG_TX:
        case TRANSFER_CFG_TX_KAVLIN:
            return 25;
        case TRANSFER_PB_RX:
        case TRANSFER_PB_RX_KAVLIN:
            return 17;
        case TRANSFER_PB_TX:
        case TRANSFER_PB_TX_KAVLIN:
            return 39;
        case TRANSFER_SIMU_TX:
            return 43;
        case TRANSFER_SIMU_RX:
            return 22;
        default:
            return STATE_ERR;
    }
}

// In these states OnRx drops further data, and Close and the destructor leave the properties
// alone.
bool IsFinal(int state) {
    return state == STATE_END || state == STATE_ERR || state == STATE_REJECTED;
}

// A setting that would stop the transfer from working is replaced, with a trace.
int Clamped(const char* name, int value, int lo, int used) {
    // The substitute need not be the limit: a TimerOpen of 0 is below 1 and becomes 2000, while a
    // RepeatData of -1 becomes 0. The constructor casts the repeat count to unsigned, where -1
    // would turn into 4294967295 repeats.
    if (value >= lo) return value;
    char text[96];
    std::snprintf(text, sizeof text, "Constructor() %s %d out of range, %d used", name, value, used);
    TraceLine(kTag, text);
    return used;
}

// A type outside this list is refused, and State_Version then ends the transfer in Error.
bool PhoneTypeAdmitted(int type) {
    const CAppData& p = AppData();
    switch (type) {
        case 0:
            return p.m_bPropTypeK600;
        case 1:
            return p.m_bPropTypeK610;
        case 2:
            return p.m_bPropTypeK620;
        case 16:
            return p.m_bPropTypeKV600;
        case 17:
            return p.m_bPropTypeKV610;
        case 18:
            return p.m_bPropTypeKV620;
        case 19:
            return p.m_bPropTypeKV605;
        case 20:
            return p.m_bPropTypeKV590;
        default:
            return false;
    }
}

// The telephone's OEM type has to fit the OEM name of this program. A phone-book build knows only
// types 0 and 4, and there type 0 covers a third name that otherwise needs type 6.
bool OemAdmitted(int oemType) {
    const std::string& oem = AppData().m_strOem;
    if (IsPhoneBookBuild()) {
        if (oemType == 0) return oem == "ZARNU" || oem == "HOSTRA" || oem == "JARDENO";
        return oemType == 4 && oem == "GRIMOLA";
    }
    switch (oemType) {
        case 0:
            return oem == "ZARNU" || oem == "HOSTRA";
        case 4:
            return oem == "GRIMOLA";
        case 6:
            return oem == "JARDENO";
        case 7:
            return oem == "OSKAPIR";
        default:
            return false;
    }
}

int BasicCount(CData_All& d) {
    return d.GetBasicBlockCount();
}
int KeyCount(CData_All& d) {
    return d.GetKeyCount();
}
// Wraps a constant as a function, so that fixed and document-dependent counts fit the same
// ListState pointer.
template <int N>
int Fixed(CData_All&) {
    return N;
}
// The basic data is one record moved in several parts, so the running number selects the part and
// not another record.
CData* Basic(CData_All& d, int n, int& part) {
    part = n;
    return &d.m_AllCfg.m_Basic;
}
CData* Pin(CData_All& d, int, int& part) {
    part = CData_Basic::PART_PIN;
    return &d.m_AllCfg.m_Basic;
}
// Here the running number selects the array element, and each element is a single block with part
// 0. The caller keeps n below the count of the same ListState.
template <auto Member>
CData* Element(CData_All& d, int n, int& part) {
    part = 0;
    return &(d.m_AllCfg.*Member)[n];
}
template <auto Member>
CData* Single(CData_All& d, int, int& part) {
    part = 0;
    return &(d.m_AllCfg.*Member);
}
}  // namespace

// A state that moves a list of blocks of one kind: requests and decodes the
// replies, or sends the data blocks and takes any reply as acknowledgement.
struct CLayerPP_Data::ListState {
    const char* name;
    // Tested when the state runs; a zero property skips the whole list without sending a block.
    int CAppData::*gate;  // null: always runs
    bool send;
    int (*count)(CData_All&);
    // Returns the record for block n and sets part, which MoveBlock hands on as the index.
    CData* (*record)(CData_All&, int n, int& part);
};

namespace {
using LS = CLayerPP_Data::ListState;
using Cfg = CData_AllCfg;
constexpr LS kRxBasic{"State_Rx_Basic()", nullptr, false, BasicCount, Basic};
constexpr LS kRxMsnPara{"State_Rx_MsnPara()", nullptr, false, Fixed<Cfg::MSNPARAS>, Element<&Cfg::m_MsnPara>};
// Reads the same records as kRxMsnPara, but as state 20, after the phone-book entries, and only if
// its own property is set.
constexpr LS kRxMsnParaAgain{"State_Rx_MsnPara()", &CAppData::m_bPropRxMsnParaAgain, false, Fixed<Cfg::MSNPARAS>,
                             Element<&Cfg::m_MsnPara>};
constexpr LS kRxDialFilter{"State_Rx_DialFilter()", nullptr, false, Fixed<Cfg::DIALFILTERS>,
                           Element<&Cfg::m_DialFilter>};
constexpr LS kRxDialVip{"State_Rx_DialVip()", nullptr, false, Fixed<Cfg::DIALVIPS>, Element<&Cfg::m_DialVip>};
constexpr LS kRxKey{"State_Rx_Key()", nullptr, false, KeyCount, Element<&Cfg::m_Key>};
constexpr LS kRxAlarmCall{"State_Rx_AlarmCall()", &CAppData::m_bPropAlarmCall, false, Fixed<Cfg::ALARMCALLS>,
                          Element<&Cfg::m_AlarmCall>};
constexpr LS kRxAnswerMaschine{"State_Rx_AnswerMaschine()", &CAppData::m_bPropAnswerMachine, false, Fixed<1>,
                               Single<&Cfg::m_AnswerMaschine>};
constexpr LS kRxAnsMaschPerMsn{"State_Rx_AnsMaschPerMsn()", &CAppData::m_bPropAnswerMachine, false,
                               Fixed<Cfg::ANSMASCHPERMSNS>, Element<&Cfg::m_AnsMaschPerMsn>};
constexpr LS kRxAnsMaschInfoText{"State_Rx_AnsMaschInfoText()", &CAppData::m_bPropAnswerMachine, false, Fixed<1>,
                                 Single<&Cfg::m_AnsMaschInfoText>};
constexpr LS kRxAnsMaschTimeType{"State_Rx_AnsMaschTimeType()", &CAppData::m_bPropAnswerMachine, false,
                                 Fixed<Cfg::ANSMASCHTIMETYPES>, Element<&Cfg::m_AnsMaschTimeType>};
constexpr LS kTxPin{"State_Tx_Pin()", nullptr, true, Fixed<1>, Pin};
constexpr LS kTxBasic{"State_Tx_Basic()", nullptr, true, BasicCount, Basic};
constexpr LS kTxMsnPara{"State_Tx_MsnPara()", nullptr, true, Fixed<Cfg::MSNPARAS>, Element<&Cfg::m_MsnPara>};
constexpr LS kTxDialFilter{"State_Tx_DialFilter()", nullptr, true, Fixed<Cfg::DIALFILTERS>,
                           Element<&Cfg::m_DialFilter>};
constexpr LS kTxDialVip{"State_Tx_DialVip()", nullptr, true, Fixed<Cfg::DIALVIPS>, Element<&Cfg::m_DialVip>};
constexpr LS kTxKey{"State_Tx_Key()", nullptr, true, KeyCount, Element<&Cfg::m_Key>};
constexpr LS kTxAlarmCalls{"State_Tx_AlarmCalls()", &CAppData::m_bPropAlarmCall, true, Fixed<Cfg::ALARMCALLS>,
                           Element<&Cfg::m_AlarmCall>};
constexpr LS kTxAnswerMaschine{"State_Tx_AnswerMaschine()", &CAppData::m_bPropAnswerMachine, true, Fixed<1>,
                               Single<&Cfg::m_AnswerMaschine>};
constexpr LS kTxAnsMaschPerMsn{"State_Tx_AnsMaschPerMsn()", &CAppData::m_bPropAnswerMachine, true,
                               Fixed<Cfg::ANSMASCHPERMSNS>, Element<&Cfg::m_AnsMaschPerMsn>};
constexpr LS kTxAnsMaschTimeType{"State_Tx_AnsMaschTimeType()", &CAppData::m_bPropAnswerMachine, true,
                                 Fixed<Cfg::ANSMASCHTIMETYPES>, Element<&Cfg::m_AnsMaschTimeType>};

// The list states by state number.
const LS* ListStateOf(int state) {
    switch (state) {
        case 6:
            return &kRxBasic;
        case 7:
            return &kRxMsnPara;
        case 8:
            return &kRxDialFilter;
        case 9:
            return &kRxDialVip;
        case 10:
            return &kRxKey;
        case 11:
            return &kRxAlarmCall;
        case 12:
            return &kRxAnswerMaschine;
        case 13:
            return &kRxAnsMaschPerMsn;
        case 14:
            return &kRxAnsMaschInfoText;
        case 15:
            return &kRxAnsMaschTimeType;
        case 20:
            return &kRxMsnParaAgain;
        case 27:
            return &kTxPin;
        case 28:
            return &kTxBasic;
        case 29:
            return &kTxMsnPara;
        case 30:
            return &kTxDialFilter;
        case 31:
            return &kTxDialVip;
        case 32:
            return &kTxKey;
        case 33:
            return &kTxAlarmCalls;
        case 34:
            return &kTxAnswerMaschine;
        case 35:
            return &kTxAnsMaschPerMsn;
        case 37:
            return &kTxAnsMaschTimeType;
        // Null tells RunState that the state has a handler of its own or is not valid.
        default:
            return nullptr;
    }
}
}  // namespace

CLayerPP_Data::CLayerPP_Data(CData_All* pDoc, int nType, int nTimerOpen, int nTimerData, int nRepeatData)
    : CLayerPP(256),
      m_pDoc(pDoc),
      m_nType(nType),
      m_nRepeatData(unsigned(Clamped("RepeatData", nRepeatData, 0, 0))),
      m_nTimerOpen(Clamped("TimerOpen", nTimerOpen, 1, 2000)),
      m_nTimerData(Clamped("TimerData", nTimerData, 1, 2000)) {
    T("Constructor().");
    SetState(0);
}

CLayerPP_Data::~CLayerPP_Data() {
    T("Destructor().");
    // A final state has settled the properties already: End keeps those of the telephone, Error
    // and Rejected have restored them.
    if (!IsFinal(m_nState)) RestoreProperties();
    m_nLinkInd = IND_CLOSED;
    SetState(0);
}

void CLayerPP_Data::T(const char* text) const {
    TraceLine(kTag, text);
}

int CLayerPP_Data::Open(int) {
    T("Open().");
    m_nLinkInd = IND_CLOSED;
    SetState(0);
    m_nRepeat = 0;
    // Values kept from an earlier transfer that ended well are now accepted; RestoreProperties
    // must not undo them later.
    m_bPropsFromPhone = false;
    const int rc = AppData().m_bKavlin ? CLayerPP::OpenKavlin(-1) : CLayerPP::Open(-1);
    m_bReplyTimer = false;
    // The timer is armed even if the open failed. With no connect indication in time, OnTimer
    // reports a disconnect and the transfer ends in Error. The cleared m_bReplyTimer marks this as
    // the open time-out and not a wait for a reply.
    StartTimer(m_nTimerOpen);
    return rc;
}

int CLayerPP_Data::Close(int) {
    T("Close().");
    // A transfer closed before its end leaves the properties as they were before it.
    if (!IsFinal(m_nState)) RestoreProperties();
    return CLayerPP::Close(-1);
}

// The state stays 0 between Open and the connect indication, so a link still being set up reports
// TRANS_IDLE and not TRANS_BUSY.
int CLayerPP_Data::GetStatus(int) {
    switch (m_nState) {
        case 0:
            return TRANS_IDLE;
        case STATE_END:
            return TRANS_END;
        case STATE_ERR:
            return TRANS_ERR;
        case STATE_REJECTED:
            return TRANS_REJECTED;
        default:
            return TRANS_BUSY;
    }
}

// Whole per cent, rounded down: 1 block of 3 gives 100 / 3 = 33.
int CLayerPP_Data::GetProgress() {
    if (m_nDone == 0 || m_nTotal == 0) return 0;
    return m_nDone * 100 / m_nTotal;
}

int CLayerPP_Data::StartReplyTimer() {
    m_bReplyTimer = true;
    return StartTimer(m_nTimerData);
}

int CLayerPP_Data::OnRx(int indication, int, int, int) {
    // Every indication stops the timer, so whether a reply was awaited has to be noted first; the
    // empty read below needs it to resume the wait.
    const bool replyTimerWasRunning = m_bReplyTimer;
    StopTimer();
    m_bReplyTimer = false;
    switch (indication) {
        case IND_DISCONNECT:
            // Close runs while the state is still the interrupted one, so it restores the
            // properties before Error is set.
            Close(-1);
            // End and Rejected are final; a hang-up after them changes nothing.
            if (m_nState != STATE_END && m_nState != STATE_REJECTED) SetState(STATE_ERR);
            break;
        case IND_CONNECT:
            T("OnRx CONNECT");
            m_bConnected = 1;
            m_nLinkInd = IND_CONNECT;
            SetState(FirstState(m_nType));
            break;
        case IND_DATA: {
            if (m_nLinkInd != IND_CONNECT) break;
            // Clearing the whole buffer keeps bytes of an earlier block out of a shorter one. The
            // simulation states read byte 2 without checking the length and then find 0 there.
            std::memset(m_pRxBuf.data(), 0, m_pRxBuf.size());
            m_nRxLen = Read(m_pRxBuf.data(), int(m_pRxBuf.size()), -1);
            if (m_nRxLen <= 0) {
                // Nothing was waiting: not a reply, the wait goes on.
                m_nRxLen = 0;
                if (replyTimerWasRunning) StartReplyTimer();
                break;
            }
            if (IsFinal(m_nState)) break;
            // A block of exactly two zero bytes is the negative acknowledgement. For the PIN it is
            // final, since sending the same PIN again would not change the answer; for other
            // blocks it costs one repeat.
            if (m_nRxLen == 2 && m_pRxBuf[0] == 0 && m_pRxBuf[1] == 0) {
                T("OnRx Quit neagativ!");
                if (m_nState == STATE_TX_PIN)
                    SetState(STATE_REJECTED);
                else
                    RepeatBlock();
                break;
            }
            // Repeats are counted per block: a usable reply gives the next block its full number
            // again.
            m_nRepeat = 0;
            m_bEntry = 0;
            RunState();
            break;
        }
        default:
            break;
    }
    return 1;
}

void CLayerPP_Data::OnTimer() {
    T("OnTimer().");
    StopTimer();
    m_bReplyTimer = false;
    // On a connected link a reply is overdue and the last block goes out again. Otherwise the open
    // has timed out, which is handled like a hang-up.
    if (m_nLinkInd == IND_CONNECT)
        RepeatBlock();
    else
        OnRx(IND_DISCONNECT, -1, 0, 0);
}

// Handlers may call this again from within RunState, so on return m_nState can be several states
// further on and m_bEntry is 0. A handler therefore returns right after changing the state, or it
// would go on as if a reply had come.
int CLayerPP_Data::SetState(int state) {
    m_nState = state;
    m_bEntry = 1;
    RunState();
    m_bEntry = 0;
    return 1;
}

int CLayerPP_Data::NextState() {
    // Error is kept: adding one to 2 would give 3, which is Rejected.
    if (m_nState == STATE_ERR) return 1;
    return SetState(m_nState + 1);
}

void CLayerPP_Data::RunState() {
    // A number outside 0 to STATE_LAST is treated as Error, which also keeps State_List from
    // indexing m_nCounter beyond its end.
    const int state = m_nState < 0 || m_nState > STATE_LAST ? STATE_ERR : m_nState;
    if (const ListState* list = ListStateOf(state)) {
        State_List(*list);
        return;
    }
    switch (state) {
        case 0:
            State_Idle();
            break;
        case 1:
        case 16:
        case 21:
        case 24:
        case 38:
        case 42:
        case 45:
            // Each transfer type runs into its own end number; State_End folds them all into
            // STATE_END, the one that IsFinal and GetStatus know.
            State_End();
            break;
        case 3:
            State_Rejected();
            break;
        case 4:
        case 17:
        case 25:
        case 39:
            State_Version("State_Rx_Version()");
            break;
        case 5:
            State_Cfg_Count("State_Rx_Cfg_Count()", m_RxScratch, 59);
            break;
        case 26:
            State_Cfg_Count("State_Tx_Cfg_Count()", m_TxScratch, 60);
            break;
        case 18:
            State_Rx_DialName_Count();
            break;
        case 19:
            State_Rx_DialName();
            break;
        case 22:
            State_Simu_Count("State_Rx_Simu_Count()");
            break;
        case 23:
            State_Rx_Simu();
            break;
        case 36:
            NextState();  // the information text is never sent
            break;
        case 40:
            State_Tx_DialName_Count();
            break;
        case 41:
            State_Tx_DialName();
            break;
        case 43:
            State_Simu_Count("State_Tx_Simu_Count()");
            break;
        case 44:
            State_Tx_Simu();
            break;
        default:
            State_Err();
            break;
    }
}

// Returns 0 on failure, with the state already set to Error; a caller must not go on to request
// another block or change the state. On success a decode returns the block length, and a send has
// started the reply timer.
int CLayerPP_Data::MoveBlock(int DataDir, CData* record, int index) {
    if (m_nState == STATE_ERR) return 0;
    if (DataDir == DATADIR_DECODE) {
        const int n = m_nRxLen > 0 ? record->MoveBlock(DATADIR_DECODE,
                                                       std::span<uint8_t>(m_pRxBuf.data(), size_t(m_nRxLen)), index)
                                   : 0;
        // The record has to use up exactly what was received: 20 bytes of which it takes 18 are an
        // error, as is an empty block.
        if (n == 0 || n != m_nRxLen) {
            T("MoveBlock() can't read block!");
            SetState(STATE_ERR);
            return 0;
        }
        return n;
    }
    // Requests take this path too, so the value of DATADIR_REQUEST has to lie between those of
    // DATA and ACK.
    if (DataDir >= DATADIR_DATA && DataDir <= DATADIR_ACK) {
        m_nTxLen = record->MoveBlock(DataDir, std::span<uint8_t>(m_pTxBuf.data(), m_pTxBuf.size()), index);
        // A block that could not be built is not sent either.
        if (m_nTxLen <= 0 || Write(m_pTxBuf.data(), m_nTxLen, -1) != m_nTxLen) {
            m_nTxLen = m_nTxLen < 0 ? 0 : m_nTxLen;
            T("MoveBlock() can't write block!");
            SetState(STATE_ERR);
            return 0;
        }
        StartReplyTimer();
        return m_nTxLen;
    }
    T("MoveBlock() invalid DataDir!");
    SetState(STATE_ERR);
    return 0;
}

int CLayerPP_Data::RepeatBlock() {
    T("RepeatBlock()");
    // With m_nRepeatData at 3 a block is sent four times at most: once by MoveBlock and three
    // times here. The next failure ends in Error; at 0 the first one does.
    if (m_nRepeat < m_nRepeatData) {
        ++m_nRepeat;
        // The bytes of the last MoveBlock are sent unchanged, so the record they were built from
        // need not exist any more.
        if (m_nTxLen > 0 && Write(m_pTxBuf.data(), m_nTxLen, -1) == m_nTxLen) {
            StartReplyTimer();
            return 1;
        }
        T("RepeatBlock() can't write block!");
        SetState(STATE_ERR);
        return 0;
    }
    T("RepeatBlock() too much repeats!");
    SetState(STATE_ERR);
    return 0;
}

void CLayerPP_Data::RestoreProperties() {
    // The flag makes a second call harmless, as when Close restores and State_Err follows.
    if (!m_bPropsFromPhone) return;
    m_bPropsFromPhone = false;
    CAppData& app = AppData();
    const CData_All* cur = app.m_pDataCur ? app.m_pDataCur : CData_All::Current();
    // Without a current configuration there is nothing to restore from, and the telephone's values
    // stay.
    if (!cur) return;
    VersionToNumber(app.m_nVersion, cur->m_Version.Version);
    app.DerivatToProperties(cur->m_Version.PhoneType);
}

void CLayerPP_Data::State_Idle() {
    T("State_Idle()");
}

void CLayerPP_Data::State_End() {
    T("State_End()");
    m_nState = STATE_END;
}

void CLayerPP_Data::State_Err() {
    T("State_Err()");
    m_nState = STATE_ERR;
    StopTimer();
    m_bReplyTimer = false;
    RestoreProperties();
}

void CLayerPP_Data::State_Rejected() {
    T("State_Rejected()");
    m_nState = STATE_REJECTED;
    RestoreProperties();
}

void CLayerPP_Data::State_Version(const char* name) {
    CData_Version& v = m_pDoc->m_Version;
    if (m_bEntry) {
        T(name);
        MoveBlock(DATADIR_REQUEST, &v, 0);
        return;
    }
    // A failed decode has already run State_Err, but m_bPropsFromPhone was not yet set then. The
    // properties set below are therefore put back by the check on STATE_ERR.
    MoveBlock(DATADIR_DECODE, &v, 0);
    CAppData& app = AppData();
    m_bPropsFromPhone = true;
    VersionToNumber(app.m_nVersion, v.Version);
    app.DerivatToProperties(v.PhoneType);
    m_pDoc->Validate();
    if (m_nState == STATE_ERR) {
        RestoreProperties();
        return;
    }
    if (PhoneTypeAdmitted(v.PhoneType) && OemAdmitted(v.OemType))
        NextState();
    else
        SetState(STATE_ERR);
}

void CLayerPP_Data::State_Cfg_Count(const char* name, CData_Basic& scratch, int extra) {
    if (m_bEntry) {
        T(name);
        MoveBlock(DATADIR_REQUEST, &scratch, CData_Basic::PART_SWITCHES);
        return;
    }
    if (!MoveBlock(DATADIR_DECODE, &scratch, CData_Basic::PART_SWITCHES)) return;
    // Only R900 is taken over from the telephone's block. The rest stays in the scratch record, so
    // that on a send the settings to be sent are not overwritten.
    m_pDoc->m_AllCfg.m_Basic.R900 = scratch.R900;
    m_nDone = 0;
    m_nTotal = m_pDoc->GetKeyCount() + m_pDoc->GetBasicBlockCount() + extra;
    NextState();
}

// On entry block 0 is requested or sent; each reply completes block n and starts block n + 1. With
// a count of 3 the blocks 0, 1 and 2 are moved, and the third reply makes n 3 and leads to the
// next state. A count of 0 moves on at once.
void CLayerPP_Data::State_List(const ListState& s) {
    if (s.gate && !(AppData().*s.gate)) {
        NextState();
        return;
    }
    // Each state has its own counter. The reference is taken before any change of state, so it
    // stays with this list.
    int& n = m_nCounter[size_t(m_nState)];
    int part = 0;
    if (m_bEntry) {
        T(s.name);
        n = 0;
    } else {
        if (!s.send) {
            CData* record = s.record(*m_pDoc, n, part);
            if (!MoveBlock(DATADIR_DECODE, record, part)) return;
        }
        ++m_nDone;
        ++n;
    }
    if (n >= s.count(*m_pDoc)) {
        NextState();
        return;
    }
    CData* record = s.record(*m_pDoc, n, part);
    MoveBlock(s.send ? DATADIR_DATA : DATADIR_REQUEST, record, part);
}

void CLayerPP_Data::State_Rx_DialName_Count() {
    CData_DialNameBasic& basic = m_pDoc->m_AllDialName.m_DialNameBasic;
    if (m_bEntry) {
        T("State_Rx_DialName_Count()");
        MoveBlock(DATADIR_REQUEST, &basic, 0);
        return;
    }
    if (!MoveBlock(DATADIR_DECODE, &basic, 0)) return;
    m_nDone = 0;
    // The extra one keeps the progress below 100 until the list is finished: with 4 entries, 4 of
    // 5 give 80, and RequestDialName then sets the full total.
    m_nTotal = basic.Count + 1;
    NextState();
}

void CLayerPP_Data::RequestDialName() {
    int& n = m_nCounter[19];
    if (n < m_pDoc->m_AllDialName.m_DialNameBasic.Count) {
        // A temporary record is enough for a request, because only its built bytes in the transmit
        // buffer are needed for a repeat.
        CData_DialName request;
        request.SetIndex(n);
        MoveBlock(DATADIR_REQUEST, &request, 0);
        return;
    }
    m_nDone = m_nTotal;
    NextState();
}

void CLayerPP_Data::State_Rx_DialName() {
    int& n = m_nCounter[19];
    if (m_bEntry) {
        T("State_Rx_DialName()");
        n = 0;
        RequestDialName();
        return;
    }
    ++m_nDone;
    // The entry belongs to this function until Insert accepts it; on every other path it is
    // deleted here.
    auto* entry = new CData_DialName;
    entry->SetIndex(n);
    if (!MoveBlock(DATADIR_DECODE, entry, 0)) {
        delete entry;
        return;
    }
    if (!entry->Name.empty() && !entry->MsnExt.empty()) {
        if (!m_pDoc->m_AllDialName.Lst().Insert(entry)) delete entry;
        // Counts entries received, not entries stored: one that Insert refuses still advances the
        // index, or it would be requested again.
        ++n;
    } else {
        T("State_Rx_DialName() Empty data!");
        delete entry;
        // An entry without name or number ends the book early. If 10 were announced and entry 3 is
        // empty, Count becomes 3, and RequestDialName finds 3 < 3 false and moves on.
        m_pDoc->m_AllDialName.m_DialNameBasic.Count = n;
    }
    RequestDialName();
}

void CLayerPP_Data::State_Simu_Count(const char* name) {
    T(name);
    m_nDone = 0;
    m_nTotal = 2;
    // No block is exchanged here, so the state is left during its own entry.
    NextState();
}

void CLayerPP_Data::State_Rx_Simu() {
    if (m_bEntry) {
        T("State_Rx_Simu()");
        // The peer speaks first: nothing is sent and no reply timer runs until its first block
        // arrives.
        return;
    }
    // Byte 0 names the kind of block and byte 2 its index; together they select the record to
    // fill.
    int index = m_pRxBuf[2];
    CData* record = m_pDoc->ObjInd_From_BlockInd(m_pRxBuf[0], index);
    if (!record) {
        T("MoveBlock() can't read block!");
        SetState(STATE_ERR);
        return;
    }
    if (!MoveBlock(DATADIR_DECODE, record, index)) return;
    static AckRecord ack;
    MoveBlock(DATADIR_ACK, &ack, 1);
    // The number of blocks is not known, so the progress merely alternates: with a total of 2 it
    // shows 50, then 0. The state has no end of its own and lasts until a disconnect or an error.
    m_nDone = m_nDone ? 0 : 1;
}

void CLayerPP_Data::State_Tx_Simu() {
    if (m_bEntry) {
        T("State_Tx_Simu()");
        return;
    }
    // The received block is the peer's request, and its bytes 0 and 2 select the record sent back
    // as the answer. An unknown record ends in Error.
    int index = m_pRxBuf[2];
    CData* record = m_pDoc->ObjInd_From_BlockInd(m_pRxBuf[0], index);
    if (!record) {
        SetState(STATE_ERR);
        return;
    }
    MoveBlock(DATADIR_DATA, record, index);
    m_nDone = m_nDone ? 0 : 1;
}

void CLayerPP_Data::State_Tx_DialName_Count() {
    CData_AllDialName& book = m_pDoc->m_AllDialName;
    if (m_bEntry) {
        // Only the entries before the first one without a number are sent, and
        // the count announces exactly those.
        m_TxEntries.clear();
        for (CData* e = book.Lst().GetFirst(); e; e = book.Lst().GetNext()) {
            auto* entry = static_cast<CData_DialName*>(e);
            if (entry->MsnExt.empty()) break;
            // The pointers still belong to the phone book, which must not lose entries until
            // State_Tx_DialName has sent them. With numbers in entries 1, 2 and 4 but none in 3,
            // two are sent and Count becomes 2.
            m_TxEntries.push_back(entry);
        }
        book.m_DialNameBasic.Count = int(m_TxEntries.size());
        MoveBlock(DATADIR_DATA, &book.m_DialNameBasic, 0);
        return;
    }
    m_nDone = 0;
    m_nTotal = int(m_TxEntries.size()) + 1;
    NextState();
}

void CLayerPP_Data::State_Tx_DialName() {
    int& n = m_nCounter[41];
    if (m_bEntry) {
        T("State_Tx_DialName()");
        n = 0;
    } else {
        // The content of the reply is not looked at; one that is not the negative acknowledgement
        // confirms the entry just sent.
        ++m_nDone;
        ++n;
    }
    if (size_t(n) >= m_TxEntries.size()) {
        NextState();
        return;
    }
    MoveBlock(DATADIR_DATA, m_TxEntries[size_t(n)], 0);
}
