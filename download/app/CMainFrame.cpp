#include "CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "CDownloadDlg.h"
#include "ConnectionMessages.h"
#include "Cp1252.h"
#include "DwlPictures.h"
#include "DwlStrings.h"
#include "PanelLayout.h"
#include "Trace.h"
#include "UiServices.h"
#include "Window.h"

namespace {

// These numbers also select the texts: StatusText and TipText pass the id to DwlString, so
// changing a value changes the string looked up.
enum : int {
    ID_OK_ALL_NEW = 1008,
    ID_FIT_WINDOW = 32775,
    ID_LOG_FILE = 32780,
    ID_FILE_OPEN = 57601,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// The status text and the tool tip of a command ("status\ntip").
QString StatusText(int id) {
    const QString s = QString::fromUtf8(DwlString(id));
    return s.section(QLatin1Char('\n'), 0, 0);
}
QString TipText(int id) {
    // A text without a line break serves as the tip in full, so such a command shows the same
    // words in the status bar and in the tip.
    const QString s = QString::fromUtf8(DwlString(id));
    return s.contains(QLatin1Char('\n')) ? s.section(QLatin1Char('\n'), 1) : s;
}

int Message(QWidget* owner, int id, unsigned style) {
    return plat::ui::MessageBox(owner, plat::Utf8ToCp1252(DwlString(id)), plat::Utf8ToCp1252(DwlString(128)), style);
}

}  // namespace

// The palette change alone would not show: a plain child widget paints its Window colour by itself
// only with autoFillBackground set.
CPanelView::CPanelView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
}

CMainFrame::CMainFrame(DwlAppFlags& flags, plat::Settings& profile) : m_flags(flags), m_profile(profile) {
    setWindowTitle(QString::fromUtf8(DwlString(128)));
}

CMainFrame::~CMainFrame() {
    // Does nothing after a normal close. Otherwise the panels go here, while the view that is
    // their Qt parent still exists; they are owned by the slots as well, so they must leave before
    // the view deletes its children.
    DestroyWindow();
}

QAction* CMainFrame::Action(int id) const {
    for (QAction* a : m_actions)
        if (a->data().toInt() == id) return a;
    return nullptr;
}

// Creates an action on the first call for an id and hands back the same one later, in which case
// text and key are ignored. The id is stored as the action's data, where Action() finds it. A null
// menu gives an action that is in no menu.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key) {
    QAction* a = Action(id);
    if (!a) {
        a = new QAction(text, this);
        a->setData(id);
        a->setStatusTip(StatusText(id));
        a->setToolTip(TipText(id));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions.push_back(a);
    }
    if (menu) menu->addAction(a);
    return a;
}

// Must run before BuildToolBars, which fetches its actions by id. The open command exists in
// normal mode and the log command in server mode, so Action() returns null for the one that was
// left out.
void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&Datei"));
    if (!m_flags.m_bServerMode) {
        AddCommand(file, ID_FILE_OPEN, QString::fromUtf8("Ö&ffnen..."), QKeySequence::Open)
            ->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
        file->addSeparator();
    }
    AddCommand(file, ID_APP_EXIT, QStringLiteral("&Beenden"));
    if (m_flags.m_bServerMode) {
        QMenu* log = bar->addMenu(QStringLiteral("&Log File"));
        QAction* a = AddCommand(log, ID_LOG_FILE, QStringLiteral("&Log File verwenden"));
        a->setCheckable(true);
        a->setChecked(m_flags.m_bLogFile);
    }
    QMenu* view = bar->addMenu(QStringLiteral("&Ansicht"));
    AddCommand(view, ID_FIT_WINDOW, QString::fromUtf8("Fenstergröße &anpassen"))
        ->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    view->addSeparator();
    QAction* tb = AddCommand(view, ID_VIEW_TOOLBAR, QStringLiteral("&Symbolleiste"));
    tb->setCheckable(true);
    tb->setChecked(true);
    tb->setStatusTip(QStringLiteral("Blendet die Symbolleiste ein oder aus."));
    QAction* sb = AddCommand(view, ID_VIEW_STATUS_BAR, QStringLiteral("S&tatusleiste"));
    sb->setCheckable(true);
    sb->setChecked(true);
    sb->setStatusTip(QStringLiteral("Blendet die Statusleiste ein oder aus."));
    QMenu* help = bar->addMenu(QStringLiteral("&?"));
    AddCommand(help, ID_APP_ABOUT, QString::fromUtf8("Inf&o über Flashdesk..."))
        ->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
}

