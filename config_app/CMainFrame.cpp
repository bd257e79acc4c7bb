/*
 * Builds the main window around a single view and turns menu and tool-bar choices into calls on
 * the document, the application object, the view or a dialog. Create has to run first, because it
 * makes the window handle, the bars and the view that the other methods depend on. Commands arrive
 * by number in OnCommand, which afterwards refreshes the entry count and the enabled state of the
 * actions. IsCommandEnabled holds the rules both for greying actions and for the checks before
 * phone-book and import commands run. New, open, drop and close ask SaveModified first and stop
 * when it returns false.
 */
#include "CMainFrame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CData_All.h"
#include "CDlg_Import_NameMsn.h"
#include "CDlg_Import_NameMsn_Ex.h"
#include "CK600CfApp.h"
#include "CK600CfView.h"
#include "CLayerPP.h"
#include "CPpS_DialName.h"
#include "Cp1252.h"
#include "HelpViewer.h"
#include "IndicatorBar.h"
#include "Process.h"
#include "ResourceLibrary.h"
#include "Settings.h"
#include "TemplateLoader.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UiServices.h"
#include "UserFile.h"
#include "WidgetWindow.h"

using namespace plat::ui;

namespace {
constexpr const char* kSimuSuffix = "  SIMULATION";
// One number serves the icon, the menu bar and the tool bar, so the three resources have to share
// it.
constexpr unsigned kResource = 110;

// The search is recursive, so it also finds actions inside submenus and in child widgets that
// carry no command number; the caller has to sort those out.
QList<QAction*> AllActions(QWidget* w) {
    QList<QAction*> out = w->findChildren<QAction*>();
    return out;
}
}  // namespace

CMainFrame::CMainFrame(CK600CfApp& app) : m_app(app) {}

// The application's pointer is cleared only while it still names this window, so a frame that
// failed in Create does not wipe out another one. The layers' window handle is reset in any case.
CMainFrame::~CMainFrame() {
    if (m_app.m_pMainFrame == this) m_app.m_pMainFrame = nullptr;
    CLayerPP::SetMainWindow(0);
}

void CMainFrame::T(const std::string& text) const {
    TraceLine("MainFrm", text);
}

// Gives 0 until Create has made m_pWindow.
plat::Hwnd CMainFrame::hwnd() const {
    return m_pWindow ? m_pWindow->hwnd() : 0;
}

plat::LResult CMainFrame::OnMessage(unsigned, plat::WParam, plat::LParam) {
    return 0;
}

