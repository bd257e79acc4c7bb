// A status bar with panes by indicator id, as a frame sets them up: id 0 is
// the message pane that takes the free width, every other pane starts with the
// string of its id and is as wide as that text. User-interface thread only.
#pragma once

#include <QStatusBar>
#include <string>
#include <vector>

class QLabel;

namespace plat::ui {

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

private:
    struct Pane {
        unsigned id;
        QLabel* label;
    };
    std::vector<Pane> panes_;
};

}  // namespace plat::ui
