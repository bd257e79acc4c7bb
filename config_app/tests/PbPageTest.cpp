/*
 * Tests the phone book page, its entry, find, conversion and import dialogs, and the page that
 * starts transfers, by driving real widgets and comparing data, rows and texts. The fixture
 * registers itself as the application's host, so status texts, transfers, save questions and
 * reloads triggered by the pages end up in its own members. Modal dialogs are operated by a timer
 * script that has to exist before the call that opens them, because that call blocks. Expected
 * strings are mostly Windows-1252 bytes, as the data holds them, and are converted at the Qt
 * boundary.
 */
#include <sys/stat.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppUiFixture.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "CData_Edition.h"
#include "CDlg_DialName.h"
#include "CDlg_Find.h"
#include "CDlg_Import_NameMsn.h"
#include "CDlg_Import_NameMsn_Ex.h"
#include "CDlg_NumberConvert.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_Comm.h"
#include "CPpS_DialName.h"
#include "CfHost.h"
#include "Cp1252.h"
#include "PropertySheet.h"
#include "TextCodec.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

// The index is the count before insertion, so the first entry gets 0 and the next 1. Code that
// looks up the newest entry as count - 1 relies on this. The list receives a raw pointer and
// nothing here deletes it.
void AddEntry(CData_All& data, const std::string& name, const std::string& number) {
    auto* e = new CData_DialName;
    e->SetIndex(int(data.m_AllDialName.GetCount()));
    e->Name = name;
    e->MsnExt = number;
    data.m_AllDialName.Lst().Insert(e);
}

// Returns the names in the list's current order, so a comparison with the result checks sorting as
// well as content. The cast is dereferenced unchecked: each element has to be a CData_DialName.
std::vector<std::string> Names(CData_All& data) {
    std::vector<std::string> out;
    CData_LstData& lst = data.m_AllDialName.Lst();
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) out.push_back(dynamic_cast<CData_DialName*>(p)->Name);
    return out;
}

// Runs each modal dialog of type T that opens with the next step.
template <class T>
class ModalScript {
public:
    // A modal dialog runs its own event loop, and this timer keeps firing inside it. That is how a
    // step can act while the test itself is blocked in the call that opened the dialog. The lambda
    // captures this, so the object has to outlive the dialogs it serves.
    explicit ModalScript(std::deque<std::function<void(T*)>> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("scripted").toBool()) return;
            // The mark is set before the step runs, so later ticks ignore this dialog instance. A
            // step therefore has to close its dialog itself, or the modal loop goes on with nobody
            // left to end it.
            dlg->setProperty("scripted", true);
            ++opened;
            // A dialog beyond the script is rejected rather than left open. The test then fails on
            // the value of opened instead of hanging.
            if (steps_.empty()) {
                dlg->reject();
                return;
            }
            // The step is taken off the queue before it runs, because it may spin the event loop
            // and let the timer fire again for another dialog.
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step(dlg);
        });
        // Polls every 5 ms, since nothing announces to the script that a dialog has opened.
        timer_.start(5);
    }
    // Counts the dialogs seen, including those rejected because the script had run out.
    int opened = 0;

private:
    std::deque<std::function<void(T*)>> steps_;
    QTimer timer_;
};

// Clicking OK runs the dialog's handler before click() returns. The caller can therefore check at
// once whether the dialog closed or refused the input.
void TypeEntry(CDlg_DialName* dlg, const char* name, const char* number) {
    dlg->Item<QLineEdit>(CDlg_DialName::IDC_NAME)->setText(name);
    dlg->Item<QLineEdit>(CDlg_DialName::IDC_MSN)->setText(number);
    dlg->Item<QPushButton>(IDOK)->click();
}

}  // namespace

class PbPageTest : public AppUiTest, public CfHost {
protected:
    // The host and the current data are set after the base fixture is up and withdrawn in TearDown
    // before the base goes down, so neither registration outlives the objects behind it.
    void SetUp() override {
        AppUiTest::SetUp();
        SetCfHost(this);
        CData_All::SetCurrent(&data_);
    }
    void TearDown() override {
        // The sheet goes first, while the page it was given still exists. Both are gone before the
        // data the page was built on is withdrawn.
        sheet_.reset();
        page_.reset();
        CData_All::SetCurrent(nullptr);
        SetCfHost(nullptr);
        AppUiTest::TearDown();
    }
    // Keeps the last text for each pane id, so a test sees the final state and not how often it
    // was set.
    int SetStatusText(unsigned id, const std::string& text) override {
        status_[id] = text;
        return 1;
    }
    // The comma expression records the call and then yields 1. The order of the entries in calls_
    // is what the transfer and import tests compare.
    int DoRxCfg() override { return calls_.push_back("RxCfg"), 1; }
    int DoTxCfg() override { return calls_.push_back("TxCfg"), 1; }
    int DoRxDialName() override { return calls_.push_back("RxDialName"), 1; }
    int DoTxDialName() override { return calls_.push_back("TxDialName"), 1; }
    // Answers with saveAnswer_; false plays the user who cancels the save question.
    bool SaveModified() override { return calls_.push_back("SaveModified"), saveAnswer_; }
    // Import tests run without a page, hence the null check. With a page, activating it again
    // makes it take up the changed data.
    void MoveDataDocToView() override {
        calls_.push_back("Reload");
        if (page_) page_->OnSetActive();
    }