// Returns false as soon as a menu, tool bar or status bar cannot be loaded. At that point
// m_pMainFrame and the layers' main window are not yet set, so nobody outside is pointed at a
// half-built frame.
bool CMainFrame::Create() {
    setWindowIcon(loadIcon(kResource));
    m_pWindow = new WidgetWindow(this, this);
    std::vector<unsigned> indicators{0};
    // Without the phone-book edition this pane does not exist; UpdateDialNameCount and
    // SetStatusText therefore check the pane index before they write.
    if (m_app.m_bPbEdition) indicators.push_back(ID_INDICATOR_DIALNAME);
    indicators.insert(indicators.end(), {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL});

    const CommandHandler onCommand = [this](unsigned id) { OnCommand(id); };
    if (!loadMenuBar(kResource, menuBar(), onCommand)) return false;
    m_wndToolBar = new QToolBar(this);
    // saveState and restoreState identify a tool bar by its object name. Changing the name makes
    // the stored bar state no longer match.
    m_wndToolBar->setObjectName("ToolBar");
    m_wndToolBar->setIconSize(QSize(16, 15));
    if (!loadToolBar(kResource, m_wndToolBar, onCommand)) return false;
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    m_wndStatusBar = new IndicatorBar(this);
    if (!m_wndStatusBar->SetIndicators(indicators)) return false;
    setStatusBar(m_wndStatusBar);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });

    m_pView = new CK600CfView(m_app, this);
    setCentralWidget(m_pView);
    m_app.m_pMainFrame = this;
    CLayerPP::SetMainWindow(hwnd());
    ApplyFrameStyle();

    // The stored rectangle, moved onto a screen when it lies off every one.
    QRect r(m_app.m_rcScreen.left, m_app.m_rcScreen.top, m_app.m_rcScreen.Width(), m_app.m_rcScreen.Height());
    // The floor of 200 by 150 holds even when the configured minimum is smaller: a stored width of
    // 120 with m_nMinDX 0 opens 200 wide. It shapes only the opening rectangle and does not stop
    // the user from making the window smaller later.
    const QSize minimum(std::max(m_app.m_nMinDX, 200), std::max(m_app.m_nMinDY, 150));
    r.setSize(r.size().expandedTo(minimum));
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r)) onScreen = true;
    // Any overlap with a screen's free area counts as visible. Otherwise only the position
    // changes, to the primary screen's corner, and the size is kept.
    if (!onScreen) {
        if (QScreen* s = QGuiApplication::primaryScreen()) r.moveTopLeft(s->availableGeometry().topLeft());
    }
    resize(r.size());
    move(r.topLeft());

    const plat::Settings s = plat::Settings::fromKey(m_app.m_strRegistryKey);
    // Both values must be present; one alone counts as no stored size, and FitDefaultSize may then
    // choose one.
    m_bSizeStored = s.contains("Screen", "DX") && s.contains("Screen", "DY");
    const std::vector<uint8_t> state = s.getBytes("BarState", "State");
    // Has to come after the tool bar was named and added, since the state is applied to bars that
    // already exist.
    if (!state.empty()) restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), qsizetype(state.size())));
    UpdateCommandUI();
    return true;
}

// Relies on m_bSizeStored and m_pView from Create, and on the view's size hint, so it gives a
// useful result only once the view holds its pages.
void CMainFrame::FitDefaultSize() {
    if (m_bSizeStored || !m_pView) return;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Menu, tool bar and status bar around the view that shows its largest page.
    QSize want = sizeHint().expandedTo(size());
    const QRect avail = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    // The frame's decoration is taken off first, so that the window with its border fits. With a
    // free area of 1920 by 1080 and a decoration of 2 by 32, the inner size is at most 1918 by
    // 1048.
    want = want.boundedTo(avail.size() - frame);
    resize(want);
    // The whole window on the screen, the frame's corner as near as it can be
    // to where it was.
    const QPoint at(
        std::clamp(x(), avail.left(), std::max(avail.left(), avail.right() + 1 - want.width() - frame.width())),
        std::clamp(y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - want.height() - frame.height())));
    // QRect::right() is left plus width less one, hence the + 1 in the bounds. With a free area
    // from 0 to 1919, a width of 1000 and a decoration of 10, the largest x is 910, so a window at
    // 1200 moves to 910. The std::max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    move(at);
}

// Freezes the window at whatever size it has at the moment of the call; without the fixed-frame
// setting it does nothing.
void CMainFrame::ApplyFrameStyle() {
    if (!m_app.m_bPropFixedFrame) return;
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(size());
}

// Runs on every move event. The test for the suffix keeps it from piling up, and a title set anew
// gets the mark back with the next move.
void CMainFrame::OnMove() {
    ApplyFrameStyle();
    if (!m_app.m_bSimu) return;
    const QString title = windowTitle();
    if (!title.contains(kSimuSuffix)) setWindowTitle(title + kSimuSuffix);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // How far the inner area lies from the frame's corner, kept while the
    // window is normal for the rectangle stored at the end.
    if (!isMinimized() && !isMaximized() && !isFullScreen()) m_frameOffset = geometry().topLeft() - pos();
    OnMove();
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    if (m_pView)
        m_pView->setFocus();
    else
        T("OnSetFocus() GetActiveView()==NULL");
}

