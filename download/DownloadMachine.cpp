/*
 * Drives the firmware download to one telephone as a state machine fed by connection
 * notifications, timer ticks and the start button. Received blocks, timeouts and the machine's own
 * MSG_ messages enter through Process, which stops the reply timers and gives the message to Step;
 * what Step does not accept goes to ErrorCheck. A full run polls the version, checks it, sends the
 * request, follows the erase progress, sends each bank and compares its checksum, then writes the
 * version record and ends. The send buffer is shared by request, frame and version message, and a
 * repeated frame is taken from it. Success, refusal and failure lead back to idle through
 * ResetDownload.
 */
#include "DownloadMachine.h"

#include <algorithm>
#include <span>

#include "ConnectionMessages.h"
#include "DwlMessages.h"
#include "DwlStrings.h"
#include "PortFailure.h"
#include "Trace.h"

using namespace dwl_vocab;

namespace {

// Stored in m_uiLastChecked in place of a list position while the last bank is checked, so that
// ChecksumAnswer goes on to the version record and not to another frame.
constexpr unsigned kLastMarker = 0xFFFF;
constexpr int kMaxRetry = 10;
constexpr int kMaxErase = 10;

// Gives each timer one bit of m_running. An unknown id gives 0, which makes KillTimer and
// StartTimer leave the view's timers for that id alone.
unsigned TimerBit(unsigned id) {
    switch (id) {
        case IDT_T1:
            return 1;
        case IDT_T2:
            return 2;
        case IDT_T3:
            return 4;
        case IDT_T4:
            return 8;
        default:
            return 0;
    }
}
// T4, the keep-alive, is left out: Process notes and stops only the timers that wait for an
// answer.
constexpr unsigned kReplyTimers = 1 | 2 | 4;
constexpr unsigned kTimerIds[] = {IDT_T1, IDT_T2, IDT_T3, IDT_T4};

std::string Hex2(unsigned v) {
    return ByteToHex(static_cast<uint8_t>(v));
}

}  // namespace

plat::PortFailureText DescribePortFailure(int port) {
    // Only ports 1 to 9 are looked up, as "COM1" to "COM9". Other values give an empty text, and
    // OpenFailedText then adds no cause or remedy.
    if (port < 1 || port > 9) return {};
    const std::string com = "COM" + std::to_string(port);
    return plat::describePortFailure(com, plat::portFailure(com));
}

unsigned DwlTimerPeriod(unsigned id) {
    switch (id) {
        case IDT_T1:
            return 3000;
        case IDT_T2:
            return 25000;
        case IDT_T3:
            return 5000;
        case IDT_T4:
            return 10000;
        default:
            return 0;
    }
}

DownloadMachine::DownloadMachine(DownloadPanelView& view, const DownloadSwitches& switches, CLogFile& log,
                                 uint8_t index)
    : m_byIndex(index), m_view(view), m_switches(switches), m_log(log), m_checks(switches, *this) {}

int DownloadMachine::MessageBox(const std::string& text, unsigned style) {
    return m_view.MessageBox(text, style);
}

void DownloadMachine::LogWrite(const std::string& text) {
    m_log.Write(text);
}

// The port, index and MSN are copied in at every use, because the MSN changes with each ISDN call.
// Reaching m_checks directly would work with the values of an earlier call.
CDownloadChecks& DownloadMachine::Checks() {
    m_checks.m_nPort = m_nPort;
    m_checks.m_byIndex = m_byIndex;
    m_checks.m_strMsn = m_strMsn;
    return m_checks;
}

DownloadMachine::~DownloadMachine() = default;

std::string DownloadMachine::IndexText() const {
    return "Index " + Hex2(m_byIndex);
}

// Timers.

void DownloadMachine::KillTimer(unsigned id) {
    // The view is asked only for timers noted as running, so stopping one twice does no more than
    // clear its bit again.
    if (m_running & TimerBit(id)) m_view.KillTimer(id);
    m_running &= ~TimerBit(id);
}

// Starting a timer first stops the keep-alive T4, also when T4 itself is being started. After that
// only a connect notification on a port other than ISDN starts T4 again.
void DownloadMachine::StartTimer(unsigned id) {
    KillTimer(IDT_T4);
    if (!TimerBit(id)) return;
    m_view.SetTimer(id, DwlTimerPeriod(id));
    m_running |= TimerBit(id);
}

// Stops the three reply timers but leaves the keep-alive running. Callers that want silence on the
// link stop T4 as well.
void DownloadMachine::KillAllTimer() {
    KillTimer(IDT_T1);
    KillTimer(IDT_T2);
    KillTimer(IDT_T3);
}

// A tick of T1, T2 or T3 becomes an ordinary message, so a step handles it beside the telephone's
// answers and cannot tell which of the three ran out.
void DownloadMachine::OnTimer(unsigned id) {
    if (id == IDT_T1 || id == IDT_T2 || id == IDT_T3) {
        Process(MSG_TIMEOUT);
    } else if (id == IDT_T4) {
        if (m_bClosing)
            KillTimer(IDT_T4);
        else
            Send(DWL_KEEPALIVE);
    }
}

// Sending.

