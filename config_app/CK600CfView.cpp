#include "CK600CfView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <cstdio>

#include "CData_All.h"
#include "CK600CfApp.h"
#include "CPpE_Basic.h"
#include "CPpE_BasicDial.h"
#include "CPpE_BasicSignal.h"
#include "CPpS_AlarmCall.h"
#include "CPpS_AnswerMachine.h"
#include "CPpS_Comm.h"
#include "CPpS_DialFilter.h"
#include "CPpS_DialName.h"
#include "CPpS_DialVip.h"
#include "CPpS_Key.h"
#include "CPpS_MsnPara.h"
#include "CPpS_PayCounter.h"
#include "CPpS_Update.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "Trace.h"

using plat::ui::PropertyPage;

namespace {

// The page classes by slot. The configuration part fills slots 0..10 (8 alarm
// call, 9 answering machine, 10 update); the phone-book page and the transfer
// page follow in the next free slots. A page arrives by naming its factory
// here, e.g. c.cfg[0] = [](CData_All* d) -> PropertyPage* { return new CPpE_Basic(d); }.
constexpr int kCfgSlots = CK600CfView::CFG_SLOTS;
constexpr int kSlotAlarmCall = 8;
constexpr int kSlotAnswerMachine = 9;
constexpr int kSlotUpdate = 10;
constexpr int kSlotVip = 4;

CK600CfView::PageClasses DefaultClasses() {
    CK600CfView::PageClasses c;
    c.cfg = {
        [](CData_All* d) -> PropertyPage* { return new CPpE_Basic(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpE_BasicSignal(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpE_BasicDial(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_MsnPara(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_DialVip(d, AppData().m_bPropVipLabelK ? 213 : 0); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_Key(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_DialFilter(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_PayCounter(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_AlarmCall(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_AnswerMachine(d); },
        [](CData_All* d) -> PropertyPage* { return new CPpS_Update(d); },
    };
    c.dialName = [](CData_All* d) -> PropertyPage* { return new CPpS_DialName(d); };
    c.comm = [](CData_All* d) -> PropertyPage* { return new CPpS_Comm(d); };
    return c;
}

}  // namespace

CK600CfView::PageClasses& CK600CfView::Classes() {
    static PageClasses classes = DefaultClasses();
    return classes;
}

void CPropertySheetView::FitToParent() {
    if (QWidget* parent = parentWidget()) setGeometry(parent->rect());
}

std::vector<PrintText> PhoneBookPrintLayout(CData_All& data, int x0, int y0, int w, int h, int page) {
    std::vector<PrintText> out;
    const int first = page * 250 - 250;
    const int lastLeft = page * 250 - 126;
    const int firstRight = page * 250 - 125;
    int yLeft = y0;
    int yRight = y0;
    CData_LstData& lst = data.m_AllDialName.Lst();
    int i = 0;
    for (CData* rec = lst.GetFirst(); rec && i < page * 250; rec = lst.GetNext(), ++i) {
        const std::string number = rec->GetText(1);
        if (static_cast<CData_DialName*>(rec)->MsnExt.empty()) break;
        char no[16];
        std::snprintf(no, sizeof no, "%03d", i + 1);
        if (i >= first && i <= lastLeft) {
            out.push_back({x0, yLeft, no});
            out.push_back({x0 + 5 * w, yLeft, rec->GetText(0)});
            out.push_back({x0 + 27 * w, yLeft, number});
            yLeft += h;
        } else if (i >= firstRight) {
            out.push_back({x0 + 67 * w, yRight, no});
            out.push_back({x0 + 72 * w, yRight, rec->GetText(0)});
            out.push_back({x0 + 94 * w, yRight, number});
            yRight += h;
        }
    }
    return out;
}

CK600CfView::CK600CfView(CK600CfApp& app, QWidget* parent) : QWidget(parent), m_app(app) {
    T("Constructor()");
    setFocusPolicy(Qt::StrongFocus);
}

CK600CfView::~CK600CfView() {
    T("Destructor()");
    DeleteSheet();
}

void CK600CfView::T(const std::string& text) const {
    TraceLine("View", text);
}

void CK600CfView::DeleteSheet() {
    delete m_pSheet;
    m_pSheet = nullptr;
    for (PropertyPage*& page : m_apPage) {
        delete page;
        page = nullptr;
    }
}

void CK600CfView::OnInitialUpdate() {
    T("OnInitialUpdate()");
    DeleteSheet();
    m_afnPage.fill(nullptr);
    m_nPageAnswerMachine = m_nPageAlarmCall = m_nPageUpdate = m_nPageComm = m_nPageDialName = NONE;
    int next = 0;
    CData_All* data = m_app.m_pDataCur;
    if (m_app.m_bCfgEdition) {
        for (int s = 0; s < kCfgSlots; ++s) m_afnPage[size_t(s)] = Classes().cfg[size_t(s)];
        next = kCfgSlots;
    }
    if (m_app.m_bPbEdition) {
        m_afnPage[size_t(next)] = Classes().dialName;
        if (m_afnPage[size_t(next)]) m_nPageDialName = next;
        ++next;
    }
    m_nPageComm = next;
    m_afnPage[size_t(next)] = Classes().comm;
    for (int s = 0; s < SLOTS; ++s)
        if (m_afnPage[size_t(s)]) m_apPage[size_t(s)] = m_afnPage[size_t(s)](data);
    if (m_app.m_bCfgEdition) {
        if (m_apPage[kSlotAlarmCall]) m_nPageAlarmCall = kSlotAlarmCall;
        if (m_apPage[kSlotAnswerMachine]) m_nPageAnswerMachine = kSlotAnswerMachine;
        if (m_apPage[kSlotUpdate]) m_nPageUpdate = kSlotUpdate;
        if (m_apPage[kSlotVip] && m_app.m_bPropVipLabelK)
            m_apPage[kSlotVip]->setWindowTitle(plat::cp1252ToQString(plat::loadResString(213)));
    }
    m_pSheet = new CPropertySheetView(this);
    // The first page loads as it is added and recomputes the flags; the pages
    // follow them once every slot is in the sheet, so the tabs keep slot order.
    m_bFilling = true;
    for (PropertyPage* page : m_apPage)
        if (page) m_pSheet->AddPage(page);
    m_bFilling = false;
    m_sizeAllPages = m_pSheet->sizeHint();
    m_pSheet->FitToParent();
    m_pSheet->show();
    SyncPagesAlarmAnswer();
    SyncPageUpdate();
}

QSize CK600CfView::sizeHint() const {
    if (!m_pSheet) return QWidget::sizeHint();
    return m_sizeAllPages.expandedTo(m_pSheet->sizeHint());
}

void CK600CfView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_pSheet) m_pSheet->FitToParent();
}

void CK600CfView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_pSheet) m_pSheet->setFocus();
}

void CK600CfView::MoveDataDocToView() {
    T("MoveDataDocToView()");
    if (PropertyPage* page = GetActivePage()) page->OnSetActive();
}

void CK600CfView::MoveDataViewToDoc() {
    T("MoveDataViewToDoc()");
    if (PropertyPage* page = GetActivePage()) page->OnKillActive();
}

int CK600CfView::GetActivePageIndex() const {
    return m_pSheet ? m_pSheet->GetActiveIndex() : -1;
}
PropertyPage* CK600CfView::GetActivePage() const {
    return m_pSheet ? m_pSheet->GetActivePage() : nullptr;
}

bool CK600CfView::InSheet(int slot) const {
    return m_pSheet && slot >= 0 && m_apPage[size_t(slot)] && m_pSheet->GetPageIndex(m_apPage[size_t(slot)]) >= 0;
}

// Removes the update page (when its flag is set) and the transfer page, adds
// the page of slot, and puts them back behind it.
void CK600CfView::ReAddTail(int slot) {
    const bool update = m_app.m_bPropUpdatePage && m_nPageUpdate >= 0 && m_apPage[size_t(m_nPageUpdate)];
    PropertyPage* comm = m_nPageComm >= 0 ? m_apPage[size_t(m_nPageComm)] : nullptr;
    if (comm) m_pSheet->RemovePage(comm);
    if (update) m_pSheet->RemovePage(m_apPage[size_t(m_nPageUpdate)]);
    m_pSheet->AddPage(m_apPage[size_t(slot)]);
    if (update) m_pSheet->AddPage(m_apPage[size_t(m_nPageUpdate)]);
    if (comm) m_pSheet->AddPage(comm);
}

void CK600CfView::SyncPagesAlarmAnswer() {
    if (!m_pSheet || m_bFilling || m_nPageAlarmCall < 0 || m_nPageAnswerMachine < 0) return;
    if (m_app.m_bPropAlarmCall) {
        if (!InSheet(m_nPageAlarmCall)) ReAddTail(m_nPageAlarmCall);
    } else if (InSheet(m_nPageAlarmCall) && m_pSheet->GetPageIndex(m_apPage[size_t(m_nPageAlarmCall)]) > 0) {
        m_pSheet->RemovePage(m_apPage[size_t(m_nPageAlarmCall)]);
    }
    PropertyPage*& answer = m_apPage[size_t(m_nPageAnswerMachine)];
    if (!m_app.m_bPropAnswerMachine) {
        if (InSheet(m_nPageAnswerMachine) && m_pSheet->GetPageIndex(answer) > 0) {
            m_pSheet->RemovePage(answer);
            delete answer;
            answer = nullptr;
        }
    } else if (!InSheet(m_nPageAnswerMachine) && m_afnPage[size_t(m_nPageAnswerMachine)]) {
        delete answer;
        answer = m_afnPage[size_t(m_nPageAnswerMachine)](m_app.m_pDataCur);
        ReAddTail(m_nPageAnswerMachine);
    }
}

void CK600CfView::SyncPageUpdate() {
    if (!m_pSheet || m_bFilling || m_nPageUpdate < 0 || !m_apPage[size_t(m_nPageUpdate)]) return;
    PropertyPage* update = m_apPage[size_t(m_nPageUpdate)];
    if (m_app.m_bPropUpdatePage) {
        if (!InSheet(m_nPageUpdate)) {
            PropertyPage* comm = m_nPageComm >= 0 ? m_apPage[size_t(m_nPageComm)] : nullptr;
            if (comm) m_pSheet->RemovePage(comm);
            m_pSheet->AddPage(update);
            if (comm) m_pSheet->AddPage(comm);
        }
    } else if (InSheet(m_nPageUpdate) && m_pSheet->GetPageIndex(update) > 0) {
        m_pSheet->RemovePage(update);
    }
}

void CK600CfView::OnPrint(QPainter& painter, const QRect& rect) {
    TraceLine("View", "OnPrint()");
    MoveDataViewToDoc();
    const int x0 = rect.left() + rect.width() / 7;
    const int y0 = rect.top() + rect.height() / 100;
    // A fixed-pitch face first; other installed faces after it. A face counts
    // only when the font database gives that face itself, not a substitute.
    const QStringList faces = {
        "Courier New", "Courier",       QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(),
        "Arial",       "MS Sans Serif", "MS Serif"};
    const QFont previous = painter.font();
    for (const QString& face : faces) {
        QFont font(face);
        font.setPointSizeF(6.0);
        if (face.isEmpty() || QFontInfo(font).family() != face) continue;
        painter.setFont(font);
        break;
    }
    // 125 lines must fit below y0: a face taller than the one the layout was
    // made for is made smaller rather than cut off at the bottom of the page.
    QFontMetrics fm(painter.font(), painter.device());
    const int room = rect.bottom() - y0;
    if (fm.height() > 0 && 125 * fm.height() > room) {
        QFont smaller = painter.font();
        smaller.setPointSizeF(smaller.pointSizeF() * room / (125.0 * fm.height()));
        painter.setFont(smaller);
        fm = QFontMetrics(painter.font(), painter.device());
    }
    const int w = fm.averageCharWidth();
    const int h = fm.height();
    if (m_app.m_bPbEdition) {
        for (const PrintText& t : PhoneBookPrintLayout(*m_app.m_pDataCur, x0, y0, w, h))
            painter.drawText(t.x, t.y + fm.ascent(), plat::cp1252ToQString(t.text));
    }
    painter.setFont(previous);
    MoveDataDocToView();
}

bool CK600CfView::Print(QPrinter& printer) {
    printer.setFromTo(1, 1);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    OnPrint(painter, printer.pageLayout()
                         .paintRectPixels(printer.resolution())
                         .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()));
    return painter.end();
}