// Only the first call has an effect. The rectangle goes into m_rcScreen in memory, while the bar
// state is written to the settings right here.
void CMainFrame::DestroyWindow() {
    if (m_bDestroyed) return;
    m_bDestroyed = true;
    // The rectangle the start gives back to move() and resize(): the frame's
    // top left corner and the inner size; the normal one, also when the
    // window is minimised or maximised.
    const bool normal = !isMinimized() && !isMaximized() && !isFullScreen();
    QRect r = normal ? geometry() : normalGeometry();
    if (normal) m_frameOffset = geometry().topLeft() - pos();
    // Turns the inner area's corner into the frame's corner: an inner corner at (101, 131) with an
    // offset of (1, 31) is stored as (100, 100). For a minimised or maximised window the offset is
    // the last one moveEvent saw in the normal state.
    r.translate(-m_frameOffset);
    // Right and bottom are computed as left plus width and top plus height, because QRect::right()
    // would be one less and the window would shrink by a pixel with each run. An invalid rectangle
    // leaves the old one in place.
    if (r.isValid()) m_app.m_rcScreen = AppRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    plat::Settings s = plat::Settings::fromKey(m_app.m_strRegistryKey);
    const QByteArray state = saveState();
    s.setBytes("BarState", "State", std::vector<uint8_t>(state.begin(), state.end()));
    hide();
}

// The exit command also ends up here through close(). A false from SaveModified keeps the window
// open and stores nothing.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_app.Doc().SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    DestroyWindow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Stricter than dragEnterEvent, which accepts any URL: only the first one counts, and it must be a
// local file. Further files in the same drop are ignored.
void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    if (m_app.Doc().SaveModified()) m_app.Doc().OpenDocumentFile(plat::qStringToCp1252(urls.front().toLocalFile()));
}

bool CMainFrame::IsCommandEnabled(unsigned id) const {
    switch (id) {
        case ID_DIALNAME_NEW:
        case ID_DIALNAME_EDIT:
        case ID_DIALNAME_DELETE:
        case ID_DIALNAME_FIND:
        case ID_DIALNAME_CONVERT: {
            const CK600CfView* view = m_pView;
            // The slot test has to come before the array access below, since NONE is -1 and would
            // become a huge index as size_t.
            if (!view || !view->Sheet() || !m_app.m_pDataCur || view->m_nPageDialName < 0) return false;
            const plat::ui::PropertyPage* page = view->m_apPage[size_t(view->m_nPageDialName)];
            if (!page || view->GetActivePage() != page) return false;
            // A new entry needs room in the book; the other four operations need at least one
            // entry to work on.
            if (id == ID_DIALNAME_NEW) return !m_app.m_pDataCur->IsDialNameFull();
            return !m_app.m_pDataCur->IsDialNameEmpty();
        }
        case ID_FILE_IMPORT_DIALNAME:
        case ID_FILE_IMPORT_DIALNAME_EX:
            // Only an edition with the phone book takes imported entries.
            return m_app.m_bPbEdition != 0;
        // Numbers without a rule, the transfer commands among them, count as enabled.
        default:
            return true;
    }
}

void CMainFrame::UpdateCommandUI() {
    for (QAction* a : AllActions(this)) {
        bool ok = false;
        const unsigned id = a->data().toUInt(&ok);
        // Actions without a number, or with 0, keep the state they have.
        if (ok && id) a->setEnabled(IsCommandEnabled(id));
    }
}

// Returns 1 when the text was set and 0 when there is no status bar, no such pane or the pane
// refused it.
int CMainFrame::SetStatusText(unsigned indicatorId, const std::string& text) {
    if (!m_wndStatusBar) return 0;
    const int index = m_wndStatusBar->CommandToIndex(indicatorId);
    if (index < 0) return 0;
    return m_wndStatusBar->SetPaneText(index, text) ? 1 : 0;
}

void CMainFrame::DialNameCommand(unsigned id) {
    // The rule is checked again here because an action's enabled state dates from the last
    // UpdateCommandUI and the active page may have changed since.
    if (!IsCommandEnabled(id) || !m_pView) return;
    // Only while the phone-book page is the active page.
    if (auto* page = dynamic_cast<CPpS_DialName*>(m_pView->GetActivePage())) page->OnCommand(id);
}

