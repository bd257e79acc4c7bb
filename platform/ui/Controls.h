// Helpers on the controls of a built template: texts in code page 1252,
// radio groups, combo and list searches and item data, and the notifications
// with the meaning the programs rely on. User-interface thread only.
#pragma once

#include <QList>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;
class QComboBox;
class QKeyEvent;
class QListWidget;
class QWidget;

namespace plat::ui {

// Text of an edit, label, button, group box or combo; a character that the
// code page cannot hold reads as '?'.
std::string ControlText(const QWidget* control);
void SetControlText(QWidget* control, const std::string& text);
// The same by control id; false when the template has no such control.
bool SetDlgItemText(const QWidget* root, int id, const std::string& text);
std::string GetDlgItemText(const QWidget* root, int id);
// Shows or hides, enables or disables control id; false when there is none.
bool ShowDlgItem(const QWidget* root, int id, bool show);
bool EnableDlgItem(const QWidget* root, int id, bool enable);

// The buttons of the radio's group in template order; the radio alone when it
// belongs to no group.
QList<QAbstractButton*> RadioGroup(QAbstractButton* radio);

// Searches of a combo box or list box, case-insensitive in the code page.
// They start behind index start (-1: from the top), wrap around once and
// return the index found, or -1.
int FindStringPrefix(const QComboBox* combo, int start, const std::string& prefix);
int FindStringExact(const QComboBox* combo, int start, const std::string& text);
int FindStringPrefix(const QListWidget* list, int start, const std::string& prefix);
int FindStringExact(const QListWidget* list, int start, const std::string& text);
// Selects the item that FindStringPrefix finds; -1 (selection unchanged) when none.
int SelectString(QComboBox* combo, int start, const std::string& prefix);

// Checks or clears a check box or radio button, also the checked one of an
// exclusive group (the program's change: no click notification).
void CheckButton(QAbstractButton* button, bool checked);
// Selects the item of exactly this text, else the first that begins with it;
// an empty text selects only an empty item. The index, or -1 (no change).
int SelectStringExactFirst(QComboBox* combo, const std::string& text);
// Items of a combo box: text in code page 1252, data a number. -1 for an
// index without item.
int AddString(QComboBox* combo, const std::string& text);
int InsertString(QComboBox* combo, int index, const std::string& text);
bool DeleteString(QComboBox* combo, int index);
std::string GetLBText(const QComboBox* combo, int index);
bool SetItemData(QComboBox* combo, int index, intptr_t data);
intptr_t GetItemData(const QComboBox* combo, int index);
// Keeps an item shown but not selectable (a value outside the record's range).
void EnableComboItem(QComboBox* combo, int index, bool enable);

// Notifications of control id of root; each is false when the template has no
// control of that kind. The handler lives as long as the control.
// A click by the user (or click()), not a toggle by the program.
bool OnClicked(const QWidget* root, int id, std::function<void()> fn);
// A combo selection made by the user; setting the selection sends nothing.
bool OnSelChange(const QWidget* root, int id, std::function<void()> fn);
// Every change of an edit's text, typed or set.
bool OnTextChanged(const QWidget* root, int id, std::function<void()> fn);
bool OnKillFocus(const QWidget* root, int id, std::function<void()> fn);
// Double click anywhere in a list, and the Return key in it (consumed).
bool OnDblClk(const QWidget* root, int id, std::function<void()> fn);
bool OnReturn(const QWidget* root, int id, std::function<void()> fn);
// A tab bar's change by the user: changing runs first with the old tab still
// current and may veto (false) the change; changed runs after it. Setting the
// tab by program sends neither.
bool OnTabChanging(const QWidget* root, int id, std::function<bool()> fn);
bool OnTabChanged(const QWidget* root, int id, std::function<void()> fn);
// The context-menu request of a widget, with the position on the screen.
void OnContextMenu(QWidget* widget, std::function<void(QPoint globalPos)> fn);
// Key presses for any widget inside root (root included) before the widget
// sees them; the filter returns true to consume one. Ends with root.
void InstallKeyFilter(QWidget* root, std::function<bool(QKeyEvent* event, QWidget* target)> filter);

}  // namespace plat::ui
