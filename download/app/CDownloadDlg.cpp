#include "CDownloadDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "CChecksumDlg.h"
#include "CStatisticsDlg.h"
#include "ConnectionMessages.h"
#include "Cp1252.h"
#include "DwlData.h"
#include "DwlStrings.h"
#include "Trace.h"
#include "UiServices.h"

namespace {

// Empty until SetConnectionFactory fills it, and shared by the panels; a change takes effect at a
// panel's next port selection.
PanelConnectionFactory& Factory() {
    static PanelConnectionFactory f;
    return f;
}

}  // namespace

void CDownloadDlg::SetConnectionFactory(PanelConnectionFactory factory) {
    Factory() = std::move(factory);
}

std::string PanelSection(uint8_t index) {
    return "Settings" + ByteToHex(index);
}

int PortCodeOf(const std::string& entry) {
    if (entry == "USB") return DWL_PORT_USB;
    if (entry == "ISDN") return DWL_PORT_ISDN;
    // One digit from 1 to 9 only: COM3 gives 3, while COM0 and COM10 fall through to -1.
    if (entry.size() == 4 && entry.compare(0, 3, "COM") == 0 && entry[3] >= '1' && entry[3] <= '9')
        return entry[3] - '0';
    return -1;
}

CDownloadDlg::CDownloadDlg(uint8_t index, const DwlAppFlags& flags, plat::Settings& profile, QWidget* parent)
    : plat::ui::Dialog(parent, Qt::Widget),
      m_byIndex(index),
      m_flags(flags),
      m_profile(profile),
      m_machine(*this, flags, m_log, index) {
    // A dialog is a window of its own in Qt; the panel is a child of the view.
    setWindowFlags(Qt::Widget);
    m_log.SetErrorSink([this](const std::string& text) { OnLogError(text); });
    BuildControls();
}

CDownloadDlg::~CDownloadDlg() {
    // Logged before DestroyConnection, since m_pConnection tells whether there is anything to
    // report. An ISDN panel without an MSN writes nothing.
    if (m_pConnection && m_flags.m_bLogFile) {
        if (m_machine.m_nPort == DWL_PORT_ISDN && !m_machine.m_strMsn.empty())
            m_log.Write("MSN " + m_machine.m_strMsn + " connection terminated...");
        else if (m_machine.m_nPort != DWL_PORT_ISDN)
            m_log.Write("Index " + ByteToHex(m_byIndex) + " connection terminated...");
    }
    m_machine.KillAllTimer();
    DestroyConnection();
}

void CDownloadDlg::BuildControls() {
    setFixedSize(kWidth, kHeight);
    auto* port = new QGroupBox(QStringLiteral("Anschluss"), this);
    port->setGeometry(6, 4, 96, 58);
    m_pPortList = new QComboBox(port);
    m_pPortList->setGeometry(8, 24, 80, 24);
    m_pPortList->setMaxVisibleItems(11);

    auto* status = new QGroupBox(QStringLiteral("Status"), this);
    status->setGeometry(108, 4, 258, 58);
    m_pStart = new QPushButton(QString::fromUtf8(DwlString(61218)), status);
    m_pStart->setGeometry(8, 22, 142, 28);
    m_pStart->setDefault(true);
    m_pStart->setEnabled(false);
    m_pStart->setToolTip(QString::fromUtf8(DwlString(61234)));
    m_pProgress = new QProgressBar(status);
    m_pProgress->setGeometry(156, 25, 94, 22);
    m_pProgress->setTextVisible(true);
    m_pProgress->setAlignment(Qt::AlignCenter);
    m_pProgress->setFormat(QStringLiteral("%p %"));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);

    m_pInfo = new QGroupBox(QStringLiteral("Info"), this);
    m_pInfo->setGeometry(6, 66, 360, 78);
    auto* fileLabel = new QLabel(QStringLiteral("Datei:"), m_pInfo);
    fileLabel->setGeometry(8, 22, 56, 22);
    m_pFile = new QLineEdit(m_pInfo);
    m_pFile->setGeometry(66, 22, 286, 22);
    m_pFile->setReadOnly(true);
    auto* phoneLabel = new QLabel(QStringLiteral("Telefon:"), m_pInfo);
    phoneLabel->setGeometry(8, 48, 56, 22);
    m_pPhone = new QLineEdit(m_pInfo);
    m_pPhone->setGeometry(66, 48, 286, 22);
    m_pPhone->setReadOnly(true);
    m_pConnect = new QPushButton(QStringLiteral("Verbinden"), this);
    m_pConnect->hide();

    QObject::connect(m_pPortList, &QComboBox::activated, this, [this](int) { OnSelendokConSelect(); });
    QObject::connect(m_pStart, &QPushButton::clicked, this, [this] { OnStart(); });
}

