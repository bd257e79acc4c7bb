// The download state machine of one panel: polls the telephone's version,
// has the loaded firmware checked, then loads it bank by bank (request, erase,
// frames with acknowledgements and repeats, a checksum per bank with a sector
// re-erase, display texts, the version write and the end). Its inputs are the
// panel's connection events, the telephone's messages and the panel's four
// timers; everything it shows or asks goes through DownloadPanelView. No
// window of its own; user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CDownloadChecks.h"
#include "CLogFile.h"
#include "CVersionInfo.h"
#include "DownloadConnection.h"
#include "DwlData.h"
#include "PortFailure.h"

// States.
enum : int {
    DWL_ST_REQUEST = 1,
    DWL_ST_CONF = 2,
    DWL_ST_PROGRESS01 = 3,
    DWL_ST_PROGRESS02 = 4,
    DWL_ST_SEND = 5,
    DWL_ST_CHKS_SEL = 6,
    DWL_ST_CHKS = 7,
    DWL_ST_ERASE_BANK = 8,
    DWL_ST_END = 9,
    DWL_ST_POLLING = 10,
    DWL_ST_DFLT_POLLING = 11,
    DWL_ST_DISPLAY = 12,
    DWL_ST_SEND_VERSIONINFO = 13,
    DWL_ST_USB_REQUEST = 14,
    DWL_ST_USB_CONF = 15,
};

// The panel's window timers.
enum : unsigned {
    IDT_T1 = 104,  // 3 s: frame, display, further erase step, version write, end; USB re-open
    IDT_T2 = 105,  // 25 s: erase steps
    IDT_T3 = 106,  // 5 s: download, checksum or erase request; the wait before the USB re-open
    IDT_T4 = 109,  // 10 s: keep-alive of an idle serial or USB link
};
unsigned DwlTimerPeriod(unsigned id);

// Results of SendDataFrame besides dwl::FRAME_OK and dwl::FRAME_BANK_END.
enum : int {
    FRAME_LAST_BANK = 0xF003,
    FRAME_LIST_END = 0xF005,
};

// Port codes of the panel.
enum : int {
    DWL_PORT_ISDN = 0,
    DWL_PORT_USB = 11,
};

// Why the link server could not open serial port COMn, for the user (UTF-8);
// both texts empty when the server gave no reason (also for USB and ISDN).
plat::PortFailureText DescribePortFailure(int port);

// The application's switches, shared by all panels.
struct DownloadSwitches : DwlSwitches {
    bool m_bChecksum = false;    // "/CHECKSUM"
    bool m_bStatistics = false;  // "/STATISTICS"
};

// What the machine needs of its panel: window timers, the start button, the
// progress bar, the two text fields, the checksum and statistics dialogs, the
// message box, and the port choice that server mode runs again after a reset.
class DownloadPanelView {
public:
    virtual ~DownloadPanelView() = default;
    virtual void SetTimer(unsigned id, unsigned ms) = 0;
    virtual void KillTimer(unsigned id) = 0;
    virtual void EnableStart(bool enable) = 0;
    virtual void SetStartText(const std::string& text) = 0;
    virtual void SetProgress(int lower, int upper, int position) = 0;
    virtual void ShowFields(const std::string& file, const std::string& telephone) = 0;
    virtual void SetChecksum(int row, int column, unsigned value) = 0;
    virtual void AddNak() = 0;
    virtual void AddTimeout() = 0;
    // A message box (normal mode only); the button pressed (IDYES, IDOK, ...).
    virtual int MessageBox(const std::string& text, unsigned style) = 0;
    // Server mode: the port choice again; it hands the new connection to SetConnection.
    virtual void SelectPort() = 0;
};

class DownloadMachine : private IDwlOperator {
public:
    DownloadMachine(DownloadPanelView& view, const DownloadSwitches& switches, CLogFile& log, uint8_t index);
    ~DownloadMachine() override;
    DownloadMachine(const DownloadMachine&) = delete;
    DownloadMachine& operator=(const DownloadMachine&) = delete;

    // The panel's connection (not owned); null while there is none.
    void SetConnection(DownloadConnection* connection) { m_pConnection = connection; }
    // Port code: 0 ISDN, 1 to 9 COMn, 11 USB.
    void SetPort(int port) { m_nPort = port; }
    // Normal mode: the main frame's firmware object (not owned).
    void SetFirmware(const dwl::CData* data) { m_pData = data; }