    // The page in a sheet, shown.
    void ShowPage() {
        // The sheet gets a plain pointer and page_ keeps ownership. list_ points into the page, so
        // it is valid only as long as page_ is.
        page_ = std::make_unique<CPpS_DialName>(&data_);
        sheet_ = std::make_unique<plat::ui::PropertySheet>();
        ASSERT_TRUE(sheet_->AddPage(page_.get()));
        sheet_->resize(sheet_->sizeHint());
        sheet_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet_.get()));
        list_ = page_->List();
        ASSERT_NE(list_, nullptr);
    }
    // A key press with this text, as the focused list receives it.
    void Type(const char* cp1252) {
        list_->setFocus();
        // The character travels solely in the event's text, with no key code, which lets a test
        // type a letter such as \xE4 independently of the keyboard layout. sendEvent delivers
        // synchronously, so the selection can be checked right afterwards.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, plat::cp1252ToQString(cp1252));
        QApplication::sendEvent(list_, &press);
    }
    // Cell texts come back as displayed, so expected values carry the two leading blanks, as in "
    // Anna Berg".
    std::string Row(int row, int col = 0) const { return plat::qStringToCp1252(list_->GetItemText(row, col)); }
    // The row is the position on screen after sorting, not the order in which entries were added.
    void Select(int row) { list_->setCurrentItem(list_->topLevelItem(row)); }

    CData_All data_;
    std::unique_ptr<CPpS_DialName> page_;
    std::unique_ptr<plat::ui::PropertySheet> sheet_;
    CListCtrl_RepBar* list_ = nullptr;
    std::map<unsigned, std::string> status_;
    std::vector<std::string> calls_;
    bool saveAnswer_ = true;
};

// Zora is added first but expected in the last row. The item data has to equal the row number,
// which holds only if the entries' indexes follow the sorted order and not the order of insertion.
TEST_F(PbPageTest, ShowsTheSortedBookAndItsCount) {
    AddEntry(data_, "Zora Weiss", "0301234");
    AddEntry(data_, "Anna Berg", "0899876");
    AddEntry(data_, "Miller, John", "*31#");
    ShowPage();
    ASSERT_EQ(list_->GetItemCount(), 3);
    EXPECT_EQ(Row(0), "  Anna Berg");
    EXPECT_EQ(Row(0, 1), "  0899876");
    EXPECT_EQ(Row(2), "  Zora Weiss");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_->GetItemData(row), uintptr_t(row));
    // A hex escape swallows all hex digits that follow it. \xE4 ends here because g is not one;
    // before a letter from a to f the literal would have to be split.
    EXPECT_EQ(status_[500], "Eintr\xE4ge: 3");
}

TEST_F(PbPageTest, ScreenshotOfAReceivedBook) {
    // Set before the page is built. MsnGo counts from 1 and MsnPara from 0, so entries with msnGo
    // 1 refer to the parameters filled below at index 0.
    appData_->m_bPropMsnGo = 1;
    data_.m_AllCfg.m_MsnPara[0].Msn = "4711";
    data_.m_AllCfg.m_MsnPara[0].Txt = "B\xFCro";
    const struct {
        const char* name;
        const char* number;
        int loud, melody, msnGo;
    } entries[] = {
        {"Praxis Dr. Lang", "0301234567", 3, 0, 0}, {"\xD6zt\xFCrk, Mehmet", "01761234567", 5, 2, 1},
        {"Anna Berg", "0899876", 3, 1, 0},          {"Hausmeister", "**21", 6, 4, 2},
        {"Zora Weiss", "004930123456789", 2, 0, 1}, {"Bank", "08001234", 3, 0, 0},
        {"Miller, John", "*31#", 4, 7, 0},          {"Kita Sonnenschein", "0301112233", 3, 3, 1},
    };
    for (const auto& e : entries) {
        AddEntry(data_, e.name, e.number);
        // Finds the entry just added: after the first insertion the count is 1, so index 0 is
        // looked up. This has to happen before the page is shown and the book sorted.
        auto* rec =
            dynamic_cast<CData_DialName*>(data_.m_AllDialName.Lst().Find(int(data_.m_AllDialName.GetCount()) - 1));
        rec->Loud = e.loud;
        rec->MelodyExt = e.melody;
        rec->MsnGo = e.msnGo;
    }
    ShowPage();
    Select(2);
    screenshot(sheet_.get(), "CPpS_DialName");
    EXPECT_EQ(page_->ShownCount(), 8);
}

// The list keeps one blank row even without entries, so its item count is 1 while ShownCount
// reports 0. Code that needs the number of entries cannot use the row count.
TEST_F(PbPageTest, EmptyBookShowsOneEmptyRowCountedAsNone) {
    ShowPage();
    EXPECT_EQ(list_->GetItemCount(), 1);
    EXPECT_EQ(page_->ShownCount(), 0);
    EXPECT_EQ(status_[500], "Eintr\xE4ge: 0");
    for (unsigned id : {3101u, 3102u, 5506u}) {
        // Each of the three commands has to leave the book alone and beep once, which adds up to
        // the three beeps checked after the loop.
        page_->OnCommand(id);
        EXPECT_EQ(data_.m_AllDialName.GetCount(), 0u);
    }
    EXPECT_EQ(ui_.beeps.size(), 3u);  // edit, delete and conversion need an entry
}

// Sorted, the rows are Anna, Bert, Zora. Deleting row 0 tells the two orders apart: by row Anna
// goes, by order of insertion it would be Zora.
TEST_F(PbPageTest, EditAndDeleteTakeTheEntryOfTheRow) {
    AddEntry(data_, "Zora", "1");  // index 0, shown last
    AddEntry(data_, "Bert", "2");
    AddEntry(data_, "Anna", "3");
    ShowPage();
    Select(1);  // Bert
    // Set up before OnEdit, which does not return until the dialog is closed.
    ModalScript<CDlg_DialName> script({[](CDlg_DialName* dlg) {
        EXPECT_EQ(dlg->Item<QLineEdit>(CDlg_DialName::IDC_NAME)->text(), "Bert");
        TypeEntry(dlg, "Berta", "22");
    }});
    page_->OnEdit();
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Anna", "Berta", "Zora"}));
    EXPECT_EQ(Row(1), "  Berta");

    Select(0);
    page_->OnDelete();  // no question
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Berta", "Zora"}));
    EXPECT_EQ(list_->GetItemCount(), 2);
    EXPECT_EQ(status_[500], "Eintr\xE4ge: 2");
}

