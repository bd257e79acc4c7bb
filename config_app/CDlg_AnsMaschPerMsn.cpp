/*
 * Edits one answering machine record in a modal dialog. On opening, the record is copied into
 * index-based members and from there into the controls; handlers move the controls back into the
 * members as the user works, and the record itself is written only at the end of an accepted OK,
 * through Normalize. Seven weekdays share one set of three combos: arrays hold all the days, and
 * single members hold the day whose tab is showing. Entries that lack an announcement, an end text
 * or a defined time window are marked in the lists, and the selection handlers look for these
 * marks to warn the user.
 */
#include "CDlg_AnsMaschPerMsn.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <cstdio>

#include "CData_All.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

using namespace plat::ui;

namespace {

// Pads hours and minutes for the clock texts: 7 gives "07" and 12 gives "12".
std::string TwoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, n < 10 ? "0%d" : "%d", n);
    return text;
}

// Reads the mark that MarkCombos appended to the item text, so the text itself carries the state.
// A missing combo or one without a selection counts as unmarked.
bool HasStar(const QComboBox* combo) {
    return combo && combo->currentIndex() >= 0 &&
           GetLBText(combo, combo->currentIndex()).find('*') != std::string::npos;
}

}  // namespace

CDlg_AnsMaschPerMsn::CDlg_AnsMaschPerMsn() : TemplateDialog(IDD) {}

// Both members must be set before the base call, because OnInitDialog reads them. The data is not
// copied: it must outlive the dialog.
int CDlg_AnsMaschPerMsn::DoModal(int set, CData_All* data) {
    m_nSet = set;
    m_pData = data;
    return TemplateDialog::DoModal();
}

// The three week combos are bound to the members of the visible day only; the arrays are filled
// through StoreWeekday. The 10 for the activation time matches the values 0 to 9 that
// FillValueCombos adds.
void CDlg_AnsMaschPerMsn::DoDataExchange(DataExchange& dx) {
    dx.Check(IDC_ACTIVE, m_bActive);
    dx.Check(IDC_DAILY, m_bTiming);
    dx.ComboIndex(IDC_ACTIVATION, m_nActivationTime, 10);
    dx.ComboIndex(IDC_MAIN_MODE, m_nMainMode, 4);
    dx.ComboIndex(IDC_MINOR_MODE, m_nMinorMode, 4);
    dx.ComboIndex(IDC_MAIN_ANNOUNCE, m_nMainAnnounce, 11);
    dx.ComboIndex(IDC_MINOR_ANNOUNCE, m_nMinorAnnounce, 11);
    dx.ComboIndex(IDC_MSGLEN, m_nMessageLength, 4);
    dx.Check(IDC_WEEKLY, m_bTimingWeek);
    dx.ComboIndex(IDC_WEEK_ANNOUNCE, m_nWeekAnnounce, 11);
    // The record holds the windows 0 (none) to 9.
    dx.ComboIndex(IDC_WEEK_WINDOW1, m_nWeekWindow1, WINDOW_VALUES);
    dx.ComboIndex(IDC_WEEK_WINDOW2, m_nWeekWindow2, WINDOW_VALUES);
    dx.ComboIndex(IDC_DAY_WINDOW, m_nDayWindow, WINDOW_VALUES);
    dx.Text(IDC_LABEL, m_strLabel);
}

