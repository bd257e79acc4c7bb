#include "TavrixsDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "CLinkL2_Tavrix.h"
#include "LinkRequest.h"
#include "LinkTexts.h"
#include "TavrixsApp.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "TavrixsDlg";
constexpr const char* kCaption = "Tavrixs";
constexpr const char* kAboutEntry = "Inf&o über Tavrixs...";
// The tray's activated signal carries no mouse message, so TrayAdd passes this value to
// OnTrayNotify for a double click.
constexpr unsigned kMouseLeftDoubleClick = 0x203;

void Trace(const char* text) {
    TraceLine(kTag, text);
}

}  // namespace

// Drawn at the first call and kept for later ones. A QPixmap needs a running QApplication, so the
// first call must come after main has made one.
QIcon TavrixsIcon() {
    static QIcon icon = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(22);
        p.setFont(f);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T"));
        // The painter has to let go of the pixmap before the icon is made from it.
        p.end();
        return QIcon(pm);
    }();
    return icon;
}

TavrixsDlg::TavrixsDlg(QWidget* parent) : plat::ui::Dialog(parent) {
    setObjectName("id_102");
    setSizeGripEnabled(true);
}

// Covers a window that goes without End or Stop; after either of them m_bEnded turns this call
// into a no-op.
TavrixsDlg::~TavrixsDlg() {
    DestroyWindow();
}

void TavrixsDlg::DoDataExchange() {
    if (!m_pList) {
        m_pList = new CListCtrl_RepBar(this);
        m_pList->setObjectName("id_1000");
        m_pList->SetSortAscending(true);
        QObject::connect(m_pList, &QTreeWidget::itemClicked, [] {});  // NM_CLICK: nothing to do
    }
    if (m_bRealized) ListInit();
    m_pList->setVisible(theApp().m_settings.LinkList != 0);
    ListLayout();
}

// What only a shown window or a kept list needs: the sizes of the texts and
// the columns (which load the fonts) and the painted icon. A hidden server
// without a link list never builds them.
void TavrixsDlg::Realize() {
    if (m_bRealized) return;
    m_bRealized = true;
    m_pIcon->setPixmap(TavrixsIcon().pixmap(32, 32));
    m_pIcon->adjustSize();
    m_pText->adjustSize();
    m_pExit->adjustSize();
    setWindowIcon(TavrixsIcon());
    ListInit();
    ListLayout();
}

void TavrixsDlg::showEvent(QShowEvent* event) {
    Realize();
    plat::ui::Dialog::showEvent(event);
}

bool TavrixsDlg::OnInitDialog() {
    Trace("OnInitDialog().");
    TavrixsApp& app = theApp();

    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName("id_1001");
    m_pText = new QLabel(QString::fromUtf8("Tavrix Server \n Version V2.00"), this);
    m_pText->setObjectName("id_1002");
    m_pExit = new QPushButton(QStringLiteral("Exit"), this);
    m_pExit->setObjectName("id_2");
    m_pExit->setAutoDefault(false);
    QObject::connect(m_pExit, &QPushButton::clicked, [] { theApp().End(); });
    app.ProfileSettingsGet();  // LinkList decides about the list
    DoDataExchange();
    if (app.m_settings.LinkList) Realize();

    const ServerSettings& s = app.m_settings;
    // The rectangle comes from a settings file: any four numbers give a window.
    auto place = [](int v) { return std::clamp(v, -32767, 32767); };
    auto extent = [](int from, int to) { return static_cast<int>(std::clamp<int64_t>(int64_t{to} - from, 1, 16384)); };
    setGeometry(place(s.Left), place(s.Top), extent(s.Left, s.Right), extent(s.Top, s.Bottom));
    ListLayout();

    if (!hwnd()) {
        Trace("OnInitDialog() no window handle!");
        return false;
    }
    TrayAdd();

    app.m_uiRequests = 0;
    app.m_pServer =
        std::make_unique<CServer_Tavrix>(hwnd(), s.MaxDataLen, s.MaxDataCntLink, s.MaxDataCntIO, s.TimerConnect,
                                         s.TimerWriteDelay, s.BaudRate, s.RtsCtsFlow, s.DsrCheck, s.CtsCheck);
    plat::setTimer(hwnd(), 0, static_cast<unsigned>(s.TimerLinkList));
    // Clients find the server by this caption, so it goes up once requests can be served.
    setWindowTitle(QString::fromLatin1(kCaption));
    if (s.Visible) show();
    return true;
}