void CMainFrame::BuildToolBars() {
    m_pToolBar = addToolBar(QStringLiteral("Symbolleiste"));
    m_pToolBar->setObjectName(QStringLiteral("toolbar_%1").arg(m_flags.m_bServerMode ? 158 : 128));
    m_pToolBar->setMovable(true);
    m_pToolBar->setIconSize(QSize(16, 16));
    if (!m_flags.m_bServerMode) m_pToolBar->addAction(Action(ID_FILE_OPEN));
    m_pToolBar->addAction(Action(ID_FIT_WINDOW));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(Action(ID_APP_ABOUT));

    m_pDialogBar = addToolBar(QStringLiteral("Verbindungen"));
    m_pDialogBar->setObjectName(QStringLiteral("dialogbar_131"));
    auto* label = new QLabel(QStringLiteral("Verbindungen "), m_pDialogBar);
    // The field is made in server mode too, inside a hidden bar, because Create passes the stored
    // panel count through it to OnOkAllNew.
    m_pCountEdit = new QLineEdit(m_pDialogBar);
    m_pCountEdit->setObjectName(QStringLiteral("id_1011"));
    m_pCountEdit->setFixedWidth(40);
    m_pOkAllNew = new QPushButton(QStringLiteral("OK / Alles neu"), m_pDialogBar);
    m_pOkAllNew->setObjectName(QStringLiteral("id_1008"));
    m_pOkAllNew->setToolTip(TipText(ID_OK_ALL_NEW));
    m_pOkAllNew->setStatusTip(StatusText(ID_OK_ALL_NEW));
    m_pDialogBar->addWidget(label);
    m_pDialogBar->addWidget(m_pCountEdit);
    m_pDialogBar->addWidget(m_pOkAllNew);
    connect(m_pOkAllNew, &QPushButton::clicked, this, [this] { OnOkAllNew(); });
    connect(m_pCountEdit, &QLineEdit::returnPressed, this, [this] { OnOkAllNew(); });
    // Server mode: the number of panels cannot be changed.
    if (m_flags.m_bServerMode) m_pDialogBar->hide();
}

// Order matters here: the view must exist before panels are made in it, the firmware object before
// panels are given its address, and the menus before the tool bars. OnOkAllNew comes last because
// it needs the view, the count field and the firmware object.
bool CMainFrame::Create() {
    setWindowIcon(DwlIcon());
    m_pView = new CPanelView(this);
    setCentralWidget(m_pView);
    if (!m_flags.m_bServerMode) m_pData = std::make_unique<dwl::CData>();
    BuildMenus();
    BuildToolBars();
    statusBar()->showMessage(QStringLiteral("Bereit"));

    const int left = m_profile.getInt("Window", "left", 0);
    const int top = m_profile.getInt("Window", "top", 0);
    const int right = m_profile.getInt("Window", "right", 317);
    const int bottom = m_profile.getInt("Window", "bottom", 290);
    move(left, top);
    // Width and height are the differences of the stored edges, at least 100 each. The defaults
    // give 317 by 290; a stored left of 50 and right of 90 would give 40 and is raised to 100.
    resize(std::max(right - left, 100), std::max(bottom - top, 100));

    int count = m_profile.getInt("Settings", "Count", 1);
    if (count < 1 || count > kMaxPanels) {
        TraceLine("CMainFrame", "OnCreate() panel count " + std::to_string(count) + " outside 1 to 12, clamped");
        // A stored 0 becomes 1 and a stored 20 becomes 12. Without this OnOkAllNew would reject
        // the number and the window would start with no panels.
        count = std::clamp(count, 1, kMaxPanels);
    }
    m_pCountEdit->setText(QString::number(count));
    OnOkAllNew();
    return true;
}

