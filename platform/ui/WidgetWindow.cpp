#include "WidgetWindow.h"

#include <QEvent>
#include <QWidget>

namespace plat::ui {

WidgetWindow::WidgetWindow(QWidget* widget, MessageHandler* handler) : QObject(widget), widget_(widget) {
    window_.setHandler(handler);
    window_.create();
    updateCaption();
    widget_->installEventFilter(this);
}

WidgetWindow::~WidgetWindow() {
    window_.destroy();
}

bool WidgetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ParentChange))
        updateCaption();
    return false;
}

void WidgetWindow::updateCaption() {
    // Only a top-level widget is found by its title.
    window_.setCaption(widget_->isWindow() ? widget_->windowTitle().toStdString() : std::string());
}

Dialog::Dialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), window_(new WidgetWindow(this, this)) {}

// The handle goes first, so no message reaches a half-destroyed dialog.
Dialog::~Dialog() {
    delete window_;
}

LResult Dialog::OnMessage(unsigned, WParam, LParam) {
    return 0;
}

}  // namespace plat::ui
