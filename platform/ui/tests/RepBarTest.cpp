#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <filesystem>
#include <string>
#include <vector>

#include "CListCtrl_RepBar.h"
#include "TempSession.h"

namespace {

// An offscreen application for each case, as in the other tests of this folder.
class RepBar : public ::testing::Test {
private:
    int argc_ = 1;
    char arg0_[16] = "platform_ui";
    char* argv_[2] = {arg0_, nullptr};
    QApplication app_{argc_, argv_};
};

class RepBarFitText : public RepBar {};

// The lines the lists trace while one is alive, as "tag: text".
class TraceLines {
public:
    TraceLines() {
        lines().clear();
        SetRepBarTrace([](std::string_view tag, std::string_view text) {
            lines().push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~TraceLines() { SetRepBarTrace(nullptr); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
};

// Every character is ten pixels wide, so the cases do not depend on a font.
int TenEach(const QString& s) {
    return 10 * static_cast<int>(s.size());
}

const RepBarColumn kColumns[] = {{"Com", 5}, {"Service", 10}, {"State", 10}, {"Application", 40}};

}  // namespace

TEST_F(RepBarFitText, ShortensToTheLongestHeadThatFits) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        int offset;
        const char* expected;
    };
    const Case cases[] = {
        {"empty stays empty", "", 0, 0, ""},
        {"fits exactly", "abc", 30, 0, "abc"},
        {"offset makes it too wide", "abc", 30, 1, "a..."},
        {"cut to three", "abcdefgh", 60, 0, "abc..."},
        {"offset counts", "abcdefgh", 65, 4, "abc..."},
        {"one more pixel, one more char", "abcdefgh", 70, 0, "abcd..."},
        {"nothing fits keeps the first char", "abcdef", 5, 0, "a..."},
        {"single char that does not fit", "x", 5, 0, "x..."},
        {"just too wide by one", "abcdef", 59, 0, "ab..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CListCtrl_RepBar::FitText(TenEach, c.text, c.width, c.offset).toStdString(), c.expected);
    }
}

TEST_F(RepBarFitText, RealFontResultFitsItsWidth) {
    QFontMetrics fm(QApplication::font());
    const QString text = QStringLiteral("/usr/local/bin/ein/sehr/langer/Programmpfad/K600Cf");
    ASSERT_GT(fm.horizontalAdvance(text), 200);
    for (int width : {40, 80, 120, 200}) {
        SCOPED_TRACE(width);
        QString fitted = CListCtrl_RepBar::FitText(fm, text, width, 4);
        ASSERT_TRUE(fitted.endsWith("..."));
        EXPECT_LE(fm.horizontalAdvance(fitted) + 4, width);
    }
    EXPECT_EQ(CListCtrl_RepBar::FitText(fm, text, 10000, 4), text);
}

TEST_F(RepBar, NewListHasItsFlagsClear) {
    CListCtrl_RepBar list;
    EXPECT_FALSE(list.IsInitialised());
    EXPECT_FALSE(list.ClientWidthHighlight());
    EXPECT_FALSE(list.FocusRepaint());
    EXPECT_FALSE(list.ShowSelAlways());
}

TEST_F(RepBar, ColumnInitRefusesWhatItCannotUse) {
    TraceLines trace;
    QWidget parent;
    auto* list = new CListCtrl_RepBar(&parent);
    EXPECT_EQ(list->ColumnInit(4, 0, 6, kColumns, false, 20, 20, 20), 0);
    EXPECT_EQ(list->ColumnInit(0, 6, 6, kColumns, false, 20, 20, 20), 0);
    EXPECT_EQ(list->ColumnInit(4, 6, 6, nullptr, false, 20, 20, 20), 0);
    EXPECT_FALSE(list->IsInitialised());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_THAT(trace.lines(), ::testing::Contains("CListCtrl_RepBar: ColumnInit() NULL-Pointer"));
}

TEST_F(RepBar, ColumnInitSizesFromLettersM) {
    QWidget parent;
    parent.resize(1000, 800);
    auto* list = new CListCtrl_RepBar(&parent);
    ASSERT_EQ(list->ColumnInit(4, 6, 6, kColumns, false, 20, 20, 20), 1);
    EXPECT_TRUE(list->IsInitialised());

    const int m = list->fontMetrics().horizontalAdvance('M');
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(1), "Service");
    EXPECT_EQ(list->columnWidth(0), 5 * m);
    EXPECT_EQ(list->columnWidth(3), 40 * m);
    EXPECT_EQ(list->GetItemCount(), 6);

    const int edge = list->frameWidth();
    const int header = list->header()->sizeHint().height();
    EXPECT_EQ(list->geometry(), QRect(20, 20, 65 * m + 2 * edge, 6 * list->RowHeight() + header + 2 * edge));

    // Fewer visible rows than rows: room for the vertical scroll bar.
    CListCtrl_RepBar scrolled(&parent);
    ASSERT_EQ(scrolled.ColumnInit(4, 10, 3, kColumns, false, 0, 5, 7), 1);
    const int bar = scrolled.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &scrolled);
    EXPECT_EQ(scrolled.geometry(), QRect(5, 7, 65 * m + 2 * edge + bar, 3 * scrolled.RowHeight() + header + 2 * edge));
}

TEST_F(RepBar, RepeatedColumnInitKeepsColumnsAndRefillsRows) {
    QWidget parent;
    auto* list = new CListCtrl_RepBar(&parent);
    ASSERT_EQ(list->ColumnInit(4, 3, 3, kColumns, false, 0, 0, 0), 1);
    for (int i = 0; i < 3; ++i) list->SetItemText(i, 0, QString("row %1").arg(i));
    list->setColumnWidth(1, 77);  // a user dragged a column

    const RepBarColumn other[] = {{"A", 1}, {"B", 1}};
    ASSERT_EQ(list->ColumnInit(2, 2, 2, other, false, 0, 0, 0), 1);
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(0), "Com");
    EXPECT_EQ(list->columnWidth(1), 77);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), "row 0");
    EXPECT_EQ(list->GetItemText(1, 0), "row 1");

    ASSERT_EQ(list->ColumnInit(2, 5, 5, other, false, 0, 0, 0), 1);
    EXPECT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetItemText(4, 0), "");
}

