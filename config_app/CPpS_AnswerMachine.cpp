/*
 * Runs the answering-machine page: general switches, a list of per-number sets and tabs that share
 * one pair of start and end time edits. The switches travel through members, while the time
 * windows go directly between the edits and the configuration, one tab at a time. Leaving a tab
 * stores its window and entering one shows it, and a save stores the window on screen. Editing a
 * list row saves the page first, opens a dialog on the same data, and then refreshes the list and
 * the switches that depend on the sets.
 */
#include "CPpS_AnswerMachine.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTabBar>

#include "CData_All.h"
#include "CDlg_AnsMaschPerMsn.h"
#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

using namespace plat::ui;

CPpS_AnswerMachine::CPpS_AnswerMachine(CData_All* data) : PropertyPage(IDD), m_pDataCur(data) {}

// The cast gives null if the control is absent or of another class; callers test for that.
CListCtrl_RepBar* CPpS_AnswerMachine::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

void CPpS_AnswerMachine::MoveData(bool toMembers) {
    if (!m_pDataCur) return;
    CData_AnswerMaschine& r = m_pDataCur->m_AllCfg.m_AnswerMaschine;
    if (toMembers) {
        m_bActive = r.Active;
        m_bListen = r.Listen;
        m_bMessageOnDeflection = r.MessageOnCalldeflection;
        m_bCallDeflection = r.CallDeflection;
        m_bMessageOnFull = r.MessageOnFullAM;
        m_bRemoteProgramming = r.RemoteProgramming;
        m_nSpeechQuality = r.SpeechQuality;
        m_strDeflectionNumber = r.CallDeflectionNumber;
        m_nCallsTillDeflection = r.CallsTillCalldefelction;
        m_bSortMsn = r.SortMsn;
    } else {
        r.Active = m_bActive;
        r.Listen = m_bListen;
        r.MessageOnCalldeflection = m_bMessageOnDeflection;
        r.CallDeflection = m_bCallDeflection;
        r.MessageOnFullAM = m_bMessageOnFull;
        r.RemoteProgramming = m_bRemoteProgramming;
        r.SpeechQuality = m_nSpeechQuality;
        r.CallDeflectionNumber = m_strDeflectionNumber;
        r.CallsTillCalldefelction = m_nCallsTillDeflection;
        r.SortMsn = m_bSortMsn;
        // The time window has no member copy, so the one on screen is taken from the edits here.
        StoreTimeWindow();
    }
}

void CPpS_AnswerMachine::DoDataExchange(DataExchange& dx) {
    if (!dx.m_bSaveAndValidate) MoveData(true);
    dx.Bind(IDC_DEFLECTION_NUMBER, m_editDeflectionNumber);
    dx.Check(IDC_ACTIVE, m_bActive);
    dx.Check(IDC_LISTEN, m_bListen);
    dx.Check(IDC_MSG_DEFLECTION, m_bMessageOnDeflection);
    dx.Check(IDC_DEFLECTION, m_bCallDeflection);
    dx.Check(IDC_MSG_FULL, m_bMessageOnFull);
    dx.Check(IDC_REMOTE, m_bRemoteProgramming);
    dx.Radio(IDC_QUALITY, m_nSpeechQuality);
    dx.Text(IDC_DEFLECTION_NUMBER, m_strDeflectionNumber, 20);
    dx.ComboIndex(IDC_CALLS, m_nCallsTillDeflection, 14);
    dx.Check(IDC_SORTMSN, m_bSortMsn);
    // Stops both directions: a failed save does not touch the record, and a failed load does not
    // refresh the list.
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate) {
        MoveData(false);
    } else {
        FillList();
        InitList();
    }
}

