/*
 * Keeps a list of labels in the order of the ids given, and finds panes by position or by id.
 * SetIndicators must run first, since the text methods refuse an index outside the list it builds.
 */
#include "IndicatorBar.h"

#include <QLabel>

#include "ResourceLibrary.h"
#include "TextCodec.h"

namespace plat::ui {

IndicatorBar::IndicatorBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

bool IndicatorBar::SetIndicators(const std::vector<unsigned>& ids) {
    if (ids.empty()) return false;
    for (Pane& p : panes_) {
        removeWidget(p.label);
        delete p.label;
    }
    panes_.clear();
    for (unsigned id : ids) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (id == 0) {
            addWidget(label, 1);
        } else {
            QString text = cp1252ToQString(loadResString(id));
            label->setText(text);
            // The 8 pixels leave room around the text inside the sunken frame.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
            label->setAlignment(Qt::AlignCenter);
            addPermanentWidget(label);
        }
        panes_.push_back({id, label});
    }
    return true;
}

int IndicatorBar::CommandToIndex(unsigned id) const {
    // With a repeated id the first pane is found.
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return int(i);
    return -1;
}

bool IndicatorBar::SetPaneText(int index, const std::string& text) {
    if (index < 0 || index >= GetCount()) return false;
    QLabel* label = panes_[size_t(index)].label;
    label->setText(cp1252ToQString(text));
    // A pane only grows: at a minimum of 40 a text needing 55 makes it 55, and a shorter one later
    // leaves it there.
    label->setMinimumWidth(std::max(label->minimumWidth(), label->sizeHint().width()));
    // Paints at once, so progress shows even while the caller keeps the event loop waiting.
    label->repaint();
    return true;
}

std::string IndicatorBar::GetPaneText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return qStringToCp1252(panes_[size_t(index)].label->text());
}

}  // namespace plat::ui
