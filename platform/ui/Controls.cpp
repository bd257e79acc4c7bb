/*
 * Reads, sets and searches Qt widgets found by control id, with text in code page 1252, and turns
 * Qt signals and events into plain callbacks. Callers pass a root and an id; controlById or
 * controlAs looks the widget up, and a missing one gives false or an empty string. Notifications
 * with a fitting Qt signal are connected directly, the others use event filters that belong to the
 * watched object and are deleted with it. Each tab bar has one shared watcher, which holds both
 * handler lists and tells a user's change from the program's by a flag.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextEdit>

#include "Cp1252.h"
#include "TemplateLoader.h"
#include "TextCodec.h"

namespace plat::ui {

namespace {

// Runs fn for the events of the object it watches; a child of that object.
class FnFilter : public QObject {
public:
    // As a child of watched, the filter is deleted together with it, handler included. Several may
    // sit on one object; Qt asks the one installed last first.
    FnFilter(QObject* watched, std::function<bool(QEvent*)> fn) : QObject(watched), fn_(std::move(fn)) {
        watched->installEventFilter(this);
    }
    // True from fn_ swallows the event: neither the object nor the filters installed earlier see
    // it.
    bool eventFilter(QObject*, QEvent* event) override { return fn_(event); }

private:
    std::function<bool(QEvent*)> fn_;
};

// One per tab bar: runs the changing handlers before a change by mouse, key or
// wheel (a veto swallows the event) and the changed handlers after it.
class TabWatch : public QObject {
public:
    explicit TabWatch(QTabBar* bar) : QObject(bar), bar_(bar) {
        setObjectName("tvxTabWatch");
        bar->installEventFilter(this);
        connect(bar, &QTabBar::currentChanged, this, [this](int) {
            // A change outside an event passed on by eventFilter comes from the program and is not
            // reported.
            if (!user_) return;
            // Cleared before the handlers run, so a handler that sets the tab itself does not set
            // them off again.
            user_ = false;
            for (auto& fn : changed) fn();
        });
    }
    // Creates the watcher at first use and finds it again later, so changing and changed handlers
    // registered separately meet in one object. The class has no Q_OBJECT of its own, so the
    // object name is what tells it from other children.
    static TabWatch* of(QTabBar* bar) {
        auto* watch = bar->findChild<TabWatch*>("tvxTabWatch", Qt::FindDirectChildrenOnly);
        return watch ? watch : new TabWatch(bar);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != bar_ || inside_) return false;
        bool candidate = false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                int target = bar_->tabAt(me->position().toPoint());
                // A press on the current tab or beside the tabs (tabAt gives -1) changes nothing,
                // so the handlers are not asked.
                candidate = me->button() == Qt::LeftButton && target >= 0 && target != bar_->currentIndex();
                break;
            }
            case QEvent::KeyPress:
                switch (static_cast<QKeyEvent*>(event)->key()) {
                    case Qt::Key_Left:
                    case Qt::Key_Right:
                    case Qt::Key_Up:
                    case Qt::Key_Down:
                    case Qt::Key_Home:
                    case Qt::Key_End:
                        // The tab the key leads to is not worked out here; having more than one
                        // tab is enough to ask the handlers.
                        candidate = bar_->count() > 1;
                        break;
                    default:
                        break;
                }
                break;
            case QEvent::Wheel:
                candidate = bar_->count() > 1;
                break;
            default:
                break;
        }
        if (!candidate) return false;
        // Handlers run in the order of registration and the first false ends the round: the later
        // ones are not asked and the bar never gets the event.
        for (auto& fn : changing)
            if (!fn()) return true;
        // The bar handles the event now, so a change it makes counts as the user's.
        user_ = true;
        // Events that reach the bar while it handles this one pass straight through the filter, so
        // the handlers are not asked again for them.
        inside_ = true;
        // A direct call to event() skips the event filters. The cast is needed because QTabBar
        // declares event() protected while QObject has it public; the virtual call still runs the
        // bar's own version.
        static_cast<QObject*>(bar_)->event(event);
        inside_ = false;
        // Needed when the bar kept its tab and currentChanged never came; a flag left set would
        // make the program's next change pass for the user's.
        user_ = false;
        return true;
    }
    // Both lists are looped over while their handlers run, so a handler must not register another
    // one of its kind on the same bar: push_back may move the elements.
    std::vector<std::function<bool()>> changing;
    std::vector<std::function<void()>> changed;

private:
    QTabBar* bar_;
    bool user_ = false;
    bool inside_ = false;
};

// Watches key presses on the application for the widgets inside root.
class KeyFilter : public QObject {
public:
    KeyFilter(QWidget* root, std::function<bool(QKeyEvent*, QWidget*)> fn) : QObject(root), root_(root), fn_(fn) {
        // A filter on the application runs before the target's own filters and handlers, so fn_
        // can take a key first. Qt drops the filter when root deletes this object.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* target = static_cast<QWidget*>(watched);
        // isAncestorOf does not look across window borders, so keys typed in a separate dialog
        // whose parent lies inside root are left alone.
        if (target != root_ && !root_->isAncestorOf(target)) return false;
        // A key goes to the focus widget first and then, when left, on to its
        // parents; only the first delivery is filtered.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : target->window();
        if (target != first) return false;
        return fn_(static_cast<QKeyEvent*>(event), target);
    }

private:
    QWidget* root_;
    std::function<bool(QKeyEvent*, QWidget*)> fn_;
};

// Both sides are compared as lower-case code page bytes. With prefix, an empty b matches every
// text, and a text shorter than b matches none.
bool equalsNoCase(const QString& a, const std::string& b, bool prefix) {
    std::string x = Cp1252ToLower(qStringToCp1252(a));
    std::string y = Cp1252ToLower(b);
    return prefix ? x.compare(0, y.size(), y) == 0 : x == y;
}

// Visits each index once, beginning behind start and testing start itself last. With count 5 and
// start 3 the order is 4, 0, 1, 2, 3; start 4 gives from 5, which the remainder turns into 0. A
// start outside the items begins at the top.
template <class Text>
int findIn(int count, int start, const Text& textAt, const std::string& what, bool prefix) {
    if (count <= 0) return -1;
    int from = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        int i = (from + n) % count;
        if (equalsNoCase(textAt(i), what, prefix)) return i;
    }
    return -1;
}

}  // namespace

// The first matching kind decides which property is read. Any other widget gives its window title,
// and null gives an empty string.
std::string ControlText(const QWidget* c) {
    QString text;
    if (auto* e = qobject_cast<const QLineEdit*>(c))
        text = e->text();
    else if (auto* l = qobject_cast<const QLabel*>(c))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(c))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(c))
        text = g->title();
    else if (auto* cb = qobject_cast<const QComboBox*>(c))
        text = cb->currentText();
    else if (auto* p = qobject_cast<const QPlainTextEdit*>(c))
        text = p->toPlainText();
    else if (auto* t = qobject_cast<const QTextEdit*>(c))
        text = t->toPlainText();
    else if (c)
        text = c->windowTitle();
    return qStringToCp1252(text);
}

// Uses the same order of kinds as ControlText. A combo that is not editable stays as it is, since
// its text can only come from its items; null does nothing.
void SetControlText(QWidget* c, const std::string& value) {
    QString text = cp1252ToQString(value);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(text);
    else if (auto* cb = qobject_cast<QComboBox*>(c)) {
        if (cb->isEditable()) cb->setEditText(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(c))
        t->setPlainText(text);
    else if (c)
        c->setWindowTitle(text);
}

// True means that the control exists, not that its text changed: a combo without an edit field
// also gives true.
bool SetDlgItemText(const QWidget* root, int id, const std::string& text) {
    QWidget* c = controlById(root, id);
    if (c) SetControlText(c, text);
    return c != nullptr;
}

// An empty result can mean an empty text or a missing control.
std::string GetDlgItemText(const QWidget* root, int id) {
    QWidget* c = controlById(root, id);
    return c ? ControlText(c) : std::string();
}

bool ShowDlgItem(const QWidget* root, int id, bool show) {
    QWidget* c = controlById(root, id);
    if (c) c->setVisible(show);
    return c != nullptr;
}

bool EnableDlgItem(const QWidget* root, int id, bool enable) {
    QWidget* c = controlById(root, id);
    if (c) c->setEnabled(enable);
    return c != nullptr;
}

QList<QAbstractButton*> RadioGroup(QAbstractButton* radio) {
    if (!radio) return {};
    if (QButtonGroup* group = radio->group()) return group->buttons();
    return {radio};
}

int FindStringPrefix(const QComboBox* combo, int start, const std::string& prefix) {
    if (!combo) return -1;
    return findIn(
        combo->count(), start, [combo](int i) { return combo->itemText(i); }, prefix, true);
}

int FindStringExact(const QComboBox* combo, int start, const std::string& text) {
    if (!combo) return -1;
    return findIn(
        combo->count(), start, [combo](int i) { return combo->itemText(i); }, text, false);
}

int FindStringPrefix(const QListWidget* list, int start, const std::string& prefix) {
    if (!list) return -1;
    return findIn(
        list->count(), start, [list](int i) { return list->item(i)->text(); }, prefix, true);
}

int FindStringExact(const QListWidget* list, int start, const std::string& text) {
    if (!list) return -1;
    return findIn(
        list->count(), start, [list](int i) { return list->item(i)->text(); }, text, false);
}

// A null combo gives -1 from the search and is therefore not touched. An empty prefix matches the
// first item looked at, the one behind start.
int SelectString(QComboBox* combo, int start, const std::string& prefix) {
    int i = FindStringPrefix(combo, start, prefix);
    if (i >= 0) combo->setCurrentIndex(i);
    return i;
}

void CheckButton(QAbstractButton* button, bool checked) {
    if (!button) return;
    if (checked) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing needs it off.
    QButtonGroup* group = button->group();
    // Group and autoExclusive each keep a button checked on their own, so both are switched off
    // for the clearing and then put back as they were.
    const bool exclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (exclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (exclusive) group->setExclusive(true);
}

// The exact search goes first because a longer item may stand earlier: with "COM10", "COM1" and
// the text "COM1" it finds index 1, where the prefix search alone would stop at 0. An empty text
// skips the prefix search, which would match the first item.
int SelectStringExactFirst(QComboBox* combo, const std::string& text) {
    int i = FindStringExact(combo, -1, text);
    if (i < 0 && !text.empty()) i = FindStringPrefix(combo, -1, text);
    if (i >= 0) combo->setCurrentIndex(i);
    return i;
}

int AddString(QComboBox* combo, const std::string& text) {
    if (!combo) return -1;
    combo->addItem(cp1252ToQString(text));
    return combo->count() - 1;
}

// A negative index appends and so does one equal to the count; a larger one is refused. The result
// is the index really used.
int InsertString(QComboBox* combo, int index, const std::string& text) {
    if (!combo || index > combo->count()) return -1;
    if (index < 0) index = combo->count();
    combo->insertItem(index, cp1252ToQString(text));
    return index;
}

bool DeleteString(QComboBox* combo, int index) {
    if (!combo || index < 0 || index >= combo->count()) return false;
    combo->removeItem(index);
    return true;
}

std::string GetLBText(const QComboBox* combo, int index) {
    if (!combo || index < 0 || index >= combo->count()) return {};
    return qStringToCp1252(combo->itemText(index));
}

// Stored as a 64-bit integer, the form that GetItemData reads back.
bool SetItemData(QComboBox* combo, int index, intptr_t data) {
    if (!combo || index < 0 || index >= combo->count()) return false;
    combo->setItemData(index, QVariant::fromValue<qint64>(data));
    return true;
}

// An item without data reads as 0, the same as a stored 0; -1 stands for a missing combo or item,
// but can also be a stored value.
intptr_t GetItemData(const QComboBox* combo, int index) {
    if (!combo || index < 0 || index >= combo->count()) return -1;
    QVariant v = combo->itemData(index);
    return v.isValid() ? intptr_t(v.toLongLong()) : 0;
}

// Works only on a QStandardItemModel, the model a QComboBox has by default; with another one
// nothing happens. Disabling stops the user's choice, while setCurrentIndex can still select the
// item.
void EnableComboItem(QComboBox* combo, int index, bool enable) {
    auto* model = combo ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
    if (!model || index < 0 || index >= combo->count()) return;
    if (QStandardItem* item = model->item(index)) item->setEnabled(enable);
}

bool OnClicked(const QWidget* root, int id, std::function<void()> fn) {
    auto* button = controlAs<QAbstractButton>(root, id);
    if (!button) return false;
    QObject::connect(button, &QAbstractButton::clicked, button, [fn](bool) { fn(); });
    return true;
}

bool OnSelChange(const QWidget* root, int id, std::function<void()> fn) {
    auto* combo = controlAs<QComboBox>(root, id);
    if (!combo) return false;
    // activated also comes when the user picks the item that is already current, so fn must cope
    // with an unchanged selection.
    QObject::connect(combo, &QComboBox::activated, combo, [fn](int) { fn(); });
    return true;
}

bool OnTextChanged(const QWidget* root, int id, std::function<void()> fn) {
    auto* edit = controlAs<QLineEdit>(root, id);
    if (!edit) return false;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [fn](const QString&) { fn(); });
    return true;
}

// fn runs before the control handles the event itself, and returning false lets it do so. Focus is
// also lost when the whole window is deactivated.
bool OnKillFocus(const QWidget* root, int id, std::function<void()> fn) {
    QWidget* c = controlById(root, id);
    if (!c) return false;
    new FnFilter(c, [fn](QEvent* e) {
        if (e->type() == QEvent::FocusOut) fn();
        return false;
    });
    return true;
}

bool OnDblClk(const QWidget* root, int id, std::function<void()> fn) {
    auto* view = controlAs<QAbstractItemView>(root, id);
    if (!view) return false;
    // A scroll area gets its mouse events through the viewport, so the filter sits there; keys go
    // to the view itself, where OnReturn watches.
    new FnFilter(view->viewport(), [fn](QEvent* e) {
        if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) fn();
        return false;
    });
    return true;
}

bool OnReturn(const QWidget* root, int id, std::function<void()> fn) {
    auto* view = controlAs<QAbstractItemView>(root, id);
    if (!view) return false;
    new FnFilter(view, [fn](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        fn();
        // Consumed, so the key does not travel on to a parent such as a dialog with a default
        // button. Of several handlers on one view, only the one registered last is called.
        return true;
    });
    return true;
}

bool OnTabChanging(const QWidget* root, int id, std::function<bool()> fn) {
    auto* bar = controlAs<QTabBar>(root, id);
    if (!bar) return false;
    TabWatch::of(bar)->changing.push_back(std::move(fn));
    return true;
}

bool OnTabChanged(const QWidget* root, int id, std::function<void()> fn) {
    auto* bar = controlAs<QTabBar>(root, id);
    if (!bar) return false;
    TabWatch::of(bar)->changed.push_back(std::move(fn));
    return true;
}

void OnContextMenu(QWidget* widget, std::function<void(QPoint)> fn) {
    if (!widget) return;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area (a list) reports the position in its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    // mapToGlobal must start from the widget that the position refers to; starting from the list
    // itself would be off by its frame and headers.
    QWidget* origin = area ? area->viewport() : widget;
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [origin, fn](const QPoint& pos) { fn(origin->mapToGlobal(pos)); });
}

void InstallKeyFilter(QWidget* root, std::function<bool(QKeyEvent*, QWidget*)> filter) {
    if (root) new KeyFilter(root, std::move(filter));
}

}  // namespace plat::ui
