/*
 * Gives list pages their keyboard handling and keeps a wide list within the page. The key filter
 * owns the edit callback it is given, so whatever the callback captures must live as long as the
 * filter.
 */
#include "ListPage.h"

#include <QKeyEvent>
#include <QStyle>

#include "CListCtrl_RepBar.h"
#include "Controls.h"

void InstallListPageKeys(QWidget* page, std::function<void()> edit) {
    plat::ui::InstallKeyFilter(page, [edit = std::move(edit)](QKeyEvent* event, QWidget*) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                edit();
                return true;
            case Qt::Key_Escape:
                return true;
            default:
                return false;
        }
    });
}

void FitListWidth(CListCtrl_RepBar* list, QWidget* page, int margin) {
    if (!list || !page) return;
    // A page 400 wide with margin 20 leaves 360. The list also grows by the height of a scroll
    // bar, so that the bar takes no room from the rows.
    const int room = page->width() - 2 * margin;
    if (list->width() > room && room > 0)
        list->resize(room, list->height() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}
