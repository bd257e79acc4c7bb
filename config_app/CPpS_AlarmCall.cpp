/*
 * Edits the alarm calls of the configuration, with a date-and-time control and a time-only control
 * for each alarm. A load copies the record to the members, sets the date range and then shows the
 * control that suits each setting. Clicking a radio switches the controls through the same method.
 * On save, date and time are read straight from the controls, and MoveData stores only the
 * setting.
 */
#include "CPpS_AlarmCall.h"

#include <QDateTimeEdit>
#include <algorithm>

#include "CData_All.h"
#include "Controls.h"

namespace {

// Seconds are dropped. A date that cannot exist, such as month 0, gives an invalid QDateTime,
// which callers test for.
QDateTime ToQt(const plat::ui::DateTimeValue& v) {
    return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute));
}

// An invalid time leaves the control's present value alone.
void SetTime(QDateTimeEdit* edit, const plat::ui::DateTimeValue& v) {
    if (!edit) return;
    const QDateTime t = ToQt(v);
    if (t.isValid()) edit->setDateTime(t);
}

}  // namespace

CPpS_AlarmCall::CPpS_AlarmCall(CData_All* pData, unsigned caption) : PropertyPage(IDD), m_pData(pData) {
    SetCaptionId(caption);
}

CPpS_AlarmCall::~CPpS_AlarmCall() = default;

// Loading takes time and setting; saving writes only the setting, since DoDataExchange has already
// stored the times.
void CPpS_AlarmCall::MoveData(bool toMembers) {
    for (int k = 0; k < ALARMS; ++k) {
        CData_AlarmCall& a = m_pData->m_AllCfg.m_AlarmCall[k];
        if (toMembers) {
            m_Time[k] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, 0};
            m_nSetting[k] = a.Setting;
        } else if (m_nSetting[k] >= 0) {
            // No radio checked keeps the setting.
            a.Setting = m_nSetting[k];
        }
    }
}

bool CPpS_AlarmCall::OnInitDialog() {
    // The lambda copies k and s, so each radio keeps its own pair after the loops have ended.
    for (int k = 0; k < ALARMS; ++k)
        for (int s = 0; s < 3; ++s) plat::ui::OnClicked(this, CONTROLS[k].radio[s], [this, k, s] { OnRadio(k, s); });
    return PropertyPage::OnInitDialog();
}

void CPpS_AlarmCall::OnRadio(int alarm, int setting) {
    const Controls& c = CONTROLS[alarm];
    // Both controls are hidden first, so at most one shows; a setting of -1 leaves both hidden.
    plat::ui::ShowDlgItem(this, c.dateTime, false);
    plat::ui::ShowDlgItem(this, c.time, false);
    switch (setting) {
        case SETTING_OFF:
            plat::ui::ShowDlgItem(this, c.dateTime, true);
            plat::ui::EnableDlgItem(this, c.dateTime, false);
            break;
        case SETTING_ONCE:
            plat::ui::ShowDlgItem(this, c.dateTime, true);
            plat::ui::EnableDlgItem(this, c.dateTime, true);
            // Puts back the time from the last load, so an edit made before switching the radio is
            // dropped.
            SetTime(Item<QDateTimeEdit>(c.dateTime), m_Time[alarm]);
            break;
        case SETTING_DAILY:
            plat::ui::ShowDlgItem(this, c.time, true);
            plat::ui::EnableDlgItem(this, c.time, true);
            SetTime(Item<QDateTimeEdit>(c.time), m_Time[alarm]);
            break;
        default:
            break;
    }
}

// From the earliest loaded alarm to the later of the end of 2030 and the
// latest one, so that showing an alarm never moves it.
void CPpS_AlarmCall::SetRange() {
    // low starts invalid, which marks that no alarm has been found yet.
    QDateTime low, high(QDate(2030, 12, 31), QTime(23, 59));
    for (const auto& t : m_Time) {
        const QDateTime q = ToQt(t);
        if (!q.isValid()) continue;
        if (!low.isValid() || q < low) low = q;
        high = std::max(high, q);
    }
    if (!low.isValid()) low = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    for (const auto& c : CONTROLS)
        if (auto* edit = Item<QDateTimeEdit>(c.dateTime)) edit->setDateTimeRange(low, high);
}

void CPpS_AlarmCall::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData) return;
    if (!dx.m_bSaveAndValidate) MoveData(true);
    for (int k = 0; k < ALARMS; ++k) dx.Radio(CONTROLS[k].radio[0], m_nSetting[k]);
    if (!dx.m_bSaveAndValidate) {
        m_bFirstLoad = false;
        for (const auto& c : CONTROLS) {
            if (auto* e = Item<QDateTimeEdit>(c.dateTime)) e->setDisplayFormat("dd.MM.yyyy HH:mm");
            if (auto* e = Item<QDateTimeEdit>(c.time)) e->setDisplayFormat("HH:mm");
        }
        // Comes before the times are set, because QDateTimeEdit keeps its value inside the range.
        SetRange();
        for (int k = 0; k < ALARMS; ++k) {
            OnRadio(k, m_nSetting[k]);
            // Both controls get the loaded time, even the hidden one, because saving may read
            // either.
            SetTime(Item<QDateTimeEdit>(CONTROLS[k].dateTime), m_Time[k]);
            SetTime(Item<QDateTimeEdit>(CONTROLS[k].time), m_Time[k]);
        }
        return;
    }
    if (dx.Failed()) return;
    for (int k = 0; k < ALARMS; ++k) {
        CData_AlarmCall& a = m_pData->m_AllCfg.m_AlarmCall[k];
        auto* dateTime = Item<QDateTimeEdit>(CONTROLS[k].dateTime);
        auto* time = Item<QDateTimeEdit>(CONTROLS[k].time);
        if (!dateTime || !time) continue;
        const QDate d = dateTime->date();
        a.Year = d.year();
        a.Month = d.month();
        a.Day = d.day();
        // The date always comes from the first control, the time from the one that fits the
        // setting. An alarm loaded as once at 07:30 and switched to daily gets 07:30 in the time
        // control, and that is what is saved.
        const QTime t = m_nSetting[k] == SETTING_ONCE ? dateTime->time() : time->time();
        a.Hour = t.hour();
        a.Minute = t.minute();
    }
    MoveData(false);
}
