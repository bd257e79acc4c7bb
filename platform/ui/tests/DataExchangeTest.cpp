/*
 * Checks the exchange between the members of a dialog and the controls of template 500.
 * UpdateData(false) loads the members into the controls and UpdateData(true) stores them back;
 * both run SampleDialog::DoDataExchange, whose calls fix the order. A refused store shows a
 * message, which the tests read from ui_.shown, and leaves the members that come later as they
 * were. Most tests therefore set one side, run the exchange and look at the other. The last two
 * follow whole dialog runs, ended by OK or Cancel.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "DataExchange.h"
#include "TemplateDialog.h"
#include "UiFixture.h"

using namespace plat::ui;

namespace {

// The members of the test template, exchanged one a control.
class SampleDialog : public TemplateDialog {
public:
    SampleDialog() : TemplateDialog(500) {}

    std::string m_strName = "Meier";
    int m_nCount = 12;
    // Above the largest signed 32-bit value (2147483647), so a detour through int would show.
    uint32_t m_uValue = 4000000000u;
    int m_bCheck = 1;
    int m_nRadio = 2;
    int m_nCombo = 3;
    std::string m_strCombo = "frei";
    int m_nSlider = 4;
    // A leap day, one minute before midnight.
    DateTimeValue m_time{2024, 2, 29, 23, 59, 0};
    // At -1 the template's own items remain selectable; a count of 2 cuts the list to two.
    int comboCount = -1;
    std::vector<std::string> order;
    // Stays -1 until the end hook has run.
    int sliderAtEnd = -1;
    void DestroyWindow() override { sliderAtEnd = Item<QSlider>(140)->value(); }

    // There is no early return: after a refusal the later calls still run but must change nothing.
    // The log tells by its last entry, "failed" or "end", how the exchange went.
    void DoDataExchange(DataExchange& dx) override {
        order.push_back("start");
        dx.Text(100, m_strName, 5);
        dx.Int(101, m_nCount, 1, 99);
        dx.UInt(102, m_uValue);
        dx.Check(110, m_bCheck);
        dx.Radio(120, m_nRadio);
        dx.ComboIndex(130, m_nCombo, comboCount);
        dx.ComboText(131, m_strCombo);
        dx.Slider(140, m_nSlider);
        dx.DateTime(150, m_time);
        order.push_back(dx.Failed() ? "failed" : "end");
    }
    QLineEdit* edit(int id) { return Item<QLineEdit>(id); }
};

// holder owns the dialog; dlg is the plain pointer the tests work with. The dialog is shown and
// active because several tests check the keyboard focus.
class DataExchangeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        holder = std::make_unique<SampleDialog>();
        dlg = holder.get();
        ASSERT_TRUE(dlg->Create());
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    }
    void TearDown() override {
        holder.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<SampleDialog> holder;
    SampleDialog* dlg = nullptr;
};

// Compares field by field, down to the seconds.
bool sameTime(const DateTimeValue& a, const DateTimeValue& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

}  // namespace

TEST_F(DataExchangeTest, LoadThenStoreGivesTheSameValues) {
    ASSERT_TRUE(dlg->UpdateData(false));
    EXPECT_EQ(dlg->edit(100)->text(), "Meier");
    EXPECT_EQ(dlg->edit(102)->text(), "4000000000");
    EXPECT_TRUE(dlg->Item<QRadioButton>(122)->isChecked());
    EXPECT_EQ(dlg->Item<QComboBox>(130)->currentIndex(), 3);
    EXPECT_EQ(dlg->Item<QSlider>(140)->value(), 4);

    // This dialog is never created and lends only its members. The exchange below is made for dlg,
    // so the values come from dlg's controls.
    SampleDialog copy;  // holds other values than the controls
    // Every exchanged member is cleared first, so a value that is not stored cannot pass as equal.
    copy.m_strName.clear();
    copy.m_nCount = copy.m_nRadio = copy.m_nCombo = copy.m_nSlider = 0;
    copy.m_uValue = 0;
    copy.m_bCheck = 0;
    copy.m_strCombo.clear();
    copy.m_time = {};
    DataExchange dx(dlg, true);
    copy.DoDataExchange(dx);
    EXPECT_FALSE(dx.Failed());
    EXPECT_EQ(copy.m_strName, "Meier");
    EXPECT_EQ(copy.m_nCount, 12);
    EXPECT_EQ(copy.m_uValue, 4000000000u);
    EXPECT_EQ(copy.m_bCheck, 1);
    EXPECT_EQ(copy.m_nRadio, 2);
    EXPECT_EQ(copy.m_nCombo, 3);
    EXPECT_EQ(copy.m_strCombo, "frei");
    EXPECT_EQ(copy.m_nSlider, 4);
    EXPECT_TRUE(sameTime(copy.m_time, dlg->m_time));
    // A clean round trip shows no message box.
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(DataExchangeTest, TextsPassTheCodePage) {
    // Six characters against the limit of five: loading does not refuse them, as the limit is
    // checked at the store.
    dlg->m_strName = "M\xFCller";  // code page 1252
    dlg->UpdateData(false);
    EXPECT_EQ(dlg->edit(100)->text(), QString::fromUtf8("Müller"));
    // A character without a code becomes '?' in a plain edit.
    dlg->edit(100)->setText(QString::fromUtf8("a\u03A9b"));
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_strName, "a?b");
}

TEST_F(DataExchangeTest, LongTextIsShownWholeButRefusedAtStore) {
    dlg->m_strName = "Zulange";
    dlg->UpdateData(false);
    QLineEdit* edit = dlg->edit(100);
    EXPECT_EQ(edit->text(), "Zulange");
    // Typing cannot make it longer; shortening it is allowed.
    edit->setFocus();
    // Puts the cursor behind the text without selecting it; typing over a selection would replace
    // the text.
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "Zulange");

    EXPECT_FALSE(dlg->UpdateData(true));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, DataExchange::TooLongText(5));
    EXPECT_EQ(ui_.shown[0].caption, "Testdialog");
    EXPECT_EQ(ui_.shown[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    // The refused control gets the focus, so the user can correct it at once.
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // The exchange ended at the refusal: later members are untouched.
    EXPECT_EQ(dlg->order.back(), "failed");
    // The text of control 100 is still too long and is exchanged before the slider, so the 9 does
    // not reach m_nSlider.
    dlg->Item<QSlider>(140)->setValue(9);
    dlg->UpdateData(true);
    EXPECT_EQ(dlg->m_nSlider, 4);

    edit->end(false);
    // Two steps back shorten seven characters to five, "Zulan". That is the limit, so the "xy"
    // typed next is refused.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "xy");
    EXPECT_EQ(edit->text(), "Zulan");
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_strName, "Zulan");
}

TEST_F(DataExchangeTest, NumbersAreRefusedWithTheStandardMessage) {
    // Control 101 takes 1 to 99, so 0 and 100 lie just outside. Control 102 has no range of its
    // own: 4294967296 is one more than 32 bits hold.
    const struct {
        int id;
        const char* text;
        std::string message;
    } cases[] = {
        {101, "abc", DataExchange::IntText(1, 99, true, false)},
        {101, "100", DataExchange::IntText(1, 99, true, false)},
        {101, "0", DataExchange::IntText(1, 99, true, false)},
        {101, "5x", DataExchange::IntText(1, 99, true, false)},
        {101, "", DataExchange::IntText(1, 99, true, false)},
        {102, "-1", DataExchange::IntText(0, 0, false, true)},
        {102, "4294967296", DataExchange::IntText(0, 0, false, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Reloading repairs the field spoiled by the case before, so exactly one control is wrong
        // each time.
        dlg->UpdateData(false);
        ui_.shown.clear();
        dlg->edit(c.id)->setText(c.text);
        EXPECT_FALSE(dlg->UpdateData(true));
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, c.message);
        EXPECT_EQ(QApplication::focusWidget(), dlg->edit(c.id));
        // A refused number leaves the old member value in place.
        EXPECT_EQ(dlg->m_nCount, 12);
        EXPECT_EQ(dlg->m_uValue, 4000000000u);
    }
    // Spaces around a number are accepted, and both values are the largest allowed.
    dlg->edit(101)->setText(" 99 ");
    dlg->edit(102)->setText("4294967295");
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_nCount, 99);
    EXPECT_EQ(dlg->m_uValue, 4294967295u);
}

TEST_F(DataExchangeTest, RadioGroupNoneIsMinusOne) {
    dlg->m_nRadio = -1;
    dlg->UpdateData(false);
    for (int id : {120, 121, 122}) EXPECT_FALSE(dlg->Item<QRadioButton>(id)->isChecked()) << id;
    // A value no button stands for, so the -1 below must come from the store.
    dlg->m_nRadio = 7;
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_nRadio, -1);
    // The group stays exclusive after it was cleared.
    QTest::mouseClick(dlg->Item<QRadioButton>(121), Qt::LeftButton);
    // The second click must release button 121. The stored value is the position in the group, so
    // button 120 gives 0.
    QTest::mouseClick(dlg->Item<QRadioButton>(120), Qt::LeftButton);
    EXPECT_FALSE(dlg->Item<QRadioButton>(121)->isChecked());
    dlg->UpdateData(true);
    EXPECT_EQ(dlg->m_nRadio, 0);
}

TEST_F(DataExchangeTest, ComboWithoutSelectionKeepsTheValue) {
    dlg->m_nCombo = 9;  // no such item
    dlg->UpdateData(false);
    EXPECT_EQ(dlg->Item<QComboBox>(130)->currentIndex(), -1);
    // With nothing selected the store succeeds and keeps the 9, so a value the list cannot show is
    // not lost.
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_nCombo, 9);

    // The record's range wins over the template's items.
    dlg->comboCount = 2;
    // Item 3 exists in the template but lies outside a count of 2, so nothing is selected and the
    // store keeps the 3.
    dlg->m_nCombo = 3;
    dlg->UpdateData(false);
    EXPECT_EQ(dlg->Item<QComboBox>(130)->count(), 2);
    EXPECT_EQ(dlg->Item<QComboBox>(130)->currentIndex(), -1);
    dlg->UpdateData(true);
    EXPECT_EQ(dlg->m_nCombo, 3);
}

TEST_F(DataExchangeTest, ComboWithGapsOffersOnlyValidValues) {
    auto* combo = dlg->Item<QComboBox>(130);
    // The two new items follow the template's four, which gives the indexes 0 to 5.
    combo->addItems({"Vier", "Fuenf"});  // 0..5
    auto even = [](int i) { return i % 2 == 0; };
    for (int value : {2, 3}) {
        SCOPED_TRACE(value);
        // ComboIndex writes to its argument when it stores, so it gets a copy and value stays for
        // the comparison.
        int v = value;
        DataExchange load(dlg, false);
        load.ComboIndex(130, v, even);
        // The valid indexes are 0, 2 and 4. Item 5 at the end can go, while 1 and 3 are only
        // disabled: removing them would shift the items behind them, and the index is the value.
        EXPECT_EQ(combo->count(), 5);  // the invalid last item is gone
        EXPECT_EQ(combo->currentIndex(), value == 2 ? 2 : -1);
        // A combo box keeps its items in a QStandardItemModel by default, and there the enabled
        // state of one item can be read.
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->item(1)->isEnabled());
        EXPECT_TRUE(model->item(4)->isEnabled());
        DataExchange store(dlg, true);
        store.ComboIndex(130, v, even);
        EXPECT_EQ(v, value);
    }
    // The keyboard passes over a disabled item.
    combo->setCurrentIndex(0);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    // Down from 0 skips the disabled item 1.
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST_F(DataExchangeTest, ComboTextOfAListWithoutSelectionKeepsTheValue) {
    auto* combo = dlg->Item<QComboBox>(131);
    // As a plain list the combo can show only its own items, so a text has to be matched to one of
    // them.
    combo->setEditable(false);
    combo->addItems({"Anton", "Berta"});
    dlg->m_strCombo = "be";  // selects by prefix
    dlg->UpdateData(false);
    EXPECT_EQ(combo->currentIndex(), 1);
    dlg->UpdateData(true);
    // The store takes the full text of the selected item, so "be" becomes "Berta".
    EXPECT_EQ(dlg->m_strCombo, "Berta");
    combo->setCurrentIndex(-1);
    dlg->m_strCombo = "frei";
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->m_strCombo, "frei");
}

TEST_F(DataExchangeTest, ComboTextSelectsAnExactMatchBeforeAPrefix) {
    auto* combo = dlg->Item<QComboBox>(131);
    combo->setEditable(false);
    // "12" stands before "1" and "20" before "2", so a search by prefix alone would stop at the
    // wrong item. An empty text is a prefix of every item, yet it must select the empty one.
    combo->addItems({"12", "1", "", "20", "2"});
    struct Case {
        const char* text;
        int selected;
    };
    for (const Case c : {Case{"1", 1}, Case{"2", 4}, Case{"", 2}, Case{"20", 3}, Case{"12", 0}}) {
        // Clears the selection left by the case before, which could otherwise hide a load that
        // selects nothing.
        combo->setCurrentIndex(-1);
        dlg->m_strCombo = c.text;
        dlg->UpdateData(false);
        EXPECT_EQ(combo->currentIndex(), c.selected) << c.text;
    }
    combo->removeItem(2);  // without an empty item an empty text selects nothing
    combo->setCurrentIndex(-1);
    dlg->m_strCombo = "";
    dlg->UpdateData(false);
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(DataExchangeTest, CheckBoxStates) {
    // 2 is the third state of the box, neither checked nor unchecked.
    for (int value : {0, 1, 2}) {
        SCOPED_TRACE(value);
        dlg->m_bCheck = value;
        dlg->UpdateData(false);
        // No state of the box, so the value compared below must have been stored.
        dlg->m_bCheck = -5;
        dlg->UpdateData(true);
        EXPECT_EQ(dlg->m_bCheck, value);
    }
}

TEST_F(DataExchangeTest, OkStoresAndEndsCancelDoesNot) {
    dlg->UpdateData(false);
    dlg->edit(100)->setText("Neu");
    dlg->Item<QSlider>(140)->setValue(6);
    // The answers IDOK and IDCANCEL are at the same time the ids of the two buttons.
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), IDCANCEL);
    EXPECT_EQ(dlg->m_strName, "Meier");
    EXPECT_EQ(dlg->sliderAtEnd, 6);  // the end hook sees the controls also after Cancel

    // Shown again without a new load, the controls keep "Neu", which the accepted OK stores at the
    // end.
    dlg->show();
    // Outside 1 to 99, so OK is refused with one message and the dialog stays open.
    dlg->edit(101)->setText("500");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());  // refused: stays open
    EXPECT_EQ(ui_.shown.size(), 1u);
    dlg->edit(101)->setText("5");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->m_strName, "Neu");
    EXPECT_EQ(dlg->m_nCount, 5);
}

TEST_F(DataExchangeTest, ModalAndModelessRunsEndWithTheAnswer) {
    SampleDialog modal;
    // DoModal returns only when the dialog has ended, so the input is queued beforehand and runs
    // inside the dialog's own loop.
    QTimer::singleShot(0, &modal, [&modal] {
        modal.edit(100)->setText("Modal");
        modal.Item<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.m_strName, "Modal");

    SampleDialog modeless;
    // CreateModeless returns at once with the dialog visible and its controls loaded.
    ASSERT_TRUE(modeless.CreateModeless());
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_EQ(modeless.edit(100)->text(), "Meier");  // initialised
    modeless.Item<QPushButton>(IDCANCEL)->click();
    EXPECT_FALSE(modeless.isVisible());
    EXPECT_EQ(modeless.result(), IDCANCEL);

    TemplateDialog missing(4711);
    // A template that does not exist gives -1, which differs from both IDOK (1) and IDCANCEL (2).
    EXPECT_EQ(missing.DoModal(), -1);
}
