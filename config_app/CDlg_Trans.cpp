#include "CDlg_Trans.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_Types.h"
#include "CLayerPP_Data.h"
#include "CLayerPP_Tavrix.h"
#include "Controls.h"
#include "Cp1252.h"
#include "PortFailure.h"
#include "ResourceLibrary.h"
#include "Trace.h"
#include "UiServices.h"
#include "Window.h"

using namespace plat::ui;

const char* const CDlg_Trans::DEFAULT_PATTERN = "0101100110110101010111011010011010101101010011010100110100110101";
unsigned CDlg_Trans::s_uiLinkMsg = 0;
int CDlg_Trans::s_nPatternPos = 0;

namespace {
constexpr size_t kPatternMax = 99;
}  // namespace

std::string CDlg_Trans::PortFailureText(const std::string& port, const std::string& failure) {
    const plat::PortFailureText t = plat::describePortFailure(port, failure);
    return plat::Utf8ToCp1252(t.remedy.empty() ? t.what : t.what + " " + t.remedy);
}

CDlg_Trans::CDlg_Trans(int nType, int nLinkKind, QWidget* parent)
    : TemplateDialog(IDD, parent), m_nType(nType), m_nLinkKind(nLinkKind) {
    s_uiLinkMsg = plat::registerWindowMessage("K600_NO_MESSAGE");
    m_szPattern = plat::loadResString(421);
    // A pattern of 99 characters is still taken from the resources; one of 100 is replaced by the
    // default.
    if (m_szPattern.empty() || m_szPattern.size() > kPatternMax) m_szPattern = DEFAULT_PATTERN;
}

CDlg_Trans::~CDlg_Trans() {
    // After a normal end Link_Exit has already cleared the pointers, so this acts only when the
    // dialog is destroyed with its layers still in place.
    if (DataLayer() || m_apLayer[LAYER_LINK]) Link_Exit();
}

void CDlg_Trans::T(const std::string& text) const {
    TraceLine("CDlg_Trans", text);
}

CLayerPP_Data* CDlg_Trans::DataLayer() const {
    // The cast is unchecked, so this slot may hold nothing but a CLayerPP_Data or null.
    return static_cast<CLayerPP_Data*>(m_apLayer[LAYER_DATA]);
}

void CDlg_Trans::DoDataExchange(DataExchange& dx) {
    (void)dx;
    m_progress = Item<QProgressBar>(IDC_PROGRESS);
}

plat::LResult CDlg_Trans::OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == plat::WM_TIMER) {
        OnTimer();
        return 0;
    }
    // The test for 0 matters: if registering the message failed, its number would be 0 and a plain
    // WM_NULL would pass for a link notification.
    if (msg == plat::WM_COMMNOTIFY || (s_uiLinkMsg != 0 && msg == s_uiLinkMsg)) return OnLinkNotify(wParam, lParam);
    return Dialog::OnMessage(msg, wParam, lParam);
}

plat::LResult CDlg_Trans::OnLinkNotify(plat::WParam wParam, plat::LParam) {
    // Only the low byte counts: 0x0105 is passed on as 5. A notification that comes after
    // Link_Exit finds no layer and is dropped.
    if (m_apLayer[LAYER_LINK]) m_apLayer[LAYER_LINK]->OnRx(int(wParam & 0xFF), -1, 0, 0);
    return 1;
}

