/*
 * Keeps pages_, active_ and the tab bar in step while pages come, go and change. InsertPage,
 * RemovePage, SetActivePage and prune edit the list or the index and call activate() when another
 * page must come up; it shows the page and runs its hooks. Sizes follow by events: resizeEvent
 * lays out tabs_ and area_, the canvas's resize reaches eventFilter, and fitActive sizes the page
 * and its lists. The same filter takes clicks and arrow keys from the tab bar, so a tab does not
 * switch before the old page has agreed.
 */
#include "PropertySheet.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

namespace plat::ui {

PropertySheet::PropertySheet(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), area_(new QScrollArea(this)), canvas_(new QWidget) {
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->installEventFilter(this);
    area_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The page's controls keep the focus chain; the area only scrolls.
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidgetResizable(true);
    // The scroll area takes ownership of canvas_, which was made without a parent.
    area_->setWidget(canvas_);
    canvas_->installEventFilter(this);
}

namespace {

// The direct children of page that are shown with it.
std::vector<QWidget*> Controls(QWidget* page) {
    std::vector<QWidget*> out;
    for (QWidget* c : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow()) out.push_back(c);
    return out;
}

}  // namespace

PropertySheet::~PropertySheet() {
    // The pages belong to their creator, not to the sheet's widgets.
    for (Entry& e : pages_)
        if (e.alive()) {
            // Sheet() must not return a sheet that is gone, and a page still parented to canvas_
            // would be deleted along with it.
            e.page->sheet_ = nullptr;
            e.page->hide();
            e.page->setParent(nullptr);
        }
}

bool PropertySheet::AddPage(PropertyPage* page) {
    return InsertPage(GetPageCount(), page);
}

bool PropertySheet::InsertPage(int index, PropertyPage* page) {
    prune();
    // Create() comes last, so a page refused for its index or for being here already is not built.
    // An index equal to the count appends.
    if (!page || GetPageIndex(page) >= 0 || index < 0 || index > GetPageCount() || !page->Create()) return false;
    page->hide();
    page->setParent(canvas_);
    page->sheet_ = this;
    page->firstSetActive_ = true;
    QObject* object = page;
    // The size is taken before activate() can stretch the page over the canvas, so it can serve as
    // the lower bound in later fits.
    Entry entry{page, object, object, page->size(), {}};
    // A list reaching further right and down than every other control of the
    // template grows with the page.
    int right = 0, bottom = 0;
    for (QWidget* c : Controls(page)) {
        right = std::max(right, c->geometry().right());
        bottom = std::max(bottom, c->geometry().bottom());
    }
    for (QWidget* c : Controls(page)) {
        const QRect g = c->geometry();
        if (!qobject_cast<QAbstractItemView*>(c) || g.right() < right || g.bottom() < bottom) continue;
        // right() and bottom() name the last pixel inside, hence the - 1: on a page 200 wide, a
        // list at x 10 with width 180 has right() 189 and a margin of 200 - 189 - 1 = 10.
        entry.lists.push_back(
            {c->objectName(), entry.natural.width() - g.right() - 1, entry.natural.height() - g.bottom() - 1});
    }
    pages_.insert(pages_.begin() + index, std::move(entry));
    page->installEventFilter(this);
    // destroyed is emitted from the QObject destructor, when the PropertyPage part has already
    // gone, so the lambda passes on the saved QObject address, which prune only compares.
    connect(page, &QObject::destroyed, this, [this, object] { forget(object); });
    {
        QSignalBlocker block(tabs_);
        tabs_->insertTab(index, page->Caption());
    }
    // With page 1 active, inserting at 0 or 1 moves it to 2 and inserting at 2 leaves it. The -1
    // of an empty sheet stays, which makes the new page the active one below.
    if (active_ >= index) ++active_;
    layoutPages();
    if (active_ < 0) activate(index);
    tabs_->setCurrentIndex(active_ < 0 ? -1 : active_);
    updateGeometry();
    return true;
}

bool PropertySheet::RemovePage(PropertyPage* page) {
    return RemovePage(GetPageIndex(page));
}

bool PropertySheet::RemovePage(int index) {
    prune();
    if (index < 0 || index >= GetPageCount()) return false;
    PropertyPage* page = pages_[size_t(index)].page;
    if (index == active_) {
        // The page goes either way; what it holds is kept when it is valid.
        page->OnKillActive();
        page->hide();
        active_ = -1;
    } else if (index < active_) {
        --active_;
    }
    // The page may live on, so the filters, the connection, sheet_ and the parent are undone;
    // otherwise its events and its deletion would still reach this sheet.
    page->removeEventFilter(this);
    for (const GrowingList& l : pages_[size_t(index)].lists)
        if (QWidget* list = listOf(page, l)) list->removeEventFilter(this);
    pages_.erase(pages_.begin() + index);
    disconnect(page, &QObject::destroyed, this, nullptr);
    page->sheet_ = nullptr;
    page->setParent(nullptr);
    {
        QSignalBlocker block(tabs_);
        tabs_->removeTab(index);
    }
    // active_ is -1 here when the active page was taken out: removing 2 activates 1, removing 0
    // activates the page that moved up to 0.
    if (active_ < 0 && !pages_.empty()) activate(index > 0 ? index - 1 : 0);
    QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(active_);
    return true;
}

PropertyPage* PropertySheet::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return pages_[size_t(index)].page;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].page == page) return int(i);
    return -1;
}

