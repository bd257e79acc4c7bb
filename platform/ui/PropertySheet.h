// A property sheet of our own: a tab bar over the area of the active page.
// Pages are added, inserted and removed at run time; a change of page asks
// the active page's OnKillActive first and stays when it refuses. The sheet
// does not own its pages (their creator deletes them; a deleted page leaves
// the sheet). The active page fills the page area and is never smaller than
// its natural size (its template's, its minimum size, and what its lists'
// columns need); a page larger than the area scrolls. A list that lies last on
// its page, to the right and at the bottom, grows and shrinks with the page,
// keeping its template's margins. User-interface thread only.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <vector>

#include "TemplateDialog.h"

namespace plat::ui {

class PropertySheet : public QWidget {
public:
    explicit PropertySheet(QWidget* parent = nullptr);
    ~PropertySheet() override;

    // Builds the page when needed; false when its template does not load.
    bool AddPage(PropertyPage* page);
    bool InsertPage(int index, PropertyPage* page);
    // The active page is left (its values stored when they pass) and the page
    // before it, or the new first one, becomes active.
    bool RemovePage(int index);
    bool RemovePage(PropertyPage* page);

    int GetPageCount() const { return int(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;
    PropertyPage* GetActivePage() const { return GetPage(active_); }
    int GetActiveIndex() const { return active_; }
    // Leaves the active page and activates index; false when the page refused
    // to be left or the index is wrong.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

    QTabBar* GetTabControl() const { return tabs_; }
    // The area below the tabs in which the pages lie (a scroll area).
    QScrollArea* PageArea() const { return area_; }
    // The size that shows the largest page whole.
    QSize sizeHint() const override;
    // The size that page needs to show every control and column whole.
    QSize NaturalSize(const PropertyPage* page) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate(int index);
    // Drops pages that were deleted (gone: one being deleted now, whose
    // pointer is still set while its widget part goes).
    void prune(const QObject* gone = nullptr);
    void forget(const QObject* page);
    void layoutPages();
    // The active page: the canvas no smaller than it needs, the page on the
    // whole canvas, its growing lists fitted.
    void fitActive();
    void fitLists(PropertyPage* page);

    QTabBar* tabs_;
    QScrollArea* area_;
    QWidget* canvas_;  // the scroll area's widget; the pages are its children
    // The page's QObject is kept as it was when the page was whole, so a page
    // being deleted is recognised without a cast.
    // A list that grows with its page: its distance from the page's right and
    // bottom edges in the template.
    struct GrowingList {
        QString name;  // the control's object name
        int rightMargin;
        int bottomMargin;
    };
    static QWidget* listOf(const PropertyPage* page, const GrowingList& l);
    struct Entry {
        PropertyPage* page;
        QObject* object;
        QPointer<QObject> guard;
        QSize natural;  // the template's size
        std::vector<GrowingList> lists;
        bool alive() const { return !guard.isNull(); }
    };
    std::vector<Entry> pages_;
    int active_ = -1;
    bool fitting_ = false;
    bool fitPending_ = false;
};

}  // namespace plat::ui