bool CDlg_Trans::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    for (int id : {IDC_AGAIN, IDC_CANCEL})
        if (auto* b = Item<QPushButton>(id)) {
            // Return must not press a button: only the user's click ends or retries.
            b->setAutoDefault(false);
            b->setDefault(false);
        }
    OnClicked(this, IDC_AGAIN, [this] { OnTransAgain(); });
    OnClicked(this, IDC_CANCEL, [this] { OnTransCancel(); });
    if (m_progress) {
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
    }
    CAppData& app = AppData();
    // Any other link kind builds no layers; Link_Init_Trans then reports a failed open.
    if (m_nLinkKind >= 0 && m_nLinkKind <= 2) {
        // Kind 0 keeps the configured port and kind 1 uses 10. Kind 2 uses 30 for "CTI" and
        // otherwise 20, but only for types 2, 3, 6 and 7; with other types it keeps the configured
        // port.
        unsigned port = unsigned(app.m_nComPort);
        if (m_nLinkKind == 1) port = 10;
        const char* serialNo = nullptr;
        int portId = 0;
        const bool partnerType = m_nType == 2 || m_nType == 3 || m_nType == 6 || m_nType == 7;
        if (partnerType && m_nLinkKind == 2) {
            port = app.m_strKavlinLink == "CTI" ? 30 : 20;
            serialNo = app.m_strKavlinSerialNo.c_str();
            portId = app.GetKavlinPortId();
        }
        // Types 0 to 3 get service 1 and types 4 to 7 service 2; types 8 and 9 stay at 0 unless
        // the simulation below sets it.
        unsigned service = 0;
        if (m_nType >= 0 && m_nType <= 3) service = 1;
        if (m_nType >= 4 && m_nType <= 7) service = 2;
        int connect = 1;
        if (app.m_bSimu) {
            connect = 0;
            if (app.m_bCfgEdition) service = 1;
            // Comes second, so service 2 wins when both edition flags are set.
            if (app.m_bPbEdition) service = 2;
        }
        if (!app.m_bKavlin) {
            serialNo = nullptr;
            portId = 0;
        }
        m_uiPort = port;
        m_uiService = service;
        // m_apLayer owns both layers, and Link_Exit deletes them.
        m_apLayer[LAYER_LINK] = new CLayerPP_Tavrix(port, service, hwnd(), &s_uiLinkMsg, 0, connect, serialNo, portId);
        m_apLayer[LAYER_DATA] =
            new CLayerPP_Data(app.m_pDataTrans, m_nType, app.m_nTimerOpen, app.m_nTimerData, app.m_nRepeatData);
        m_apLayer[LAYER_LINK]->LinkUp(m_apLayer[LAYER_DATA], 0);
    }
    Link_Init_Trans();
    Link_Init_Dlg();
    return true;
}

// Serves the first attempt and each retry. The status is read right after Open because
// Link_Init_Dlg chooses the text from it. After a failed open no timer is started, and the dialog
// waits for the user.
void CDlg_Trans::Link_Init_Trans() {
    T("Link_Init_Trans()");
    CLayerPP_Data* data = DataLayer();
    m_bOpenFailed = !data || data->Open(-1) == 0;
    m_nStatus = data ? data->GetStatus(-1) : TRANS_ERR;
    if (m_bOpenFailed) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    m_bTimer = plat::setTimer(hwnd(), TIMER_ID, TIMER_MS);
    if (m_progress) {
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
    }
}

// A failed open takes precedence over the status. Types 1 and 3 have a text of their own for a
// rejection: type 3 gives 404 when rejected, 403 on an error and 402 otherwise. A type outside 0
// to 9 gives 0, shown as an empty text.
int CDlg_Trans::StatusTextId() {
    if (m_bOpenFailed) return 420;
    const int status = DataLayer() ? m_nStatus : TRANS_ERR;
    switch (m_nType) {
        case 0:
        case 2:
            return status == TRANS_ERR ? 401 : 400;
        case 1:
        case 3:
            return status == TRANS_ERR ? 403 : status == TRANS_REJECTED ? 404 : 402;
        case 4:
        case 6:
            return status == TRANS_ERR ? 411 : 410;
        case 5:
        case 7:
            return status == TRANS_ERR ? 413 : 412;
        case 8:
            return status == TRANS_ERR ? 417 : 416;
        case 9:
            return status == TRANS_ERR ? 415 : 414;
        default:
            return 0;
    }
}

void CDlg_Trans::Link_Init_Dlg() {
    T("Link_Init_Dlg()");
    const int id = StatusTextId();
    std::string text = id ? plat::loadResString(unsigned(id)) : std::string();
    // A serial port that the link server could not open: its reason, and what to do.
    if (m_bOpenFailed && m_uiPort >= 1 && m_uiPort <= 9) {
        const std::string port = "COM" + std::to_string(m_uiPort);
        const std::string why = PortFailureText(port, plat::portFailure(port));
        if (!why.empty()) text += "\n\n" + why;
    }
    SetDlgItemText(this, IDC_TEXT, text);
    FitStatusText();
    const bool failed = m_bOpenFailed || !DataLayer() || m_nStatus == TRANS_ERR;
    ShowDlgItem(this, IDC_AGAIN, failed);
}

void CDlg_Trans::FitStatusText() {
    auto* label = Item<QLabel>(IDC_TEXT);
    if (!label) return;
    if (m_nTextHeight < 0) m_nTextHeight = label->height();
    // The template's height, or what the text needs; everything below moves with it.
    const int wanted = std::max(m_nTextHeight, label->heightForWidth(label->width()));
    const int delta = wanted - label->height();
    if (delta == 0) return;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != label && w->y() >= label->geometry().bottom()) w->move(w->x(), w->y() + delta);
    label->resize(label->width(), wanted);
    setFixedSize(width(), height() + delta);
}