void CMainFrame::OnCommand(unsigned id) {
    CK600CfDoc& doc = m_app.Doc();
    switch (id) {
        case ID_FILE_NEW:
            if (doc.SaveModified()) doc.NewDocumentFile();
            break;
        case ID_FILE_OPEN: {
            // Asked before the file dialog, so a cancelled question never gets as far as choosing
            // a file.
            if (!doc.SaveModified()) break;
            FileDialogRequest req;
            req.open = true;
            req.defaultExt = doc.DefaultExt();
            req.filter = doc.FileFilter();
            std::string path;
            if (FileDialog(this, req, path) && !path.empty()) doc.OpenDocumentFile(path);
            break;
        }
        case ID_FILE_SAVE:
            doc.DoFileSave();
            break;
        case ID_FILE_SAVE_AS:
            doc.DoSave(doc.GetPathName(), true);
            break;
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_DIRECT: {
            QPrinter& printer = m_app.Printer();
            // The printout is a single page, so the range is pinned to it. The direct command
            // differs only in skipping the dialog; both use the application's shared printer, as
            // do preview and page setup.
            printer.setFromTo(1, 1);
            if (id == ID_FILE_PRINT) {
                QPrintDialog dlg(&printer, this);
                dlg.setMinMax(1, 1);
                if (dlg.exec() != QDialog::Accepted) break;
            }
            if (m_pView) m_pView->Print(printer);
            break;
        }
        case ID_FILE_PRINT_PREVIEW: {
            QPrintPreviewDialog dlg(&m_app.Printer(), this);
            // The preview calls this while exec() runs, possibly several times, and passes the
            // printer to draw on.
            connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
                if (m_pView) m_pView->Print(*p);
            });
            dlg.exec();
            break;
        }
        case ID_FILE_PRINT_SETUP: {
            QPageSetupDialog dlg(&m_app.Printer(), this);
            dlg.exec();
            break;
        }
        case ID_APP_EXIT:
            close();
            break;
        case ID_APP_ABOUT:
            m_app.OnAppAbout();
            break;
        case ID_HELP:
            m_app.OnHelp();
            break;
        case ID_HELP_OWN:
            m_app.OnHelpOwn();
            break;
        case ID_HELP_FINDER:
        case ID_DEFAULT_HELP:
            T("OnHelpFinder()");
            ShowHelp("inhalt");
            break;
        case ID_CONTEXT_HELP:
            T("OnContextHelp()");
            ShowHelp(ActivePageHelpTopic());
            break;
        case ID_FILE_SEND_MAIL:
            OnFileSendMail();
            break;
        case ID_RX_CFG:
            m_app.DoRxCfg();
            break;
        case ID_TX_CFG:
            m_app.DoTxCfg();
            break;
        case ID_RX_DIALNAME:
            m_app.DoRxDialName();
            break;
        case ID_TX_DIALNAME:
            m_app.DoTxDialName();
            break;
        case ID_FILE_IMPORT_DIALNAME: {
            if (!IsCommandEnabled(id)) break;
            CDlg_Import_NameMsn dlg(m_app.m_pDataCur, this);
            dlg.DoModal();
            break;
        }
        case ID_FILE_IMPORT_DIALNAME_EX: {
            if (!IsCommandEnabled(id)) break;
            CDlg_Import_NameMsn_Ex dlg(m_app.m_pDataCur, this);
            dlg.DoModal();
            break;
        }
        case ID_FILE_EXPORT_DIALNAME:
            OnFileExportDialname();
            break;
        case ID_FILE_DEBUG_DIALNAME_FILL:
            OnFileDebugDialnameFill();
            break;
        case ID_DIALNAME_NEW:
        case ID_DIALNAME_EDIT:
        case ID_DIALNAME_DELETE:
        case ID_DIALNAME_FIND:
        case ID_DIALNAME_CONVERT:
            DialNameCommand(id);
            break;
        default:
            break;
    }
    // The cases leave with break and not with return, so that these two refreshes follow whatever
    // a command did to the phone book. A new case should do the same.
    UpdateDialNameCount();
    UpdateCommandUI();
}

