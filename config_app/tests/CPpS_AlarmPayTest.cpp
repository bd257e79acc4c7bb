/*
 * Tests the alarm page, the pay counter page and the empty update page against the shared record.
 * The alarm tests start from three alarms, one for each setting, and follow them from the record
 * into the controls and back through leave(). The pay counter tests check the amount text on its
 * own first and then the list built with it, including a total beyond 32 bits. That list only
 * displays, so leaving its page must not change the configuration.
 */
#include <QDateTimeEdit>
#include <QRadioButton>

#include "CListCtrl_RepBar.h"
#include "CPpS_AlarmCall.h"
#include "CPpS_PayCounter.h"
#include "CPpS_Update.h"
#include "CfPageFixture.h"
#include "ResourceLibrary.h"

// Setting 1 is a single alarm, 2 a daily one and 0 is off. The setting is also the index into the
// `radio` array of the matching CONTROLS entry.
class AlarmPageTest : public CfPageTest {
protected:
    // The base fixture is set up first, and the alarms are then written over its record.
    void SetUp() override {
        CfPageTest::SetUp();
        set(0, 1, 2027, 3, 14, 6, 30);
        set(1, 2, 2026, 12, 1, 7, 15);
        set(2, 0, 2035, 1, 2, 22, 5);  // beyond 2030
    }
    // Writes the numbers as they are, without any range check, so a test can also store a setting
    // for which there is no radio button.
    void set(int k, int setting, int y, int mo, int d, int h, int mi) {
        CData_AlarmCall& a = data.m_AllCfg.m_AlarmCall[k];
        a.Setting = setting;
        a.Year = y;
        a.Month = mo;
        a.Day = d;
        a.Hour = h;
        a.Minute = mi;
    }
    QDateTimeEdit* edit(CPpS_AlarmCall& page, int id) { return item<QDateTimeEdit>(&page, id); }
    // click() emits clicked() just as a user's click does, whereas setChecked() would not.
    void click(CPpS_AlarmCall& page, int id) { item<QRadioButton>(&page, id)->click(); }
};

// Showing and leaving without an edit must not alter anything, even for dates outside the range of
// the control. A date pulled into that range at load would be written back changed.
TEST_F(AlarmPageTest, ShowsTheAlarmsUnchangedAndStoresThemBack) {
    // A copy of the whole configuration, since leave() writes to the original.
    const auto before = data.m_AllCfg;
    CPpS_AlarmCall page(&data);
    show(&page);
    shot("CPpS_AlarmCall");
    const auto& c = CPpS_AlarmCall::CONTROLS;
    EXPECT_TRUE(item<QRadioButton>(&page, c[0].radio[1])->isChecked());
    EXPECT_TRUE(item<QRadioButton>(&page, c[1].radio[2])->isChecked());
    // A single alarm shows the date and time control, a daily one the time control alone, and a
    // switched off alarm shows the date and time control greyed.
    EXPECT_TRUE(visible(&page, c[0].dateTime));
    EXPECT_FALSE(visible(&page, c[0].time));
    EXPECT_TRUE(visible(&page, c[1].time));
    EXPECT_FALSE(visible(&page, c[1].dateTime));
    EXPECT_TRUE(visible(&page, c[2].dateTime));
    EXPECT_FALSE(enabled(&page, c[2].dateTime));
    EXPECT_EQ(edit(page, c[0].dateTime)->dateTime(), QDateTime(QDate(2027, 3, 14), QTime(6, 30)));
    // Earlier and later than the fixed range: still shown as loaded.
    EXPECT_EQ(edit(page, c[1].dateTime)->dateTime(), QDateTime(QDate(2026, 12, 1), QTime(7, 15)));
    EXPECT_EQ(edit(page, c[2].dateTime)->dateTime(), QDateTime(QDate(2035, 1, 2), QTime(22, 5)));
    EXPECT_EQ(edit(page, c[0].dateTime)->displayFormat(), "dd.MM.yyyy HH:mm");
    EXPECT_EQ(edit(page, c[1].time)->displayFormat(), "HH:mm");
    ASSERT_TRUE(leave(&page));
    for (int k = 0; k < 3; ++k) {
        const CData_AlarmCall &a = data.m_AllCfg.m_AlarmCall[k], &b = before.m_AlarmCall[k];
        // std::tie compares the six fields in one step, and the message names the alarm that
        // differs.
        EXPECT_EQ(std::tie(a.Setting, a.Year, a.Month, a.Day, a.Hour, a.Minute),
                  std::tie(b.Setting, b.Year, b.Month, b.Day, b.Hour, b.Minute))
            << "alarm " << k;
    }
}

