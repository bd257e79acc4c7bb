/*
 * Shows one page at a time under a tab bar that it keeps in step by hand. Position i means the
 * same page in pages_ and in tabs_, and active_ indexes both, or is -1 when no page is active.
 * Clicks and keys are caught before the tab bar acts on them and go to SetActivePage, which asks
 * the old page and then calls activate. Deleted pages are taken out by prune, which also moves
 * active_.
 */
#include "PropertySheet.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace plat::ui {

PropertySheet::PropertySheet(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)), area_(new QFrame(this)) {
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->installEventFilter(this);
    area_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
}

PropertySheet::~PropertySheet() {
    // The pages belong to their creator, not to the sheet's widgets.
    for (Entry& e : pages_)
        if (e.alive()) {
            e.page->sheet_ = nullptr;
            e.page->hide();
            // Without this the page would still be a child of area_ and be deleted along with it.
            e.page->setParent(nullptr);
        }
}

bool PropertySheet::AddPage(PropertyPage* page) {
    return InsertPage(GetPageCount(), page);
}

bool PropertySheet::InsertPage(int index, PropertyPage* page) {
    prune();
    // Create comes last, so a page refused for another reason is not built. An index equal to the
    // page count appends.
    if (!page || GetPageIndex(page) >= 0 || index < 0 || index > GetPageCount() || !page->Create()) return false;
    page->hide();
    page->setParent(area_);
    page->sheet_ = this;
    // A page that was removed and is added again runs OnInitDialog once more.
    page->firstSetActive_ = true;
    QObject* object = page;
    pages_.insert(pages_.begin() + index, Entry{page, object, object});
    connect(page, &QObject::destroyed, this, [this, object] { forget(object); });
    {
        QSignalBlocker block(tabs_);
        tabs_->insertTab(index, page->Caption());
    }
    // The active page moves right when the new one lands at or before it: with active_ 2,
    // inserting at 1 or 2 gives 3.
    if (active_ >= index) ++active_;
    layoutPages();
    if (active_ < 0) activate(index);
    tabs_->setCurrentIndex(active_ < 0 ? -1 : active_);
    updateGeometry();
    return true;
}

bool PropertySheet::RemovePage(PropertyPage* page) {
    // A page that is not in the sheet gives index -1, which the other overload refuses.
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
        // Marks that no page is active, so that a neighbour is activated further down, after the
        // lists are consistent again.
        active_ = -1;
    } else if (index < active_) {
        --active_;
    }
    pages_.erase(pages_.begin() + index);
    // The page may be deleted later by its owner, and that must no longer reach this sheet.
    disconnect(page, &QObject::destroyed, this, nullptr);
    page->sheet_ = nullptr;
    page->setParent(nullptr);
    {
        QSignalBlocker block(tabs_);
        tabs_->removeTab(index);
    }
    // Removing page 2 activates page 1; removing page 0 activates the page that has moved to 0.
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
    // Choosing the active page again succeeds without storing or reloading its values.
    if (index == active_) return true;
    if (PropertyPage* old = GetActivePage()) {
        if (!old->OnKillActive()) {
            QSignalBlocker block(tabs_);
            // Puts the tab selection back on the page that refused to be left.
            tabs_->setCurrentIndex(active_);
            return false;
        }
        old->hide();
    }
    activate(index);
    return true;
}

void PropertySheet::activate(int index) {
    // Set before the page's hooks run, so they already see the new page as the active one. The old
    // page is neither asked nor hidden here; callers do that first.
    active_ = index;
    PropertyPage* page = GetActivePage();
    {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    if (!page) return;
    page->move(area_->frameWidth(), area_->frameWidth());
    page->show();
    // The flag is cleared by PropertyPage::OnSetActive, so an override has to call the base for
    // OnInitDialog to run only once.
    if (page->firstSetActive_) page->OnInitDialog();
    page->OnSetActive();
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
        // The next entry slides into position i, so i is not advanced after an erase.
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
    // The lost active page can't be asked any more, so the first remaining page is activated
    // directly.
    if (active_ < 0 && !pages_.empty()) activate(0);
}

QSize PropertySheet::sizeHint() const {
    QSize page(0, 0);
    for (const Entry& e : pages_)
        if (e.alive()) page = page.expandedTo(e.page->size());
    int frame = area_->frameWidth() * 2;
    // For a largest page of 300 by 200, a frame of 2 and tabs 24 high this gives 304 by 228, or
    // wider if the tabs need it.
    return QSize(std::max(page.width() + frame, tabs_->sizeHint().width()),
                 tabs_->sizeHint().height() + page.height() + frame);
}

void PropertySheet::layoutPages() {
    int tabHeight = tabs_->sizeHint().height();
    tabs_->setGeometry(0, 0, width(), tabHeight);
    area_->setGeometry(0, tabHeight, width(), std::max(0, height() - tabHeight));
    int f = area_->frameWidth();
    for (const Entry& e : pages_)
        if (e.alive()) e.page->move(f, f);
}

void PropertySheet::resizeEvent(QResizeEvent*) {
    layoutPages();
}

bool PropertySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tabs_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        int target = tabs_->tabAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && target >= 0) SetActivePage(target);
        // Every press is consumed, also with other buttons or beside the tabs, so QTabBar can't
        // switch on its own.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        int n = GetPageCount();
        if (n > 0 && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            // Adding n - 1 steps back without going negative: with 4 pages, Left from 0 gives 3
            // and Right from 3 gives 0.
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
        // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with the Shift modifier is
        // taken as backwards too.
        bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        SetActivePage((active_ + (back ? n - 1 : 1)) % n);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace plat::ui