void CMainFrame::OnCommand(int id) {
    switch (id) {
        case ID_OK_ALL_NEW:
            OnOkAllNew();
            break;
        case ID_FILE_OPEN:
            OnFileOpen();
            break;
        case ID_FIT_WINDOW:
            FitWindow();
            break;
        case ID_LOG_FILE:
            OnLogFile();
            break;
        case ID_APP_ABOUT:
            if (m_about) m_about();
            break;
        case ID_APP_EXIT:
            close();
            break;
        case ID_VIEW_TOOLBAR:
            // The new state is read back from the tool bar and passed on to the dialog bar and the
            // check mark. In server mode the dialog bar is left alone, so it stays hidden.
            m_pToolBar->setVisible(!m_pToolBar->isVisible());
            if (!m_flags.m_bServerMode) m_pDialogBar->setVisible(m_pToolBar->isVisible());
            Action(id)->setChecked(m_pToolBar->isVisible());
            break;
        case ID_VIEW_STATUS_BAR:
            statusBar()->setVisible(!statusBar()->isVisible());
            Action(id)->setChecked(statusBar()->isVisible());
            break;
        default:
            break;
    }
}

// A panel counts as busy with an open connection or with a machine outside its idle state; either
// is enough. With serialOrUsbOnly set, a panel on the ISDN port is passed over whatever its state.
// Loading a file asks this way, while rebuilding the panels asks about every port.
bool CMainFrame::AnyPanelBusy(bool serialOrUsbOnly) const {
    for (const auto& p : m_pPanels) {
        if (!p) continue;
        const bool isdn = p->Port() == DWL_PORT_ISDN;
        if (serialOrUsbOnly && isdn) continue;
        if (p->HasOpenConnection() || !p->IsIdle()) return true;
    }
    return false;
}

// Closes each machine before its panel is deleted and leaves all 12 slots empty. The panel count
// is not touched, which is why TilePanels checks for empty slots.
void CMainFrame::DestroyPanels() {
    for (auto& p : m_pPanels) {
        if (!p) continue;
        p->Machine().OnClose();
        p.reset();
    }
}

void CMainFrame::OnOkAllNew() {
    if (AnyPanelBusy(false)) {
        Message(this, 61241, plat::ui::MB_ICONEXCLAMATION);
        return;
    }
    const int n = ReadPanelCount(m_pCountEdit->text().toStdString());
    if (n < 1 || n > kMaxPanels) {
        m_pCountEdit->clear();
        return;
    }
    m_nPanelCount = n;
    m_profile.setInt("Settings", "Count", n);
    DestroyPanels();
    int port = 0;
    for (int i = 0; i < n; ++i) {
        auto panel = std::make_unique<CDownloadDlg>(static_cast<uint8_t>(i + 1), m_flags, m_profile, m_pView);
        m_nPanelWidth = panel->width();
        m_nPanelHeight = panel->height();
        if (m_pData) panel->SetFirmware(m_pData.get());
        // A panel that never chose a port takes the COM port after the one before it.
        panel->OnInitDialog(CDownloadDlg::NextPort(port), false);
        port = panel->Port();
        // A firmware loaded before the rebuild serves the new panels too.
        if (m_pData && m_pData->IsLoaded()) plat::postMessage(panel->hwnd(), panelMessageId, DL_DATA_READY, 0);
        m_pPanels[static_cast<size_t>(i)] = std::move(panel);
    }
    m_bFitToScreen = true;
    TilePanels();
    FitWindow();
    // Ports that did not open: one box, once the window is on the screen.
    m_bReportPending = true;
    if (isVisible()) ReportOpenFailures();
}

void CMainFrame::ReportOpenFailures() {
    if (!m_bReportPending) return;
    m_bReportPending = false;
    std::vector<CDownloadDlg*> failed;
    for (const auto& p : m_pPanels)
        if (p && p->OpenFailed()) failed.push_back(p.get());
    if (failed.empty()) return;
    if (failed.size() == 1) {
        failed[0]->MessageBox(failed[0]->Machine().OpenFailedText(), MB_ICONHAND);
        return;
    }
    std::string numbers, lines, remedies;
    for (CDownloadDlg* p : failed) {
        numbers += (numbers.empty() ? "" : ", ") + ByteToHex(p->Index());
        const plat::PortFailureText w = DescribePortFailure(p->Port());
        if (!w.what.empty()) lines += "\n" + w.what;
        if (!w.remedy.empty() && remedies.find(w.remedy) == std::string::npos) remedies += "\n" + w.remedy;
    }
    std::string text = DwlString(61224) + numbers;
    if (!lines.empty()) text += "\n" + lines;
    if (!remedies.empty()) text += "\n" + remedies;
    plat::ui::MessageBox(this, plat::Utf8ToCp1252(text), plat::Utf8ToCp1252(DwlString(128)), plat::ui::MB_ICONHAND);
}