void CMainFrame::UpdateDialNameCount() {
    if (!m_app.m_pDataCur || !m_wndStatusBar || m_wndStatusBar->CommandToIndex(ID_INDICATOR_DIALNAME) < 0) return;
    // The text of string 500 up to its number, then the current count.
    std::string text = plat::loadResString(ID_INDICATOR_DIALNAME);
    const size_t digits = text.find_first_of("0123456789");
    // A string "Entries 000" with 12 records gives "Entries 12". A string without digits is kept
    // whole and the count is appended.
    if (digits != std::string::npos) text.erase(digits);
    SetStatusText(ID_INDICATOR_DIALNAME, text + std::to_string(m_app.m_pDataCur->m_AllDialName.GetCount()));
}

// Why a file could not be written, as the user reads it.
static std::string WriteReason(int error) {
    // Related errno values share one text; an unlisted value gets the general one. The result is
    // in code page 1252, ready to be joined with the path in the message.
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return plat::Utf8ToCp1252("kein Platz mehr auf dem Datenträger");
        case EACCES:
        case EPERM:
        case EROFS:
            return plat::Utf8ToCp1252("keine Berechtigung");
        case ENOENT:
        case ENOTDIR:
            return plat::Utf8ToCp1252("Ordner nicht vorhanden");
        case EISDIR:
            return plat::Utf8ToCp1252("ein Ordner dieses Namens ist vorhanden");
        default:
            return plat::Utf8ToCp1252("Schreibfehler");
    }
}