int DownloadMachine::Send(std::string_view message) {
    // Without a connection nothing goes out and the result is still 1; the lost message then shows
    // up as a timeout where a reply timer runs.
    if (m_pConnection)
        m_pConnection->Send(reinterpret_cast<const uint8_t*>(message.data()), static_cast<unsigned>(message.size()));
    return 1;
}

// Leaves the request in the send buffer and its length in m_uiSendLength. A negative bank count is
// turned away first, because converted to size_t it would become a huge span; a negative result of
// the builder becomes length 0.
void DownloadMachine::GenerateDownloadRequestMsg() {
    m_uiSendLength = 0;
    if (!m_pData || m_pData->m_nBankCount < 0) return;
    const std::span<const int> banks(m_pData->m_nBankList.data(), static_cast<size_t>(m_pData->m_nBankCount));
    m_uiSendLength = static_cast<unsigned>(
        std::max(0, DwlBuildDownloadRequest(banks, m_pData->m_VersionInfo.DbVersion, m_bySendBuffer)));
}

void DownloadMachine::SendRequest() {
    GenerateDownloadRequestMsg();
    Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
}

// The bank just finished, not the next one: SendDataFrame moves m_uiBankIndex on when a bank ends.
// With the list 4, 5, 6 and an index of 2, the result is bank 5. Before the first bank has ended,
// the result is 0.
int DownloadMachine::CurrentBank() const {
    if (!m_pData || m_uiBankIndex == 0 || m_uiBankIndex > static_cast<unsigned>(dwl::BANK_COUNT)) return 0;
    return m_pData->m_nBankList[m_uiBankIndex - 1];
}

void DownloadMachine::SendChecksumRequest() {
    uint8_t msg[2];
    const int n = DwlBuildChecksumRequest(static_cast<uint8_t>(CurrentBank()), msg);
    Send(DwlView(std::span<const uint8_t>(msg, static_cast<size_t>(n))));
}

// Erasing works on sectors of two banks: banks 4 and 5 both give sector 2, so erasing for one also
// costs the other.
void DownloadMachine::SendErase() {
    uint8_t msg[2];
    const int n = DwlBuildErase(static_cast<uint8_t>(CurrentBank() / 2), msg);
    Send(DwlView(std::span<const uint8_t>(msg, static_cast<size_t>(n))));
}

// The buffer must have room for 8 bytes. The result is 1 only when something was built, and
// SendDisplay sends nothing otherwise.
int DownloadMachine::GenerateProgressMessage(int position, uint8_t* buffer, unsigned* length) const {
    const int n = DwlBuildDisplay(position, std::span<uint8_t>(buffer, 8));
    if (length) *length = static_cast<unsigned>(n);
    return n > 0 ? 1 : 0;
}

void DownloadMachine::SendDisplay(int tenth) {
    uint8_t msg[8];
    unsigned n = 0;
    if (GenerateProgressMessage(tenth * 10, msg, &n)) Send(DwlView(std::span<const uint8_t>(msg, n)));
}

// Starts from the record the telephone sent and changes only the OEM string, to the name of the
// loaded firmware when it has one. The work is done on a copy, so m_PhoneVersion keeps what the
// telephone reported.
void DownloadMachine::GenerateVersionInfoMessage() {
    CVersionInfo v;
    v.Assign(m_PhoneVersion);
    if (m_pData && !m_pData->m_strName.empty()) v.OemString = m_pData->m_strName;
    m_uiSendLength = static_cast<unsigned>(std::max(0, DwlBuildVersionWrite(v, m_bySendBuffer)));
}

// Progress: the position of the next frame in the image, in percent; each
// tenth is shown on the telephone once, in order, up to 100 at the last frame.
int DownloadMachine::DisplayTarget() const {
    const unsigned done = m_framesBefore[std::min<unsigned>(m_uiBankIndex, dwl::BANK_COUNT)] + m_uiFrameIndex;
    const unsigned total = m_framesBefore[dwl::BANK_COUNT];
    // Dividing by total - 1 lets the last frame itself reach 100: of 5 frames, frame 0 gives 0,
    // frame 2 gives 50 and frame 4 gives 100. A single frame would divide by zero, and with none
    // the unsigned subtraction would wrap.
    if (total <= 1) return 100;
    return static_cast<int>(std::min<unsigned>(100, done * 100 / (total - 1)));
}

