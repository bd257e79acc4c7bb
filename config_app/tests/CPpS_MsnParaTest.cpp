/*
 * Checks the page that lists the ten MSN sets and the dialog that edits one of them. The edit
 * helper selects a row, queues the test's actions and opens the dialog, so the actions run while
 * it is shown and have to close it. Afterwards the tests compare the stored set, which changes on
 * OK and stays as it was on Cancel. Edition settings are changed before a page is built, so that
 * the page and its dialog start with them.
 */
#include <QPushButton>
#include <QTimer>

#include "CDlg_MsnPara.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_MsnPara.h"
#include "CfPageFixture.h"
#include "DataExchange.h"

namespace {

// Gives null when no modal widget is open or when the open one is of another type, so the caller
// can check for both at once.
CDlg_MsnPara* modalMsnDialog() {
    return dynamic_cast<CDlg_MsnPara*>(QApplication::activeModalWidget());
}

}  // namespace

class MsnParaPageTest : public CfPageTest {
protected:
    void SetUp() override {
        CfPageTest::SetUp();
        auto& sets = data.m_AllCfg.m_MsnPara;
        // Sets 0 to 3 and 9 have a number and 4 to 8 are empty. Set 9 is filled because the tenth
        // default name is built differently from the others.
        const char* numbers[] = {"4711", "4712", "4713", "4714", "", "", "", "", "", "4720"};
        for (int i = 0; i < 10; ++i) sets[i].Msn = numbers[i];
        sets[0].Txt = "B\xFCro";
        sets[1].Txt = "Fax";
        // A limit other than 0 makes the dialog open with the limit box checked, which the limit
        // test starts from.
        sets[1].TaxLimit = 250;
        sets[0].MsnAws = "0301234";
        sets[0].Melody = 4;
    }
    CListCtrl_RepBar* list(CPpS_MsnPara& page) {
        return dynamic_cast<CListCtrl_RepBar*>(page.GetDlgItem(CPpS_MsnPara::IDC_LIST));
    }
    // Runs the dialog of a row; act works on it while it is shown.
    void edit(CPpS_MsnPara& page, int row, std::function<void(CDlg_MsnPara&)> act) {
        // EditMsn works on the current row, so the row is selected first.
        list(page)->setCurrentItem(list(page)->topLevelItem(row));
        // Queued before EditMsn, which does not return while the dialog is open. act is copied
        // into the lambda and receives the dialog once its event loop runs.
        QTimer::singleShot(0, [act] {
            auto* dlg = modalMsnDialog();
            ASSERT_NE(dlg, nullptr);
            act(*dlg);
        });
        page.EditMsn();
    }
};

TEST_F(MsnParaPageTest, ListShowsTheSetsWithDefaultNames) {
    CPpS_MsnPara page(&data);
    show(&page);
    shot("CPpS_MsnPara");
    auto* l = list(page);
    ASSERT_EQ(l->GetItemCount(), 10);
    EXPECT_EQ(l->GetItemText(0, 1), "  4711");
    // The set holds the name with the single byte FC, and the list shows it as the Unicode letter.
    // The two leading blanks belong to the cell text.
    EXPECT_EQ(l->GetItemText(0, 2), "  B\u00fcro");
    EXPECT_EQ(l->GetItemText(3, 2), "  MSN-4");
    // A default name has five characters, so with the two digits of 10 the hyphen gives way: MSN-4
    // but MSN10.
    EXPECT_EQ(l->GetItemText(9, 2), "  MSN10");
    EXPECT_EQ(l->GetItemText(0, 4), "  5");  // melody index 4
    EXPECT_EQ(l->columnCount(), 9);
    EXPECT_FALSE(l->headerItem()->text(8).isEmpty());
}

TEST_F(MsnParaPageTest, OldEditionShowsFiveColumns) {
    // Replaces the 2100 of the fixture before the page is built. The page still creates nine
    // columns, but column 5 gets no heading, no text and width 0, so column numbers stay the same
    // in both editions.
    appData_->m_nVersion = 1500;
    CPpS_MsnPara page(&data);
    show(&page);
    auto* l = list(page);
    EXPECT_EQ(l->columnCount(), 9);
    EXPECT_TRUE(l->headerItem()->text(5).isEmpty());
    EXPECT_EQ(l->columnWidth(5), 0);
    EXPECT_TRUE(l->GetItemText(0, 5).isEmpty());
}