// Does nothing without data or with a set number out of range. Modes and message length count from
// 1 in the record but from 0 in the combos, so a stored mode of 2 becomes index 1 and is written
// back as 2. Announcements, windows and activation time are the same number on both sides.
void CDlg_AnsMaschPerMsn::MoveData(bool toMembers) {
    if (!m_pData || m_nSet < 0 || m_nSet >= CData_AllCfg::ANSMASCHPERMSNS) return;
    CData_AnsMaschPerMsn& s = m_pData->m_AllCfg.m_AnsMaschPerMsn[m_nSet];
    if (toMembers) {
        m_bActive = s.Active;
        m_bTiming = s.Timing;
        m_nActivationTime = s.ActivationTime;
        m_nMainMode = s.MainOperationMode - 1;
        m_nMinorMode = s.MinorOperationMode - 1;
        m_nMainAnnounce = s.MainAnnouncement;
        m_nMinorAnnounce = s.MinorAnnouncement;
        m_nMessageLength = s.MaxMessageTime - 1;
        m_bTimingWeek = s.TimingWeek;
        m_nDayWindow = s.TimeTypeDay;
        for (int d = 0; d < WEEKDAYS; ++d) {
            m_nWeekAnnounces[d] = s.TimeTypeWeekAnnounce[d];
            m_nWeekWindows1[d] = s.TimeTypeWeek_TimeType1[d];
            m_nWeekWindows2[d] = s.TimeTypeWeek_TimeType2[d];
        }
        // Monday's tab or whichever comes first is selected by OnInitDialog, so the visible
        // members must start with day 0 as well.
        LoadWeekday(0);
        UpdateLayout();
    } else {
        s.Active = m_bActive;
        s.Timing = m_bTiming;
        s.ActivationTime = m_nActivationTime;
        s.MainOperationMode = m_nMainMode + 1;
        s.MinorOperationMode = m_nMinorMode + 1;
        s.MainAnnouncement = m_nMainAnnounce;
        s.MinorAnnouncement = m_nMinorAnnounce;
        s.MaxMessageTime = m_nMessageLength + 1;
        s.TimingWeek = m_bTimingWeek;
        s.TimeTypeDay = m_nDayWindow;
        for (int d = 0; d < WEEKDAYS; ++d) {
            s.TimeTypeWeekAnnounce[d] = m_nWeekAnnounces[d];
            s.TimeTypeWeek_TimeType1[d] = m_nWeekWindows1[d];
            s.TimeTypeWeek_TimeType2[d] = m_nWeekWindows2[d];
        }
    }
}

// Gives day 0 when there is no tab bar or no current tab (index -1), so the result can always
// index the weekday arrays.
int CDlg_AnsMaschPerMsn::CurrentDay() const {
    auto* tabs = Item<QTabBar>(IDC_TABS);
    const int d = tabs ? tabs->currentIndex() : 0;
    return d >= 0 && d < WEEKDAYS ? d : 0;
}

void CDlg_AnsMaschPerMsn::LoadWeekday(int day) {
    m_nWeekAnnounce = m_nWeekAnnounces[day];
    m_nWeekWindow1 = m_nWeekWindows1[day];
    m_nWeekWindow2 = m_nWeekWindows2[day];
}

void CDlg_AnsMaschPerMsn::StoreWeekday(int day) {
    m_nWeekAnnounces[day] = m_nWeekAnnounce;
    m_nWeekWindows1[day] = m_nWeekWindow1;
    m_nWeekWindows2[day] = m_nWeekWindow2;
}

// Windows count from 1 and the array from 0: window 3 is entry 2. A window whose four values are
// all 0 counts as undefined, so 00:00 to 00:00 cannot be told from an empty one.
bool CDlg_AnsMaschPerMsn::WindowDefined(int window) const {
    if (!m_pData || window < 1 || window > CData_AllCfg::ANSMASCHTIMETYPES) return false;
    const auto& w = m_pData->m_AllCfg.m_AnsMaschTimeType[window - 1];
    return w.StartHour || w.StartMinute || w.EndHour || w.EndMinute;
}

void CDlg_AnsMaschPerMsn::FillValueCombos() {
    // A changed copy of the record produces the texts, which leaves the record untouched.
    if (!m_pData || m_nSet < 0 || m_nSet >= CData_AllCfg::ANSMASCHPERMSNS) return;
    // The texts of the page's list, so that each value reads the same in both.
    CData_AnsMaschPerMsn probe = m_pData->m_AllCfg.m_AnsMaschPerMsn[m_nSet];
    if (auto* combo = Item<QComboBox>(IDC_ACTIVATION)) {
        combo->clear();
        // Index equals value here, whereas the message length below has value 1 at index 0.
        for (int v = 0; v <= 9; ++v) {
            probe.ActivationTime = v;
            AddString(combo, probe.GetText(2));
        }
    }
    if (auto* combo = Item<QComboBox>(IDC_MSGLEN)) {
        combo->clear();
        for (int v = 1; v <= 4; ++v) {
            probe.MaxMessageTime = v;
            AddString(combo, probe.GetText(3));
        }
    }
}

