// The main window at its default size with the real pages: large enough for
// its largest page within the screen, a page that does not fit scrolls, and
// the lists grow with the window.
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "AppFixture.h"
#include "CData_All.h"
#include "CK600CfView.h"
#include "CListCtrl_RepBar.h"
#include "TextCodec.h"

namespace {

// The part of w that its window shows, in w's coordinates.
QRect VisiblePart(QWidget* w) {
    // Starts with the whole widget in global coordinates and clips it by each ancestor in turn,
    // the window included, where the loop ends. Shifting back by the origin makes the result
    // comparable with the geometry of w's children: a page 500 wide behind a viewport 380 wide,
    // not scrolled, yields x from 0 to 379.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    QRect r(origin, w->size());
    for (QWidget* a = w->parentWidget(); a; a = a->isWindow() ? nullptr : a->parentWidget())
        r = r.intersected(QRect(a->mapToGlobal(QPoint(0, 0)), a->size()));
    return r.translated(-origin);
}

}  // namespace

// Shared steps of the window tests: opening a configuration of a chosen telephone type and
// checking that the active page's controls can be reached. It leaves the screen as the environment
// gives it; WindowFitTest puts a larger one in its place.
class FitTestBase : public AppTest {
protected:
    // Writes an otherwise default configuration to a file and opens it through the document, so
    // that type and version take the same way as with a user's file. A failed ASSERT leaves only
    // this helper, not the calling test.
    void OpenOfType(int type, const char* version) {
        const std::string path = File("fit" + std::to_string(type) + ".Zrn").string();
        CData_All data;
        data.m_Version.PhoneType = type;
        data.m_Version.Version = version;
        // The name is set on the class, not on the object, and has to be in place before MoveFile
        // writes.
        CData::SetFileName(path.c_str());
        ASSERT_EQ(data.MoveFile(MOVEFILE_WRITE, 0), 1);
        ASSERT_TRUE(app_->Doc().OpenDocumentFile(path));
        // Lets pending layout and paint events run, so that sizes read afterwards are those of the
        // new pages.
        QApplication::processEvents();
    }
    CPropertySheetView& Sheet() { return *app_->GetActiveView()->Sheet(); }
    // Every control of the active page lies inside what the window shows, or
    // the page area scrolls to it.
    void ExpectActivePageReachable(const std::string& what) {
        plat::ui::PropertyPage* page = Sheet().GetActivePage();
        ASSERT_NE(page, nullptr);
        auto* scroll = dynamic_cast<QScrollArea*>(Sheet().PageArea());
        ASSERT_NE(scroll, nullptr) << what;
        const QRect shown = VisiblePart(page);
        // Direct children only: their geometry() is in the page's coordinates, as shown is. Deeper
        // widgets are placed relative to their own parents and could not be compared.
        for (QWidget* c : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Asks for visibility relative to the page, so only controls hidden on the page itself
            // are skipped.
            if (!c->isVisibleTo(page)) continue;
            const QRect g = c->geometry();
            const bool inside = shown.contains(g);
            // Each direction is judged by itself. With shown ending at x 379, a control ending at
            // 450 needs the horizontal bar; one that is also cut at the bottom needs both bars.
            const bool scrolls = (g.right() <= shown.right() || scroll->horizontalScrollBar()->isVisible()) &&
                                 (g.bottom() <= shown.bottom() || scroll->verticalScrollBar()->isVisible());
            EXPECT_TRUE(inside || scrolls) << what << " " << c->objectName().toStdString();
        }
    }
};

