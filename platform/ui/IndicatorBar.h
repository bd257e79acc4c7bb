// A status bar with panes by indicator id, as a frame sets them up: id 0 is
// the message pane that takes the free width, every other pane starts with the
// string of its id and is as wide as that text. The three lock-key panes
// (caps, num, scroll lock) show their text only while their key is on.
// User-interface thread only.
#pragma once

#include <QStatusBar>
#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace plat::ui {

enum : unsigned { ID_INDICATOR_CAPS = 59137, ID_INDICATOR_NUM = 59138, ID_INDICATOR_SCRL = 59139 };

// Whether the lock key of an indicator id is on. The real one reads the
// keyboard's lights (/sys/class/leds/*::capslock, ::numlock, ::scrolllock);
// a test installs its own. Null puts the real one back.
using LockKeyReader = std::function<bool(unsigned indicatorId)>;
void setLockKeyReader(LockKeyReader reader);
bool lockKeyOn(unsigned indicatorId);

class IndicatorBar : public QStatusBar {
public:
    explicit IndicatorBar(QWidget* parent = nullptr);

    // Replaces the panes; false for an empty list.
    bool SetIndicators(const std::vector<unsigned>& ids);
    int GetCount() const { return int(panes_.size()); }
    // The pane of an indicator id, -1 when there is none.
    int CommandToIndex(unsigned id) const;
    bool SetPaneText(int index, const std::string& text);
    std::string GetPaneText(int index) const;
    // Shows or hides the lock-key texts as the keys are now; runs on every key
    // and twice a second, so a key pressed in another window shows too.
    void UpdateLockKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pane {
        unsigned id;
        QLabel* label;
        QString text;  // the text of a lock-key pane while its key is on
    };
    std::vector<Pane> panes_;
};

}  // namespace plat::ui