QRect CMainFrame::ScreenArea() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSize CMainFrame::Decoration() const {
    // Bars and borders around the view; the window manager's frame once it is known.
    QSize extra = size() - m_pView->size();
    if (!isVisible())
        extra = QSize(
            0, menuBar()->sizeHint().height() + m_pToolBar->sizeHint().height() + statusBar()->sizeHint().height());
    // Before the window manager has framed the window its title bar is not
    // known yet: leave room for one.
    const QSize frame = frameGeometry().size() - geometry().size();
    return extra + (frame.isEmpty() ? QSize(0, 40) : frame);
}

void CMainFrame::TilePanels() {
    int clientWidth = isVisible() ? m_pView->width() : width();
    if (m_bFitToScreen && m_nPanelCount > 0 && m_nPanelWidth > 0) {
        // Rows by the window's width where they fit the screen; otherwise rows
        // as wide as the screen takes them.
        const QRect area = ScreenArea();
        const QSize extra = Decoration();
        const auto fits = [&](const PanelTiling& t) {
            return t.width + extra.width() <= area.width() && t.height + extra.height() <= area.height();
        };
        if (!fits(TilePanelPlaces(clientWidth, m_nPanelCount, m_nPanelWidth, m_nPanelHeight))) {
            clientWidth = std::max(1, (area.width() - extra.width()) / m_nPanelWidth) * m_nPanelWidth;
        }
    }
    const PanelTiling t = TilePanelPlaces(clientWidth, m_nPanelCount, m_nPanelWidth, m_nPanelHeight);
    for (int i = 0; i < m_nPanelCount; ++i) {
        CDownloadDlg* p = Panel(i);
        if (!p) continue;
        p->move(t.places[static_cast<size_t>(i)].x, t.places[static_cast<size_t>(i)].y);
        p->show();
    }
    m_nFitWidth = t.width;
    m_nFitHeight = m_nPanelCount ? t.height : 0;
}

void CMainFrame::FitWindow() {
    // The bars have their sizes once the window is shown: a hidden one fits then.
    if (!isVisible()) {
        m_bFitPending = true;
        TilePanels();
        return;
    }
    m_bFitPending = false;
    if (m_bSizing) return;
    m_bSizing = true;
    TilePanels();
    // The bars and the frame around the view keep their sizes.
    if (layout()) layout()->activate();
    const QSize extra = size() - m_pView->size();
    const QRect area = ScreenArea();
    move(area.topLeft());
    resize(std::max(m_nFitWidth, 200) + extra.width(), m_nFitHeight + extra.height());
    if (layout()) layout()->activate();
    // Tiled for this size now: the user's own width from here on.
    m_bFitToScreen = false;
    TilePanels();
    m_bPlacing = true;
    KeepTitleOnScreen();
    m_bSizing = false;
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager frames the window after it is shown.
    if (m_bPlacing && !m_bSizing) KeepTitleOnScreen();
}

void CMainFrame::KeepTitleOnScreen() {
    // The frame (title bar included) starts inside the screen's work area;
    // once it is known (framed), the window is placed and left to the user.
    if (!m_bPlacing) return;
    if (isVisible() && frameGeometry() != geometry()) m_bPlacing = false;
    const QRect area = ScreenArea();
    const QRect f = frameGeometry();
    const int dx = std::max(0, area.left() - f.left());
    const int dy = std::max(0, area.top() - f.top());
    if (dx || dy) move(pos() + QPoint(dx, dy));
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_bFitPending) FitWindow();
    // After the window has come up (and the window manager framed it), not while it does.
    QTimer::singleShot(0, this, [this] {
        KeepTitleOnScreen();
        ReportOpenFailures();
    });
    // A window manager that frames late; after that the place is the user's.
    QTimer::singleShot(500, this, [this] {
        KeepTitleOnScreen();
        m_bPlacing = false;
    });
}

