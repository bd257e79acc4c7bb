/*
 * Tests the pages for the dial filter and the VIP numbers, each a list whose rows are edited in a
 * modal dialog. A test selects a row and presses Return; pressOnRow() then runs the given steps
 * inside the dialog that opens. Afterwards the record and the text of the row are compared, as OK
 * has to change both and Cancel must leave the record alone. Return without a selection and Escape
 * are checked separately, since neither may open or close anything.
 */
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "CDlg_DialFilter.h"
#include "CDlg_DialVip.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_DialFilter.h"
#include "CPpS_DialVip.h"
#include "CfPageFixture.h"
#include "DataExchange.h"
#include "ResourceLibrary.h"

namespace {

// Gives null if the control with this id is of another class.
CListCtrl_RepBar* listOf(plat::ui::PropertyPage& page, int id) {
    return dynamic_cast<CListCtrl_RepBar*>(page.GetDlgItem(id));
}

// Selects a row and presses a key in the list; act runs on any modal dialog.
template <class Dlg>
void pressOnRow(CListCtrl_RepBar* list, int row, Qt::Key key, std::function<void(Dlg&)> act) {
    list->setCurrentItem(list->topLevelItem(row));
    list->window()->activateWindow();
    // Key and focus handling depend on an active window, so this is awaited before the list gets
    // the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list->window()));
    list->setFocus();
    bool ran = false;
    // Queued before the key press, because Return opens a modal dialog and keyClick() comes back
    // after it has closed. The timer fires inside that dialog's event loop, so act must close the
    // dialog.
    QTimer::singleShot(0, [act, &ran] {
        auto* dlg = dynamic_cast<Dlg*>(QApplication::activeModalWidget());
        // Either no dialog is open or it is of another class. `ran` then stays false, which fails
        // the check for Return below.
        if (!dlg) return;
        ran = true;
        act(*dlg);
    });
    QTest::keyClick(list, key);
    // If no dialog came up, the timer is still pending. It has to fire here, while `ran`, which it
    // holds by reference, still exists.
    QApplication::processEvents();
    if (key == Qt::Key_Return) {
        EXPECT_TRUE(ran);
    }
}

}  // namespace

// The filter holds two groups of seven, so entry 7 is the first of the second group. The VIP
// entries 0 and 3 have a number and a name.
class DialListPageTest : public CfPageTest {
protected:
    void SetUp() override {
        CfPageTest::SetUp();
        auto& f = data.m_AllCfg.m_DialFilter;
        f[0].Msn = "0190";
        f[1].Msn = "0900";
        f[7].Msn = "110";
        auto& v = data.m_AllCfg.m_DialVip;
        v[0].Msn = "030123456";
        v[0].Name = "Chefin";
        v[3].Msn = "0172555";
        v[3].Name = "Hausmeister";
    }
};

TEST_F(DialListPageTest, FilterListLabelsAndEditsTheNumbers) {
    CPpS_DialFilter page(&data);
    show(&page);
    shot("CPpS_DialFilter");
    auto* list = listOf(page, CPpS_DialFilter::IDC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 14);
    // The label number starts again at 1 in the second group: row 6 is 7 of the first, row 7 is 1
    // of the second.
    const std::string first = plat::loadResString(270), second = plat::loadResString(271);
    EXPECT_EQ(list->GetItemText(0, 0), plat::cp1252ToQString("  " + first + "1"));
    EXPECT_EQ(list->GetItemText(6, 0), plat::cp1252ToQString("  " + first + "7"));
    EXPECT_EQ(list->GetItemText(7, 0), plat::cp1252ToQString("  " + second + "1"));
    EXPECT_EQ(list->GetItemText(13, 0), plat::cp1252ToQString("  " + second + "7"));
    EXPECT_EQ(list->GetItemText(7, 1), "  110");

    pressOnRow<CDlg_DialFilter>(list, 1, Qt::Key_Return, [this](CDlg_DialFilter& dlg) {
        screenshot(&dlg, "CDlg_DialFilter");
        auto* msn = dlg.Item<QLineEdit>(CDlg_DialFilter::IDC_MSN);
        EXPECT_EQ(msn->text(), "0900");
        EXPECT_EQ(msn->maxLength(), CDlg_DialFilter::MSN_MAX);
        // The edit would cut the text at MSN_MAX, so its limit is raised to let 21 characters
        // reach the check for 20.
        msn->setMaxLength(100);
        msn->setText("123456789012345678901");  // 21 characters
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, plat::ui::DataExchange::TooLongText(20));
        // The refused OK has left the dialog open, so the number can be corrected and confirmed in
        // the same dialog.
        msn->setText("*31#0900");
        dlg.Item<QPushButton>(plat::ui::IDOK)->click();
    });
    EXPECT_EQ(data.m_AllCfg.m_DialFilter[1].Msn, "*31#0900");
    EXPECT_EQ(list->GetItemText(1, 1), "  *31#0900");

    // Leaves through Cancel after an edit, so "4711" must not reach the record.
    pressOnRow<CDlg_DialFilter>(list, 0, Qt::Key_Return, [](CDlg_DialFilter& dlg) {
        dlg.Item<QLineEdit>(CDlg_DialFilter::IDC_MSN)->setText("4711");
        dlg.Item<QPushButton>(plat::ui::IDCANCEL)->click();
    });
    EXPECT_EQ(data.m_AllCfg.m_DialFilter[0].Msn, "0190");
}