bool CPpS_AnswerMachine::OnInitDialog() {
    PropertyPage::OnInitDialog();
    if (m_pDataCur) {
        const CData_AnsMaschInfoText& info = m_pDataCur->m_AllCfg.m_AnsMaschInfoText;
        // The star marks a message whose text entry is 0. OnMessageCheck later finds it in the
        // label and asks the user to confirm.
        if (info.FullAbText == 0) SetDlgItemText(this, IDC_MSG_FULL, GetDlgItemText(this, IDC_MSG_FULL) + " *");
        if (info.InfoText[4] == 0)
            SetDlgItemText(this, IDC_MSG_DEFLECTION, GetDlgItemText(this, IDC_MSG_DEFLECTION) + " *");
    }
    // The list is laid out before it is filled, as FillList writes no more rows than the list
    // already has.
    InitList();
    FillList();
    InitTimeTabs();
    ApplyActiveRules();
    ApplyDeflectionRule(m_strDeflectionNumber);
    // The rule only enables the box when a number exists; the loaded state is set here.
    if (auto* check = Item<QAbstractButton>(IDC_DEFLECTION); check && !m_strDeflectionNumber.empty())
        check->setChecked(m_bCallDeflection != 0);

    // The handlers are connected last, so the changes made during setup above do not trigger them.
    OnClicked(this, IDC_MSG_FULL, [this] { OnMessageCheck(IDC_MSG_FULL); });
    OnClicked(this, IDC_MSG_DEFLECTION, [this] { OnMessageCheck(IDC_MSG_DEFLECTION); });
    OnTextChanged(this, IDC_DEFLECTION_NUMBER,
                  [this] { ApplyDeflectionRule(GetDlgItemText(this, IDC_DEFLECTION_NUMBER)); });
    // Runs while the old tab is still current, so the edits are stored in the window they belong
    // to. The changed handler then loads the new one.
    OnTabChanging(this, IDC_TABS, [this] {
        StoreTimeWindow();
        return true;
    });
    OnTabChanged(this, IDC_TABS, [this] {
        ShowTimeWindow();
        if (QWidget* w = GetDlgItem(IDC_START)) w->setFocus();
    });
    OnDblClk(this, IDC_LIST, [this] { EditPerMsn(); });
    OnReturn(this, IDC_LIST, [this] { EditPerMsn(); });
    return true;
}

void CPpS_AnswerMachine::ApplyActiveRules() {
    if (!m_pDataCur) return;
    auto* active = Item<QAbstractButton>(IDC_ACTIVE);
    if (active) {
        // The tick is remembered, cleared and given back only if some set is active. With no
        // active set the box ends up unchecked and disabled.
        const bool checked = active->isChecked();
        active->setEnabled(false);
        active->setChecked(false);
        for (const auto& set : m_pDataCur->m_AllCfg.m_AnsMaschPerMsn)
            if (set.Active == 1) {
                active->setEnabled(true);
                active->setChecked(checked);
                break;
            }
    }
    auto* remote = Item<QAbstractButton>(IDC_REMOTE);
    if (remote) {
        // Remote control depends on the first set alone, not on any active set.
        const bool on = m_pDataCur->m_AllCfg.m_AnsMaschPerMsn[0].Active == 1;
        if (!on) remote->setChecked(false);
        remote->setEnabled(on);
    }
}

// Takes the number as a parameter because the caller may have it from the member at start or from
// the edit while the user types. An empty number also clears the tick, so deflection cannot stay
// on without a target.
void CPpS_AnswerMachine::ApplyDeflectionRule(const std::string& number) {
    auto* check = Item<QAbstractButton>(IDC_DEFLECTION);
    if (!check) return;
    if (!number.empty()) {
        check->setEnabled(true);
    } else {
        check->setChecked(false);
        check->setEnabled(false);
    }
}

