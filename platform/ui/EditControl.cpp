/*
 * Puts two virtual hooks around a QLineEdit: key presses reach OnChar before the edit sees them,
 * and textChanged leads to OnUpdate. Attach binds a single edit and refuses a second while the
 * first lives. When that edit is destroyed edit_ becomes null, and the text methods then do
 * nothing or return an empty string.
 */
#include "EditControl.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "Controls.h"
#include "Cp1252.h"

namespace plat::ui {

bool EditControl::Attach(QWidget* widget) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit || edit_) return false;
    edit_ = edit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString&) { OnUpdate(); });
    connect(edit, &QObject::destroyed, this, [this] { edit_ = nullptr; });
    return true;
}

QWidget* EditControl::Widget() const {
    return edit_;
}

std::string EditControl::GetWindowText() const {
    return edit_ ? ControlText(edit_) : std::string();
}

void EditControl::SetWindowText(const std::string& text) {
    if (edit_) SetControlText(edit_, text);
}

void EditControl::LimitText(int maxChars) {
    if (edit_) edit_->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

bool EditControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        // Backspace is not in this list, so where its key event carries text it goes through
        // OnChar too.
        case Qt::Key_Delete:
            return false;
        default:
            break;
    }
    const QString text = key->text();
    if (text.isEmpty()) return false;
    for (char32_t cp : text.toUcs4()) {
        int ch = Cp1252FromCodePoint(cp);
        // One refused character drops the whole key press, even when its text holds several.
        if (!OnChar(ch)) return true;
    }
    return false;
}

}  // namespace plat::ui