// With next set, prepares the frame at the current bank and frame index and sends it, or holds it
// behind a progress text; otherwise sends the last frame again. FRAME_BANK_END and FRAME_LAST_BANK
// mean that no frame went out and the finished bank is to be checked. The data is read in behind
// the four header bytes, so it need not be moved.
int DownloadMachine::SendDataFrame(bool next) {
    uint8_t* data = m_bySendBuffer.data() + 4;
    int length = 0;
    if (!m_pData) return FRAME_LIST_END;
    if (!next) {
        // The frame last put out, byte for byte; nothing when none went out yet.
        if (m_uiSendLength >= 4 && m_bySendBuffer[0] == DWL_CODE_FRAME)
            Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
        return dwl::FRAME_OK;
    }
    const int count = m_pData->m_nBankCount;
    if (m_uiBankIndex >= static_cast<unsigned>(std::max(count, 0))) {
        m_bySequence = 0;
        return FRAME_LAST_BANK;
    }
    const int bank = m_pData->m_nBankList[m_uiBankIndex];
    // A listed bank without data counts as ended at once. Its checksum is still requested, since
    // the caller treats it like a bank that was sent.
    const int r =
        m_pData->HasData(bank) ? m_pData->ReadFrame(bank, m_uiFrameIndex, data, &length) : dwl::FRAME_BANK_END;
    if (r != dwl::FRAME_OK) {
        m_uiFrameIndex = 0;
        m_uiBankIndex += 1;
        // The index has already moved past the finished bank here, which CurrentBank relies on for
        // the checksum and erase requests.
        if (m_uiBankIndex >= static_cast<unsigned>(count)) {
            m_bySequence = 0;
            return FRAME_LAST_BANK;
        }
        return dwl::FRAME_BANK_END;
    }
    // Taken before the frame index moves on, so it is the position of this frame. DisplayTarget
    // gives the position of the next one from then on.
    const int target = DisplayTarget() / 10;
    m_bySendBuffer[0] = DWL_CODE_FRAME;
    m_bySendBuffer[1] = static_cast<uint8_t>(bank);
    m_bySendBuffer[2] = m_bySequence;
    m_bySendBuffer[3] = static_cast<uint8_t>(length);
    m_uiSendLength = static_cast<unsigned>(length) + 4;
    // The sequence number runs on across bank ends and wraps from 255 to 0. It returns to 0 after
    // the last bank and on a reset.
    m_bySequence = static_cast<uint8_t>(m_bySequence + 1);
    m_uiFrameIndex += 1;
    m_uiFramesSent += 1;
    SetProgress(m_nProgressLower, m_nProgressUpper, DisplayTarget());
    // When a tenth is due, the state changes to DWL_ST_DISPLAY inside this call although the
    // result is FRAME_OK. The frame stays in the send buffer, so nothing may build another message
    // there until it has gone out.
    if (m_nNextTenth <= target) {
        // Hold the frame; it goes out when the telephone acknowledges the text.
        m_nDwlState = DWL_ST_DISPLAY;
        SendDisplay(m_nNextTenth++);
        StartTimer(IDT_T1);
        return dwl::FRAME_OK;
    }
    Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
    return dwl::FRAME_OK;
}

// The panel.

void DownloadMachine::SetProgress(int lower, int upper, int position) {
    m_nProgressLower = lower;
    m_nProgressUpper = upper;
    // std::clamp needs lower to be no greater than upper, so callers must pass a range in that
    // order.
    m_nProgressPos = std::clamp(position, lower, upper);
    m_view.SetProgress(m_nProgressLower, m_nProgressUpper, m_nProgressPos);
}

void DownloadMachine::ShowFields() {
    m_view.ShowFields(m_strFile, m_strPhone);
}

// Prepares the panel for a loaded firmware and fills m_framesBefore, from which DisplayTarget
// computes; it has to run before the frames are sent.
void DownloadMachine::SetupDlg() {
    if (!m_pData || !m_pData->IsLoaded()) return;
    m_view.EnableStart(true);
    m_strFile = m_pData->m_strName;
    m_uiFrameTotal = 0;
    m_framesBefore.fill(0);
    unsigned sent = 0;
    uint8_t frame[DWL_FRAME_DATA_MAX];
    for (int pos = 0; pos < m_pData->m_nBankCount && pos < dwl::BANK_COUNT; ++pos) {
        const int bank = m_pData->m_nBankList[pos];
        // Holds the number of frames in the banks listed before this one, counted by reading them.
        // Two banks of 3 and 2 frames give 0, 3 and then 5.
        m_framesBefore[pos] = sent;
        m_uiFrameTotal += static_cast<unsigned>(m_pData->GetNumberOfFrames(bank));
        if (!m_pData->HasData(bank)) continue;
        int length = 0;
        for (unsigned k = 0; m_pData->ReadFrame(bank, k, frame, &length) == dwl::FRAME_OK; ++k) ++sent;
    }
    // The entries behind the list get the full count, so that the one at BANK_COUNT is the total
    // however short the list is.
    for (int pos = std::max(0, m_pData->m_nBankCount); pos <= dwl::BANK_COUNT; ++pos) m_framesBefore[pos] = sent;
    m_uiFrameDivisor = std::max(1u, m_uiFrameTotal / 100);
    SetProgress(0, 100, 0);
    ShowFields();
}

// Returns the panel to idle from any state: link closed, timers stopped, counters at their start
// values. The new generation number tells a caller still waiting in a modal question that its
// download is over.
void DownloadMachine::ResetDownload() {
    ++m_uiGeneration;
    m_view.SetStartText(DwlString(61218));
    if (m_pConnection) {
        m_pConnection->HangUp();
        m_pConnection->CloseConnection();
    }
    KillAllTimer();
    KillTimer(IDT_T4);
    SetProgress(0, 100, 0);
    m_bPolling = 1;
    m_nDwlState = DWL_ST_DFLT_POLLING;
    m_uiBankIndex = 0;
    m_uiLastChecked = 0;
    m_uiFrameIndex = 0;
    m_nRetry = 0;
    m_bySequence = 0;
    m_uiFramesSent = 0;
    m_nNextTenth = 0;
    m_nEraseSector = -1;
    m_nEraseCount = 0;
    m_bConfirmed = false;
    ShowFields();
    // Start again whenever a firmware is there to load.
    if (m_pData && m_pData->IsLoaded()) m_view.EnableStart(true);
    if (m_switches.m_bServerMode) m_view.SelectPort();
}

