// A property sheet of our own: a tab bar over the area of the active page.
// Pages are added, inserted and removed at run time; a change of page asks
// the active page's OnKillActive first and stays when it refuses. The sheet
// does not own its pages (their creator deletes them; a deleted page leaves
// the sheet). User-interface thread only.
#pragma once

#include <QFrame>
#include <QPointer>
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
    // The area below the tabs in which the pages lie.
    QWidget* PageArea() const { return area_; }
    // The size that shows the largest page whole.
    QSize sizeHint() const override;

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

    QTabBar* tabs_;
    QFrame* area_;
    // The page's QObject is kept as it was when the page was whole, so a page
    // being deleted is recognised without a cast.
    struct Entry {
        PropertyPage* page;
        QObject* object;
        QPointer<QObject> guard;
        bool alive() const { return !guard.isNull(); }
    };
    std::vector<Entry> pages_;
    int active_ = -1;
};

}  // namespace plat::ui