// Uses the data without a check, so the caller tests it first. Texts are read from one combo and
// set in its sister combos too, which relies on their lists having the same order. Entry 0 is left
// unmarked throughout.
void CDlg_AnsMaschPerMsn::MarkCombos() {
    const CData_AnsMaschInfoText& info = m_pData->m_AllCfg.m_AnsMaschInfoText;
    auto setItem = [](QComboBox* c, int k, const std::string& text) {
        if (c && k < c->count()) c->setItemText(k, plat::cp1252ToQString(text));
    };
    auto* main = Item<QComboBox>(IDC_MAIN_ANNOUNCE);
    for (int k = 10; k >= 1; --k) {
        if (info.Announce[k - 1] != 0 || !main || k >= main->count()) continue;
        const std::string text = GetLBText(main, k) + " *";
        for (int id : {IDC_MAIN_ANNOUNCE, IDC_MINOR_ANNOUNCE, IDC_WEEK_ANNOUNCE}) setItem(Item<QComboBox>(id), k, text);
    }
    auto* mode = Item<QComboBox>(IDC_MAIN_MODE);
    // Without an end text, the modes at index 1 and 3 get the star; OnModeChosen treats the same
    // two apart for the message length.
    if (info.EndText == 0 && mode)
        for (int k : {1, 3}) {
            if (k >= mode->count()) continue;
            const std::string text = GetLBText(mode, k) + " *";
            for (int id : {IDC_MAIN_MODE, IDC_MINOR_MODE}) setItem(Item<QComboBox>(id), k, text);
        }
    auto* day = Item<QComboBox>(IDC_DAY_WINDOW);
    for (int k = 1; day && k < day->count(); ++k) {
        std::string text = GetLBText(day, k);
        if (WindowDefined(k)) {
            const auto& w = m_pData->m_AllCfg.m_AnsMaschTimeType[k - 1];
            const std::string clock = " " + plat::loadResString(303);
            // A window from 8:05 to 17:30 adds "08:05" and "17:30" in brackets, each followed by
            // the clock word; an undefined one gets string 304, which OnWindowChosen searches for.
            text += " (" + plat::loadResString(301) + " " + TwoDigits(w.StartHour) + ":" + TwoDigits(w.StartMinute) +
                    clock + " " + plat::loadResString(302) + " " + TwoDigits(w.EndHour) + ":" + TwoDigits(w.EndMinute) +
                    clock + ")";
        } else {
            text += " " + plat::loadResString(304);
        }
        for (int id : {IDC_DAY_WINDOW, IDC_WEEK_WINDOW1, IDC_WEEK_WINDOW2}) setItem(Item<QComboBox>(id), k, text);
    }
}

bool CDlg_AnsMaschPerMsn::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    if (auto* label = Item<QLineEdit>(IDC_LABEL)) label->setReadOnly(true);  // display only
    // Only the sets 0 to 2 offer weekly timing.
    ShowDlgItem(this, IDC_WEEKLY, m_nSet <= 2);
    if (auto* tabs = Item<QTabBar>(IDC_TABS)) {
        while (tabs->count() > 0) tabs->removeTab(0);
        for (unsigned id = 3121; id <= 3127; ++id) tabs->addTab(plat::cp1252ToQString(plat::loadResString(id)));
        tabs->setCurrentIndex(0);
    }
    // The lists must be filled before the first UpdateData(false), since an index can only be
    // selected in a list that has entries.
    FillValueCombos();
    MoveData(true);
    UpdateData(false);
    if (m_pData) MarkCombos();
    UpdateData(false);
    UpdateLayout();

    OnClicked(this, IDC_DAILY, [this] {
        UpdateData(true);
        UpdateLayout();
    });
    OnClicked(this, IDC_WEEKLY, [this] {
        UpdateData(true);
        UpdateLayout();
    });
    // Switching off also clears both timings, which brings back the untimed layout.
    OnClicked(this, IDC_ACTIVE, [this] {
        UpdateData(true);
        if (!m_bActive) {
            m_bTiming = m_bTimingWeek = 0;
            UpdateData(false);
        }
        UpdateLayout();
    });
    // Has to run while the tab bar still reports the old day, otherwise that day's values would
    // land in the new day's slot.
    OnTabChanging(this, IDC_TABS, [this] {
        UpdateData(true);
        StoreWeekday(CurrentDay());
        return true;
    });
    OnTabChanged(this, IDC_TABS, [this] {
        LoadWeekday(CurrentDay());
        UpdateData(false);
    });
    OnSelChange(this, IDC_DAY_WINDOW, [this] { OnWindowChosen(IDC_DAY_WINDOW, m_nDayWindow); });
    OnSelChange(this, IDC_WEEK_WINDOW1, [this] { OnWindowChosen(IDC_WEEK_WINDOW1, m_nWeekWindow1); });
    OnSelChange(this, IDC_WEEK_WINDOW2, [this] { OnWindowChosen(IDC_WEEK_WINDOW2, m_nWeekWindow2); });
    OnSelChange(this, IDC_MAIN_MODE, [this] { OnModeChosen(IDC_MAIN_MODE); });
    OnSelChange(this, IDC_MINOR_MODE, [this] { OnModeChosen(IDC_MINOR_MODE); });
    for (int id : {IDC_MAIN_ANNOUNCE, IDC_MINOR_ANNOUNCE, IDC_WEEK_ANNOUNCE})
        OnSelChange(this, id, [this, id] { OnAnnounceChosen(id); });
    return true;
}