    // One step for an event name or a received block.
    int Process(std::string_view message);
    void StartTimer(unsigned id);
    void KillAllTimer();
    void OnTimer(unsigned id);
    // panelMessageId: a connection event or the main frame's firmware news.
    long OnApplicationNotify(unsigned code, long param);
    // The start button: poll and download, or abort a download.
    void OnStart();
    // The panel is closing: hang up, close, keep-alive off.
    void OnClose();
    // The port choice could not open its connection (also a listening ISDN
    // one): start disabled and message 61224 with the panel number, which in
    // server mode is a log line.
    void OnOpenFailed();
    // Message 61224 with the panel number and, for a serial port, the link
    // server's reason and what helps.
    std::string OpenFailedText() const;

    int Send(std::string_view message);
    void GenerateDownloadRequestMsg();
    int SendDataFrame(bool next);
    int GenerateProgressMessage(int position, uint8_t* buffer, unsigned* length) const;
    void GenerateVersionInfoMessage();
    void SetupDlg();
    void ResetDownload();
    int ErrorCheck(std::string_view message);

    int CheckSoftwareVersions();
    int LoadSpecificFirmware();
    int MessageById(int id, unsigned style);
    int MessageText(const std::string& text, unsigned style);

    // "Index " and the panel number as two hexadecimal digits.
    std::string IndexText() const;
    const dwl::CData* Firmware() const { return m_pData; }

    // The fields of the machine (read by the panel and the tests).
    int m_nDwlState = DWL_ST_DFLT_POLLING;
    int m_nRetry = 0;
    unsigned m_uiBankIndex = 0;  // position in the firmware's bank list
    unsigned m_uiLastChecked = 0;
    unsigned m_uiFrameIndex = 0;
    unsigned m_uiFrameTotal = 0;
    unsigned m_uiFrameDivisor = 1;
    unsigned m_uiFramesSent = 0;
    uint8_t m_bySequence = 0;
    int m_nPass = 0;
    int m_nReturnState = DWL_ST_REQUEST;
    int m_nReadout = 0;
    std::array<uint8_t, 1024> m_bySendBuffer{};
    unsigned m_uiSendLength = 0;
    int m_bPolling = 1;
    int m_bClosing = 0;
    int m_nPort = 1;
    std::string m_strMsn;
    uint8_t m_byIndex = 1;
    CVersionInfo m_PhoneVersion;
    int m_nProgressLower = 0, m_nProgressUpper = 100, m_nProgressPos = 0;
    std::string m_strFile, m_strPhone;

private:
    int MessageBox(const std::string& text, unsigned style) override;
    void LogWrite(const std::string& text) override;
    CDownloadChecks& Checks();
    bool Step(std::string_view in);
    // The repeat rule; false when the step has failed for the tenth time.
    bool Repeat(std::string_view in, int errorId);
    void EndWithError(int id);
    void PollAnswer();
    void SendRequest();
    void SendChecksumRequest();
    void SendErase();
    void SendDisplay(int tenth);
    void ChecksumAnswer(std::string_view in);
    void ReadoutAnswer(std::string_view in);
    void EraseGo();
    int CurrentBank() const;  // bank number of the bank last sent
    void SetProgress(int lower, int upper, int position);
    void ShowFields();
    int DisplayTarget() const;
    void KillTimer(unsigned id);

    DownloadPanelView& m_view;
    const DownloadSwitches& m_switches;
    CLogFile& m_log;
    DownloadConnection* m_pConnection = nullptr;
    const dwl::CData* m_pData = nullptr;
    std::unique_ptr<dwl::CData> m_pOwnData;  // server mode
    CDownloadChecks m_checks;

    unsigned m_running = 0;                                      // bit per timer T1..T4 that runs
    unsigned m_guards = 0;                                       // reply timers that ran when the current input came
    unsigned m_uiGeneration = 0;                                 // counts resets and starts
    int m_nReceived = 0;                                         // bytes of the last block read
    int m_nNextTenth = 0;                                        // the next display text to send, in tenths
    std::array<unsigned, dwl::BANK_COUNT + 1> m_framesBefore{};  // frames of the list positions before each
    int m_nEraseSector = -1;
    int m_nEraseCount = 0;
    bool m_bConfirmed = false;  // USB: the telephone confirmed; the link is closed by the program
};
