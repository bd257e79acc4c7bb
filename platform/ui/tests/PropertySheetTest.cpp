#include <QLineEdit>
#include <QTest>

#include "PropertySheet.h"
#include "UiFixture.h"

using namespace plat::ui;

namespace {

// A page that shows one number 0..9 and logs its hooks.
class NumberPage : public PropertyPage {
public:
    // The log is held by reference and must outlive the page. The fixture declares it before the
    // pages, so it is destroyed after them.
    NumberPage(unsigned id, std::vector<std::string>& log) : PropertyPage(id), log_(log) {}
    int m_nValue = 0;
    bool OnInitDialog() override {
        // Logged before the base call, so that whatever the base call logs in turn comes after
        // this entry.
        log_.push_back(tag() + " init");
        return PropertyPage::OnInitDialog();
    }
    bool OnSetActive() override {
        log_.push_back(tag() + " active");
        return PropertyPage::OnSetActive();
    }
    bool OnKillActive() override {
        // The base call runs first because its result picks the word: true logs "left", false logs
        // "kept".
        bool ok = PropertyPage::OnKillActive();
        log_.push_back(tag() + (ok ? " left" : " kept"));
        return ok;
    }
    void DoDataExchange(DataExchange& dx) override {
        log_.push_back(tag() + (dx.m_bSaveAndValidate ? " store" : " load"));
        // The one call serves both directions, and the limits 0 and 9 are what make a typed 12
        // fail on leaving.
        dx.Int(200, m_nValue, 0, 9);
    }
    QLineEdit* edit() { return Item<QLineEdit>(200); }

private:
    std::string tag() const { return Caption().toStdString(); }
    std::vector<std::string>& log_;
};

class PropertySheetTest : public UiTest {
protected:
    void SetUp() override {
        // The base set-up creates the QApplication, which has to exist before the first widget.
        UiTest::SetUp();
        sheet = std::make_unique<PropertySheet>();
        for (unsigned id : {510u, 511u, 512u}) pages.push_back(std::make_unique<NumberPage>(id, log));
        sheet->resize(320, 180);
        sheet->show();
    }
    void TearDown() override {
        // The widgets go before the base class clears the resource source, and the sheet goes
        // while its pages still live.
        sheet.reset();
        pages.clear();
        UiTest::TearDown();
    }
    void clickTab(int i) {
        QTabBar* bar = sheet->GetTabControl();
        // A real click takes the path of a user through the tab bar, which SetActivePage does not.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    std::vector<std::string> log;
    std::unique_ptr<PropertySheet> sheet;
    std::vector<std::unique_ptr<NumberPage>> pages;
};

}  // namespace

TEST_F(PropertySheetTest, PagesLoadOnActivationAndStoreOnLeaving) {
    ASSERT_TRUE(sheet->AddPage(pages[0].get()));
    ASSERT_TRUE(sheet->AddPage(pages[1].get()));
    EXPECT_EQ(sheet->GetTabControl()->tabText(1), "Zweite");
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    // Adding the first page activates it at once. The second page logs nothing until it is first
    // shown.
    EXPECT_EQ(log, (std::vector<std::string>{"Erste init", "Erste load", "Erste active"}));
    log.clear();

    pages[0]->edit()->setText("7");
    clickTab(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(pages[0]->m_nValue, 7);
    EXPECT_TRUE(pages[1]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
    clickTab(0);  // a later activation reloads
    // The first activation of a page runs init, load, active. A later one has no init and loads
    // after active.
    EXPECT_EQ(log, (std::vector<std::string>{"Erste store", "Erste left", "Zweite init", "Zweite load", "Zweite active",
                                             "Zweite store", "Zweite left", "Erste active", "Erste load"}));
}

TEST_F(PropertySheetTest, RefusedValueKeepsThePage) {
    sheet->AddPage(pages[0].get());
    sheet->AddPage(pages[1].get());
    pages[0]->edit()->setText("12");
    clickTab(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    // Checked apart from the sheet's index, because a click moves the tab bar's own selection,
    // which has to come back to 0.
    EXPECT_EQ(sheet->GetTabControl()->currentIndex(), 0);
    EXPECT_TRUE(pages[0]->isVisible());
    // The message goes to the scripted services, so it is recorded here and no box waits for a
    // person.
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, DataExchange::IntText(0, 9, true, false));
    // The field still holds 12, so a switch by call is refused just like the click.
    EXPECT_FALSE(sheet->SetActivePage(1));
    pages[0]->edit()->setText("3");
    EXPECT_TRUE(sheet->SetActivePage(1));
    EXPECT_EQ(pages[0]->m_nValue, 3);
}

TEST_F(PropertySheetTest, PagesComeAndGoAtRunTime) {
    sheet->AddPage(pages[0].get());
    sheet->AddPage(pages[2].get());
    // Inserting at 1 moves the page that was there to index 2.
    ASSERT_TRUE(sheet->InsertPage(1, pages[1].get()));
    EXPECT_FALSE(sheet->AddPage(pages[1].get()));  // already there
    ASSERT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetTabControl()->tabText(1), "Zweite");
    EXPECT_EQ(sheet->GetPageIndex(pages[2].get()), 2);

    sheet->SetActivePage(2);
    EXPECT_TRUE(sheet->RemovePage(2));
    // Index 2 was both active and last, so the page before it takes over.
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->GetActivePage(), pages[1].get());
    EXPECT_EQ(pages[2]->Sheet(), nullptr);
    EXPECT_FALSE(sheet->RemovePage(5));

    // A page deleted by its owner leaves the sheet.
    pages[1].reset();
    EXPECT_EQ(sheet->GetPageCount(), 1);
    EXPECT_EQ(sheet->GetTabControl()->count(), 1);
    // The deleted page was the active one, so the remaining page becomes active.
    EXPECT_EQ(sheet->GetActivePage(), pages[0].get());

    // Added again, a page is initialised again.
    log.clear();
    sheet->AddPage(pages[2].get());
    // Only pages[0] was left, so the page added again has index 1, not its former 2.
    sheet->SetActivePage(1);
    EXPECT_EQ(log.back(), "Dritte active");
    EXPECT_NE(std::find(log.begin(), log.end(), "Dritte init"), log.end());

    PropertyPage missing(4711);
    EXPECT_FALSE(sheet->AddPage(&missing));
}

TEST_F(PropertySheetTest, SizeHintShowsTheLargestPage) {
    sheet->AddPage(pages[0].get());
    sheet->AddPage(pages[1].get());
    QSize hint = sheet->sizeHint();
    const QSize natural = sheet->NaturalSize(pages[0].get()).expandedTo(sheet->NaturalSize(pages[1].get()));
    EXPECT_GE(hint.width(), natural.width());
    EXPECT_GT(hint.height(), natural.height() + sheet->GetTabControl()->sizeHint().height() - 1);
    sheet->resize(hint);
    sheet->SetActivePage(1);
    // The page lies inside the frame of the page area, whichever way it came up.
    EXPECT_TRUE(sheet->PageArea()->viewport()->rect().contains(pages[1]->geometry()));
    sheet->SetActivePage(0);
    EXPECT_TRUE(sheet->PageArea()->viewport()->rect().contains(pages[0]->geometry()));
    screenshot(sheet.get(), "PropertySheet");
}

TEST_F(PropertySheetTest, SheetGoesBeforeItsPages) {
    sheet->AddPage(pages[0].get());
    sheet.reset();
    // Without a parent the page is not deleted along with the sheet, which would leave the
    // fixture's unique_ptr to delete it a second time.
    EXPECT_EQ(pages[0]->parent(), nullptr);
    EXPECT_EQ(pages[0]->Sheet(), nullptr);
}