TEST_F(DialListPageTest, EscapeIsSwallowedAndNoSelectionBeeps) {
    CPpS_DialFilter filter(&data);
    CPpS_DialVip vip(&data, 0);
    show(&filter);
    show(&vip);
    for (auto [page, id] : {std::pair<plat::ui::PropertyPage*, int>{&filter, CPpS_DialFilter::IDC_LIST},
                            std::pair<plat::ui::PropertyPage*, int>{&vip, CPpS_DialVip::IDC_LIST}}) {
        sheet->SetActivePage(page);
        auto* list = listOf(*page, id);
        // Sent as an own event object, because its accepted state is read afterwards. An event
        // left unaccepted would go on to the parent widgets, and the sheet could close.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        list->setFocus();
        QApplication::sendEvent(list, &esc);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(esc.isAccepted());
        // Clears the current row as well as the selection, so that Return finds no row to edit and
        // answers with a single beep.
        list->setCurrentItem(nullptr);
        list->clearSelection();
        ui_.beeps.clear();
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(ui_.beeps.size(), 1u);
        EXPECT_EQ(ui_.beeps[0], unsigned(plat::ui::MB_ICONHAND));
    }
}

// Runs the same steps with both label rules. Rows count from 0 in the label, so row 3 is v3, or k3
// with the property set, and in that case page and dialog also take other titles from the
// resources.
TEST_F(DialListPageTest, VipListAndDialogWithTheLabelRule) {
    for (int labelK : {0, 1}) {
        appData_->m_bPropVipLabelK = labelK;
        // Set again in each pass, as the first one has stored "Hausdienst" here.
        data.m_AllCfg.m_DialVip[3].Name = "Hausmeister";
        CPpS_DialVip page(&data, labelK ? 213 : 0);
        show(&page);
        if (labelK) {
            EXPECT_EQ(page.windowTitle(), plat::cp1252ToQString(plat::loadResString(213)));
            EXPECT_EQ(sheet->GetTabControl()->tabText(sheet->GetPageIndex(&page)), page.windowTitle());
        } else {
            shot("CPpS_DialVip");
        }
        auto* list = listOf(page, CPpS_DialVip::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 10);
        EXPECT_EQ(list->GetItemText(3, 0), labelK ? " k3" : " v3");
        EXPECT_EQ(list->GetItemText(3, 2), "  Hausmeister");
        pressOnRow<CDlg_DialVip>(list, 3, Qt::Key_Return, [this, labelK](CDlg_DialVip& dlg) {
            if (labelK) {
                EXPECT_EQ(dlg.windowTitle(), plat::cp1252ToQString(plat::loadResString(214)));
            } else {
                screenshot(&dlg, "CDlg_DialVip");
            }
            EXPECT_EQ(plat::ui::GetDlgItemText(&dlg, CDlg_DialVip::IDC_LABEL), labelK ? "k3" : "v3");
            EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_DialVip::IDC_NAME)->text(), "Hausmeister");
            dlg.Item<QLineEdit>(CDlg_DialVip::IDC_MSN)->setText("0172999");
            dlg.Item<QLineEdit>(CDlg_DialVip::IDC_NAME)->setText(labelK ? "Pforte" : "Hausdienst");
            dlg.Item<QPushButton>(plat::ui::IDOK)->click();
        });
        EXPECT_EQ(data.m_AllCfg.m_DialVip[3].Msn, "0172999");
        EXPECT_EQ(data.m_AllCfg.m_DialVip[3].Name, labelK ? "Pforte" : "Hausdienst");
        EXPECT_EQ(list->GetItemText(3, 1), "  0172999");
        // Frees the sheet for the page of the next pass before this one is destroyed.
        sheet->RemovePage(&page);
    }
}