// A desktop of 1280 x 1024; the plain offscreen screen is 800 x 600.
class WindowFitTest : public FitTestBase {
protected:
    // Qt picks its platform and screens when the application object is created, so variable and
    // file must be ready before the base SetUp runs. Afterwards the file is removed and the
    // variable gets its former value.
    void SetUp() override {
        const char* was = std::getenv("QT_QPA_PLATFORM");
        // Copied into a string, because the pointer from getenv may become invalid with the setenv
        // below.
        previousPlatform_ = was ? was : "";
        // The process id keeps test processes running side by side from overwriting each other's
        // file.
        const std::filesystem::path config =
            std::filesystem::temp_directory_path() / ("tvx-screen-" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(config) << R"({"windowFrameMargins": true, "screens": [{"name": "Desktop", "x": 0, "y": 0,
            "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
        FitTestBase::SetUp();
        std::filesystem::remove(config);
        ::setenv("QT_QPA_PLATFORM", previousPlatform_.c_str(), 1);
    }
    std::string previousPlatform_;
};

TEST_F(WindowFitTest, TheDefaultWindowShowsEveryPageOfAK610AndAKV610) {
    const struct {
        int type;
        const char* name;
    } phones[] = {{1, "K610"}, {17, "KV610"}};
    for (const auto& ph : phones) {
        SCOPED_TRACE(ph.name);
        ASSERT_TRUE(Start(false));
        OpenOfType(ph.type, "2.10");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Proves that the screen configuration took effect; on another screen size the checks
        // below would say nothing about the default window.
        ASSERT_EQ(screen.size(), QSize(1280, 1024));
        // The largest page fits: no page needs to scroll.
        QSize largest;
        // Width and height grow independently, so the result may belong to no single page: 500x300
        // and 400x450 give 500x450.
        for (int i = 0; i < Sheet().GetPageCount(); ++i)
            largest = largest.expandedTo(Sheet().NaturalSize(Sheet().GetPage(i)));
        // The viewport is measured rather than the scroll area, since frame and visible scroll
        // bars take room from the page.
        const QSize area = Sheet().PageArea()->viewport()->size();
        EXPECT_TRUE(area.width() >= largest.width() && area.height() >= largest.height())
            << area.width() << "x" << area.height() << " for " << largest.width() << "x" << largest.height();
        EXPECT_TRUE(screen.contains(Frame().frameGeometry())) << "window beyond the screen";
        screenshot(&Frame(), std::string("K600Cf-Default-") + ph.name);
        for (int i = 0; i < Sheet().GetPageCount(); ++i) {
            ASSERT_TRUE(Sheet().SetActivePage(i));
            QApplication::processEvents();
            const std::string caption = Sheet().GetTabControl()->tabText(i).toStdString();
            ExpectActivePageReachable(caption);
            // ExpectActivePageReachable would also accept a scrolled page; these two checks rule
            // that out for the default window.
            EXPECT_FALSE(Sheet().PageArea()->verticalScrollBar()->isVisible()) << caption;
            EXPECT_FALSE(Sheet().PageArea()->horizontalScrollBar()->isVisible()) << caption;
            screenshot(&Frame(), std::string("K600Cf-Default-") + ph.name + "-" + std::to_string(i));
        }
        Stop();
    }
}

TEST_F(WindowFitTest, APageThatDoesNotFitScrolls) {
    ASSERT_TRUE(Start(false));
    // Small in both directions, so that both scroll bars have to appear.
    Frame().resize(420, 300);
    QApplication::processEvents();
    auto* scroll = dynamic_cast<QScrollArea*>(Sheet().PageArea());
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    ExpectActivePageReachable("Allgemein");
    screenshot(&Frame(), "K600Cf-Small");
}

TEST_F(WindowFitTest, ThePhoneBookListShowsEveryColumnAndGrowsWithTheWindow) {
    ASSERT_TRUE(Start(true));
    CData_All& data = *app_->m_pDataCur;
    // Thirty entries are more than the list can show at the default size, which the scroll bar
    // check relies on. Index 0 becomes "Teilnehmer 1" with 03012345000, index 29 "Teilnehmer 30"
    // with 03012345029.
    for (int i = 0; i < 30; ++i) {
        auto* e = new CData_DialName();
        e->SetIndex(i);
        e->Name = "Teilnehmer " + std::to_string(i + 1);
        e->MsnExt = "0301234" + std::to_string(5000 + i);
        ASSERT_NE(data.m_AllDialName.Lst().Insert(e), nullptr);
    }
    // The entries went straight into the data, past the view, so the list has to be filled from it
    // explicitly.
    app_->GetActiveView()->MoveDataDocToView();
    QApplication::processEvents();
    auto* list = Sheet().GetActivePage()->findChild<CListCtrl_RepBar*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 30);
    // "MSN-Wahl" and the list's scroll bar lie inside the window.
    const QRect shown = VisiblePart(list);
    const int last = list->columnCount() - 1;
    EXPECT_EQ(list->headerItem()->text(last).trimmed().toStdString(), "MSN-Wahl");
    // Right edge of the last column in viewport coordinates. Comparing it with the viewport's
    // width also excludes a column lying under the vertical scroll bar.
    const int lastRight = list->header()->sectionViewportPosition(last) + list->header()->sectionSize(last);
    EXPECT_LE(lastRight, list->viewport()->width()) << "last column cut";
    EXPECT_TRUE(shown.contains(list->rect())) << "list beyond the window";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    screenshot(&Frame(), "K600Pb-30Entries");

    // A larger window gives the list more rows.
    const int before = list->height();
    Frame().resize(Frame().size() + QSize(120, 160));
    QApplication::processEvents();
    // Of the 160 added pixels at least 150 must reach the list; 10 are left as slack for the
    // layout.
    EXPECT_GE(list->height(), before + 150);
    EXPECT_TRUE(VisiblePart(list).contains(list->rect()));
    screenshot(&Frame(), "K600Pb-30Entries-Larger");
}

// On a screen smaller than the largest page the window stays on the screen
// and the page scrolls.
using SmallScreenFitTest = FitTestBase;

// Runs on the base fixture, without the 1280 x 1024 configuration. Scroll bars are not demanded
// for every page, only that each control is either visible or can be scrolled to.
TEST_F(SmallScreenFitTest, TheDefaultWindowStaysOnTheScreenAndPagesScroll) {
    ASSERT_TRUE(Start(false));
    OpenOfType(1, "2.10");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(Frame().frameGeometry()));
    for (int i = 0; i < Sheet().GetPageCount(); ++i) {
        ASSERT_TRUE(Sheet().SetActivePage(i));
        QApplication::processEvents();
        ExpectActivePageReachable(Sheet().GetTabControl()->tabText(i).toStdString());
    }
    screenshot(&Frame(), "K600Cf-SmallScreen-K610");
}