// One call to OnNew opens a fresh dialog after each accepted entry. Two entries and one cancel
// therefore make three dialogs, and with Mara the book ends at three entries.
TEST_F(PbPageTest, NewOpensTheDialogUntilCancel) {
    AddEntry(data_, "Mara", "5");
    ShowPage();
    ModalScript<CDlg_DialName> script({
        [](CDlg_DialName* dlg) { TypeEntry(dlg, "Zeno", "77"); },
        [](CDlg_DialName* dlg) { TypeEntry(dlg, "Abel", "88"); },
        [](CDlg_DialName* dlg) { dlg->Item<QPushButton>(IDCANCEL)->click(); },
    });
    page_->OnNew();
    EXPECT_EQ(script.opened, 3);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Abel", "Mara", "Zeno"}));
    EXPECT_EQ(Row(0), "  Abel");
    EXPECT_EQ(status_[500], "Eintr\xE4ge: 3");
}

TEST_F(PbPageTest, NewStopsAtTheLimit) {
    // The names run from N1000 to N1248, all of the same width, so text order equals numeric
    // order. With 249 entries there is room for exactly one more before the limit of 250.
    for (int i = 0; i < 249; ++i) AddEntry(data_, "N" + std::to_string(1000 + i), std::to_string(i + 1));
    ShowPage();
    // A single step without a cancel is enough here, because the full book has to end the loop by
    // itself.
    ModalScript<CDlg_DialName> script({[](CDlg_DialName* dlg) { TypeEntry(dlg, "Last", "250"); }});
    page_->OnNew();
    EXPECT_EQ(script.opened, 1);  // full after the first: no further dialog
    EXPECT_EQ(data_.m_AllDialName.GetCount(), 250u);
    EXPECT_EQ(status_[500], "Eintr\xE4ge: 250");
    EXPECT_FALSE(page_->IsCommandEnabled(3100));

    page_->OnNew();
    // Gives the 5 ms timer time to notice a dialog that should not be there. The script is empty
    // by now, so such a dialog would be rejected and opened would become 2.
    QTest::qWait(20);
    EXPECT_EQ(script.opened, 1);
    // The caller owns the returned menu. At the limit the command for a new entry is disabled
    // while deleting stays possible, since that is the way to make room again.
    std::unique_ptr<QMenu> menu(page_->BuildContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(plat::ui::findCommand(menu.get(), 3100)->isEnabled());
    EXPECT_TRUE(plat::ui::findCommand(menu.get(), 3102)->isEnabled());
}

// Without entries only the new command (3100) is usable; edit, delete, find (5508) and conversion
// (5506) are greyed.
TEST_F(PbPageTest, ContextMenuOfAnEmptyBook) {
    ShowPage();
    std::unique_ptr<QMenu> menu(page_->BuildContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(plat::ui::findCommand(menu.get(), 3100)->isEnabled());
    for (unsigned id : {3101u, 3102u, 5508u, 5506u}) EXPECT_FALSE(plat::ui::findCommand(menu.get(), id)->isEnabled());
}

TEST_F(PbPageTest, EntryDialogRefusesAnEmptyName) {
    ShowPage();
    // OK with an empty name must leave the dialog open, show text 295 under the dialog's own title
    // and put the focus back on the name field. The final cancel is what lets OnNew return.
    ModalScript<CDlg_DialName> script({[this](CDlg_DialName* dlg) {
        TypeEntry(dlg, "", "123");
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, plat::loadResString(295));
        EXPECT_EQ(ui_.shown[0].caption, plat::qStringToCp1252(dlg->windowTitle()));
        EXPECT_EQ(dlg->focusWidget(), dlg->Item<QLineEdit>(CDlg_DialName::IDC_NAME));
        dlg->Item<QPushButton>(IDCANCEL)->click();
    }});
    page_->OnNew();
    EXPECT_EQ(data_.m_AllDialName.GetCount(), 0u);
}

TEST_F(PbPageTest, TypeAheadFindsEitherCase) {
    for (const char* name : {"anna", "Bert", "Berta", "\xC4rger", "1A", "Otto"}) AddEntry(data_, name, "1");
    ShowPage();
    // Read after the page is shown, when the book is in display order. Rows are looked up by name
    // instead of being written down, so the test does not depend on where the umlaut sorts.
    std::vector<std::string> sorted = Names(data_);
    auto rowOf = [&](const std::string& name) {
        return int(std::find(sorted.begin(), sorted.end(), name) - sorted.begin());
    };
    struct Case {
        const char* typed;
        const char* selected;
    };
    // The cases build on one another, each search starting from the row the previous one selected:
    // b finds Bert, b again moves on to Berta, and B returns to Bert.
    const Case cases[] = {
        {"A", "anna"},        {"b", "Bert"}, {"b", "Berta"}, {"B", "Bert"},  // wraps back
        {"\xE4", "\xC4rger"}, {"1", "1A"},   {"o", "Otto"},
    };
    sheet_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet_.get()));
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(list_->GetSelectedRow(), rowOf(c.selected)) << c.typed;
    }
    const int before = list_->GetSelectedRow();
    Type("x");  // no match: the row after the selected one
    // The modulo covers a selection in the last of the six rows: from row 5, x leads to row 0 and
    // the following 2 to row 1.
    EXPECT_EQ(list_->GetSelectedRow(), (before + 1) % 6);
    Type("2");  // a digit finds only that digit
    EXPECT_EQ(list_->GetSelectedRow(), (before + 2) % 6);
    EXPECT_EQ(list_->topLevelItem(0)->text(0), "  1A");
}