// The reset comes first, so that the link and timers are already stopped while a message box waits
// for the operator.
void DownloadMachine::EndWithError(int id) {
    ResetDownload();
    MessageById(id, MB_ICONHAND);
}

// Operator messages: a message box with an operator, a log line in server mode.

int DownloadMachine::MessageText(const std::string& text, unsigned style) {
    return Checks().MessageText(text, style);
}

int DownloadMachine::MessageById(int id, unsigned style) {
    return Checks().MessageById(id, style);
}

// Events.

long DownloadMachine::OnApplicationNotify(unsigned code, long param) {
    const bool isdn = m_nPort == DWL_PORT_ISDN;
    switch (code) {
        case DL_CONNECT:
            if (isdn) {
                m_strMsn = m_pConnection ? m_pConnection->GetCallInfo() : std::string();
                if (m_switches.m_bLogFile) m_log.Connect("MSN " + m_strMsn);
                // An incoming call begins its own session without the start button, so polling is
                // switched on here whatever went before.
                m_bPolling = 1;
                m_nDwlState = DWL_ST_POLLING;
                Process(MSG_POLLING_CONNECT);
            } else {
                if (m_switches.m_bLogFile) m_log.Connect(IndexText());
                // Polling is off once the version answer has been taken. The link opened again
                // during a USB download therefore does not ask for the version a second time.
                if (m_bPolling) Process(MSG_POLLING_CONNECT);
                StartTimer(IDT_T4);
            }
            break;
        case DL_DISCONNECT:
            if (isdn) {
                if (m_switches.m_bLogFile) m_log.Disconnect("MSN " + m_strMsn);
                m_strMsn.clear();
                if (m_pConnection) m_pConnection->CloseConnection();
                KillTimer(IDT_T4);
                ResetDownload();
            } else {
                if (m_switches.m_bLogFile) m_log.Disconnect(IndexText());
                if (m_pConnection) m_pConnection->CloseConnection();
                KillTimer(IDT_T4);
                // A link lost during a download ends it; the program's own
                // close in the USB step does not.
                const bool downloading = m_nDwlState != DWL_ST_DFLT_POLLING && m_nDwlState != DWL_ST_POLLING;
                if (downloading && !(m_nDwlState == DWL_ST_USB_CONF && m_bConfirmed)) EndWithError(61210);
            }
            break;
        case DL_DATA: {
            if (!m_pConnection) break;
            if (isdn) {
                m_nReceived = m_pConnection->ReadData(static_cast<int>(param));
                if (m_nReceived <= 0) break;
                // The step gets a copy of the block, because it may close the connection or
                // receive again while it still looks at the message.
                const std::string block(reinterpret_cast<const char*>(m_pConnection->Buffer()),
                                        static_cast<size_t>(m_nReceived));
                // While polling, the step learns only that data came. PollAnswer then reads the
                // bytes from the connection's buffer, using m_nReceived as their length.
                Process(m_bPolling ? MSG_POLLING_DATA : std::string_view(block));
                break;
            }
            // Every block that waits, one at a time; a step may replace the connection.
            for (int guard = 0; guard < 64 && m_pConnection; ++guard) {
                // One notification takes at most 64 blocks, so a steady stream cannot hold the
                // user-interface thread in this loop.
                m_nReceived = m_pConnection->ReadData(static_cast<int>(kConnectionBufferSize));
                if (m_nReceived <= 0) break;
                const std::string block(reinterpret_cast<const char*>(m_pConnection->Buffer()),
                                        static_cast<size_t>(m_nReceived));
                Process(m_bPolling ? MSG_POLLING_DATA : std::string_view(block));
            }
            break;
        }
        case DL_DATA_READY:
            SetupDlg();
            break;
        default:
            break;
    }
    return 0;
}

// The start button works both ways: from idle it opens the link, in any other state it cancels and
// reports that.
void DownloadMachine::OnStart() {
    if (m_nDwlState == DWL_ST_DFLT_POLLING) {
        const int port = m_nPort == DWL_PORT_USB ? kUsbLinkPort : m_nPort;
        if (!m_pConnection || !m_pConnection->OpenConnection(port, kFirmwareService)) {
            MessageText(OpenFailedText(), MB_ICONHAND);
            return;
        }
        // Nothing is sent yet. The version request goes out when the connection reports
        // DL_CONNECT.
        ++m_uiGeneration;
        m_bPolling = 1;
        m_nDwlState = DWL_ST_POLLING;
        return;
    }
    ResetDownload();
    MessageText(DwlString(61242), MB_ICONINFORMATION);
}

