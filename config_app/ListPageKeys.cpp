/*
 * Moves the edit callback into a key filter on the page; true marks a key as handled, and other
 * keys return false.
 */
#include "ListPageKeys.h"

#include <QKeyEvent>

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