TEST_F(PbPageTest, FindSearchesNamesAndNumbersBothWays) {
    AddEntry(data_, "Anna", "0301");
    AddEntry(data_, "Bert", "0402");
    AddEntry(data_, "Carl", "0303");
    ShowPage();
    // The find dialog is modeless: the command returns at once and the test goes on working with
    // page and dialog side by side, so no ModalScript is needed.
    page_->OnCommand(5508);
    CDlg_Find* find = page_->FindDialog();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    auto* next = find->Item<QPushButton>(CDlg_Find::IDC_FIND_NEXT);
    EXPECT_FALSE(next->isEnabled());
    // 030 occurs in the numbers of Anna (0301) and Carl (0303) but not in Bert's 0402, so the hits
    // are rows 0 and 2.
    find->Item<QLineEdit>(CDlg_Find::IDC_TEXT)->setText("030");
    EXPECT_TRUE(next->isEnabled());
    screenshot(find, "CDlg_Find");
    // The search starts beside the selected row, not on it. From Anna the first hit is Carl,
    // although Anna matches too.
    Select(0);
    next->click();
    EXPECT_EQ(list_->GetSelectedRow(), 2);  // Carl 0303
    next->click();
    EXPECT_EQ(list_->GetSelectedRow(), 0);  // wraps to Anna
    // From row 0 a backward search wraps to the end and meets Carl in row 2. The direction stays
    // set for the searches that follow.
    find->Item<QRadioButton>(CDlg_Find::IDC_BACKWARDS)->click();
    next->click();
    EXPECT_EQ(list_->GetSelectedRow(), 2);
    find->Item<QLineEdit>(CDlg_Find::IDC_TEXT)->setText("rt");
    next->click();
    EXPECT_EQ(list_->GetSelectedRow(), 1);  // Bert, case-sensitive substring
    EXPECT_TRUE(ui_.shown.empty());
    find->Item<QLineEdit>(CDlg_Find::IDC_TEXT)->setText("zzz");
    next->click();
    EXPECT_EQ(list_->GetSelectedRow(), 1);  // not found: the row stays, and the user is told
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "\"zzz\" wurde nicht gefunden.");
    EXPECT_EQ(ui_.shown[0].caption, "Suchen");
    // Closing makes the page forget the dialog, so the pointer held here must not be used any
    // more.
    find->Item<QPushButton>(CDlg_Find::IDC_CLOSE)->click();
    EXPECT_EQ(page_->FindDialog(), nullptr);
}

TEST_F(PbPageTest, TheFoundRowShowsWhileTheFindDialogIsActive) {
    for (const char* name : {"Anna", "Bert", "Carl", "Dora", "Emil"}) AddEntry(data_, name, "0301");
    ShowPage();
    page_->OnCommand(5508);
    CDlg_Find* find = page_->FindDialog();
    ASSERT_NE(find, nullptr);
    // The two options the search does not use are shown disabled.
    for (int id : {CDlg_Find::IDC_FLAG1, CDlg_Find::IDC_FLAG2}) EXPECT_FALSE(find->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(plat::qStringToCp1252(find->Item<QAbstractButton>(CDlg_Find::IDC_FLAG2)->text()),
              plat::Utf8ToCp1252("Groß-/Kleinschreibung"));
    find->activateWindow();
    auto* edit = find->Item<QLineEdit>(CDlg_Find::IDC_TEXT);
    edit->setFocus();
    edit->setText("Dor");
    find->Item<QPushButton>(CDlg_Find::IDC_FIND_NEXT)->click();
    ASSERT_EQ(list_->GetSelectedRow(), 3);
    // The focus is the active find dialog's, not the list's (the offscreen
    // platform activates no window, so the list gives it up here).
    list_->clearFocus();
    ASSERT_FALSE(list_->hasFocus());
    // The row is drawn selected although the list is not in the active window.
    const QImage shown = list_->viewport()->grab().toImage();
    const QRect row = list_->visualItemRect(list_->topLevelItem(3));
    const QColor highlight = list_->palette().color(QPalette::Active, QPalette::Highlight);
    // The sample lies two pixels from the right edge, beyond the short name, so it hits background
    // and not text. Row 1, sampled at the same x, is the counter-check that the colour comes from
    // the selection.
    EXPECT_EQ(shown.pixelColor(row.right() - 2, row.center().y()), highlight);
    EXPECT_NE(shown.pixelColor(row.right() - 2, list_->visualItemRect(list_->topLevelItem(1)).center().y()), highlight);

    // The page with the find dialog over it, as the user sees both.
    QImage image = sheet_->grab().toImage();
    QPainter painter(&image);
    const QImage dialog = find->grab().toImage();
    // Places the dialog in the lower right corner of the page with a margin of 8 pixels.
    const QPoint at(image.width() - dialog.width() - 8, image.height() - dialog.height() - 8);
    painter.drawImage(at, dialog);
    painter.setPen(Qt::darkGray);
    // drawRect with a one-pixel pen covers one pixel more than the given width. For a dialog 100
    // wide at x = 50 the frame runs from 49 to 150, just outside its columns 50 to 149.
    painter.drawRect(QRect(at - QPoint(1, 1), dialog.size() + QSize(1, 1)));
    // The painter has to finish with the image before it is saved.
    painter.end();
    // QImage::save does not create missing directories.
    QDir().mkpath(TVX_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(TVX_SCREENSHOT_DIR) + "/FindWithHit.png"));
}