std::string DownloadMachine::OpenFailedText() const {
    const plat::PortFailureText w = DescribePortFailure(m_nPort);
    std::string text = DwlString(61224) + Hex2(m_byIndex);
    if (!w.what.empty()) text += "\n\n" + w.what;
    if (!w.remedy.empty()) text += "\n" + w.remedy;
    return text;
}

void DownloadMachine::OnOpenFailed() {
    m_view.EnableStart(false);
    MessageText(OpenFailedText(), MB_ICONHAND | MB_SYSTEMMODAL);
}

void DownloadMachine::OnClose() {
    // Set before the link is closed, so that a keep-alive tick that still arrives stops its timer
    // instead of sending.
    m_bClosing = 1;
    if (m_pConnection) {
        m_pConnection->HangUp();
        m_pConnection->CloseConnection();
    }
    KillAllTimer();
    KillTimer(IDT_T4);
}

// One step.

int DownloadMachine::Process(std::string_view message) {
    // Every message ends the current wait, so a step that goes on waiting has to start a timer
    // itself. The timers that were running are noted first, because ErrorCheck starts them again
    // for an error report it ignores.
    m_guards = m_running & kReplyTimers;
    KillAllTimer();
    if (!Step(message)) ErrorCheck(message);
    return 0;
}

// Counts a NAK or timeout and says whether to repeat. Nine in a row give true; the tenth ends the
// download and gives false. The caller must then neither send nor start a timer, since the panel
// has already been reset.
bool DownloadMachine::Repeat(std::string_view in, int errorId) {
    if (m_switches.m_bStatistics) {
        if (DwlIs(in, DWL_NAK))
            m_view.AddNak();
        else
            m_view.AddTimeout();
    }
    if (++m_nRetry >= kMaxRetry) {
        EndWithError(errorId);
        return false;
    }
    return true;
}

