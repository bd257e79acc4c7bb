// One download panel: the port choice, start and abort, the progress bar and
// the "Verbindung NN" group with the firmware and the telephone. It hosts the
// download state machine, owns its connection, its connection log and, with
// their switches, its checksum and statistics dialogs. User-interface thread.
#pragma once

#include <memory>
#include <string>

#include "CK600DWLApp.h"
#include "CLogFile.h"
#include "DownloadMachine.h"
#include "PanelConnection.h"
#include "WidgetWindow.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class CChecksumDlg;
class CStatisticsDlg;

class CDownloadDlg : public plat::ui::Dialog, public DownloadPanelView {
public:
    static constexpr int kWidth = 372;
    static constexpr int kHeight = 148;

    // index 1 to 12; the settings are the program's (section "Settings" + NN).
    CDownloadDlg(uint8_t index, const DwlAppFlags& flags, plat::Settings& profile, QWidget* parent);
    ~CDownloadDlg() override;

    // The port list, the stored choice (without one: defaultPort), the
    // dialogs, the first port choice. With report clear a port that does not
    // open is only noted (OpenFailed), for the frame to tell in one box.
    bool OnInitDialog(int defaultPort = 1, bool report = true);
    // The port choice: a new connection, opened at once.
    void OnSelendokConSelect();
    // The first port choice of OnInitDialog(…, false) did not open.
    bool OpenFailed() const { return m_bOpenFailed; }
    // The port a new panel takes after a panel on this one: the next COM port.
    static int NextPort(int port);
    void OnStart();
    // WM_CLOSE: hang up, close, then the dialog ends.
    void OnClose();
    void OnCancel();

    void SetFirmware(const dwl::CData* data) { m_machine.SetFirmware(data); }
    DownloadMachine& Machine() { return m_machine; }
    PanelConnection* Connection() const { return m_pConnection.get(); }
    // Where the port choice gets its connections (CConnection by default).
    static void SetConnectionFactory(PanelConnectionFactory factory);
    // A connection is open (any port).
    bool HasOpenConnection() const { return m_pConnection && m_pConnection->IsOpen(); }
    bool IsIdle() const { return m_machine.m_nDwlState == DWL_ST_DFLT_POLLING; }
    uint8_t Index() const { return m_byIndex; }
    int Port() const { return m_machine.m_nPort; }
    CChecksumDlg* ChecksumDlg() const { return m_pChecksum.get(); }
    CStatisticsDlg* StatisticsDlg() const { return m_pStatistics.get(); }
    QComboBox* PortList() const { return m_pPortList; }
    QPushButton* StartButton() const { return m_pStart; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    std::string ConnectionText() const { return m_strConnection; }
    std::string FileText() const { return m_strFileText; }
    std::string TelephoneText() const { return m_strTelephone; }

    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;

    // DownloadPanelView
    void SetTimer(unsigned id, unsigned ms) override;
    void KillTimer(unsigned id) override;
    void EnableStart(bool enable) override;
    void SetStartText(const std::string& text) override;
    void SetProgress(int lower, int upper, int position) override;
    void ShowFields(const std::string& file, const std::string& telephone) override;
    void SetChecksum(int row, int column, unsigned value) override;
    void AddNak() override;
    void AddTimeout() override;
    int MessageBox(const std::string& text, unsigned style) override;
    void SelectPort() override { OnSelendokConSelect(); }
    // The port list only while the panel is idle: a download keeps its port.
    void UpdatePortChoice();

    void reject() override { OnCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void UpdateTexts();
    std::string Section() const;
    void DestroyConnection();
    void OnLogError(const std::string& text);
    void ChoosePort(bool report);

    uint8_t m_byIndex;
    const DwlAppFlags& m_flags;
    plat::Settings& m_profile;
    CLogFile m_log;
    DownloadMachine m_machine;
    std::unique_ptr<PanelConnection> m_pConnection;
    std::unique_ptr<CChecksumDlg> m_pChecksum;
    std::unique_ptr<CStatisticsDlg> m_pStatistics;
    std::string m_strConnection, m_strFileText, m_strTelephone;
    bool m_bOpenFailed = false;

    QComboBox* m_pPortList = nullptr;
    QPushButton* m_pStart = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QGroupBox* m_pInfo = nullptr;
    QLineEdit* m_pFile = nullptr;
    QLineEdit* m_pPhone = nullptr;
    QPushButton* m_pConnect = nullptr;
};

// "Settings" + the panel number as two upper-case hexadecimal digits.
std::string PanelSection(uint8_t index);
// Port code of a port list entry ("ISDN" 0, "COM1".."COM9" 1..9, "USB" 11), -1 for none.
int PortCodeOf(const std::string& entry);