// Can be reached from End, Stop and the destructor, so m_bEnded is set before anything else and
// later calls return at once. Needs the server pointer and the settings in theApp() to be still
// there.
void TavrixsDlg::DestroyWindow() {
    if (m_bEnded) return;
    m_bEnded = true;
    Trace("DestroyWindow()");
    TavrixsApp& app = theApp();
    setWindowTitle(QString());  // no new client finds a server that is going
    TrayDelete();
    const QRect r = geometry();
    app.m_settings.Left = r.left();
    app.m_settings.Top = r.top();
    // Stores left plus width, not QRect::right(), which is one less. OnInitDialog computes Right
    // minus Left: 100 and 400 wide is stored as 500 and comes back as 400. With right() the window
    // would lose a pixel in each run.
    app.m_settings.Right = r.left() + r.width();
    app.m_settings.Bottom = r.top() + r.height();
    app.ProfileSettingsSet();
    plat::killTimer(hwnd(), 0);
    // From here on OnCopyData, OnTimer and the idle pass find an empty pointer and do nothing with
    // links.
    app.m_pServer.reset();
    hide();
}

// The value returned for WM_COPYDATA is OnCopyData's answer to the request; the other messages
// answer 0.
plat::LResult TavrixsDlg::OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
        case plat::WM_COPYDATA:
            return OnCopyData(reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam));
        case plat::WM_TIMER:
            OnTimer(wParam);
            return 0;
        case plat::WM_CLOSE:  // the system close command
            theApp().End();
            return 0;
        default:
            return 0;
    }
}

// Answers 0 for a request that is refused, malformed or unknown, or that comes when there is no
// server object. Otherwise the answer is what LinkAdd or LinkClo returned.
plat::LResult TavrixsDlg::OnCopyData(const plat::COPYDATASTRUCT* cds) {
    Trace("OnCopyData().");
    TavrixsApp& app = theApp();
    if (!app.m_pServer) return 0;
    LinkRequest req;
    if (!cds || !LinkRequest::Parse(cds->lpData, cds->cbData, &req)) {
        Trace("OnCopyData() bad data size!");
        return 0;
    }

    switch (req.bCmd) {
        case LinkRequest::CONNECT:
        case LinkRequest::LISTEN: {
            const bool connect = req.bCmd == LinkRequest::CONNECT;
            Trace(connect ? "OnCopyData(CONNECT)." : "OnCopyData(LISTEN).");
            ListRefresh();
            if (req.PastDeadline(std::chrono::steady_clock::now())) {
                // The client has stopped waiting: a link now would belong to nobody.
                Trace("OnCopyData() request came too late, refused!");
                // A late request counts too. Without this, a server whose only request came too
                // late would stay at 0 and the quit rule would never end it.
                ++app.m_uiRequests;
                return 0;
            }
            // CONNECT and LISTEN take the same path; the 1 or 0 after lParam is what tells them
            // apart.
            const int ok = app.m_pServer->LinkAdd(req.bCom, req.bService, req.hWnd, req.szApp, req.lParam,
                                                  connect ? 1 : 0, req.szParam, req.iParam);
            if (ok) {
                // The program that holds the link; its end ends the link.
                app.m_pServer->SetLinkOwner(req.bCom, req.bService, plat::messageSenderProcess());
                ListAddRow(req.bCom, req.bService);
            }
            // Counted whether or not the link was made. QuitTaken compares this number with the
            // one noted when the quit was posted, so a request that arrives in between cancels the
            // quit.
            ++app.m_uiRequests;
            return ok;
        }
        case LinkRequest::DISCONNECT: {
            char text[64];
            std::snprintf(text, sizeof text, "OnCopyData(DISCONNECT) bCom:%d bService:%d", req.bCom, req.bService);
            Trace(text);
            // The sender's process goes along with port and service. Not counted in m_uiRequests,
            // as it asks for no new link.
            return app.m_pServer->LinkClo(req.bCom, req.bService, plat::messageSenderProcess());
        }
        default:
            Trace("OnCopyData(UNKNOWN).");
            return 0;
    }
}