void CMainFrame::OnFileExportDialname() {
    T("OnFileExportDialname()");
    FileDialogRequest req;
    req.open = false;
    req.defaultExt = "txt";
    req.filter = plat::loadResString(431);
    req.overwritePrompt = true;
    std::string path;
    if (!FileDialog(this, req, path) || path.empty()) return;
    std::string text;
    // GetFirst and GetNext keep the position inside the list, so the loop body must not start
    // another walk over the same list. An empty book yields an empty text, which is still written.
    CData_LstData& lst = m_app.m_pDataCur->m_AllDialName.Lst();
    for (CData* rec = lst.GetFirst(); rec; rec = lst.GetNext())
        text += rec->GetText(0) + "\t" + rec->GetText(1) + "\r\n";
    // Written beside the old file and renamed over it: a failed write leaves
    // the old file whole.
    int error = 0;
    if (!plat::writeUserFile(path, text, &error)) {
        T("OnFileExportDialname() " + path + ": " + std::strerror(error));
        MessageBox(this,
                   "Die Datei " + path + " konnte nicht geschrieben werden (" + WriteReason(error) + ")." +
                       plat::Utf8ToCp1252(" Eine vorhandene Datei ist unverändert."),
                   {}, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CMainFrame::OnFileDebugDialnameFill() {
    T("OnFileDebugDialnameFill()");
    CData_All& data = *m_app.m_pDataCur;
    // The question is skipped for an empty book, where nothing can be lost. Any answer but Yes
    // leaves the entries untouched.
    if (!data.IsDialNameEmpty() &&
        MessageBox(this,
                   plat::Utf8ToCp1252("Alle Einträge des Telefonbuchs werden durch Testeinträge ersetzt. Fortfahren?"),
                   {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CData_LstData& lst = data.m_AllDialName.Lst();
    // Tops the list up until Insert refuses, which is the only way out of the loop. Entries the
    // list took belong to it; the refused one is still ours and is deleted.
    for (;;) {
        auto* entry = new CData_DialName();
        entry->SetIndex(int(lst.GetCount()));
        if (!lst.Insert(entry)) {
            delete entry;
            break;
        }
    }
    static const char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int i = 0;
    // Goes over the entries that were there before as well as the added ones, which is how the old
    // names and numbers get replaced.
    for (CData* rec = lst.GetFirst(); rec; rec = lst.GetNext(), ++i) {
        auto* entry = static_cast<CData_DialName*>(rec);
        char tail[32];
        std::snprintf(tail, sizeof tail, " TestName %04d", i);
        // The first letter changes with each entry, the second after every 52: entry 0 is "AA
        // TestName 0000", entry 52 "AB TestName 0052" and entry 53 "BB TestName 0053".
        entry->Name = std::string{A[i % 52], A[(i / 52) % 52]} + tail;
        char number[32];
        // The conversion ends at the d, so the zeros after it are literal text: entry 7 gives 0007
        // followed by zeros.
        std::snprintf(number, sizeof number, "%04d00000000000000000000", i);
        entry->MsnExt = number;
    }
    // Sorting has to wait until the names are set, and the view is refilled only after that so it
    // shows the final order.
    data.SortDialName();
    if (m_pView) m_pView->MoveDataDocToView();
}

void CMainFrame::ShowHelp(const std::string& topic) {
    // The namespace is spelled out because the plain name would find this member function instead.
    plat::ui::ShowHelp(this, m_app.IsPbBuild() ? "K600Pb.html" : "K600Cf.html", topic);
}

std::string CMainFrame::ActivePageHelpTopic() const {
    const plat::ui::PropertyPage* page = m_pView ? m_pView->GetActivePage() : nullptr;
    // A page with template 130 gives "seite-130"; without a view or an active page the topic is
    // the contents.
    return page ? "seite-" + std::to_string(page->TemplateId()) : "inhalt";
}

void CMainFrame::OnFileSendMail() {
    T("OnFileSendMail()");
    CK600CfDoc& doc = m_app.Doc();
    // The mail carries the file as saved: the save question first (No sends the
    // file as it was saved), and a document that has no file yet is saved.
    if (!doc.SaveModified()) return;
    // SaveModified can return true while the document still has no path, and a mail needs a file
    // on disk.
    if (doc.GetPathName().empty() && !doc.DoFileSave()) return;
    const std::string path = doc.GetPathName();
    if (path.empty()) return;
    const std::string mailer = plat::findProgram("xdg-email");
    // Only the fixed text is converted; the path is already in code page 1252 and is appended
    // afterwards.
    const std::string none = plat::Utf8ToCp1252(
        "Es ist kein E-Mail-Programm eingerichtet, dem die Datei übergeben werden kann (xdg-email aus dem Paket "
        "xdg-utils, und ein E-Mail-Programm). Die Datei liegt hier:\n");
    if (mailer.empty()) {
        MessageBox(this, none + path, {}, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A program with its arguments, no shell: the file name stays one argument.
    // Nobody's child: a mail program still open when this program ends stays.
    auto* process = new QProcess();
    // The QPointer clears itself when the process object is deleted. A second mail replaces the
    // pointer, while the earlier process runs on and is deleted by its own handlers.
    m_pMailProcess = process;
    const QString file = plat::cp1252ToQString(path);
    process->setProgram(QString::fromStdString(mailer));
    process->setArguments({"--utf8", "--subject", QFileInfo(file).fileName(), "--attach", file});
    process->setStandardInputFile(QProcess::nullDevice());
    // A process that failed to start never emits finished, so it is deleted here; after other
    // errors the finished handler does that. The texts are captured by value because this method
    // has returned by then.
    connect(process, &QProcess::errorOccurred, this, [this, process, none, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        MessageBox(this, none + path, {}, MB_OK | MB_ICONINFORMATION);
        process->deleteLater();
    });
    // xdg-email: 3 no mail program found, 4 it failed.
    connect(process, &QProcess::finished, this, [this, process, none, path](int code, QProcess::ExitStatus status) {
        T("OnFileSendMail() xdg-email ended with " + std::to_string(code));
        // The exit code means something only after a normal exit, so a crash is traced but brings
        // no message.
        if (status == QProcess::NormalExit && (code == 3 || code == 4))
            MessageBox(this, none + path, {}, MB_OK | MB_ICONINFORMATION);
        process->deleteLater();
    });
    // Started last, so that both handlers are in place before a failure can be reported.
    process->start();
}