// Both passes share one entry, first with MSN selection and 12 melodies, then without it and with
// 22. The dialog is built by hand with Create and OnInitDialog instead of being run modally, so no
// script is involved.
TEST_F(PbPageTest, EntryDialogFieldsAndEditionRules) {
    AddEntry(data_, "Anna", "0301");
    auto* entry = dynamic_cast<CData_DialName*>(data_.m_AllDialName.Lst().Find(0));
    entry->Loud = 5;
    entry->MelodyExt = 1;
    entry->MsnGo = 2;
    // Index 1 is the second MSN. It appears as item 2 of the combo box, because item 0 is the
    // general choice from text 282, and the entry's MsnGo of 2 selects it.
    data_.m_AllCfg.m_MsnPara[1].Msn = "4711";
    data_.m_AllCfg.m_MsnPara[1].Txt = "B\xFCro";
    struct Case {
        int msnGo;
        int melodyCount;
    };
    for (const Case c : {Case{1, 12}, Case{0, 22}}) {
        appData_->m_bPropMsnGo = c.msnGo;
        appData_->m_nPropMelodyCount = c.melodyCount;
        CDlg_DialName dlg(entry, &data_);
        ASSERT_TRUE(dlg.Create());
        dlg.OnInitDialog();
        auto* melody = dlg.Item<QComboBox>(CDlg_DialName::IDC_MELODY);
        auto* msn = dlg.Item<QComboBox>(CDlg_DialName::IDC_MSNGO);
        EXPECT_EQ(dlg.Item<QSlider>(CDlg_DialName::IDC_LOUD)->value(), 5);
        EXPECT_EQ(dlg.Item<QSlider>(CDlg_DialName::IDC_LOUD)->maximum(), 6);
        EXPECT_EQ(melody->count(), c.melodyCount <= 12 ? 12 : 22);
        EXPECT_EQ(melody->currentIndex(), 1);
        // Each melody reads as the list's column names it.
        CData_DialName probe;
        for (int v = 0; v < melody->count(); ++v) {
            probe.MelodyExt = v;
            const std::string item = plat::qStringToCp1252(melody->itemText(v));
            // Values 0 and 1 read the same in list and dialog. From 2 on the list shows just a
            // number and the dialog puts "Melodie " before it, so value 2 is "Melodie 1".
            EXPECT_EQ(item, v < 2 ? probe.GetText(3) : "Melodie " + probe.GetText(3)) << v;
        }
        EXPECT_EQ(melody->itemText(0), "aus");
        EXPECT_EQ(melody->itemText(2), "Melodie 1");
        if (c.msnGo) {
            // Ten MSNs plus the general choice in front give 11 items.
            ASSERT_EQ(msn->count(), 11);
            EXPECT_EQ(plat::qStringToCp1252(msn->itemText(0)), plat::loadResString(282));
            EXPECT_EQ(msn->itemText(1), "MSN-1");
            EXPECT_EQ(msn->itemText(2), plat::cp1252ToQString(data_.GetMsnText(1)) + " (4711)");
            EXPECT_EQ(msn->itemText(10), "MSN10");
            EXPECT_EQ(msn->currentIndex(), 2);
            dlg.show();
            screenshot(&dlg, "CDlg_DialName");
        } else {
            EXPECT_FALSE(msn->isEnabled());
            EXPECT_EQ(msn->currentIndex(), -1);
        }
        dlg.Item<QSlider>(CDlg_DialName::IDC_LOUD)->setValue(2);
        // Passing true moves the values from the controls into the entry. In the second pass the
        // MSN box has index -1, which must not be written over the stored 2.
        ASSERT_TRUE(dlg.UpdateData(true));
        EXPECT_EQ(entry->Loud, 2);
        EXPECT_EQ(entry->MsnGo, 2);  // no selection keeps the value
        // Restores the value that the next pass expects to find on the slider.
        entry->Loud = 5;
    }
}

// Both length limits are exclusive. With longer than 2 and shorter than 6, the three digits of 301
// become 0301, while 12 (length 2) and 123456 (length 6) stay as they are.
TEST_F(PbPageTest, NumberConversionFromThePage) {
    AddEntry(data_, "Anna", "301");
    AddEntry(data_, "Bert", "12");
    AddEntry(data_, "Carl", "123456");
    ShowPage();
    ModalScript<CDlg_NumberConvert> script({[](CDlg_NumberConvert* dlg) {
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_NumberConvert::IDC_LONGER)->currentText(), "2");
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_NumberConvert::IDC_SHORTER)->currentText(), "6");
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_NumberConvert::IDC_CUT)->currentText(), "1");
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_NumberConvert::IDC_CUT)->itemText(0), "1");
        EXPECT_FALSE(dlg->Item<QComboBox>(CDlg_NumberConvert::IDC_CUT)->isEnabled());
        screenshot(dlg, "CDlg_NumberConvert");
        dlg->Item<QLineEdit>(CDlg_NumberConvert::IDC_PREFIX)->setText("0");
        dlg->Item<QPushButton>(IDOK)->click();
    }});
    page_->OnCommand(5506);
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(Row(0, 1), "  0301");
    EXPECT_EQ(Row(1, 1), "  12");
    EXPECT_EQ(Row(2, 1), "  123456");
}

TEST_F(PbPageTest, NumberConversionDialogEnablesByMode) {
    CDlg_NumberConvert dlg("Telefonbuch", nullptr, 0, 26);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_TRUE(dlg.windowTitle().endsWith(" : Telefonbuch"));
    struct Case {
        int radio;
        bool prefix, cut, longer, shorter;
    };
    // The radio ids are consecutive and the mode is the distance from the first, so 4803 gives
    // mode 2. Each mode enables just the fields it uses: 4803 takes the cut length and the lower
    // limit, but neither prefix nor upper limit.
    for (const Case c : {Case{4801, true, false, true, true}, Case{4802, true, false, false, false},
                         Case{4803, false, true, true, false}}) {
        dlg.Item<QRadioButton>(c.radio)->click();
        EXPECT_EQ(dlg.m_nMode, c.radio - 4801);
        EXPECT_EQ(dlg.GetDlgItem(4811)->isEnabled(), c.prefix) << c.radio;
        EXPECT_EQ(dlg.GetDlgItem(4821)->isEnabled(), c.cut) << c.radio;
        EXPECT_EQ(dlg.GetDlgItem(4831)->isEnabled(), c.longer) << c.radio;
        EXPECT_EQ(dlg.GetDlgItem(4841)->isEnabled(), c.shorter) << c.radio;
    }
}

