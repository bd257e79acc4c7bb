// Window handles for Qt widgets: a widget (typically a dialog) gets a plat
// window whose messages (registered ones, WM_TIMER, WM_COPYDATA, ...) reach a
// MessageHandler on the widget's thread, also while a modal dialog runs its
// own loop. A top-level widget is findable by its window title (findWindow);
// the title is followed as it changes.
#pragma once

#include <QDialog>
#include <QObject>

#include "Window.h"

namespace plat::ui {

// Lives as a child of the widget; the handle ends with the widget.
class WidgetWindow : public QObject {
public:
    WidgetWindow(QWidget* widget, MessageHandler* handler);
    ~WidgetWindow() override;
    Hwnd hwnd() const { return window_.hwnd(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCaption();
    QWidget* widget_;
    Window window_;
};

// A dialog with a window handle; derived dialogs answer messages in OnMessage.
class Dialog : public QDialog, public MessageHandler {
public:
    explicit Dialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Dialog() override;
    Hwnd hwnd() const { return window_->hwnd(); }
    LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;

private:
    WidgetWindow* window_;
};

}  // namespace plat::ui