bool CMainFrame::LoadFirmware(const std::string& path) {
    if (!m_pData) return false;
    if (AnyPanelBusy(true)) {
        Message(this, 61241, plat::ui::MB_ICONEXCLAMATION);
        return false;
    }
    const int ok = m_pData->LoadData(path);
    const auto& msgs = m_pData->GetLoadMessages();
    if (!ok) {
        // The reason and that the firmware before stays; records dropped on
        // the way do not matter for a file that was not taken.
        std::string why;
        for (const dwl::LoadMessage& m : msgs)
            if (m.nStringId != 61236) why += (why.empty() ? "" : "\n\n") + m.strText;
        if (why.empty()) why = "Die Datei wurde nicht geladen.";
        plat::ui::MessageBox(this, plat::Utf8ToCp1252(why), plat::Utf8ToCp1252(DwlString(128)), plat::ui::MB_ICONHAND);
    } else {
        int dropped = 0;
        for (const dwl::LoadMessage& m : msgs)
            if (m.nStringId == 61236) ++dropped;
        // One message per load, with the number of records dropped.
        if (dropped)
            plat::ui::MessageBox(this,
                                 plat::Utf8ToCp1252(std::string(DwlString(61236)) + "\n(" + std::to_string(dropped) +
                                                    (dropped == 1 ? " Datensatz)" : " Datensätze)")),
                                 plat::Utf8ToCp1252(DwlString(128)), plat::ui::MB_ICONHAND);
        const size_t slash = path.find_last_of('/');
        setWindowTitle(QString::fromUtf8(std::string(DwlString(128)) + " " +
                                         (slash == std::string::npos ? path : path.substr(slash + 1))));
    }
    PostToPanels(ok ? DL_DATA_READY : DL_DATA_NOT_READY);
    return ok != 0;
}

void CMainFrame::OnFileOpen() {
    if (!m_pData) return;
    if (AnyPanelBusy(true)) {
        Message(this, 61241, plat::ui::MB_ICONEXCLAMATION);
        return;
    }
    // The last file, in its folder, with its name in the name field.
    plat::ui::FileDialogRequest req;
    req.open = true;
    req.fileName = m_profile.getString("File", "LastPath", "");
    req.filter = "Firmware (*.hex *.HEX)|*.hex;*.HEX||";
    std::string chosen;
    if (!plat::ui::FileDialog(this, req, chosen) || chosen.empty()) {
        PostToPanels(DL_DATA_NOT_READY);
        return;
    }
    const std::string path = plat::Cp1252ToUtf8(chosen);
    const size_t s = path.find_last_of('/');
    m_profile.setString("File", "LastPath", chosen);
    m_profile.setString("File", "LastName", s == std::string::npos ? chosen : plat::Utf8ToCp1252(path.substr(s + 1)));
    LoadFirmware(path);
}

void CMainFrame::PostToPanels(unsigned code) {
    for (const auto& p : m_pPanels)
        if (p) plat::postMessage(p->hwnd(), panelMessageId, code, 0);
}

void CMainFrame::OnLogFile() {
    QAction* a = Action(ID_LOG_FILE);
    const bool on = !m_flags.m_bLogFile;
    // The panels were built with a reference to these same flags, so the switch reaches them
    // without a rebuild.
    m_flags.m_bLogFile = on;
    if (a) a->setChecked(on);
}

// Asks one question however many panels are at work. A panel counts here only if its connection is
// open and its machine is not idle, so an open but resting connection does not hold up the
// closing. Any answer but yes keeps the window.
bool CMainFrame::OnClose() {
    bool busy = false;
    for (const auto& p : m_pPanels)
        if (p && p->HasOpenConnection() && !p->IsIdle()) busy = true;
    if (busy && Message(this, 61237, plat::ui::MB_YESNO | plat::ui::MB_ICONEXCLAMATION) != plat::ui::IDYES)
        return false;
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!OnClose()) {
        event->ignore();
        return;
    }
    DestroyWindow();
    event->accept();
}

void CMainFrame::DestroyWindow() {
    // closeEvent and the destructor both come here. The flag keeps the second call from storing
    // the rectangle again.
    if (m_bDestroyed) return;
    m_bDestroyed = true;
    const QRect r = geometry();
    m_profile.setInt("Window", "top", r.top());
    m_profile.setInt("Window", "left", r.left());
    // Left plus width, not QRect::right(), which is one less. Create subtracts the edges to get
    // the width, so with right() the window would lose a pixel each time.
    m_profile.setInt("Window", "right", r.left() + r.width());
    m_profile.setInt("Window", "bottom", r.top() + r.height());
    DestroyPanels();
}