class ImportDialogTest : public PbPageTest {
protected:
    // Brings the dialog up without a modal loop, so the test can fill it in, click OK and inspect
    // it in sequence.
    static void Open(CDlg_ImportBase& dlg) {
        ASSERT_TRUE(dlg.Create());
        dlg.OnInitDialog();
        dlg.show();
    }
    std::string WriteFile(const std::string& bytes) {
        // The name comes from the running test, so tests do not disturb each other's files. A
        // second call within one test overwrites the first file, and the earlier import has to be
        // finished by then.
        const std::string path = std::string(TVX_SCREENSHOT_DIR) + "/../import-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // Binary mode keeps the line ends exactly as given, be it a bare \r or \r\n. The temporary
        // stream is closed at the end of the statement, so the file is complete when the path is
        // returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ImportDialogTest, SimpleImportReplacesTheBook) {
    AddEntry(data_, "Old", "1");
    const std::string path = WriteFile("Name\tFirma\tNummer\rZora\tx\t99\rAnna\ty\t12\r");
    CDlg_Import_NameMsn dlg(&data_);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    screenshot(&dlg, "CDlg_Import_NameMsn");
    // The answer to the file dialog has to be queued before the click that asks for it.
    ui_.filePaths.push_back(path);
    dlg.Item<QPushButton>(CDlg_Import_NameMsn::IDC_BROWSE)->click();
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    EXPECT_EQ(ui_.fileDialogs[0].defaultExt, "txt");
    EXPECT_EQ(ui_.fileDialogs[0].filter, plat::loadResString(430));
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_FIRST_LINE)->setText("2");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Anna", "Zora"}));
    // The save question comes before the book is replaced and the view is reloaded afterwards.
    EXPECT_EQ(calls_, (std::vector<std::string>{"SaveModified", "Reload"}));
}

TEST_F(ImportDialogTest, FileThatCannotBeOpenedKeepsTheBook) {
    AddEntry(data_, "Old", "1");
    CDlg_Import_NameMsn dlg(&data_);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_PATH)->setText("/nonexistent/book.txt");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find("/nonexistent/book.txt"), std::string::npos);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Old"}));
    // The file is opened before the user is asked about saving, so a bad path raises no save
    // question.
    EXPECT_TRUE(calls_.empty());
}

TEST_F(ImportDialogTest, CancelledSaveQuestionImportsNothing) {
    AddEntry(data_, "Old", "1");
    saveAnswer_ = false;
    CDlg_Import_NameMsn dlg(&data_);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    // The line is a valid record, with name A and number 1 in column 3. The refused save question
    // is thus the one thing that keeps Old in the book.
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_PATH)->setText(QString::fromStdString(WriteFile("A\tx\t1\r")));
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Old"}));
}

TEST_F(ImportDialogTest, ExtendedImportWithRangeChecks) {
    const std::string path = WriteFile("Anna\t11\tBert\t22\r");
    CDlg_Import_NameMsn_Ex dlg(&data_);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    screenshot(&dlg, "CDlg_Import_NameMsn_Ex");
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_PATH)->setText(QString::fromStdString(path));
    // The same dialog is used twice: 0 is out of range and must be refused with one message,
    // leaving the dialog open and the book empty, before the valid values go in.
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_MAX_ENTRIES)->setText("0");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(dlg.isVisible());  // refused: 1..250
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_TRUE(data_.IsDialNameEmpty());

    dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_MAX_ENTRIES)->setText("250");
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_NUMBER_COLUMN)->setText("2");
    // Two columns per record split the single line of four columns into two records, Anna 11 and
    // Bert 22.
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_COLUMNS_PER_RECORD)->setText("2");
    // The ids of the name columns are consecutive, so this sets the second to fourth to 0 and the
    // name comes from the first alone.
    for (int k = 1; k < 4; ++k) dlg.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_NAME_COLUMN_1 + k)->setText("0");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Anna", "Bert"}));
}

TEST_F(ImportDialogTest, AnImportThatTakesNoEntryKeepsTheBookAndSaysSo) {
    AddEntry(data_, "Old", "1");
    // Name TAB number, with the default number column 3.
    const std::string path = WriteFile("Anna\t0301\r\nBert\t0402\r\n");
    CDlg_Import_NameMsn dlg(&data_);
    Open(dlg);
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_PATH)->setText(QString::fromStdString(path));
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(ui_.shown.size(), 1u);
    // Both lines have two columns, so column 3 yields no number and both count as skipped. The
    // expected text is written in UTF-8 here and converted, because messages are held in
    // Windows-1252.
    EXPECT_NE(ui_.shown[0].text.find(plat::Utf8ToCp1252("wurde kein Eintrag übernommen (2 Zeilen ohne Name oder "
                                                        "Nummer in den gewählten Spalten). Das Telefonbuch bleibt "
                                                        "unverändert.")),
              std::string::npos)
        << ui_.shown[0].text;
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Old"}));
    EXPECT_TRUE(calls_.empty());  // no save question either

    // Cleared so that the size check below counts the message of the second attempt alone.
    ui_.shown.clear();
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_PATH)->setText(QString::fromStdString(WriteFile("")));
    dlg.Item<QPushButton>(IDOK)->click();
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find(plat::Utf8ToCp1252("wurde kein Eintrag übernommen (ab der ersten Zeile steht "
                                                        "nichts darin). Das Telefonbuch bleibt unverändert.")),
              std::string::npos)
        << ui_.shown[0].text;
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Old"}));
}