// Id 0 is the periodic housekeeping. In other ids bits 24 to 31 hold the port and bits 16 to 23
// the service: 0x03020000 is port 3, service 2.
void TavrixsDlg::OnTimer(uintptr_t id) {
    if (id == 0) {
        // A client program that ended without closing its links leaves nobody to
        // close them; without this its port and service stay taken.
        if (CServer_Tavrix* server = theApp().m_pServer.get()) server->LinkCloseGone();
        // Runs after LinkCloseGone so that the list and the tip show the state which that call
        // leaves behind.
        ListRefresh();
        TrayTip();
        return;
    }
    CServer_Tavrix* server = theApp().m_pServer.get();
    if (!server) return;
    const unsigned port = static_cast<unsigned>((id >> 24) & 0xFF);
    const unsigned service = static_cast<unsigned>((id >> 16) & 0xFF);
    // The link may have gone since its timer was set; a tick that finds no link is dropped.
    if (CLinkL2_Tavrix* link = server->GetLink(port, service)) link->OnTimer();
}

// Showing alone can leave the window behind others, hence raise and activateWindow. Other mouse
// messages are ignored but get the same answer, 1.
int TavrixsDlg::OnTrayNotify(unsigned mouseMsg) {
    if (mouseMsg == kMouseLeftDoubleClick) {
        show();
        raise();
        activateWindow();
    }
    return 1;
}

void TavrixsDlg::ListInit() {
    static const RepBarColumn kColumns[] = {{"Com", 5}, {"Service", 10}, {"State", 10}, {"Application", 40}};
    // ColumnInit fills the list with six blank rows to size it, so they are deleted on the next
    // line. The position it sets is replaced by ListLayout.
    m_pList->ColumnInit(4, 6, 6, kColumns, false, 20, 20, 20);
    m_pList->DeleteAllItems();
    m_pList->setVisible(theApp().m_settings.LinkList != 0);
}

// Keeps 10 pixels of margin and a strip of 55 at the bottom for icon, text and button. A 400 by
// 300 window gives a list of 380 by 235 at (10, 10). Resize events may come before the controls
// exist, hence the pointer checks.
void TavrixsDlg::ListLayout() {
    const int w = width();
    const int h = height();
    if (m_pList) m_pList->setGeometry(10, 10, std::max(0, w - 20), std::max(0, h - 10 - 55));
    int iconWidth = 32;
    if (m_pIcon) {
        m_pIcon->move(10, h - 10 - m_pIcon->height());
        iconWidth = m_pIcon->width();
    }
    if (m_pText) m_pText->move(20 + iconWidth, h - 10 - m_pText->height());
    if (m_pExit) m_pExit->move(w - 10 - m_pExit->width(), h - 10 - m_pExit->height());
}

void TavrixsDlg::ListAddRow(unsigned port, unsigned service) {
    TavrixsApp& app = theApp();
    if (!app.m_settings.LinkList || !app.m_pServer || !m_pList) return;
    CLinkL2_Tavrix* link = app.m_pServer->GetLink(port, service);
    if (!link) return;
    // The row of an ended link of the pair that the new link replaced.
    for (int row = m_pList->GetItemCount() - 1; row >= 0; --row)
        if (m_pList->GetItemData(row) == port * 256 + service) m_pList->DeleteItem(row);
    char text[300];
    std::snprintf(text, sizeof text, "  COM%u", port);
    // The list sorts by this text, so the new row need not be row 0 and the returned index must be
    // used below. Sorting is by characters: COM10 comes before COM2.
    const int row = m_pList->InsertItem(0, QString::fromLatin1(text));
    // ListRefresh splits this key again: COM3 with service 2 is 770, and 770 >> 8 is 3, 770 & 0xFF
    // is 2. That holds only while the service is below 256.
    m_pList->SetItemData(row, port * 256 + service);
    m_pList->SetItemText(row, 1, QString::fromLatin1(ServiceText(service, text, sizeof text)));
    m_pList->SetItemText(row, 2, QString::fromLatin1(StateText(link->GetState(), text, sizeof text)));
    m_pList->SetItemText(row, 3, QStringLiteral("  ") + QString::fromLocal8Bit(link->App()));
}