TEST_F(RepBar, FitParentVisibleRows) {
    struct Case {
        const char* name;
        int parentHeight;
        int nRows;
        int expectVisible;  // -1: computed from the height
    };
    const Case cases[] = {
        {"parent too small for one row", 10, 8, 1},
        {"tall parent is limited to the rows", 4000, 8, 8},
        {"in between", 0, 40, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        auto* list = new CListCtrl_RepBar(&parent);
        const int edge = list->frameWidth();
        const int row = list->RowHeight();
        int height = c.parentHeight;
        int expect = c.expectVisible;
        if (expect < 0) {
            expect = 5;
            height = list->header()->sizeHint().height() + 2 * edge + 20 + 20 + expect * row + row / 2;
        }
        parent.resize(300, height);
        ASSERT_EQ(list->ColumnInit(4, c.nRows, 99, kColumns, true, 20, 20, 20), 1);
        const int header = list->header()->sizeHint().height();
        EXPECT_EQ(list->height(), expect * row + header + 2 * edge);
    }
}

TEST_F(RepBar, RowOperations) {
    CListCtrl_RepBar list;
    const RepBarColumn cols[] = {{"Com", 5}, {"Service", 10}};
    list.ColumnInit(2, 1, 1, cols, false, 0, 0, 0);
    list.DeleteAllItems();
    list.SetSortAscending(true);
    EXPECT_EQ(list.InsertItem(0, "  COM3"), 0);
    EXPECT_EQ(list.InsertItem(0, "  COM1"), 0);
    EXPECT_EQ(list.InsertItem(0, "  COM2"), 1);
    EXPECT_EQ(list.InsertItem(0, "  COM3"), 2) << "at the top of its equals";
    EXPECT_EQ(list.InsertItem(9, "  COM3"), 4) << "at the end of its equals";
    EXPECT_TRUE(list.DeleteItem(4));
    EXPECT_TRUE(list.DeleteItem(2));
    EXPECT_TRUE(list.SetItemData(1, 2 * 256 + 1));
    EXPECT_TRUE(list.SetItemText(1, 1, "  1 Configuration"));
    EXPECT_FALSE(list.SetItemText(1, 2, "no such column"));
    EXPECT_FALSE(list.SetItemText(7, 0, "no such row"));
    EXPECT_EQ(list.GetItemData(1), 2u * 256 + 1);
    EXPECT_EQ(list.GetItemText(1, 1), "  1 Configuration");
    EXPECT_EQ(list.GetSelectedRow(), -1);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(list.DeleteItem(5));
    EXPECT_EQ(list.GetItemText(0, 0), "  COM2");
    EXPECT_EQ(list.GetItemCount(), 2);
}

namespace {

// Pixels of a rectangle of the image that differ from the colour bg.
int InkIn(const QImage& img, const QRect& r, QColor bg) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) != bg) ++n;
    return n;
}

// Leftmost and rightmost column of r that holds ink, relative to r.left().
std::pair<int, int> InkSpan(const QImage& img, const QRect& r, QColor bg) {
    int lo = -1, hi = -1;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (img.pixelColor(x, y) != bg) {
                if (lo < 0) lo = x - r.left();
                hi = x - r.left();
                break;
            }
    return {lo, hi};
}

struct Shot {
    QImage image;
    QPoint viewport;  // the viewport's top-left in the image
};

Shot Grab(CListCtrl_RepBar& list, const std::string& file) {
    QApplication::processEvents();
    QPixmap pm = list.grab();
    EXPECT_TRUE(pm.save(QString::fromStdString(file), "PNG"));
    return {pm.toImage().convertToFormat(QImage::Format_RGB32), list.viewport()->mapTo(&list, QPoint(0, 0))};
}

QRect CellRect(CListCtrl_RepBar& list, const Shot& shot, int row, int col) {
    QRect cell = list.visualRect(list.model()->index(row, col));
    return cell.translated(shot.viewport);
}

}  // namespace