std::string CDownloadDlg::Section() const {
    return PanelSection(m_byIndex);
}

int CDownloadDlg::NextPort(int port) {
    return port >= 1 && port <= 8 ? port + 1 : 1;
}

bool CDownloadDlg::OnInitDialog(int defaultPort, bool report) {
    if (m_flags.m_bServerMode) m_pPortList->addItem(QStringLiteral("ISDN"));
    if (m_flags.m_bEnableUSB) m_pPortList->addItem(QStringLiteral("USB"));
    for (int i = 1; i <= 9; ++i) m_pPortList->addItem(QStringLiteral("COM%1").arg(i));

    // A panel that never chose keeps clear of the panel before it.
    const int stored = m_profile.contains(Section(), "ConnectionType")
                           ? m_profile.getInt(Section(), "ConnectionType", 1)
                           : defaultPort;
    int select = -1;
    for (int i = 0; i < m_pPortList->count(); ++i)
        if (PortCodeOf(m_pPortList->itemText(i).toStdString()) == stored) select = i;
    m_pPortList->setCurrentIndex(select);

    if (m_flags.m_bChecksum) {
        m_pChecksum = std::make_unique<CChecksumDlg>(this);
        m_pChecksum->setWindowTitle(QStringLiteral("Checksum ") + QString::fromStdString(ByteToHex(m_byIndex)));
        m_pChecksum->show();
        m_machine.m_nPass = 0;
    }
    if (m_flags.m_bStatistics) {
        m_pStatistics = std::make_unique<CStatisticsDlg>(this);
        m_pStatistics->show();
    }
    ChoosePort(report);
    return true;
}

void CDownloadDlg::DestroyConnection() {
    // The machine holds a plain pointer, so it lets go before the object is deleted.
    m_machine.SetConnection(nullptr);
    m_pConnection.reset();
}

void CDownloadDlg::OnSelendokConSelect() {
    ChoosePort(true);
}

void CDownloadDlg::UpdatePortChoice() {
    m_pPortList->setEnabled(IsIdle());
}

void CDownloadDlg::ChoosePort(bool report) {
    if (!IsIdle()) {
        // Never under a running download; the list is disabled meanwhile.
        TraceLine("CDownloadDlg", "OnSelendokConSelect() refused while the panel is busy");
        UpdatePortChoice();
        return;
    }
    m_bOpenFailed = false;
    if (m_pPortList->currentIndex() < 0) m_pPortList->setCurrentIndex(m_pPortList->findText(QStringLiteral("COM1")));
    const int port = PortCodeOf(m_pPortList->currentText().toStdString());
    if (port < 0) return;
    m_machine.SetPort(port);
    if (m_pStatistics) m_pStatistics->SetIndex(m_byIndex);
    m_strConnection = DwlString(61245) + ByteToHex(m_byIndex);
    UpdateTexts();
    m_profile.setInt(Section(), "ConnectionType", port);
    if (m_pConnection) {
        m_pConnect->hide();
        DestroyConnection();
    }

    std::unique_ptr<PanelConnection> connection = Factory() ? Factory()() : std::make_unique<CConnectionPanel>();
    const int type = port == DWL_PORT_ISDN ? CONNECTION_S0 : port == DWL_PORT_USB ? CONNECTION_USB : CONNECTION_V24;
    const auto failed = [this, report] {
        if (report || m_flags.m_bServerMode) {
            m_machine.OnOpenFailed();
        } else {
            EnableStart(false);
            m_bOpenFailed = true;
        }
    };
    if (!connection->Create(hwnd(), type)) {
        TraceLine("CDownloadDlg", "OnSelendokConSelect() no connection object");
        if (type == CONNECTION_S0) failed();
        return;
    }
    m_pConnection = std::move(connection);
    m_machine.SetConnection(m_pConnection.get());
    const int linkPort = port == DWL_PORT_USB ? kUsbLinkPort : port;
    if (!m_pConnection->OpenConnection(linkPort, kFirmwareService)) failed();
}

