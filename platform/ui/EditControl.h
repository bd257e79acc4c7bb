// An edit control object bound to a QLineEdit of a template (DataExchange::
// Bind): derived classes see every typed character before the edit does and
// every change of the text after it, typed, pasted, dropped or set by the
// program. The keys that a dialog answers (Return, Escape, Tab) and keys
// without a character pass untouched. User-interface thread only.
#pragma once

#include <QObject>
#include <string>

#include "DataExchange.h"

class QLineEdit;

namespace plat::ui {

class EditControl : public QObject, public Control {
public:
    EditControl() = default;

    bool Attach(QWidget* widget) override;
    QWidget* Widget() const override;
    QLineEdit* LineEdit() const { return edit_; }

    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    void LimitText(int maxChars);

protected:
    // A typed character: its code page byte, or -1 for one the code page
    // lacks. False drops it.
    virtual bool OnChar(int ch) {
        (void)ch;
        return true;
    }
    // After every change of the text.
    virtual void OnUpdate() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_ = nullptr;
};

}  // namespace plat::ui