TEST_F(RepBar, ScreenshotShowsRowsHighlightAndAlignment) {
    plat::testing::TempSession session;
    QWidget parent;
    parent.resize(900, 400);
    auto* list = new CListCtrl_RepBar(&parent);
    const RepBarColumn cols[] = {{"Com", 6}, {"Service", 10}, {"Betrag", 8}};
    ASSERT_EQ(list->ColumnInit(3, 4, 4, cols, false, 20, 20, 20), 1);
    list->SetColumnAlignment(2, Qt::AlignRight);
    list->SetShowSelAlways(true);
    const char* rows[][3] = {{"  COM1", "  1 Configuration", "12"},
                             {"  COM2", "  2 PhoneBook", "7"},
                             {"  COM3", "  3 Firmware", "123456789012345678901234567890"},
                             {"", "", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) list->SetItemText(r, c, rows[r][c]);
    list->topLevelItem(1)->setSelected(true);
    parent.show();

    const std::string file = (session.root() / "replist.png").string();
    Shot shot = Grab(*list, file);
    ASSERT_TRUE(std::filesystem::exists(file));

    const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
    const QColor high = list->palette().color(QPalette::Active, QPalette::Highlight);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        QRect first = CellRect(*list, shot, r, 0);
        EXPECT_GT(InkIn(shot.image, first, r == 1 ? high : base), 0) << "row text is drawn";
    }
    EXPECT_EQ(InkIn(shot.image, CellRect(*list, shot, 3, 1), base), 0) << "an empty row stays blank";

    // The selected row is highlighted across all its columns.
    QRect sel = CellRect(*list, shot, 1, 2);
    EXPECT_EQ(shot.image.pixelColor(sel.left() + 1, sel.top() + 1), high);
    EXPECT_EQ(shot.image.pixelColor(CellRect(*list, shot, 1, 0).left() + 1, sel.top() + 1), high);

    // Right-aligned column: a short text sits at the right edge, a shortened
    // one is drawn from the left.
    QRect shortCell = CellRect(*list, shot, 0, 2);
    auto [shortLo, shortHi] = InkSpan(shot.image, shortCell, base);
    EXPECT_GT(shortLo, shortCell.width() / 2);
    QRect longCell = CellRect(*list, shot, 2, 2);
    auto [longLo, longHi] = InkSpan(shot.image, longCell, base);
    EXPECT_LT(longLo, 6);
    EXPECT_LT(longHi, longCell.width());
    (void)shortHi;
}

TEST_F(RepBar, SelectionWithoutFocusOrShowAlwaysLooksUnselected) {
    plat::testing::TempSession session;
    QWidget parent;
    parent.resize(600, 300);
    auto* list = new CListCtrl_RepBar(&parent);
    ASSERT_EQ(list->ColumnInit(2, 2, 2, kColumns, false, 0, 0, 0), 1);
    list->SetItemText(0, 0, "  COM2");
    list->SetItemText(1, 0, "  COM3");
    list->topLevelItem(0)->setSelected(true);
    list->setFocusPolicy(Qt::NoFocus);
    parent.show();

    Shot shot = Grab(*list, (session.root() / "nofocus.png").string());
    const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
    const QColor high = list->palette().color(QPalette::Active, QPalette::Highlight);
    QRect cell = CellRect(*list, shot, 0, 1);
    EXPECT_EQ(shot.image.pixelColor(cell.center()), base);
    EXPECT_NE(shot.image.pixelColor(cell.center()), high);
}

TEST_F(RepBar, ShortenedTextOfUnchangedLengthIsDrawnFromTheLeft) {
    plat::testing::TempSession session;
    QWidget parent;
    parent.resize(600, 300);
    auto* list = new CListCtrl_RepBar(&parent);
    const RepBarColumn cols[] = {{"Com", 6}, {"Betrag", 6}};
    ASSERT_EQ(list->ColumnInit(2, 1, 1, cols, false, 0, 0, 0), 1);
    list->SetColumnAlignment(1, Qt::AlignRight);
    parent.show();
    QApplication::processEvents();

    // A text of "M"s cut to three fewer, so that "..." makes it as long as before.
    const QFontMetrics fm = list->fontMetrics();
    const int width = list->columnWidth(1);
    QString text(40, QLatin1Char('M'));
    const QString cut = CListCtrl_RepBar::FitText(fm, text, width, 4);
    ASSERT_TRUE(cut.endsWith("..."));
    text.truncate(cut.size());
    ASSERT_NE(CListCtrl_RepBar::FitText(fm, text, width, 4), text);
    ASSERT_EQ(CListCtrl_RepBar::FitText(fm, text, width, 4).size(), text.size());
    list->SetItemText(0, 1, text);

    Shot shot = Grab(*list, (session.root() / "samelength.png").string());
    const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
    QRect cell = CellRect(*list, shot, 0, 1);
    auto [lo, hi] = InkSpan(shot.image, cell, base);
    EXPECT_GE(lo, 0);
    EXPECT_LT(lo, 6) << "a shortened text starts at the cell's left edge";
    (void)hi;
}