TEST_F(ImportDialogTest, ChoosingTheOwnExportProposesItsColumnsAndTheReportCounts) {
    AddEntry(data_, "Old", "1");
    // Two columns make the dialog propose column 2 for the number. The last line has no second
    // column, which gives two entries taken and one line skipped.
    const std::string path = WriteFile("Anna M\xFCller\t0301\r\nBert\t0402\r\nnur ein Name\r\n");
    CDlg_Import_NameMsn dlg(&data_);
    Open(dlg);
    ui_.filePaths.push_back(path);
    dlg.Item<QPushButton>(CDlg_Import_NameMsn::IDC_BROWSE)->click();
    EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_NUMBER_COLUMN)->text(), "2");
    EXPECT_EQ(dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_NAME_COLUMN)->text(), "1");
    dlg.Item<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"Anna M\xFCller", "Bert"}));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::Utf8ToCp1252("2 Einträge übernommen, 1 Zeile übersprungen."));
    // The type combines several flags, so it is masked down to the icon bits before comparing.
    EXPECT_EQ(ui_.shown[0].type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONINFORMATION));

    // A file with three columns keeps the default.
    CDlg_Import_NameMsn_Ex ext(&data_);
    Open(ext);
    // The file now has three columns, so the number column has to stay at 3.
    ui_.filePaths.push_back(WriteFile("Anna\tFirma\t0301\r"));
    ext.Item<QPushButton>(CDlg_Import_NameMsn_Ex::IDC_BROWSE)->click();
    EXPECT_EQ(ext.Item<QLineEdit>(CDlg_Import_NameMsn_Ex::IDC_NUMBER_COLUMN)->text(), "3");
}

TEST_F(ImportDialogTest, ScreenshotOfTheReport) {
    // The file is UTF-8 with a byte order mark. The ö of the first name exists in Windows-1252 and
    // becomes \xF6; U+0141 does not, so it is dropped from the name and listed in the report.
    const std::string path = WriteFile(
        "\xEF\xBB\xBFName\tNummer\r\nJ\xC3\xB6rg M\xC3\xBCller\t0301\r\n\xC5\x81ukasz "
        "Nowak\t0402\r\nohne Nummer\r\n");
    CDlg_Import_NameMsn dlg(&data_);
    Open(dlg);
    ui_.filePaths.push_back(path);
    dlg.Item<QPushButton>(CDlg_Import_NameMsn::IDC_BROWSE)->click();
    dlg.Item<QLineEdit>(CDlg_Import_NameMsn::IDC_FIRST_LINE)->setText("2");
    dlg.Item<QPushButton>(IDOK)->click();
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(Names(data_), (std::vector<std::string>{"J\xF6rg M\xFCller", "ukasz Nowak"}));
    EXPECT_EQ(ui_.shown[0].text,
              plat::Utf8ToCp1252("2 Einträge übernommen, 1 Zeile übersprungen.\nDiese Zeichen gibt es im Telefon "
                                 "nicht; sie wurden in den Namen ausgelassen: U+0141"));
    // The box as the program shows it.
    QMessageBox box(&dlg);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(plat::cp1252ToQString(ui_.shown[0].caption));
    box.setText(plat::cp1252ToQString(ui_.shown[0].text));
    box.addButton("OK", QMessageBox::AcceptRole);
    box.show();
    screenshot(&box, "ImportReport");
}

// The type has to be checked before any reading: opening a FIFO without a writer blocks, and
// /dev/zero never ends, so either would hang the import.
TEST_F(ImportDialogTest, WhatIsNotARegularFileIsRefusedByBothImports) {
    const std::string dir = std::string(TVX_SCREENSHOT_DIR) + "/../import-special";
    // mkfifo fails if the name exists, so remains of an aborted run are removed first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, fifo, std::string("/dev/zero")}) {
        for (bool extended : {false, true}) {
            ui_.shown.clear();
            AddEntry(data_, "Old", "1");
            std::unique_ptr<CDlg_ImportBase> dlg;
            if (extended)
                dlg = std::make_unique<CDlg_Import_NameMsn_Ex>(&data_);
            else
                dlg = std::make_unique<CDlg_Import_NameMsn>(&data_);
            Open(*dlg);
            dlg->Item<QLineEdit>(CDlg_ImportBase::IDC_PATH)->setText(QString::fromStdString(path));
            dlg->Item<QPushButton>(IDOK)->click();
            EXPECT_TRUE(dlg->isVisible()) << path;
            ASSERT_EQ(ui_.shown.size(), 1u) << path;
            EXPECT_NE(ui_.shown[0].text.find(plat::Utf8ToCp1252(" ist keine Datei, sondern ein Ordner oder ein Gerät, "
                                                                "und kann nicht importiert werden.")),
                      std::string::npos)
                << ui_.shown[0].text;
            EXPECT_EQ(Names(data_), (std::vector<std::string>{"Old"})) << path;
            EXPECT_TRUE(calls_.empty());
            // Empties the book, so that each round starts with a single Old at index 0.
            data_.m_AllDialName.Lst().DeleteFrom(0);
        }
    }
    std::filesystem::remove_all(dir);
}

// Shows the transfer page in a sheet in place of the phone book page; page_ and list_ stay null
// here.
class CommPageTest : public PbPageTest {
protected:
    void ShowComm() {
        // A new page is built on each call. Settings in appData_ therefore have to be changed
        // before it, and tests call it again after each change.
        comm_ = std::make_unique<CPpS_Comm>(&data_);
        sheet_ = std::make_unique<plat::ui::PropertySheet>();
        ASSERT_TRUE(sheet_->AddPage(comm_.get()));
        sheet_->resize(sheet_->sizeHint());
        sheet_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet_.get()));
    }
    // comm_ belongs to this class and would be destroyed ahead of the base's sheet_, so the sheet
    // is released here first. The base's own reset then finds it empty.
    void TearDown() override {
        sheet_.reset();
        comm_.reset();
        PbPageTest::TearDown();
    }
    QRadioButton* Radio(int id) { return comm_->Item<QRadioButton>(id); }
    std::unique_ptr<CPpS_Comm> comm_;
};