void CPpS_AnswerMachine::InitList() {
    auto* list = List();
    QWidget* frame = GetDlgItem(IDC_LIST_FRAME);
    if (!list) return;
    // The numbers are minimum widths in units of the letter M; fit only ever raises them.
    RepBarColumn columns[] = {
        {plat::cp1252ToQString(plat::loadResString(201)), 3}, {plat::cp1252ToQString(plat::loadResString(202)), 18},
        {plat::cp1252ToQString(plat::loadResString(298)), 4}, {plat::cp1252ToQString(plat::loadResString(299)), 5},
        {plat::cp1252ToQString(plat::loadResString(300)), 5},
    };
    // A column is at least as wide as its title and the set values it shows.
    const QFontMetrics fm = list->fontMetrics();
    // At least 1, because the width is divided by it.
    const int m = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    auto fit = [&](RepBarColumn& c, const QString& text) {
        // Rounds up to whole M widths and adds one as a margin: a text of 45 pixels with an M of
        // 10 gives 54 / 10 = 5, plus 1, so 6.
        c.widthM = std::max(c.widthM, (fm.horizontalAdvance(text) + m - 1) / m + 1);
    };
    for (auto& c : columns) fit(c, c.title);
    if (m_pDataCur)
        for (const auto& set : m_pDataCur->m_AllCfg.m_AnsMaschPerMsn)
            for (int j = 2; j < 5; ++j) fit(columns[j], plat::cp1252ToQString("  " + set.GetText(j - 1)));
    // Without a frame the rectangle is empty and the list is placed from the origin.
    const QRect f = frame ? frame->geometry() : QRect();
    list->ColumnInit(5, CData_AllCfg::ANSMASCHPERMSNS, CData_AllCfg::ANSMASCHPERMSNS, columns, true, 20, f.x() + 15,
                     f.y() + 25);
}

void CPpS_AnswerMachine::FillList() {
    auto* list = List();
    if (!list || !m_pDataCur) return;
    const auto& cfg = m_pDataCur->m_AllCfg;
    // The smaller of both counts keeps the index inside the list and inside the array of sets.
    const int rows = std::min(list->GetItemCount(), int(CData_AllCfg::ANSMASCHPERMSNS));
    for (int i = 0; i < rows; ++i) {
        const CData_AnsMaschPerMsn& set = cfg.m_AnsMaschPerMsn[i];
        // Row 10 is the general set. It takes its title from a string resource, while the rows
        // before it use the text of their number entry.
        const std::string texts[] = {set.GetText(0), i == 10 ? plat::loadResString(243) : cfg.m_MsnPara[i].GetText(1),
                                     set.GetText(1), set.GetText(2), set.GetText(3)};
        // The two leading spaces are part of the width measured in InitList; a change to one must
        // be made in the other.
        for (int j = 0; j < 5; ++j) list->SetItemText(i, j, plat::cp1252ToQString("  " + texts[j]));
    }
}

void CPpS_AnswerMachine::InitTimeTabs() {
    auto* tabs = Item<QTabBar>(IDC_TABS);
    if (tabs) {
        while (tabs->count() > 0) tabs->removeTab(0);
        // Labels count from 1 while tab indexes count from 0, so the tab "1." stands for window 0.
        for (int k = 1; k <= CData_AllCfg::ANSMASCHTIMETYPES; ++k) tabs->addTab(QString("%1.").arg(k));
        tabs->setCurrentIndex(0);
        tabs->setStyleSheet(
            "QTabBar::tab { width: 28px; height: 20px; padding: 0px; margin-right: 1px;"
            " border: 1px solid #a0a0a0; border-bottom: none; background: #e4e4e4; }"
            "QTabBar::tab:selected { background: #ffffff; }");
    }
    for (int id : {IDC_START, IDC_END})
        if (auto* t = Item<QDateTimeEdit>(id)) t->setDisplayFormat("HH:mm");
    ShowTimeWindow();
}