void CDownloadDlg::OnStart() {
    m_machine.OnStart();
    UpdatePortChoice();
}

void CDownloadDlg::OnClose() {
    m_machine.OnClose();
    done(plat::ui::IDCANCEL);
}

void CDownloadDlg::OnCancel() {
    // Escape leaves the panel open; only a close ends it.
    if (m_machine.m_bClosing) done(plat::ui::IDCANCEL);
}

void CDownloadDlg::closeEvent(QCloseEvent* event) {
    OnClose();
    // The base handler is left out: QDialog's own would reject the dialog, which OnClose has
    // already ended through done.
    event->accept();
}

plat::LResult CDownloadDlg::OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == plat::WM_TIMER) {
        m_machine.OnTimer(static_cast<unsigned>(wParam));
        UpdatePortChoice();
        return 0;
    }
    if (msg != 0 && msg == panelMessageId) {
        const plat::LResult r = m_machine.OnApplicationNotify(static_cast<unsigned>(wParam), lParam);
        UpdatePortChoice();
        return r;
    }
    return plat::ui::Dialog::OnMessage(msg, wParam, lParam);
}

void CDownloadDlg::UpdateTexts() {
    m_pInfo->setTitle(QString::fromUtf8(m_strConnection));
    m_pFile->setText(QString::fromUtf8(m_strFileText));
    // Shows the start of a long text; setText leaves the cursor at the end and the field scrolled
    // there.
    m_pFile->setCursorPosition(0);
    m_pPhone->setText(QString::fromUtf8(m_strTelephone));
    m_pPhone->setCursorPosition(0);
}

void CDownloadDlg::SetTimer(unsigned id, unsigned ms) {
    plat::setTimer(hwnd(), id, ms);
}

void CDownloadDlg::KillTimer(unsigned id) {
    plat::killTimer(hwnd(), id);
}

void CDownloadDlg::EnableStart(bool enable) {
    m_pStart->setEnabled(enable);
}

void CDownloadDlg::SetStartText(const std::string& text) {
    m_pStart->setText(QString::fromUtf8(text));
}

void CDownloadDlg::SetProgress(int lower, int upper, int position) {
    if (lower == 0 && upper == 100) {
        m_pProgress->setRange(0, 100);
        m_pProgress->setValue(position);
        return;
    }
    // The erase steps: their share on the button, so that the bar fills once,
    // with the data.
    const int percent = upper > lower ? (position - lower) * 100 / (upper - lower) : 0;
    m_pStart->setText(QString::fromUtf8(DwlString(61221)) + QStringLiteral(" %1 %").arg(percent));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
}

void CDownloadDlg::ShowFields(const std::string& file, const std::string& telephone) {
    m_strFileText = file;
    m_strTelephone = telephone;
    UpdateTexts();
}

void CDownloadDlg::SetChecksum(int row, int column, unsigned value) {
    // Without m_bChecksum there is no window and the value is dropped.
    if (m_pChecksum) m_pChecksum->SetChecksum(row, column, value);
}

void CDownloadDlg::AddNak() {
    if (m_pStatistics) m_pStatistics->AddNak();
}

void CDownloadDlg::AddTimeout() {
    if (m_pStatistics) m_pStatistics->AddTimeout();
}

int CDownloadDlg::MessageBox(const std::string& text, unsigned style) {
    // The box may outlive the step (it dispatches messages): the list shows the state as it is.
    UpdatePortChoice();
    // The caption names the panel: several may speak at once.
    return plat::ui::MessageBox(this, plat::Utf8ToCp1252(text),
                                plat::Utf8ToCp1252(std::string(DwlString(128)) + " - " + m_strConnection),
                                style & ~MB_SYSTEMMODAL);
}

void CDownloadDlg::OnLogError(const std::string& text) {
    // Nobody reads a box in server mode: the trace keeps it.
    TraceLine("CLogFile", text);
    if (!m_flags.m_bServerMode) MessageBox(text, MB_ICONINFORMATION | MB_OK);
}