// An undefined window is refused and the combo returns to the member, which still holds the last
// accepted choice because UpdateData(true) comes last. The test for an empty string 304 matters: a
// search for an empty text succeeds in every item.
void CDlg_AnsMaschPerMsn::OnWindowChosen(int id, int& member) {
    auto* combo = Item<QComboBox>(id);
    const std::string none = plat::loadResString(304);
    if (combo && combo->currentIndex() >= 0 && !none.empty() &&
        GetLBText(combo, combo->currentIndex()).find(none) != std::string::npos) {
        MessageBox(this, plat::loadResString(307), plat::loadResString(306), MB_OK | MB_ICONEXCLAMATION);
        combo->setCurrentIndex(member);
    }
    UpdateData(true);
}

void CDlg_AnsMaschPerMsn::OnModeChosen(int id) {
    auto* combo = Item<QComboBox>(id);
    if (HasStar(combo) && MessageBoxId(this, 3120, MB_YESNO | MB_ICONQUESTION) == IDNO)
        combo->setCurrentIndex(id == IDC_MAIN_MODE ? m_nMainMode : m_nMinorMode);
    UpdateData(true);
    if (id == IDC_MAIN_MODE) {
        // Index 0 stands for the stored length 1, index 3 for 4.
        m_nMessageLength = (m_nMainMode == 1 || m_nMainMode == 3) ? 0 : 3;
        UpdateData(false);
    }
}

// On No, the combo goes back to the value before the choice. For the week combo that is the array
// entry of the current day, which is kept up to date on each accepted choice below.
void CDlg_AnsMaschPerMsn::OnAnnounceChosen(int id) {
    auto* combo = Item<QComboBox>(id);
    if (HasStar(combo) && MessageBoxId(this, 3120, MB_YESNO | MB_ICONQUESTION) == IDNO) {
        const int previous = id == IDC_MAIN_ANNOUNCE    ? m_nMainAnnounce
                             : id == IDC_MINOR_ANNOUNCE ? m_nMinorAnnounce
                                                        : m_nWeekAnnounces[CurrentDay()];
        combo->setCurrentIndex(previous);
        UpdateData(true);
        return;
    }
    UpdateData(true);
    if (id == IDC_WEEK_ANNOUNCE) m_nWeekAnnounces[CurrentDay()] = m_nWeekAnnounce;
}