TEST_F(AlarmPageTest, RadiosSwitchControlsAndDailyTakesTheTimeControl) {
    CPpS_AlarmCall page(&data);
    show(&page);
    const auto& c = CPpS_AlarmCall::CONTROLS;
    // Once -> daily -> once resets the date to the time as loaded.
    edit(page, c[0].dateTime)->setDateTime(QDateTime(QDate(2028, 1, 1), QTime(9, 0)));
    // The date typed before, 1 January 2028, is not kept over the change to daily and back. The
    // control returns to the loaded 14 March 2027, 06:30.
    click(page, c[0].radio[2]);
    EXPECT_TRUE(visible(&page, c[0].time));
    EXPECT_FALSE(visible(&page, c[0].dateTime));
    click(page, c[0].radio[1]);
    EXPECT_EQ(edit(page, c[0].dateTime)->dateTime(), QDateTime(QDate(2027, 3, 14), QTime(6, 30)));

    // Daily: the date of the date control, hour and minute of the time control.
    edit(page, c[1].dateTime)->setDateTime(QDateTime(QDate(2029, 5, 6), QTime(1, 2)));
    // The date control now holds 01:02 and the time control 18:45. For a daily alarm the second
    // one counts, so 6 May 2029 is stored with 18:45 and 01:02 is dropped.
    edit(page, c[1].time)->setTime(QTime(18, 45));
    // Alarm 2 was off, so its control has to be enabled by the radio button before a new date
    // makes sense. All of that date is stored, time included.
    click(page, c[2].radio[1]);
    EXPECT_TRUE(enabled(&page, c[2].dateTime));
    edit(page, c[2].dateTime)->setDateTime(QDateTime(QDate(2030, 2, 3), QTime(4, 5)));
    ASSERT_TRUE(leave(&page));
    const CData_AlarmCall& a1 = data.m_AllCfg.m_AlarmCall[1];
    EXPECT_EQ(std::tie(a1.Setting, a1.Year, a1.Month, a1.Day, a1.Hour, a1.Minute),
              std::make_tuple(2, 2029, 5, 6, 18, 45));
    const CData_AlarmCall& a2 = data.m_AllCfg.m_AlarmCall[2];
    EXPECT_EQ(std::tie(a2.Setting, a2.Year, a2.Month, a2.Day, a2.Hour, a2.Minute),
              std::make_tuple(1, 2030, 2, 3, 4, 5));
}

// The page takes over a record changed from outside when it is activated again. Setting 7 has no
// radio button, so none is checked, and leave() must keep the 7 instead of storing some default.
TEST_F(AlarmPageTest, ReceivedAlarmsShowAtTheNextActivationAndBadSettingIsKept) {
    CPpS_AlarmCall page(&data);
    show(&page);
    set(0, 7, 2028, 8, 9, 10, 11);  // a received configuration
    reload(&page);
    const auto& c = CPpS_AlarmCall::CONTROLS;
    EXPECT_EQ(edit(page, c[0].dateTime)->dateTime(), QDateTime(QDate(2028, 8, 9), QTime(10, 11)));
    for (int id : c[0].radio) EXPECT_FALSE(item<QRadioButton>(&page, id)->isChecked());
    ASSERT_TRUE(leave(&page));
    EXPECT_EQ(data.m_AllCfg.m_AlarmCall[0].Setting, 7);
}

using PayCounterPageTest = CfPageTest;

// The amount has as many decimals as the price: 100 times "0,12" gives 12,00, 3 times "0,5" gives
// 1,5 and 7 times "2" gives 14. An empty or unreadable price counts as 0. One blank in front and
// two behind belong to the text.
TEST_F(PayCounterPageTest, AmountTextTable) {
    const struct {
        // The count is 64 bits wide, as the last case with ten thousand million units does not fit
        // into 32.
        uint64_t units;
        const char* price;
        const char* currency;
        const char* text;
    } cases[] = {
        {100, "0,12", "EUR", " 12,00EUR  "},
        {7, "2", "DM", " 14DM  "},
        {3, "0,5", "", " 1,5  "},
        {0, "0,12", "EUR", " 0,00EUR  "},
        {1, "", "EUR", " 0EUR  "},
        {5, "abc", "", " 0  "},
        {10000000000ull, "0,01", "", " 100000000,00  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPpS_PayCounter::AmountText(c.units, c.price, c.currency), c.text) << c.units << " x " << c.price;
}

// The total is 100 + 4294967295 + 1 = 4294967396 units, at 0,12 each 515396087,52. A 32-bit sum
// would wrap to 100 and show 12,00, the same as the first row.
TEST_F(PayCounterPageTest, ListShowsEachMsnAndTheTotalWithoutWrap) {
    data.m_AllCfg.m_Basic.PayMult = "0,12";
    data.m_AllCfg.m_Basic.PayStr = "EUR";
    auto& sets = data.m_AllCfg.m_MsnPara;
    sets[0].Msn = "4711";
    sets[0].PayCounter = 100;
    sets[1].Msn = "4712";
    sets[1].PayCounter = 4294967295u;
    // This set is given no number here, yet its unit counts towards the total.
    sets[2].PayCounter = 1;
    CPpS_PayCounter page(&data);
    show(&page);
    shot("CPpS_PayCounter");
    auto* list = dynamic_cast<CListCtrl_RepBar*>(page.GetDlgItem(CPpS_PayCounter::IDC_LIST));
    ASSERT_NE(list, nullptr);
    // Ten sets and, in row 10, the total.
    ASSERT_EQ(list->GetItemCount(), 11);
    EXPECT_EQ(list->GetItemText(0, 0), "  1");
    EXPECT_EQ(list->GetItemText(0, 1), "  4711");
    EXPECT_EQ(list->GetItemText(0, 2), " 12,00EUR  ");
    EXPECT_EQ(list->GetItemText(10, 0), plat::cp1252ToQString("  " + plat::loadResString(296)));
    EXPECT_EQ(list->GetItemText(10, 1), plat::cp1252ToQString("  " + plat::loadResString(297)));
    // 4294967396 units, not wrapped to 100.
    EXPECT_EQ(list->GetItemText(10, 2), " 515396087,52EUR  ");
    // Compared as a whole, so a change to any field that takes part in the comparison would show.
    const auto before = data.m_AllCfg;
    ASSERT_TRUE(leave(&page));
    EXPECT_TRUE(data.m_AllCfg == before);
}

TEST_F(PayCounterPageTest, UpdatePageIsEmpty) {
    CPpS_Update page(&data);
    show(&page);
    shot("CPpS_Update");
    EXPECT_TRUE(leave(&page));
}