// Updates the state text of rows whose link still exists and deletes the others; without a server
// object that is every row. Goes from the last row up, because a deletion shifts the rows below
// it. Returns the number of rows left.
int TavrixsDlg::ListRefresh() {
    if (!m_pList) return 0;
    CServer_Tavrix* server = theApp().m_pServer.get();
    char text[64];
    for (int row = m_pList->GetItemCount() - 1; row >= 0; --row) {
        const uintptr_t data = m_pList->GetItemData(row);
        CLinkL2_Tavrix* link =
            server ? server->GetLink(static_cast<unsigned>(data >> 8), static_cast<unsigned>(data & 0xFF)) : nullptr;
        if (link)
            m_pList->SetItemText(row, 2, QString::fromLatin1(StateText(link->GetState(), text, sizeof text)));
        else
            m_pList->DeleteItem(row);
    }
    return m_pList->GetItemCount();
}

void TavrixsDlg::TrayAdd() {
    TavrixsApp& app = theApp();
    if (!app.m_settings.Taskbar) return;
    // Registered before the check for a notification area, so the number is set even if no icon
    // can be shown. m_pTray then stays empty, which TrayTip checks for.
    app.m_uiTnaMsg = plat::registerWindowMessage("Tavrix TNA Msg");
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Trace("TrayAdd() no notification area.");
        return;
    }
    m_pTray = std::make_unique<QSystemTrayIcon>(TavrixsIcon());
    m_pTray->setToolTip(QString::fromLatin1(kCaption));
    QObject::connect(m_pTray.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::DoubleClick) OnTrayNotify(kMouseLeftDoubleClick);
    });
    m_pTray->show();
}

void TavrixsDlg::TrayTip() {
    TavrixsApp& app = theApp();
    if (!app.m_settings.Taskbar || !m_pTray || !app.m_pServer) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s: %u Link(s)", kCaption, app.m_pServer->GetLinkCount());
    m_pTray->setToolTip(QString::fromLatin1(text));
}

void TavrixsDlg::TrayDelete() {
    if (!theApp().m_settings.Taskbar) return;
    m_pTray.reset();
}

void TavrixsDlg::ShowAbout() {
    TavrixsAboutDlg about(this);
    // Builds the box's layout, so it must run once, before exec.
    about.OnInitDialog();
    about.exec();
}

void TavrixsDlg::resizeEvent(QResizeEvent* event) {
    // QDialog's own handler keeps the size grip in its corner.
    QDialog::resizeEvent(event);
    ListLayout();
}

// QDialog would take Escape as reject() and hide the window while the server ran on, and Enter as
// a press of the default button.
void TavrixsDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();  // never ends the window
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TavrixsDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    // main turns off quitting on the last closed window, so closing alone would leave the program
    // running without its window.
    theApp().End();
}

void TavrixsDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromUtf8(kAboutEntry));
    // exec returns null when the menu is dismissed, which does not match the entry.
    if (menu.exec(event->globalPos()) == about) ShowAbout();
}

TavrixsAboutDlg::TavrixsAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("id_100");
    setWindowTitle(QString::fromUtf8("Info über Tavrixs"));
}

bool TavrixsAboutDlg::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(TavrixsIcon().pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Tavrix Server Version V2.00"), this));
    // The date and time at which this source file was compiled; a rebuild that leaves it untouched
    // keeps the old ones.
    auto* build = new QLabel(QStringLiteral("Build " __DATE__ " " __TIME__), this);
    build->setObjectName("id_1005");
    layout->addWidget(build);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
    return true;
}

// Shift and Ctrl must both be held during a double click of the right button. Masking with both
// lets further modifiers such as Alt be down as well.
void TavrixsAboutDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto both = Qt::ShiftModifier | Qt::ControlModifier;
    if (event->button() == Qt::RightButton && (event->modifiers() & both) == both) {
        QMessageBox::information(this, QStringLiteral("Tavrixs"),
                                 QString::fromUtf8("Tavrix Server\nEntwickelt vom Tavrix-Entwicklerteam."));
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}
