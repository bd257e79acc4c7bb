/*
 * Drives the PIN and version dialogs with simulated keys and clicks, then checks the widgets, the
 * beeps and messages collected in ui_, and the record behind the dialog. Each dialog gets the
 * address of a record the test owns, so results are read straight from that record. A test that
 * has to look between steps calls Create and OnInitDialog itself and works on the open dialog. A
 * test that runs DoModal queues its actions on a timer first, because the call returns only when
 * the dialog ends.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "AppUiFixture.h"
#include "CData_All.h"
#include "CData_Edition.h"
#include "CDlg_Pin.h"
#include "CDlg_Version.h"
#include "TextCodec.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

// Waits until the window is really active, since the focus check depends on it. ASSERT_TRUE
// returns without a value on failure, so the helper has to return void.
void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

}  // namespace

using CDlg_PinTest = AppUiTest;

TEST_F(CDlg_PinTest, StartsEmptyRefusesAnythingButFourDigits) {
    CData_All data;
    data.m_AllCfg.m_Basic.PIN = "7391";
    CDlg_Pin dlg(&data);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    showActive(&dlg);
    auto* edit = dlg.Item<QLineEdit>(CDlg_Pin::IDC_PIN);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "");  // the stored PIN is never shown
    screenshot(&dlg, "CDlg_Pin");

    edit->setFocus();
    // The letter is refused with one beep and the three digits stay, which leaves the field one
    // digit short for the OK click that follows.
    QTest::keyClicks(edit, "12a3");
    EXPECT_EQ(edit->text(), "123");
    EXPECT_EQ(ui_.beeps.size(), 1u);
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::loadResString(432));
    EXPECT_EQ(ui_.shown[0].caption, plat::qStringToCp1252(dlg.windowTitle()));  // its own caption
    EXPECT_FALSE(ui_.shown[0].caption.empty());
    EXPECT_EQ(ui_.shown[0].type, unsigned(plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(data.m_AllCfg.m_Basic.PIN, "7391");

    // Typing carries on from "123", so the refused OK must have left the text in place and
    // unselected; otherwise "45" would replace it.
    QTest::keyClicks(edit, "45");  // the fifth digit does not fit
    EXPECT_EQ(edit->text(), "1234");
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_AllCfg.m_Basic.PIN, "1234");
    EXPECT_EQ(ui_.shown.size(), 1u);
}

TEST_F(CDlg_PinTest, CancelWritesNothing) {
    CData_All data;
    data.m_AllCfg.m_Basic.PIN = "7391";
    CDlg_Pin dlg(&data);
    // Fires inside the modal event loop; without the closing click DoModal would not return.
    QTimer::singleShot(0, &dlg, [&dlg] {
        QTest::keyClicks(dlg.Item<QLineEdit>(CDlg_Pin::IDC_PIN), "1111");
        dlg.Item<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(data.m_AllCfg.m_Basic.PIN, "7391");
}

class CDlg_VersionTest : public AppUiTest {
protected:
    void SetUp() override {
        AppUiTest::SetUp();
        version.PhoneType = 16;  // KV600
        version.OemType = 2;
        version.Country = 5;
        version.Version = "2.10";
        version.Release = "R17";
        version.SerialNo = "123456789";
        version.OemString = "Muster";
        version.LcrSupport = 1;
        version.DbVersion = 0x7F3A21C6u;
    }
    void TearDown() override {
        // The edition switch is not a member of the fixture, so it would carry over into later
        // tests; TearDown resets it even when a test stops at a failed assertion.
        SetPhoneBookBuild(false);
        AppUiTest::TearDown();
    }
    CData_Version version;
};

TEST_F(CDlg_VersionTest, ShowsTheRecordAndStoresItBack) {
    CDlg_Version dlg(&version);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    showActive(&dlg);
    auto* type = dlg.Item<QComboBox>(CDlg_Version::IDC_TYPE);
    ASSERT_NE(type, nullptr);
    // PhoneType is a code, not a list position: 16 selects KV600 although the list has only six
    // items. OemType and Country serve as the index directly.
    EXPECT_EQ(type->currentText(), "KV600");
    EXPECT_EQ(type->count(), 6);  // the admitted types of the default edition
    EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_Version::IDC_DBVERSION)->text(), "7F3A21C6");
    EXPECT_EQ(dlg.Item<QComboBox>(CDlg_Version::IDC_OEM)->currentIndex(), 2);
    EXPECT_EQ(dlg.Item<QComboBox>(CDlg_Version::IDC_COUNTRY)->currentIndex(), 5);
    EXPECT_TRUE(dlg.Item<QCheckBox>(CDlg_Version::IDC_LCR)->isChecked());
    EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_Version::IDC_SERIALNO)->text(), "123456789");
    screenshot(&dlg, "CDlg_Version");

    // The dialog has already loaded the record, so after this reset the old values can come back
    // only from the dialog.
    version = CData_Version();  // OK writes every field back
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(version.PhoneType, 16);
    EXPECT_EQ(version.DbVersion, 0x7F3A21C6u);
    EXPECT_EQ(version.OemType, 2);
    EXPECT_EQ(version.Country, 5);
    EXPECT_EQ(version.Version, "2.10");
    EXPECT_EQ(version.Release, "R17");
    EXPECT_EQ(version.SerialNo, "123456789");
    EXPECT_EQ(version.OemString, "Muster");
    EXPECT_EQ(version.LcrSupport, 1);
}

TEST_F(CDlg_VersionTest, EditsAreStoredCancelKeepsTheRecord) {
    {
        CDlg_Version dlg(&version);
        QTimer::singleShot(0, &dlg, [&dlg] {
            auto* type = dlg.Item<QComboBox>(CDlg_Version::IDC_TYPE);
            type->setCurrentIndex(type->findText("K610"));
            // Read as hexadecimal, so 00000010 is stored as 16.
            dlg.Item<QLineEdit>(CDlg_Version::IDC_DBVERSION)->setText("00000010");
            dlg.Item<QComboBox>(CDlg_Version::IDC_OEM)->setCurrentIndex(7);
            dlg.Item<QCheckBox>(CDlg_Version::IDC_LCR)->setChecked(false);
            dlg.Item<QPushButton>(IDOK)->click();
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(version.PhoneType, 1);
    EXPECT_EQ(version.DbVersion, 16u);
    EXPECT_EQ(version.OemType, 7);
    EXPECT_EQ(version.LcrSupport, 0);

    CData_Version before = version;
    CDlg_Version dlg(&version);
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.Item<QLineEdit>(CDlg_Version::IDC_VERSION)->setText("9.99");
        dlg.Item<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(version.Version, before.Version);
}

TEST_F(CDlg_VersionTest, TypeWithoutItemIsKeptAndRangesFollowTheRecord) {
    version.PhoneType = 20;  // KV590, not admitted by the default edition
    version.OemType = 6;
    // Set before the dialog fills its lists. With five firms the valid positions are 0 to 4, so
    // OemType 6 finds no item, just as PhoneType 20 finds none.
    SetPhoneBookBuild(true);  // knows five edition firms only
    CDlg_Version dlg(&version);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Item<QComboBox>(CDlg_Version::IDC_TYPE)->currentIndex(), -1);
    auto* oem = dlg.Item<QComboBox>(CDlg_Version::IDC_OEM);
    EXPECT_EQ(oem->count(), 5);
    EXPECT_EQ(oem->currentIndex(), -1);
    // Country items without a code stay in place (index = code) but cannot be chosen.
    auto* country = dlg.Item<QComboBox>(CDlg_Version::IDC_COUNTRY);
    // QComboBox has no call that tells whether an item is enabled, so the test asks the item
    // model.
    auto* model = qobject_cast<QStandardItemModel*>(country->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(country->count(), 19);
    for (int code : {4, 9, 12, 13, 15, 16, 17}) EXPECT_FALSE(model->item(code)->isEnabled()) << code;
    for (int code : {0, 5, 14, 18}) EXPECT_TRUE(model->item(code)->isEnabled()) << code;
    // Both lists stand at -1 here; OK must leave the stored codes 20 and 6 alone instead of
    // writing the missing selection.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(version.PhoneType, 20);
    EXPECT_EQ(version.OemType, 6);
}