void CDlg_Trans::Link_Exit() {
    T("Link_Exit() Entry");
    // The timer stops first, so that no further tick polls layers that are being closed and
    // deleted.
    if (m_bTimer) plat::killTimer(hwnd(), TIMER_ID);
    m_bTimer = false;
    if (DataLayer()) DataLayer()->Close(-1);
    for (CLayerPP*& layer : m_apLayer) {
        delete layer;
        // Cleared pointers make a second call harmless and let OnTimer and OnLinkNotify see that
        // the layers are gone.
        layer = nullptr;
    }
    T("Link_Exit() Exit");
}

void CDlg_Trans::OnTransAgain() {
    T("OnTransAgain()");
    Link_Init_Trans();
    Link_Init_Dlg();
}

// Leaves the data of the current configuration as it was, since only OnTimer copies into it, after
// a completed transfer.
void CDlg_Trans::Cancel(const char* traceText) {
    T(traceText);
    // The flags follow the current configuration again, also when the
    // telephone's version had set them.
    CAppData& app = AppData();
    app.DerivatLoad();
    if (app.m_pDataCur) app.DerivatToProperties(app.m_pDataCur->m_Version.PhoneType);
    Link_Exit();
    EndDialog(IDCANCEL);
}

void CDlg_Trans::OnTransCancel() {
    Cancel("OnTransCancel()");
}
void CDlg_Trans::OnCancel() {
    Cancel("OnCancel()");
}

// With "01011" and position 3 the result is "11" followed by "010", thus "11010". An empty pattern
// returns early because the modulo would divide by zero.
std::string CDlg_Trans::Rotated(const std::string& pattern, int pos) {
    if (pattern.empty()) return {};
    const size_t p = size_t(pos) % pattern.size();
    return pattern.substr(p) + pattern.substr(0, p);
}

int CDlg_Trans::NextPatternPos(int pos, int length, bool forward) {
    if (length <= 0) return 0;
    // Brings any position, even a negative one, into 0 to length - 1: -1 with length 5 becomes 4,
    // from where forward gives 0 and back gives 3.
    pos = ((pos % length) + length) % length;
    return forward ? (pos + 1) % length : (pos + length - 1) % length;
}

bool CDlg_Trans::PatternForward(int type) {
    return type == 0 || type == 2 || type == 4 || type == 6 || type == 9;
}

void CDlg_Trans::OnTimer() {
    CLayerPP_Data* data = DataLayer();
    if (!data) return;
    // QProgressBar ignores values outside its range, so the progress is clamped to keep the bar
    // moving.
    if (m_progress) m_progress->setValue(std::clamp(data->GetProgress(), 0, 100));
    const int status = data->GetStatus(-1);
    m_nStatus = status;
    if (status == TRANS_END) {
        data->Close(-1);
        MessageBeep(MB_OK);
        plat::killTimer(hwnd(), TIMER_ID);
        m_bTimer = false;
        CAppData& app = AppData();
        // The only place where transferred data reaches the current configuration; Validate then
        // works on the copy, not on the transfer data.
        if (app.m_pDataCur && app.m_pDataTrans) {
            *app.m_pDataCur = *app.m_pDataTrans;
            app.m_pDataCur->Validate();
        }
        Link_Exit();
        EndDialog(IDOK);
        return;
    }
    if (!m_bOpenFailed && status != TRANS_ERR && status != TRANS_REJECTED) {
        // Other states just wait for the next tick; the pattern moves one step a tick only while
        // the transfer is busy.
        if (status != TRANS_BUSY) return;
        m_szShow = Rotated(m_szPattern, s_nPatternPos);
        SetDlgItemText(this, IDC_PATTERN, m_szShow);
        // The position is static, so the next dialog continues the pattern where this one stopped.
        s_nPatternPos = NextPatternPos(s_nPatternPos, int(m_szPattern.size()), PatternForward(m_nType));
        return;
    }
    data->Close(-1);
    MessageBeep(MB_ICONHAND);
    plat::killTimer(hwnd(), TIMER_ID);
    m_bTimer = false;
    // Works from m_nStatus, taken before Close, so the text still tells an error from a rejection.
    Link_Init_Dlg();
}
