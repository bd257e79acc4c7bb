/*
 * Drives the answering machine page and its per-MSN dialog against a filled CData_All and checks
 * both what the controls show and what reaches the records. Controls are filled on creation and
 * OnInitDialog, and values go back through UpdateData(true) on the page or OnOK in the dialog.
 * Message boxes don't wait for a user: their texts collect in ui_.shown, and replies are taken
 * from ui_.answers, so a reply must be queued before the step that asks. A modal dialog is handled
 * by a callback given to OnNextModal before the call that opens it. Record arrays count from 0,
 * while the numbers shown and stored for windows and announcements count from 1, with 0 for none.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "AppUiFixture.h"
#include "CData_All.h"
#include "CData_Types.h"
#include "CDlg_AnsMaschPerMsn.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_AnswerMachine.h"
#include "Controls.h"
#include "PropertySheet.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

using plat::ui::IDCANCEL;
using plat::ui::IDNO;
using plat::ui::IDOK;
using plat::ui::IDYES;

// Holds the configuration that the page and dialog tests share. The pages and dialogs get a
// pointer to data and write into it, so a test can read results straight from data.m_AllCfg.
class AnswerMachineTest : public AppUiTest {
protected:
    void SetUp() override {
        AppUiTest::SetUp();
        data = CData_All();  // the records take their texts from the library
        auto& cfg = data.m_AllCfg;
        cfg.m_MsnPara[0].Msn = "0301234";
        cfg.m_MsnPara[0].Txt = "Praxis";
        cfg.m_MsnPara[1].Msn = "0305678";
        cfg.m_AnswerMaschine.Active = 1;
        cfg.m_AnswerMaschine.RemoteProgramming = 1;
        cfg.m_AnswerMaschine.CallDeflectionNumber = "01711234";
        cfg.m_AnswerMaschine.CallDeflection = 1;
        cfg.m_AnswerMaschine.CallsTillCalldefelction = 3;
        // Cleared first so that the fields not set below, such as StartMinute, are zero. Window 1
        // then runs from 08:00 to 17:30, and the tests look for exactly these times.
        cfg.m_AnsMaschTimeType[0] = {};
        cfg.m_AnsMaschTimeType[0].StartHour = 8;
        cfg.m_AnsMaschTimeType[0].EndHour = 17;
        cfg.m_AnsMaschTimeType[0].EndMinute = 30;
        // Announcements 1 to 3 exist and 4 to 10 do not. Index k stands for announcement k + 1, so
        // item 4 of an announcement combo is the first to carry the " *" mark.
        for (int k = 0; k < 10; ++k) cfg.m_AnsMaschInfoText.Announce[k] = k < 3;
        cfg.m_AnsMaschInfoText.EndText = 1;
        cfg.m_AnsMaschInfoText.FullAbText = 0;
        // An active set without timing needs a main announcement, or the dialog refuses OK. Set 0
        // meets that rule from the start, so tests can close its dialog without choosing one.
        cfg.m_AnsMaschPerMsn[0].Active = 1;
        cfg.m_AnsMaschPerMsn[0].MainAnnouncement = 1;
    }
    CData_All data;
};

// The page is shown in a real sheet because the check on the list's bottom edge needs a finished
// layout. Row 10, the eleventh, is the general set and takes its name from string 243 in place of
// an MSN.
TEST_F(AnswerMachineTest, PageShowsTheSettingsAndTheSets) {
    CPpS_AnswerMachine page(&data);
    plat::ui::PropertySheet sheet;
    sheet.AddPage(&page);
    sheet.resize(740, 560);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* list = page.List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 11);
    EXPECT_EQ(list->GetItemText(10, 0), "  11");
    EXPECT_EQ(list->GetItemText(10, 1).toStdString(), "  " + plat::loadResString(243));
    EXPECT_TRUE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_ACTIVE)->isEnabled());
    EXPECT_TRUE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_REMOTE)->isChecked());
    EXPECT_TRUE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_DEFLECTION)->isChecked());
    // FullAbText is 0 in the fixture, so the text for a full message store is marked as missing
    // with " *".
    EXPECT_NE(plat::ui::GetDlgItemText(&page, CPpS_AnswerMachine::IDC_MSG_FULL).find(" *"), std::string::npos);
    EXPECT_EQ(page.Item<QTabBar>(CPpS_AnswerMachine::IDC_TABS)->count(), 9);
    EXPECT_LE(list->geometry().bottom(), page.height());
    screenshot(&sheet, "CPpS_AnswerMachine");

    // Emptying the deflection number disables and clears its check.
    page.Item<QLineEdit>(CPpS_AnswerMachine::IDC_DEFLECTION_NUMBER)->setText("");
    EXPECT_FALSE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_DEFLECTION)->isEnabled());
    ASSERT_TRUE(page.UpdateData(true));
    // UpdateData(true) stores the cleared check and the empty number, but the call count stays at
    // 3. Switching deflection off must not wipe the other deflection settings.
    EXPECT_EQ(data.m_AllCfg.m_AnswerMaschine.CallDeflection, 0);
    EXPECT_EQ(data.m_AllCfg.m_AnswerMaschine.CallDeflectionNumber, "");
    EXPECT_EQ(data.m_AllCfg.m_AnswerMaschine.CallsTillCalldefelction, 3);
}

// The main switch depends on whether some set is active, remote programming on set 0 alone. With
// just set 7 active the machine stays on, but RemoteProgramming falls from 1 to 0 when the page is
// stored. With no active set the main switch is disabled too, and Active is stored as 0.
TEST_F(AnswerMachineTest, WithoutActiveSetsTheMachineStaysOff) {
    data.m_AllCfg.m_AnsMaschPerMsn[0].Active = 0;
    data.m_AllCfg.m_AnsMaschPerMsn[7].Active = 1;
    CPpS_AnswerMachine page(&data);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    EXPECT_TRUE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_ACTIVE)->isChecked());
    // Remote programming needs the set of MSN 1.
    EXPECT_FALSE(page.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_REMOTE)->isEnabled());
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(data.m_AllCfg.m_AnswerMaschine.RemoteProgramming, 0);

    data.m_AllCfg.m_AnsMaschPerMsn[7].Active = 0;
    // A second page is built so that its controls are set up from the changed sets. The first one
    // was initialised while set 7 was still active.
    CPpS_AnswerMachine again(&data);
    ASSERT_TRUE(again.Create());
    again.OnInitDialog();
    EXPECT_FALSE(again.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_ACTIVE)->isEnabled());
    EXPECT_FALSE(again.Item<QAbstractButton>(CPpS_AnswerMachine::IDC_ACTIVE)->isChecked());
    ASSERT_TRUE(again.UpdateData(true));
    EXPECT_EQ(data.m_AllCfg.m_AnswerMaschine.Active, 0);
}

// One pair of time fields serves nine windows, so changing the tab has to store the old window
// before it loads the new one. Here 18:15 must be in window 0 right after the click, before
// UpdateData is called.
TEST_F(AnswerMachineTest, TimeWindowTabsShowAndStoreTheirWindow) {
    CPpS_AnswerMachine page(&data);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    auto* start = page.Item<QDateTimeEdit>(CPpS_AnswerMachine::IDC_START);
    auto* end = page.Item<QDateTimeEdit>(CPpS_AnswerMachine::IDC_END);
    EXPECT_EQ(start->time(), QTime(8, 0));
    EXPECT_EQ(end->time(), QTime(17, 30));
    end->setTime(QTime(18, 15));
    auto* tabs = page.Item<QTabBar>(CPpS_AnswerMachine::IDC_TABS);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschTimeType[0].EndHour, 18);
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschTimeType[0].EndMinute, 15);
    // Window 2 is undefined and reads 00:00. Seeing 08:00 here would mean that the fields still
    // held the window of the tab just left.
    EXPECT_EQ(start->time(), QTime(0, 0));
    start->setTime(QTime(6, 5));
    // No tab change follows the last edit, so UpdateData(true) itself must store the window on
    // display. 06:05 goes to index 2, the current tab.
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschTimeType[2].StartHour, 6);
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschTimeType[2].StartMinute, 5);
}

// EditPerMsn checks before it opens the dialog: a row without a number gives message 309, and a
// configuration without a time window gives message 310. ui_.shown keeps growing through the test,
// so the expected sizes 1, 1 and 2 also prove that the general set raised no message.
TEST_F(AnswerMachineTest, PerMsnDialogNeedsTheRowsNumberAndAWindow) {
    CPpS_AnswerMachine page(&data);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    auto* list = page.List();
    list->setCurrentItem(list->topLevelItem(2));  // MSN 3 has no number
    page.EditPerMsn();
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::loadResString(309));

    // The general set needs no number, and the missing third number does not matter to it.
    list->setCurrentItem(list->topLevelItem(10));
    // Registered before EditPerMsn, because that call does not return until the dialog is closed.
    // The callback must end the dialog itself, here with OnCancel.
    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_AnsMaschPerMsn*>(w);
        EXPECT_FALSE(dlg->GetDlgItem(CDlg_AnsMaschPerMsn::IDC_WEEKLY)->isVisible());
        EXPECT_EQ(plat::ui::GetDlgItemText(dlg, CDlg_AnsMaschPerMsn::IDC_LABEL), plat::loadResString(243));
        dlg->OnCancel();
    });
    page.EditPerMsn();
    EXPECT_EQ(ui_.shown.size(), 1u);

    // No window defined; a window with only an end time would count.
    for (auto& w : data.m_AllCfg.m_AnsMaschTimeType) w = {};
    CPpS_AnswerMachine fresh(&data);
    ASSERT_TRUE(fresh.Create());
    fresh.OnInitDialog();
    // Row 0 has a number and its set is active, so the missing windows are the one reason left for
    // a refusal.
    fresh.List()->setCurrentItem(fresh.List()->topLevelItem(0));
    fresh.EditPerMsn();
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].text, plat::loadResString(310));
}

// Tests the per-MSN dialog directly, without going through the page. The checks EditPerMsn makes
// on the row's number and on the windows therefore don't apply here.
class PerMsnDialogTest : public AnswerMachineTest {
protected:
    // The set number and data pointer are assigned before Create and OnInitDialog, which fill the
    // controls from them. The window is really shown because isVisible and the focus checks depend
    // on it. ASSERT macros require a function returning void and leave just that function.
    void Open(CDlg_AnsMaschPerMsn& dlg, int set) {
        dlg.m_nSet = set;
        dlg.m_pData = &data;
        ASSERT_TRUE(dlg.Create());
        dlg.OnInitDialog();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    // Acts like a user's choice. QComboBox does not emit activated when setCurrentIndex is called
    // from code, so the signal is sent by hand; without it a handler connected to activated would
    // not run.
    static void Choose(CDlg_AnsMaschPerMsn& dlg, int id, int index) {
        auto* combo = dlg.Item<QComboBox>(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

// Walks one dialog from untimed to daily timing, so each step builds on the one before. Combo
// indexes equal the stored numbers because item 0 means none: item 1 is window 1, held at array
// index 0.
TEST_F(PerMsnDialogTest, MarksAndRangesOfTheCombos) {
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 0);
    auto* main = dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_MAIN_ANNOUNCE);
    EXPECT_EQ(main->currentIndex(), 1);
    EXPECT_TRUE(main->itemText(4).endsWith(" *"));  // announcement 4 is missing
    EXPECT_FALSE(main->itemText(2).endsWith(" *"));
    auto* day = dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_DAY_WINDOW);
    EXPECT_EQ(day->count(), 10);  // none and the windows 1 to 9
    EXPECT_NE(plat::ui::GetLBText(day, 1).find("08:00"), std::string::npos);
    EXPECT_NE(plat::ui::GetLBText(day, 1).find("17:30"), std::string::npos);
    EXPECT_NE(plat::ui::GetLBText(day, 2).find(plat::loadResString(304)), std::string::npos);
    EXPECT_TRUE(dlg.GetDlgItem(CDlg_AnsMaschPerMsn::IDC_WEEKLY)->isVisible());
    // Untimed: OK and Cancel on their upper places.
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->geometry(), dlg.GetDlgItem(9105)->geometry());
    EXPECT_EQ(dlg.GetDlgItem(IDCANCEL)->geometry(), dlg.GetDlgItem(9104)->geometry());
    screenshot(&dlg, "CDlg_AnsMaschPerMsn-untimed");

    // A starred announcement answered No keeps the previous one.
    ui_.answers.push_back(IDNO);
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_MAIN_ANNOUNCE, 5);
    EXPECT_EQ(main->currentIndex(), 1);
    EXPECT_EQ(dlg.m_nMainAnnounce, 1);
    ui_.answers.push_back(IDYES);
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_MAIN_ANNOUNCE, 5);
    EXPECT_EQ(dlg.m_nMainAnnounce, 5);
    // An undefined window cannot be chosen.
    dlg.Item<QAbstractButton>(CDlg_AnsMaschPerMsn::IDC_DAILY)->click();
    EXPECT_TRUE(day->isVisible());
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->geometry(), dlg.GetDlgItem(9103)->geometry());
    // Window 2 has no times, so choosing it brings message 307 and leaves m_nDayWindow at 0, none.
    // Window 1 is defined and is accepted.
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_DAY_WINDOW, 2);
    EXPECT_EQ(ui_.shown.back().text, plat::loadResString(307));
    EXPECT_EQ(dlg.m_nDayWindow, 0);
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_DAY_WINDOW, 1);
    EXPECT_EQ(dlg.m_nDayWindow, 1);
    screenshot(&dlg, "CDlg_AnsMaschPerMsn-daily");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    const auto& set = data.m_AllCfg.m_AnsMaschPerMsn[0];
    EXPECT_EQ(set.Timing, 1);
    EXPECT_EQ(set.TimeTypeDay, 1);
    EXPECT_EQ(set.MainAnnouncement, 5);
}

// The page's list and the dialog's combos must show the same text for the same stored value. The
// list puts two spaces before its texts, which is why the expected strings differ there.
TEST_F(PerMsnDialogTest, EachValueReadsAsInThePagesList) {
    // The values of the issue: activation time 2, message length 1.
    auto& set = data.m_AllCfg.m_AnsMaschPerMsn[0];
    set.ActivationTime = 2;
    set.MaxMessageTime = 1;
    CPpS_AnswerMachine page(&data);
    plat::ui::PropertySheet sheet;
    sheet.AddPage(&page);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(plat::qStringToCp1252(page.List()->GetItemText(0, 3)), "  10 Sekunden");
    EXPECT_EQ(plat::qStringToCp1252(page.List()->GetItemText(0, 4)), "  1 Minute");
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 0);
    auto* activation = dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_ACTIVATION);
    auto* length = dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_MSGLEN);
    EXPECT_EQ(plat::qStringToCp1252(activation->currentText()), "10 Sekunden");
    EXPECT_EQ(plat::qStringToCp1252(length->currentText()), "1 Minute");
    // Every value, both ways.
    CData_AnsMaschPerMsn probe = set;
    ASSERT_EQ(activation->count(), 10);
    for (int v = 0; v < 10; ++v) {
        probe.ActivationTime = v;
        // Activation times count from 0, so value and item index agree. GetText counts without the
        // list's first column: field 2 here is column 3 of the page.
        EXPECT_EQ(plat::ui::GetLBText(activation, v), probe.GetText(2)) << v;
    }
    ASSERT_EQ(length->count(), 4);
    for (int v = 1; v <= 4; ++v) {
        probe.MaxMessageTime = v;
        // Message lengths run from 1 to 4 while the items run from 0 to 3, hence v - 1. Value 1 is
        // item 0, "1 Minute".
        EXPECT_EQ(plat::ui::GetLBText(length, v - 1), probe.GetText(3)) << v;
    }
    // A mode with end text sets the shortest length, the others unlimited.
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_MAIN_MODE, 1);
    EXPECT_EQ(plat::qStringToCp1252(length->currentText()), "1 Minute");
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_MAIN_MODE, 2);
    EXPECT_EQ(plat::qStringToCp1252(length->currentText()), "unbegrenzt");
}

// Checks the upper end of the window range: number 9 lives at array index 8. It must be offered,
// accepted and stored by the dialog, and it must also survive conversion to text and back.
TEST_F(PerMsnDialogTest, TheNinthWindowCanBeChosenAndIsKept) {
    auto& w9 = data.m_AllCfg.m_AnsMaschTimeType[8];
    w9 = {};
    w9.StartHour = 20;
    w9.EndHour = 22;
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 0);
    dlg.Item<QAbstractButton>(CDlg_AnsMaschPerMsn::IDC_DAILY)->click();
    auto* day = dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_DAY_WINDOW);
    ASSERT_EQ(day->count(), 10);
    EXPECT_NE(plat::ui::GetLBText(day, 9).find("20:00"), std::string::npos);
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_DAY_WINDOW, 9);
    EXPECT_EQ(dlg.m_nDayWindow, 9);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschPerMsn[0].TimeTypeDay, 9);
    // The file keeps it.
    std::string text;
    int value = 9;
    EXPECT_EQ(TimeTypeToStr(value, text), 1);
    EXPECT_EQ(text, "9");
    // Reset to a value that is no window, so the 9 found afterwards can come from StrToTimeType
    // alone. The converters return 1 for success and 0 for a refused value such as "10".
    value = -1;
    EXPECT_EQ(StrToTimeType(value, "9"), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(StrToTimeType(value, "10"), 0);
}

// One set of combos serves all seven days, and tab 0 is Monday. Leaving Tuesday's tab must save
// its announcement, and Friday's tab must then show 0, not Tuesday's 2.
TEST_F(PerMsnDialogTest, WeeklyTimingKeepsEachWeekday) {
    data.m_AllCfg.m_AnsMaschPerMsn[1].Active = 1;
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 1);
    dlg.Item<QAbstractButton>(CDlg_AnsMaschPerMsn::IDC_WEEKLY)->click();
    auto* tabs = dlg.Item<QTabBar>(CDlg_AnsMaschPerMsn::IDC_TABS);
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->count(), 7);
    // An announcement on Tuesday without a window is refused; the tab follows.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_WEEK_ANNOUNCE, 2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    EXPECT_EQ(dlg.Item<QComboBox>(CDlg_AnsMaschPerMsn::IDC_WEEK_ANNOUNCE)->currentIndex(), 0);
    screenshot(&dlg, "CDlg_AnsMaschPerMsn-weekly");
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ui_.shown.back().text, plat::loadResString(305));
    EXPECT_EQ(tabs->currentIndex(), 1);
    // OnOK has brought Tuesday's tab back, so this choice applies to Tuesday. The second window is
    // enough; the first may stay empty. MainAnnouncement also stays 0, because weekly timing uses
    // the daily announcements.
    Choose(dlg, CDlg_AnsMaschPerMsn::IDC_WEEK_WINDOW2, 1);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    const auto& set = data.m_AllCfg.m_AnsMaschPerMsn[1];
    EXPECT_EQ(set.TimingWeek, 1);
    EXPECT_EQ(set.TimeTypeWeekAnnounce[1], 2);
    EXPECT_EQ(set.TimeTypeWeek_TimeType2[1], 1);
    EXPECT_EQ(set.TimeTypeWeekAnnounce[4], 0);
    EXPECT_EQ(set.MainAnnouncement, 0);
}

// Closing the dialog with the set switched off asks question 308 first. No leaves the dialog open
// and the record as it was; Yes stores the set as inactive with mode 1, no announcement,
// activation time 3 and message length 4, dropping the earlier values 2 and 7.
TEST_F(PerMsnDialogTest, InactiveSetIsResetAfterTheQuestion) {
    auto& set = data.m_AllCfg.m_AnsMaschPerMsn[0];
    set.MainOperationMode = 2;
    set.ActivationTime = 7;
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 0);
    dlg.Item<QAbstractButton>(CDlg_AnsMaschPerMsn::IDC_ACTIVE)->click();  // off
    ui_.answers.push_back(IDNO);
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ui_.shown.back().text, plat::loadResString(308));
    EXPECT_EQ(set.Active, 1);
    ui_.answers.push_back(IDYES);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(set.Active, 0);
    EXPECT_EQ(set.MainOperationMode, 1);
    EXPECT_EQ(set.MainAnnouncement, 0);
    EXPECT_EQ(set.ActivationTime, 3);
    EXPECT_EQ(set.MaxMessageTime, 4);
}

// Set 4 is active and untimed but has announcement 0, so OnOK refuses, stays open and puts the
// focus on the combo that needs a choice. Weekly timing is not offered for this set, unlike sets 0
// and 1.
TEST_F(PerMsnDialogTest, ActiveUntimedSetNeedsAnAnnouncement) {
    data.m_AllCfg.m_AnsMaschPerMsn[4].Active = 1;
    CDlg_AnsMaschPerMsn dlg;
    Open(dlg, 4);
    EXPECT_FALSE(dlg.GetDlgItem(CDlg_AnsMaschPerMsn::IDC_WEEKLY)->isVisible());
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ui_.shown.back().text, plat::loadResString(305));
    EXPECT_EQ(ui_.shown.back().caption, plat::loadResString(306));
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(CDlg_AnsMaschPerMsn::IDC_MAIN_ANNOUNCE));
    EXPECT_EQ(data.m_AllCfg.m_AnsMaschPerMsn[4].MainAnnouncement, 0);
}