TEST_F(CommPageTest, RadioClickStoresPortAndConnection) {
    // Ports count from 1 and the box from 0: port 2 is index 1, and index 3 below is stored as
    // port 4. Connection 0 goes with radio 9003, 1 with 9004 and 2 with 9076.
    appData_->m_nComPort = 2;
    appData_->m_nConnection = 1;
    ShowComm();
    auto* port = comm_->Item<QComboBox>(CPpS_Comm::IDC_PORT);
    EXPECT_EQ(port->currentIndex(), 1);
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(Radio(9004)->isChecked());
    EXPECT_FALSE(Radio(9076)->isVisible());
    screenshot(sheet_.get(), "CPpS_Comm");
    port->setCurrentIndex(3);
    // The radio is already checked, yet clicking it has to store the port chosen in the box.
    Radio(9004)->click();
    EXPECT_EQ(appData_->m_nComPort, 4);  // stored without leaving the page
    Radio(9003)->click();
    EXPECT_EQ(appData_->m_nConnection, 0);
    EXPECT_FALSE(port->isEnabled());
}

// With both editions active the configuration is transferred before the phone book, in either
// direction; with one active, just its own part runs.
TEST_F(CommPageTest, ButtonsRunTheTransfersOfTheEdition) {
    struct Case {
        int cfg, pb;
        std::vector<std::string> rx, tx;
    };
    const Case cases[] = {
        {1, 1, {"RxCfg", "RxDialName"}, {"TxCfg", "TxDialName"}},
        {0, 1, {"RxDialName"}, {"TxDialName"}},
        {1, 0, {"RxCfg"}, {"TxCfg"}},
    };
    for (const Case& c : cases) {
        appData_->m_bCfgEdition = c.cfg;
        appData_->m_bPbEdition = c.pb;
        ShowComm();
        // Drops whatever was recorded while the page was being shown, so the comparison sees the
        // button's calls alone.
        calls_.clear();
        comm_->Item<QPushButton>(CPpS_Comm::IDC_RECEIVE)->click();
        EXPECT_EQ(calls_, c.rx);
        calls_.clear();
        comm_->Item<QPushButton>(CPpS_Comm::IDC_SEND)->click();
        EXPECT_EQ(calls_, c.tx);
    }
    appData_->m_bPropRxEnabled = 0;
    ShowComm();
    EXPECT_FALSE(comm_->GetDlgItem(CPpS_Comm::IDC_RECEIVE)->isEnabled());
    EXPECT_TRUE(comm_->GetDlgItem(CPpS_Comm::IDC_SEND)->isEnabled());
}

// Three settings in turn: partner mode fixes the choice to 9076, the first OEM name leaves just
// the serial port, and the second has a stored connection that no offered radio stands for.
TEST_F(CommPageTest, EditionRules) {
    appData_->m_nConnection = 2;
    appData_->m_bKavlin = 1;
    ShowComm();
    EXPECT_TRUE(Radio(9076)->isChecked());
    EXPECT_FALSE(Radio(9003)->isEnabled());
    EXPECT_FALSE(Radio(9004)->isEnabled());
    EXPECT_FALSE(comm_->GetDlgItem(CPpS_Comm::IDC_PORT)->isEnabled());

    appData_->m_bKavlin = 0;
    // The stored connection 0 belongs to a radio that is hidden for this OEM. The page checks 9004
    // instead, and UpdateData then writes 1 over the 0.
    appData_->m_nConnection = 0;
    appData_->m_strOem = "GRIMOLA";
    ShowComm();
    EXPECT_TRUE(Radio(9004)->isChecked());
    EXPECT_FALSE(Radio(9003)->isVisible());
    EXPECT_FALSE(Radio(9076)->isVisible());
    ASSERT_TRUE(comm_->UpdateData(true));
    EXPECT_EQ(appData_->m_nConnection, 1);  // the serial port is stored

    appData_->m_strOem = "ZARNU";
    appData_->m_nConnection = 2;  // partner link outside partner mode: no radio
    ShowComm();
    for (int id : {9003, 9004, 9076}) EXPECT_FALSE(Radio(id)->isChecked()) << id;
    ASSERT_TRUE(comm_->UpdateData(true));
    // With no radio checked, UpdateData has nothing to store and must not replace the value by a
    // default.
    EXPECT_EQ(appData_->m_nConnection, 2);  // kept
}

TEST_F(CommPageTest, UsbOnlyInThePhoneBookBuild) {
    // This switch is not part of appData_, so it is set back at the end for the tests that follow.
    SetPhoneBookBuild(true);
    for (int usbOnly : {1, 0}) {
        appData_->m_bPropUsbOnly = usbOnly;
        // Starts with the connection that fits the mode: 0 when usbOnly is 1, and 1 when it is 0.
        // UpdateData has to write the same value back.
        appData_->m_nConnection = 1 - usbOnly;
        ShowComm();
        EXPECT_EQ(Radio(9003)->isChecked(), usbOnly == 1);
        EXPECT_EQ(Radio(9003)->isEnabled(), usbOnly == 1);
        EXPECT_EQ(Radio(9004)->isEnabled(), usbOnly == 0);
        EXPECT_EQ(comm_->GetDlgItem(CPpS_Comm::IDC_PORT)->isEnabled(), usbOnly == 0);
        ASSERT_TRUE(comm_->UpdateData(true));
        EXPECT_EQ(appData_->m_nConnection, usbOnly ? 0 : 1);
    }
    SetPhoneBookBuild(false);
}