// Gives false only when the message has no meaning in the current state. A step that continues in
// another state sets m_nDwlState before it calls Process, because the nested call picks its case
// by that field, and leaves the timer to the nested call, which would stop one started earlier.
bool DownloadMachine::Step(std::string_view in) {
    const bool nakOrTimeout = DwlIs(in, DWL_NAK) || DwlIs(in, MSG_TIMEOUT);
    switch (m_nDwlState) {
        case DWL_ST_REQUEST:
        case DWL_ST_USB_REQUEST: {
            const bool usb = m_nDwlState == DWL_ST_USB_REQUEST;
            // Arrives from ReadoutAnswer once all banks have been read, in the state noted in
            // m_nReturnState. From here the path is the same as without a read-out.
            if (DwlIs(in, MSG_CHKS_END)) {
                m_nRetry = 0;
                m_nPass += 1;
                SendRequest();
                StartTimer(IDT_T3);
                m_nDwlState = usb ? DWL_ST_USB_CONF : DWL_ST_CONF;
                return true;
            }
            if (DwlIs(in, MSG_START)) {
                m_nRetry = 0;
                if (m_switches.m_bChecksum) {
                    // A read-out before a USB download returns to the USB step.
                    m_nReturnState = m_nDwlState;
                    m_nDwlState = DWL_ST_CHKS;
                    Process(MSG_CHECKSUM_START);
                } else {
                    SendRequest();
                    StartTimer(IDT_T3);
                    m_nDwlState = usb ? DWL_ST_USB_CONF : DWL_ST_CONF;
                }
                return true;
            }
            return false;
        }
        case DWL_ST_CONF:
            if (DwlIs(in, DWL_CONF)) {
                m_nRetry = 0;
                Send(DWL_ACK);
                StartTimer(IDT_T2);
                m_nDwlState = DWL_ST_PROGRESS01;
                return true;
            }
            if (DwlIs(in, DWL_REJECT)) {
                EndWithError(61211);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    SendRequest();
                    StartTimer(IDT_T3);
                }
                return true;
            }
            return false;
        case DWL_ST_PROGRESS01:
            if (DwlIsReport(in, DWL_CODE_PROGRESS)) {
                m_nRetry = 0;
                m_view.EnableStart(false);
                m_view.SetStartText(DwlString(61221));
                // The first report carries the upper end of the bar, and each later one moves it
                // by one step: with a parameter of 20, twenty further reports fill it.
                SetProgress(0, DwlParam(in, 1), 0);
                m_nDwlState = DWL_ST_PROGRESS02;
                Send(DWL_ACK);
                StartTimer(IDT_T2);  // the erase may take its time, but not for ever
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    Send(DWL_ACK);
                    StartTimer(IDT_T2);
                }
                return true;
            }
            return false;
        case DWL_ST_PROGRESS02:
            if (DwlIsReport(in, DWL_CODE_PROGRESS)) {
                m_nRetry = 0;
                SetProgress(m_nProgressLower, m_nProgressUpper, m_nProgressPos + 1);
                Send(DWL_ACK);
                StartTimer(IDT_T1);
                return true;
            }
            if (DwlIs(in, DWL_GO)) {
                m_nRetry = 0;
                m_view.EnableStart(true);
                m_view.SetStartText(DwlString(61217));
                SetProgress(0, 100, 0);
                m_nDwlState = DWL_ST_SEND;
                // The same message is given to the new state, where it asks for the first frame.
                Process(DWL_GO);
                return true;
            }
            if (DwlIs(in, MSG_TIMEOUT)) {
                if (Repeat(in, 61215)) {
                    Send(DWL_ACK);
                    StartTimer(IDT_T1);
                }
                return true;
            }
            return false;
        case DWL_ST_SEND:
            if (DwlIs(in, DWL_GO) || DwlIs(in, DWL_ACK)) {
                m_nRetry = 0;
                const int r = SendDataFrame(true);
                if (r == dwl::FRAME_BANK_END) {
                    // From here the next frame waits until the telephone's checksum for the
                    // finished bank has been compared.
                    m_uiLastChecked = m_uiBankIndex;
                    m_nDwlState = DWL_ST_CHKS_SEL;
                    Process(MSG_GET_CHKS);
                } else if (r == FRAME_LAST_BANK) {
                    if (m_uiBankIndex == 0) {
                        // Nothing was sent: no bank to check.
                        m_nDwlState = DWL_ST_SEND_VERSIONINFO;
                        Process(MSG_SEND_VERSIONINFO);
                    } else {
                        m_uiLastChecked = kLastMarker;
                        m_nDwlState = DWL_ST_CHKS_SEL;
                        Process(MSG_GET_CHKS);
                    }
                } else {
                    StartTimer(IDT_T1);
                }
                return true;
            }
            if (DwlIs(in, MSG_LAST_CHKS)) {
                m_nRetry = 0;
                m_nDwlState = DWL_ST_SEND_VERSIONINFO;
                Process(MSG_SEND_VERSIONINFO);
                return true;
            }
            if (nakOrTimeout) {
                // Repeated NAKs and a silent telephone end with different messages; the kind of
                // the last event decides.
                if (Repeat(in, DwlIs(in, DWL_NAK) ? 61215 : 61210)) {
                    SendDataFrame(false);
                    StartTimer(IDT_T1);
                }
                return true;
            }
            return false;
        case DWL_ST_CHKS_SEL:
            if (DwlIs(in, MSG_GET_CHKS)) {
                SendChecksumRequest();
                StartTimer(IDT_T3);
                return true;
            }
            if (DwlIsReport(in, DWL_CODE_CHKS_RESP)) {
                ChecksumAnswer(in);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    SendChecksumRequest();
                    StartTimer(IDT_T3);
                }
                return true;
            }
            return false;
        case DWL_ST_CHKS:
            if (DwlIs(in, MSG_CHECKSUM_START)) {
                m_view.SetChecksum(m_nPass, 0, static_cast<unsigned>(m_nPass));
                m_nReadout = 0;
                uint8_t msg[2];
                Send(DwlView(std::span<const uint8_t>(msg, static_cast<size_t>(DwlBuildChecksumRequest(0, msg)))));
                StartTimer(IDT_T3);
                return true;
            }
            if (DwlIsReport(in, DWL_CODE_CHKS_RESP)) {
                ReadoutAnswer(in);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    uint8_t msg[2];
                    const int n = DwlBuildChecksumRequest(static_cast<uint8_t>(m_nReadout), msg);
                    Send(DwlView(std::span<const uint8_t>(msg, static_cast<size_t>(n))));
                    StartTimer(IDT_T3);
                }
                return true;
            }
            return false;
        case DWL_ST_ERASE_BANK:
            if (DwlIs(in, MSG_ERASE_BANK)) {
                const int sector = CurrentBank() / 2;
                // The count covers erases of one sector in a row: ten are allowed and the eleventh
                // request ends the download. Without this limit, a sector that never checks good
                // would be erased and sent for ever.
                if (sector == m_nEraseSector && m_nEraseCount >= kMaxErase) {
                    EndWithError(61215);
                    return true;
                }
                if (sector != m_nEraseSector) m_nEraseCount = 0;
                m_nEraseSector = sector;
                m_nEraseCount += 1;
                SendErase();
                StartTimer(IDT_T3);
                return true;
            }
            if (DwlIs(in, DWL_GO)) {
                EraseGo();
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    SendErase();
                    StartTimer(IDT_T3);
                }
                return true;
            }
            return false;
        case DWL_ST_END:
            if (DwlIs(in, DWL_OK)) {
                // The reset clears the counters and closes the link before success is reported, so
                // the panel can be started again at once.
                ResetDownload();
                MessageById(61213, MB_ICONINFORMATION);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    Send(DWL_END);
                    StartTimer(IDT_T1);
                }
                return true;
            }
            return false;
        case DWL_ST_POLLING:
        case DWL_ST_DFLT_POLLING:
            if (DwlIs(in, MSG_POLLING_CONNECT)) {
                if (m_pConnection) {
                    const std::string_view req = DWL_VERSION_REQ;
                    m_pConnection->Send(reinterpret_cast<const uint8_t*>(req.data()),
                                        static_cast<unsigned>(req.size()));
                }
                return true;
            }
            if (DwlIs(in, MSG_POLLING_DATA)) {
                PollAnswer();
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) Send(DWL_VERSION_REQ);
                return true;
            }
            return false;
        case DWL_ST_DISPLAY:
            if (DwlIs(in, DWL_ACK)) {
                // The text and its held frame share one repeat count.
                if (m_nNextTenth <= DisplayTarget() / 10) {
                    // Several tenths can be due before one frame. With 5 frames the position
                    // behind the first is 25, so 0, 10 and 20 are shown, one per acknowledgement,
                    // and only then does the held frame go out.
                    SendDisplay(m_nNextTenth++);
                } else {
                    m_nDwlState = DWL_ST_SEND;
                    Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
                }
                StartTimer(IDT_T1);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    // The counter moved on when the text was sent, so the text to repeat is the
                    // one before it.
                    SendDisplay(m_nNextTenth - 1);
                    StartTimer(IDT_T1);
                }
                return true;
            }
            return false;
        case DWL_ST_SEND_VERSIONINFO:
            if (DwlIs(in, MSG_SEND_VERSIONINFO)) {
                GenerateVersionInfoMessage();
                Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
                StartTimer(IDT_T1);
                return true;
            }
            if (DwlIs(in, DWL_ACK)) {
                m_nRetry = 0;
                m_nDwlState = DWL_ST_END;
                Send(DWL_END);
                StartTimer(IDT_T1);
                return true;
            }
            if (nakOrTimeout) {
                if (Repeat(in, 61215)) {
                    GenerateVersionInfoMessage();
                    Send(DwlView(std::span<const uint8_t>(m_bySendBuffer.data(), m_uiSendLength)));
                    StartTimer(IDT_T1);
                }
                return true;
            }
            return false;
        case DWL_ST_USB_CONF:
            if (DwlIs(in, DWL_CONF) && !m_bConfirmed) {
                // Close, wait, open again and ask anew over the new link.
                m_bConfirmed = true;
                // The flag is already set, so a disconnect notification caused by this close is
                // not taken for a lost link.
                if (m_pConnection) m_pConnection->CloseConnection();
                m_nRetry = 0;
                // This timer is the pause between closing and opening: its timeout comes back to
                // this state and, with m_bConfirmed set, leads to the open below.
                StartTimer(IDT_T3);
                return true;
            }
            if (DwlIs(in, DWL_REJECT)) {
                EndWithError(61211);
                return true;
            }
            if (nakOrTimeout) {
                // Attempts to open count as repeats too. While the open fails, T1 brings the next
                // attempt, and the tenth timeout ends the download.
                if (!Repeat(in, 61215)) return true;
                if (!m_bConfirmed) {
                    SendRequest();
                    StartTimer(IDT_T3);
                    return true;
                }
                if (m_pConnection && m_pConnection->OpenConnection(kUsbLinkPort, kFirmwareService)) {
                    // The request anew over the new link; a checksum read-out
                    // was made before the first request and is not repeated.
                    m_bConfirmed = false;
                    m_nRetry = 0;
                    SendRequest();
                    StartTimer(IDT_T3);
                    m_nDwlState = DWL_ST_CONF;
                }
                StartTimer(IDT_T1);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void DownloadMachine::ChecksumAnswer(std::string_view in) {
    const uint32_t c = DwlChecksum(in);
    const int bank = CurrentBank();
    const uint32_t s = m_pData ? m_pData->m_dwBankSum[static_cast<size_t>(bank)] : 0;
    if (((s - c) & 0xFFFF) != c) {
        m_nDwlState = DWL_ST_ERASE_BANK;
        Process(MSG_ERASE_BANK);
        return;
    }
    // The sector's erase count ends with its last bank checked good.
    const unsigned next = m_uiBankIndex;
    // The erase count is kept until the whole sector is good. With banks 4, 5, 6, a good bank 4 is
    // followed by bank 5 of the same sector 2, so the count stays; after bank 5 comes sector 3 and
    // it is cleared.
    const bool sectorDone =
        !m_pData || static_cast<int>(next) >= m_pData->m_nBankCount || m_pData->m_nBankList[next] / 2 != bank / 2;
    if (sectorDone && bank / 2 == m_nEraseSector) {
        m_nEraseSector = -1;
        m_nEraseCount = 0;
    }
    m_nDwlState = DWL_ST_SEND;
    // After the last bank the marker leads to the version record; otherwise the message is handled
    // like an acknowledgement and asks for the next frame.
    Process(m_uiLastChecked == kLastMarker ? MSG_LAST_CHKS : DWL_ACK);
}

void DownloadMachine::EraseGo() {
    // Back to the first listed bank of the erased sector; every bank sent
    // again is checked again.
    const int sector = CurrentBank() / 2;
    // The index stands one past the bank that failed. With the list 4, 5, 6 and bank 5 bad, it
    // goes from 2 to 1 and then to 0, since bank 4 shares sector 2 and was erased with it.
    unsigned pos = m_uiBankIndex > 0 ? m_uiBankIndex - 1 : 0;
    while (pos > 0 && m_pData && m_pData->m_nBankList[pos - 1] / 2 == sector) --pos;
    m_uiBankIndex = pos;
    m_uiFrameIndex = 0;
    m_uiLastChecked = 0;
    // The bar moves back with the index, but m_nNextTenth does not, so the telephone is not shown
    // a tenth twice.
    SetProgress(m_nProgressLower, m_nProgressUpper, DisplayTarget());
    m_nDwlState = DWL_ST_SEND;
    Process(DWL_ACK);
}

void DownloadMachine::ReadoutAnswer(std::string_view in) {
    // m_nReadout is the number of the bank awaited; once raised, it is the next bank to ask for.
    // The read-out covers banks 0 to BANK_COUNT - 1, whether or not the firmware lists them.
    m_nReadout += 1;
    m_view.SetChecksum(m_nPass, m_nReadout, DwlChecksum(in));
    if (m_nReadout >= dwl::BANK_COUNT) {
        m_nDwlState = m_nReturnState;
        Process(MSG_CHKS_END);
        return;
    }
    uint8_t msg[2];
    const int n = DwlBuildChecksumRequest(static_cast<uint8_t>(m_nReadout), msg);
    Send(DwlView(std::span<const uint8_t>(msg, static_cast<size_t>(n))));
    StartTimer(IDT_T3);
}

// Takes the version answer. In idle it only updates the panel and, outside server mode, closes a
// link that is not S0; in the polling state it goes on to the version check and starts the
// download. An answer that cannot be parsed leaves the initial values in m_PhoneVersion.
void DownloadMachine::PollAnswer() {
    const uint8_t* buf = m_pConnection ? m_pConnection->Buffer() : nullptr;
    if (buf && m_nReceived > 0)
        m_PhoneVersion.Parse(std::span<const uint8_t>(buf, static_cast<size_t>(m_nReceived)));
    else
        m_PhoneVersion = CVersionInfo();
    m_strPhone = m_PhoneVersion.OemString;
    ShowFields();
    if (m_nDwlState == DWL_ST_DFLT_POLLING) {
        if (m_switches.m_bServerMode) {
            if (!LoadSpecificFirmware()) ResetDownload();
        } else if (m_pConnection && m_pConnection->Type() != CONNECTION_S0) {
            m_pConnection->CloseConnection();
            KillTimer(IDT_T4);
        }
        return;
    }
    // From here on blocks reach Step with their own content and no longer as MSG_POLLING_DATA.
    m_bPolling = 0;
    if (m_switches.m_bServerMode) {
        if (!LoadSpecificFirmware()) {
            ResetDownload();
            return;
        }
        // The firmware may just have been exchanged, so the frame counts behind the progress
        // display are computed anew.
        SetupDlg();
    }
    // The questions are modal: the panel may have been reset or started anew meanwhile.
    const unsigned generation = m_uiGeneration;
    const int ok = CheckSoftwareVersions();
    // The state alone would not be enough: after a reset and a new start it is DWL_ST_POLLING
    // again, but both have raised the generation.
    if (generation != m_uiGeneration || m_nDwlState != DWL_ST_POLLING) return;
    if (!ok) {
        // Refused or declined: the link goes and the panel is idle again, so
        // the next start polls anew and the file or the panels may change.
        if (m_switches.m_bServerMode && m_switches.m_bLogFile) m_log.Write(IndexText() + " download refused");
        ResetDownload();
        return;
    }
    m_view.SetStartText(DwlString(61217));
    m_nDwlState = m_nPort == DWL_PORT_USB ? DWL_ST_USB_REQUEST : DWL_ST_REQUEST;
    Process(MSG_START);
}

// Handles what Step did not accept. An error report with a known text ends the download, except in
// server mode, where it is only reported; one without a text is ignored. Any other message ends
// the download with its first byte and the state in the text.
int DownloadMachine::ErrorCheck(std::string_view in) {
    if (DwlIsReport(in, DWL_CODE_ERROR)) {
        const int id = DwlErrorStringId(DwlParam(in, 1));
        if (id == 0 || m_switches.m_bServerMode) {
            // Ignored: the step goes on waiting under its timer.
            for (unsigned id2 : kTimerIds)
                if (m_guards & TimerBit(id2)) StartTimer(id2);
            if (id == 0) return 0;
            MessageText(std::string(DwlString(id)) + " " + DwlHex(in), MB_ICONHAND);
            return 1;
        }
        ResetDownload();
        MessageText(std::string(DwlString(id)) + " " + DwlHex(in), MB_ICONHAND);
        return 1;
    }
    // Kept before the reset, which would replace it with the idle state and make the message
    // useless for finding the step that failed.
    const int state = m_nDwlState;
    ResetDownload();
    MessageText(std::string(DwlString(61214)) + " MSG -> " + Hex2(in.empty() ? 0 : static_cast<uint8_t>(in[0])) +
                    " State -> " + Hex2(static_cast<unsigned>(state)),
                MB_ICONHAND);
    return 1;
}

int DownloadMachine::CheckSoftwareVersions() {
    // Without a firmware the result is the same as a refusal, and PollAnswer resets the panel.
    if (!m_pData) return 0;
    return Checks().CheckSoftwareVersions(*m_pData, m_PhoneVersion);
}

int DownloadMachine::LoadSpecificFirmware() {
    if (!Checks().LoadSpecificFirmware(m_PhoneVersion, m_pOwnData)) return 0;
    // Switched only after a successful load. m_pOwnData keeps the image alive and m_pData merely
    // points to it, so m_pData has to be set again whenever the owned image is replaced.
    m_pData = m_pOwnData.get();
    return 1;
}