void CPpS_AnswerMachine::ShowTimeWindow() {
    auto* tabs = Item<QTabBar>(IDC_TABS);
    const int k = tabs ? tabs->currentIndex() : 0;
    if (!m_pDataCur || k < 0 || k >= CData_AllCfg::ANSMASCHTIMETYPES) return;
    // Remembered as the window to store when there is no tab bar to ask.
    m_nShownWindow = k;
    const auto& w = m_pDataCur->m_AllCfg.m_AnsMaschTimeType[k];
    // Any valid day will do: the edits show only hours and minutes, and only the time is read
    // back. The remainders below keep QTime valid, so an hour of 24 shows as 00 and is stored as
    // 0.
    const QDate day(2001, 1, 1);
    if (auto* t = Item<QDateTimeEdit>(IDC_START))
        t->setDateTime(QDateTime(day, QTime(w.StartHour % 24, w.StartMinute % 60)));
    if (auto* t = Item<QDateTimeEdit>(IDC_END)) t->setDateTime(QDateTime(day, QTime(w.EndHour % 24, w.EndMinute % 60)));
}

void CPpS_AnswerMachine::StoreTimeWindow() {
    auto* tabs = Item<QTabBar>(IDC_TABS);
    const int k = tabs ? tabs->currentIndex() : m_nShownWindow;
    // Before the page has been created the edits hold no user input, so nothing may be stored from
    // them.
    if (!m_pDataCur || k < 0 || k >= CData_AllCfg::ANSMASCHTIMETYPES || !IsCreated()) return;
    auto& w = m_pDataCur->m_AllCfg.m_AnsMaschTimeType[k];
    if (auto* t = Item<QDateTimeEdit>(IDC_START)) {
        w.StartHour = t->time().hour();
        w.StartMinute = t->time().minute();
    }
    if (auto* t = Item<QDateTimeEdit>(IDC_END)) {
        w.EndHour = t->time().hour();
        w.EndMinute = t->time().minute();
    }
}

void CPpS_AnswerMachine::OnMessageCheck(int id) {
    // Saves the page first, so the new tick is already in the record. That is why a refusal below
    // has to clear the member, the record and the box.
    UpdateData(true);
    auto* check = Item<QAbstractButton>(id);
    // The question is asked only when the box has just been ticked and its label carries the star.
    if (!check || !check->isChecked() || ControlText(check).find('*') == std::string::npos) return;
    if (MessageBoxId(this, 3120, MB_YESNO | MB_ICONQUESTION) != IDNO) return;
    CData_AnswerMaschine& r = m_pDataCur->m_AllCfg.m_AnswerMaschine;
    if (id == IDC_MSG_FULL) {
        m_bMessageOnFull = 0;
        r.MessageOnFullAM = 0;
    } else {
        m_bMessageOnDeflection = 0;
        r.MessageOnCalldeflection = 0;
    }
    check->setChecked(false);
}

void CPpS_AnswerMachine::EditPerMsn() {
    // Saves the page before anything else, so the window being edited counts in the check below
    // and the dialog works on current data. A failed save ends the edit.
    if (!m_pDataCur || !UpdateData(true)) return;
    auto* list = List();
    const int i = list ? list->GetSelectedRow() : -1;
    if (i < 0 || i >= CData_AllCfg::ANSMASCHPERMSNS) return;
    // The set of an MSN needs that MSN's number; the general set needs none.
    if (i < 10 && m_pDataCur->GetMsn(i).empty()) {
        MessageBoxId(this, 309);
        return;
    }
    // A window counts as defined if one of its four fields is not zero: 00:00 to 06:00 passes
    // through its end hour, 00:00 to 00:00 does not. One such window is enough.
    bool defined = false;
    for (const auto& w : m_pDataCur->m_AllCfg.m_AnsMaschTimeType)
        defined = defined || w.StartHour || w.StartMinute || w.EndHour || w.EndMinute;
    if (!defined) {
        MessageBoxId(this, 310);
        return;
    }
    CDlg_AnsMaschPerMsn dlg;
    dlg.m_strLabel = i == 10 ? plat::loadResString(243) : m_pDataCur->GetMsn(i);
    dlg.DoModal(i, m_pDataCur);
    // The dialog was given the same data, so both the row texts and the active flags may have
    // changed.
    FillList();
    ApplyActiveRules();
}