// Weekly wins if both timings are set. Each timing box is disabled while the other one is in
// force, so the user passes through the untimed layout to change between them.
void CDlg_AnsMaschPerMsn::UpdateLayout() {
    enum { UNTIMED, DAILY, WEEKLY } layout = m_bTimingWeek ? WEEKLY : m_bTiming ? DAILY : UNTIMED;
    const bool active = m_bActive != 0;
    EnableDlgItem(this, IDC_WEEKLY, layout != DAILY && active);
    EnableDlgItem(this, IDC_DAILY, layout != WEEKLY && active);
    for (int id : {9047, 9042, 9043}) EnableDlgItem(this, id, layout != UNTIMED);
    for (int id : {9090, 9046}) EnableDlgItem(this, id, layout == WEEKLY);
    for (int id : {9088, 9092, 9099, 9048, 9100, 9097, 9101, 9096}) ShowDlgItem(this, id, layout == WEEKLY);
    ShowDlgItem(this, 9093, layout != UNTIMED);
    for (int id : {9095, 9094}) ShowDlgItem(this, id, layout == DAILY);
    ShowDlgItem(this, 9038, layout == UNTIMED);
    if (layout != DAILY)
        for (int id : {9040, 9041}) ShowDlgItem(this, id, layout == UNTIMED);
    // The buttons take over the geometry of placeholder items, one pair for the untimed layout and
    // one for the timed layouts.
    const int okPlace = layout == UNTIMED ? 9105 : 9103;
    const int cancelPlace = layout == UNTIMED ? 9104 : 9102;
    if (GetDlgItem(okPlace) && GetDlgItem(IDOK)) GetDlgItem(IDOK)->setGeometry(GetDlgItem(okPlace)->geometry());
    if (GetDlgItem(cancelPlace) && GetDlgItem(IDCANCEL))
        GetDlgItem(IDCANCEL)->setGeometry(GetDlgItem(cancelPlace)->geometry());
    // The dialog ends below its buttons.
    if (QWidget* ok = GetDlgItem(IDOK)) {
        const int h = ok->geometry().bottom() + 14;
        // Equal minimum and maximum mean a fixed height, which a plain resize could not change.
        if (minimumHeight() == maximumHeight())
            setFixedHeight(h);
        else
            resize(width(), h);
    }
}

// Writes the members back into the controls, so a caller that wants another weekday shown must
// load it first.
void CDlg_AnsMaschPerMsn::Refuse(int focusId) {
    MessageBox(this, plat::loadResString(305), plat::loadResString(306), MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* w = GetDlgItem(focusId)) w->setFocus();
    UpdateData(false);
}

void CDlg_AnsMaschPerMsn::OnOK() {
    if (!UpdateData(true)) return;
    // The visible day's values may so far be only in the single members; the checks below read the
    // arrays.
    StoreWeekday(CurrentDay());
    if (!m_bActive) {
        if (MessageBoxId(this, 308, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        Normalize();
        EndDialog(IDOK);
        return;
    }
    if (m_bTimingWeek) {
        // Finds the first day with an announcement: with 0, 0, 4 it is day 2. That day must have
        // at least one window, or its tab is brought up with the message.
        int day = -1;
        for (int d = 0; d < WEEKDAYS && day < 0; ++d)
            if (m_nWeekAnnounces[d] > 0) day = d;
        if (day < 0) return Refuse(IDC_WEEK_ANNOUNCE);
        if (m_nWeekWindows1[day] <= 0 && m_nWeekWindows2[day] <= 0) {
            if (auto* tabs = Item<QTabBar>(IDC_TABS)) tabs->setCurrentIndex(day);
            LoadWeekday(day);
            return Refuse(IDC_WEEK_WINDOW1);
        }
    } else {
        if (m_nMainAnnounce <= 0) return Refuse(IDC_MAIN_ANNOUNCE);
        if (m_bTiming && m_nDayWindow <= 0) return Refuse(IDC_DAY_WINDOW);
    }
    Normalize();
    EndDialog(IDOK);
}

// Resets what the chosen timing does not use, then writes the record. An inactive, untimed set
// gets fixed values: main mode index 0 is stored as 1, message length index 3 as 4, and activation
// time 3 as it is.
void CDlg_AnsMaschPerMsn::Normalize() {
    auto clearWeek = [this] {
        for (int d = 0; d < WEEKDAYS; ++d) m_nWeekAnnounces[d] = m_nWeekWindows1[d] = m_nWeekWindows2[d] = 0;
    };
    if (m_bTimingWeek) {
        m_nMainAnnounce = 0;
        m_nDayWindow = 0;
    } else if (m_bTiming) {
        m_nMinorMode = 0;
        clearWeek();
    } else {
        m_nMinorMode = 0;
        m_nMinorAnnounce = 0;
        m_nDayWindow = 0;
        clearWeek();
        if (!m_bActive) {
            m_nMainMode = 0;
            m_nMainAnnounce = 0;
            m_nActivationTime = 3;
            m_nMessageLength = 3;
        }
    }
    MoveData(false);
}
