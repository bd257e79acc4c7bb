/*
 * Runs a status bar whose panes show resource texts, with lock-key panes blank while their key is
 * off. SetIndicators builds the panes; a timer and an application-wide event filter then call
 * UpdateLockKeys, which asks lockKeyOn for the state. That state comes from the installed reader
 * or, without one, from the keyboard lights under /sys/class/leds. A pane stores its full text
 * apart from its label, so the text can return when the key goes on.
 */
#include "IndicatorBar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ResourceLibrary.h"
#include "TextCodec.h"

namespace plat::ui {

namespace {

bool IsLockKey(unsigned id) {
    return id == ID_INDICATOR_CAPS || id == ID_INDICATOR_NUM || id == ID_INDICATOR_SCRL;
}

// A light of any keyboard that is on.
bool LedOn(const char* suffix) {
    // With the error code, a folder that cannot be opened gives an empty loop and the answer false
    // instead of an exception.
    std::error_code ec;
    for (const auto& led : std::filesystem::directory_iterator("/sys/class/leds", ec)) {
        const std::string name = led.path().filename().string();
        // Matches the end of the name, so "input3::capslock" counts for "::capslock" whatever the
        // device number.
        if (name.size() < std::strlen(suffix) ||
            name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix))
            continue;
        int brightness = 0;
        if (std::ifstream(led.path() / "brightness") >> brightness && brightness > 0) return true;
    }
    return false;
}

bool RealLockKey(unsigned id) {
    switch (id) {
        case ID_INDICATOR_CAPS:
            return LedOn("::capslock");
        case ID_INDICATOR_NUM:
            return LedOn("::numlock");
        case ID_INDICATOR_SCRL:
            return LedOn("::scrolllock");
        default:
            return false;
    }
}

LockKeyReader g_lockKeyReader;

}  // namespace

void setLockKeyReader(LockKeyReader reader) {
    g_lockKeyReader = std::move(reader);
}

bool lockKeyOn(unsigned id) {
    return g_lockKeyReader ? g_lockKeyReader(id) : RealLockKey(id);
}

IndicatorBar::IndicatorBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // Key events go to the focused widget, not to this bar, so the filter sits on the application.
    if (qApp) qApp->installEventFilter(this);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { UpdateLockKeys(); });
    // Polling twice a second catches changes that reach this program as no event.
    timer->start(500);
}

bool IndicatorBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ApplicationActivate)
        QTimer::singleShot(0, this, [this] { UpdateLockKeys(); });  // the light follows the key
    // The event is only observed and goes on to its receiver.
    return QStatusBar::eventFilter(watched, event);
}

void IndicatorBar::UpdateLockKeys() {
    for (Pane& p : panes_)
        if (IsLockKey(p.id)) {
            const QString shown = lockKeyOn(p.id) ? p.text : QString();
            if (p.label->text() != shown) p.label->setText(shown);
        }
}

bool IndicatorBar::SetIndicators(const std::vector<unsigned>& ids) {
    if (ids.empty()) return false;
    for (Pane& p : panes_) {
        // removeWidget only takes the label out of the bar, so it must be deleted separately.
        removeWidget(p.label);
        delete p.label;
    }
    panes_.clear();
    for (unsigned id : ids) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Id 0 makes the stretching pane at the left; others go to the right, at least as wide as
        // their text plus 8 pixels.
        if (id == 0) {
            addWidget(label, 1);
        } else {
            QString text = cp1252ToQString(loadResString(id));
            label->setText(text);
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
            label->setAlignment(Qt::AlignCenter);
            addPermanentWidget(label);
        }
        panes_.push_back({id, label, label->text()});
    }
    // The labels start with their full text; this blanks the lock keys that are off.
    UpdateLockKeys();
    return true;
}

int IndicatorBar::CommandToIndex(unsigned id) const {
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return int(i);
    return -1;
}

bool IndicatorBar::SetPaneText(int index, const std::string& text) {
    if (index < 0 || index >= GetCount()) return false;
    Pane& pane = panes_[size_t(index)];
    QLabel* label = pane.label;
    pane.text = cp1252ToQString(text);
    label->setText(IsLockKey(pane.id) && !lockKeyOn(pane.id) ? QString() : pane.text);
    // The minimum width only grows, so shorter or blank text does not make the pane shrink.
    label->setMinimumWidth(std::max(label->minimumWidth(), label->sizeHint().width()));
    label->repaint();
    return true;
}

std::string IndicatorBar::GetPaneText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    // Returns what is displayed, hence an empty text for a lock key that is off.
    return qStringToCp1252(panes_[size_t(index)].label->text());
}

}  // namespace plat::ui
