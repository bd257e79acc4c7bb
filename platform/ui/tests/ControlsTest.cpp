/*
 * Drives the controls of template dialog 500 with simulated mouse and key events and checks the
 * helpers that report, search and change them. The fixture opens the dialog anew for each test and
 * waits until it is active. The notification tests install a handler that counts or logs, change
 * the control once from the program and once as a user, and compare the result. The remaining
 * tests call the combo, list and id helpers directly and check their return values.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "TemplateDialog.h"
#include "UiFixture.h"

using namespace plat::ui;

namespace {

class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dlg = std::make_unique<TemplateDialog>(500);
        ASSERT_TRUE(dlg->Create());
        dlg->show();
        dlg->activateWindow();
        // Focus and key events depend on the active window; without the wait the focus tests could
        // run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    void TearDown() override {
        // The dialog goes before the base fixture is taken down.
        dlg.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<TemplateDialog> dlg;
};

QPoint tabCenter(QTabBar* bar, int i) {
    return bar->tabRect(i).center();
}

}  // namespace

TEST_F(ControlsTest, ClickIsTheUsersNotAToggleByTheProgram) {
    int clicks = 0;
    ASSERT_TRUE(OnClicked(dlg.get(), 110, [&] { ++clicks; }));
    auto* check = dlg->Item<QCheckBox>(110);
    check->setChecked(true);
    EXPECT_EQ(clicks, 0);
    // Clicks near the left edge, where the box is drawn; the middle of a wide check box can lie
    // outside the part that reacts.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(OnClicked(dlg.get(), 100, [] {}));  // an edit is no button
}

TEST_F(ControlsTest, SelectionChangeOnlyByTheUser) {
    int changes = 0;
    ASSERT_TRUE(OnSelChange(dlg.get(), 130, [&] { ++changes; }));
    auto* combo = dlg->Item<QComboBox>(130);
    // The program's change to 2 is not counted; the Down key then moves from 2 to 3 and counts
    // once.
    combo->setCurrentIndex(2);
    EXPECT_EQ(changes, 0);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, TextChangeAndFocusLoss) {
    int changes = 0, losses = 0;
    ASSERT_TRUE(OnTextChanged(dlg.get(), 100, [&] { ++changes; }));
    ASSERT_TRUE(OnKillFocus(dlg.get(), 100, [&] { ++losses; }));
    auto* edit = dlg->Item<QLineEdit>(100);
    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    SetControlText(edit, "xyz");
    // Two typed characters and one SetControlText make three: unlike a selection, a text set by
    // the program is reported as well.
    EXPECT_EQ(changes, 3);  // typed and set
    dlg->Item<QLineEdit>(101)->setFocus();
    EXPECT_EQ(losses, 1);
}

TEST_F(ControlsTest, TabChangeByUserCanBeVetoedAndProgramChangeSendsNothing) {
    auto* bar = dlg->Item<QTabBar>(160);
    for (const char* t : {"Mo", "Di", "Mi"}) bar->addTab(t);
    // Captured by reference, so changing it later changes the answer of the installed handler;
    // false keeps the old tab.
    bool allow = false;
    std::vector<std::string> log;
    ASSERT_TRUE(OnTabChanging(dlg.get(), 160, [&] {
        log.push_back("changing " + std::to_string(bar->currentIndex()));
        return allow;
    }));
    ASSERT_TRUE(OnTabChanged(dlg.get(), 160, [&] { log.push_back("changed " + std::to_string(bar->currentIndex())); }));

    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCenter(bar, 1));
    EXPECT_EQ(bar->currentIndex(), 0);
    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCenter(bar, 2));
    EXPECT_EQ(bar->currentIndex(), 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCenter(bar, 2));  // the current tab: nothing
    bar->setCurrentIndex(0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    // The vetoed click logs only "changing 0", the allowed one "changing 0" and "changed 2". The
    // program's return to tab 0 logs nothing, and the Right key adds the last pair. While
    // "changing" runs, currentIndex() is still the old tab.
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "changing 0", "changed 2", "changing 0", "changed 1"}));
}

TEST_F(ControlsTest, ListDoubleClickReturnAndKeyFilter) {
    auto* list = dynamic_cast<CListCtrl_RepBar*>(dlg->GetDlgItem(170));
    ASSERT_NE(list, nullptr);
    RepBarColumn cols[] = {{"Name", 10}};
    list->ColumnInit(1, 2, 2, cols, false, 0, 10, 222);
    list->SetItemText(0, 0, "A");
    int dbl = 0, ret = 0;
    ASSERT_TRUE(OnDblClk(dlg.get(), 170, [&] { ++dbl; }));
    ASSERT_TRUE(OnReturn(dlg.get(), 170, [&] { ++ret; }));
    // An item view receives its mouse events at the viewport, not at the view itself.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(ret, 1);

    // The filter sees a key once, before the control, and may consume it.
    std::vector<int> keys;
    InstallKeyFilter(dlg.get(), [&](QKeyEvent* e, QWidget*) {
        keys.push_back(e->key());
        return e->key() == Qt::Key_Escape;
    });
    auto* edit = dlg->Item<QLineEdit>(100);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_F5);  // ignored by the edit, goes on to the dialog
    QTest::keyClick(edit, Qt::Key_Escape);
    // F5 appears once although it travels from the edit to the dialog. The text "a" below shows
    // that a key the filter does not consume still reaches the control.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_A, Qt::Key_F5, Qt::Key_Escape}));
    EXPECT_TRUE(dlg->isVisible());  // Escape consumed: no Cancel
    EXPECT_EQ(edit->text(), "a");
}

TEST_F(ControlsTest, ComboSearchesWrapAndIgnoreCase) {
    auto* combo = dlg->Item<QComboBox>(131);
    combo->clear();
    for (const char* t : {"Anna", "\xC4rger", "anton", "Bernd", "\xE4rmel"}) AddString(combo, t);
    // The search begins after start and wraps: "an" from 0 finds "anton" at 2, and from 2 it comes
    // round to "Anna" at 0. A start of -1 or past the end (7) searches from the top. Case is
    // ignored for umlauts too.
    const struct {
        int start;
        const char* text;
        bool exact;
        int found;
    } cases[] = {
        {-1, "an", false, 0},    {0, "an", false, 2},    {2, "an", false, 0},
        {-1, "\xE4r", false, 1}, {1, "\xC4R", false, 4}, {-1, "bernd", true, 3},
        {-1, "bern", true, -1},  {-1, "x", false, -1},   {7, "an", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.text);
        EXPECT_EQ(c.exact ? FindStringExact(combo, c.start, c.text) : FindStringPrefix(combo, c.start, c.text),
                  c.found);
    }
    EXPECT_EQ(SelectString(combo, -1, "B"), 3);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(GetLBText(combo, 1), "\xC4rger");

    ASSERT_TRUE(SetItemData(combo, 3, 16));
    EXPECT_EQ(GetItemData(combo, 3), 16);
    // An item without data reads 0, while an index that does not exist reads -1.
    EXPECT_EQ(GetItemData(combo, 0), 0);
    EXPECT_EQ(GetItemData(combo, -1), -1);
    EXPECT_EQ(InsertString(combo, 1, "Neu"), 1);
    // The new item at 1 moves "Bernd" from 3 to 4, and its data moves along.
    EXPECT_EQ(GetItemData(combo, 4), 16);
    EXPECT_TRUE(DeleteString(combo, 1));
    EXPECT_FALSE(DeleteString(combo, 9));

    QListWidget list;
    list.addItems({"Eins", "Zwei", "zwanzig"});
    // Starting after 1 passes over "Zwei", which would match as well.
    EXPECT_EQ(FindStringPrefix(&list, 1, "ZW"), 2);
    EXPECT_EQ(FindStringExact(&list, -1, "EINS"), 0);
}

TEST_F(ControlsTest, TextsByIdAndVisibility) {
    // The literal is split because the b of "berall" is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    EXPECT_TRUE(SetDlgItemText(dlg.get(), 110,
                               "\xDC"
                               "berall"));
    EXPECT_EQ(dlg->Item<QCheckBox>(110)->text(), QString::fromUtf8("Überall"));
    EXPECT_EQ(GetDlgItemText(dlg.get(), 110),
              "\xDC"
              "berall");
    EXPECT_FALSE(SetDlgItemText(dlg.get(), 999, "x"));
    EXPECT_TRUE(ShowDlgItem(dlg.get(), 110, false));
    EXPECT_FALSE(dlg->GetDlgItem(110)->isVisible());
    EXPECT_TRUE(EnableDlgItem(dlg.get(), 100, false));
    EXPECT_FALSE(dlg->GetDlgItem(100)->isEnabled());
    // Asked with the middle button, RadioGroup still returns the whole group in order, from 120 to
    // 122.
    QList<QAbstractButton*> group = RadioGroup(dlg->Item<QRadioButton>(121));
    ASSERT_EQ(group.size(), 3);
    EXPECT_EQ(group[0], dlg->GetDlgItem(120));
    EXPECT_EQ(group[2], dlg->GetDlgItem(122));
}