bool PropertySheet::SetActivePage(int index) {
    prune();
    if (index < 0 || index >= GetPageCount()) return false;
    // Choosing the active page again succeeds without running its hooks.
    if (index == active_) return true;
    if (PropertyPage* old = GetActivePage()) {
        if (!old->OnKillActive()) {
            QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(active_);
            return false;
        }
        old->hide();
    }
    activate(index);
    return true;
}

// Callers must already have left and hidden the former page. The fit comes last because the hooks
// may change list columns, which count in the size needed.
void PropertySheet::activate(int index) {
    active_ = index;
    PropertyPage* page = GetActivePage();
    {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    if (!page) return;
    page->move(0, 0);
    page->show();
    if (page->firstSetActive_) page->OnInitDialog();
    page->OnSetActive();
    fitActive();
}

QSize PropertySheet::NaturalSize(const PropertyPage* page) const {
    const int i = GetPageIndex(page);
    if (i < 0) return {};
    const Entry& e = pages_[size_t(i)];
    QSize need = e.natural.expandedTo(page->minimumSize());
    for (const GrowingList& l : e.lists) {
        auto* tree = qobject_cast<QTreeView*>(listOf(page, l));
        if (!tree) continue;
        // Every column and the scroll bar beside them.
        const int columns = tree->header()->length() + 2 * tree->frameWidth() +
                            tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        // With columns 300 wide, a frame of 1, a scroll bar of 16, x 10 and a right margin of 10,
        // the page needs 10 + (300 + 2 + 16) + 10 = 338. Height is not raised, as a tree scrolls
        // its rows.
        need.setWidth(std::max(need.width(), tree->x() + columns + l.rightMargin));
    }
    return need;
}

void PropertySheet::fitActive() {
    PropertyPage* page = GetActivePage();
    if (!page || fitting_) return;
    // Setting the canvas's minimum can resize it, and that event leads back here through
    // eventFilter; the flag ends the recursion and keeps the fit from queuing another one.
    fitting_ = true;
    const QSize need = NaturalSize(page);
    canvas_->setMinimumSize(need);
    // The larger value counts in each direction: a need of 300x200 on a canvas of 400x150 gives a
    // page of 400x200.
    page->setGeometry(QRect(QPoint(0, 0), canvas_->size().expandedTo(need)));
    fitLists(page);
    fitting_ = false;
}

void PropertySheet::fitLists(PropertyPage* page) {
    const int i = GetPageIndex(page);
    if (i < 0) return;
    for (const GrowingList& l : pages_[size_t(i)].lists) {
        QWidget* list = listOf(page, l);
        if (!list) continue;
        list->installEventFilter(this);  // once per filter, however often
        const QPoint at = list->pos();
        // The position stays and the size follows the page: at x 10 with a right margin of 10, a
        // page 300 wide gives a list 280 wide. The floor of 20 keeps the size positive on a tiny
        // page.
        list->setGeometry(at.x(), at.y(), std::max(20, page->width() - at.x() - l.rightMargin),
                          std::max(20, page->height() - at.y() - l.bottomMargin));
    }
}

QWidget* PropertySheet::listOf(const PropertyPage* page, const GrowingList& l) {
    // By name: a page may put a list class of its own in the template's place.
    return page->findChild<QWidget*>(l.name, Qt::FindDirectChildrenOnly);
}

void PropertySheet::forget(const QObject* page) {
    prune(page);
}

void PropertySheet::prune(const QObject* gone) {
    for (size_t i = 0; i < pages_.size();) {
        if (pages_[i].alive() && pages_[i].object != gone) {
            ++i;
            continue;
        }
        // i is not advanced, since the next entry moves into this place. Dropping entry 0 while 2
        // is active makes active_ 1, the same page as before.
        pages_.erase(pages_.begin() + long(i));
        {
            QSignalBlocker block(tabs_);
            tabs_->removeTab(int(i));
        }
        if (active_ == int(i))
            active_ = -1;
        else if (active_ > int(i))
            --active_;
    }
    // A deleted page cannot be asked, so its successor comes up without OnKillActive.
    if (active_ < 0 && !pages_.empty()) activate(0);
}

QSize PropertySheet::sizeHint() const {
    QSize page(0, 0);
    for (const Entry& e : pages_)
        if (e.alive()) page = page.expandedTo(NaturalSize(e.page));
    int frame = area_->frameWidth() * 2;
    return QSize(std::max(page.width() + frame, tabs_->sizeHint().width()),
                 tabs_->sizeHint().height() + page.height() + frame);
}

void PropertySheet::layoutPages() {
    int tabHeight = tabs_->sizeHint().height();
    tabs_->setGeometry(0, 0, width(), tabHeight);
    // Resizing the area resizes the canvas, whose event runs fitActive, so the page needs no call
    // here. The height is held at 0 when the sheet is lower than its tabs.
    area_->setGeometry(0, tabHeight, width(), std::max(0, height() - tabHeight));
}

void PropertySheet::resizeEvent(QResizeEvent*) {
    layoutPages();
}

bool PropertySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_) {
        if (event->type() == QEvent::Resize) fitActive();
        return false;
    }
    if (watched != tabs_) {
        // A page that sizes itself or lays out its list again (on every load)
        // is fitted once more when the event is done with.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && !fitting_ && !fitPending_) {
            PropertyPage* page = GetActivePage();
            // The cast holds because the filter is installed on widgets only: the canvas, the
            // tabs, pages and their lists.
            auto* w = static_cast<QWidget*>(watched);
            if (page && (w == page || w->parentWidget() == page)) {
                // A burst of events shares one queued fit, and Qt drops the call if the sheet is
                // destroyed first.
                fitPending_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        fitPending_ = false;
                        fitActive();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        int target = tabs_->tabAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && target >= 0) SetActivePage(target);
        // Presses are consumed even when nothing changes, so QTabBar does not select the tab
        // itself when the page refuses.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        int n = GetPageCount();
        if (n > 0 && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            // Wraps at both ends: with 3 pages, Left on 0 gives (0 + 2) % 3 = 2 and Right on 2
            // gives 0.
            SetActivePage((active_ + (key == Qt::Key_Right ? 1 : n - 1)) % n);
            return true;
        }
    }
    // The tab bar changes pages only through the sheet.
    return event->type() == QEvent::Wheel;
}

void PropertySheet::keyPressEvent(QKeyEvent* event) {
    int n = GetPageCount();
    if (n > 1 && (event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        // Qt usually reports Shift+Tab as Key_Backtab, so either form means backwards.
        bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        SetActivePage((active_ + (back ? n - 1 : 1)) % n);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace plat::ui