TEST_F(MsnParaPageTest, DialogStoresTheSetAndKeepsTheDefaultNameEmpty) {
    CPpS_MsnPara page(&data);
    show(&page);
    // Set 3 has a number but no name, so the dialog offers MSN-4. This text is left untouched, and
    // OK has to store an empty name and not the default one.
    edit(page, 3, [this](CDlg_MsnPara& dlg) {
        screenshot(&dlg, "CDlg_MsnPara");
        auto* name = dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_NAME);
        EXPECT_EQ(name->text(), "MSN-4");
        EXPECT_FALSE(dlg.Item<QCheckBox>(CDlg_MsnPara::IDC_LIMITCHECK)->isChecked());
        EXPECT_EQ(dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODY)->count(), CDlg_MsnPara::MELODIES);
        EXPECT_EQ(dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODYINTERN)->count(), CDlg_MsnPara::MELODIES);
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_MSN)->setText("999");
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_MSNAWS)->setText("0815");
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_DEFLECTION)->setText("0170");
        dlg.Item<QSlider>(CDlg_MsnPara::IDC_LOUD)->setValue(6);
        dlg.Item<QSlider>(CDlg_MsnPara::IDC_LOUDINTERN)->setValue(1);
        dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODY)->setCurrentIndex(19);
        dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODYINTERN)->setCurrentIndex(7);
        // Checking the box puts 1 into the field, because 0 means no limit. 9999 is the upper end
        // of the accepted range.
        dlg.Item<QCheckBox>(CDlg_MsnPara::IDC_LIMITCHECK)->click();
        EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_TAXLIMIT)->text(), "1");
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_TAXLIMIT)->setText("9999");
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
    });
    const CData_MsnPara& s = data.m_AllCfg.m_MsnPara[3];
    EXPECT_EQ(s.Msn, "999");
    EXPECT_EQ(s.Txt, "");
    EXPECT_EQ(s.MsnAws, "0815");
    EXPECT_EQ(s.CallDelectionNo, "0170");
    EXPECT_EQ(s.Loud, 6);
    EXPECT_EQ(s.LoudIntern, 1);
    EXPECT_EQ(s.Melody, 19);
    EXPECT_EQ(s.MelodyIntern, 7);
    EXPECT_EQ(s.TaxLimit, 9999);
    // The list shows the new number without a reload by the test, so EditMsn refreshes the row
    // itself.
    EXPECT_EQ(list(page)->GetItemText(3, 1), "  999");

    edit(page, 9, [](CDlg_MsnPara& dlg) {
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_NAME)->setText("Haus");
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
    });
    EXPECT_EQ(data.m_AllCfg.m_MsnPara[9].Txt, "Haus");
}

TEST_F(MsnParaPageTest, LimitCheckAndRefusals) {
    CPpS_MsnPara page(&data);
    show(&page);
    // Copied before the dialog opens, to compare with after Cancel.
    const CData_MsnPara before = data.m_AllCfg.m_MsnPara[1];
    edit(page, 1, [this](CDlg_MsnPara& dlg) {
        auto* limit = dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_TAXLIMIT);
        auto* check = dlg.Item<QCheckBox>(CDlg_MsnPara::IDC_LIMITCHECK);
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(limit->text(), "250");
        check->click();  // cleared: 0 and disabled
        EXPECT_EQ(limit->text(), "0");
        EXPECT_FALSE(limit->isEnabled());
        check->click();
        EXPECT_EQ(limit->text(), "1");
        // One above the upper end of 9999. OK then shows the range message and leaves the dialog
        // open, so the callback has to close it with Cancel.
        limit->setText("10000");
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, plat::ui::DataExchange::IntText(0, 9999, true, false));
        EXPECT_TRUE(dlg.isVisible());
        // A second change, valid in itself, shows that Cancel drops accepted values as well as
        // refused ones.
        dlg.Item<QSlider>(CDlg_MsnPara::IDC_LOUD)->setValue(0);
        dlg.Item<QPushButton>(plat::ui::IDCANCEL)->click();
    });
    const CData_MsnPara& s = data.m_AllCfg.m_MsnPara[1];
    EXPECT_EQ(s.TaxLimit, before.TaxLimit);
    EXPECT_EQ(s.Loud, before.Loud);
}

TEST_F(MsnParaPageTest, EditionRulesOfTheDialog) {
    appData_->m_nPropMelodyCount = 12;
    appData_->m_nPropMsnTxtLen = 8;
    appData_->m_bPropMsnTax = 0;
    appData_->m_bPropMsnIntern = 0;
    // Twelve items have the indexes 0 to 11, so 15 selects none and the list reads -1. OK must
    // keep the 15 and not store the -1.
    data.m_AllCfg.m_MsnPara[0].Melody = 15;  // beyond the offered items: kept
    CPpS_MsnPara page(&data);
    show(&page);
    edit(page, 0, [](CDlg_MsnPara& dlg) {
        EXPECT_EQ(dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODY)->count(), 12);
        EXPECT_EQ(dlg.Item<QComboBox>(CDlg_MsnPara::IDC_MELODY)->currentIndex(), -1);
        const std::string label = plat::ui::GetDlgItemText(&dlg, CDlg_MsnPara::IDC_NAME_LABEL);
        // The label names the permitted length, so it has to show the 8 of this edition and no 5
        // left over from another length.
        EXPECT_NE(label.find('8'), std::string::npos) << label;
        EXPECT_EQ(label.find('5'), std::string::npos) << label;
        EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_NAME)->maxLength(), 8);
        EXPECT_FALSE(dlg.GetDlgItem(CDlg_MsnPara::IDC_TAXLIMIT)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(CDlg_MsnPara::IDC_DEFLECTION)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(CDlg_MsnPara::IDC_MELODYINTERN)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(CDlg_MsnPara::IDC_LOUDINTERN)->isEnabled());
        // Eight characters, just the permitted length, so the name must arrive uncut.
        dlg.Item<QLineEdit>(CDlg_MsnPara::IDC_NAME)->setText("Zentrale");
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
    });
    EXPECT_EQ(data.m_AllCfg.m_MsnPara[0].Txt, "Zentrale");
    EXPECT_EQ(data.m_AllCfg.m_MsnPara[0].Melody, 15);
}

TEST_F(MsnParaPageTest, EditWithoutSelectionBeeps) {
    CPpS_MsnPara page(&data);
    show(&page);
    // Qt keeps the current item and the selection apart, so both are cleared. With no row to edit,
    // EditMsn beeps and returns without opening a dialog.
    list(page)->setCurrentItem(nullptr);
    list(page)->clearSelection();
    page.EditMsn();
    ASSERT_EQ(ui_.beeps.size(), 1u);
    EXPECT_EQ(ui_.beeps[0], unsigned(plat::ui::MB_ICONHAND));
}
