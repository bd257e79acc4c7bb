// Dialog templates, menus, tool bars and bitmaps of the current resource source
// (plat::resourceSource()), by number. A template is the Designer file
// dialogs/<id>.ui; every control the code reaches is named "id_<number>".
// User-interface thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QUiLoader>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMenuBar;
class QToolBar;

namespace plat::ui {

// Makes the classes the stock loader cannot (the report list, a bare tab bar)
// and can build a template into a widget that already exists.
class TemplateLoader : public QUiLoader {
public:
    explicit TemplateLoader(QObject* parent = nullptr);

    // The next top-level widget of a load is this one instead of a new widget.
    void setRoot(QWidget* root) { root_ = root; }

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = {}) override;

private:
    QWidget* root_ = nullptr;
};

// The template's Designer text; false (with a reason) when there is no source
// or no such template.
bool readTemplate(unsigned id, QByteArray& text, std::string& error);

// Builds template id into root (its children, size and caption); false (with a
// reason in error when given) when the template is missing or does not load.
bool buildTemplate(unsigned id, QWidget* root, std::string* error = nullptr);

// A new widget (a QDialog or a QWidget) built from template id; null when it
// does not load.
QWidget* loadTemplate(unsigned id, QWidget* parent = nullptr, std::string* error = nullptr);

// Control id of a built template; null when it has none.
QWidget* controlById(const QWidget* root, int id);
template <class T>
T* controlAs(const QWidget* root, int id) {
    return qobject_cast<T*>(controlById(root, id));
}
// The id of a control named "id_<n>", else -1.
int controlId(const QObject* control);

// One line of a menu description (menus/<id>.menu).
struct MenuEntry {
    enum Kind { Popup, Item, Separator } kind = Item;
    int level = 0;         // indent / 2
    unsigned command = 0;  // Item only
    std::string text;      // UTF-8; "\t" in the text separates the shortcut
};
// False with the line's number and reason for a line that does not parse or
// a level that does not follow from the line before.
bool parseMenu(std::string_view utf8, std::vector<MenuEntry>& entries, std::string& error);

struct ToolBarEntry {
    bool separator = false;
    unsigned command = 0;
    int image = 0;
};
bool parseToolBar(std::string_view utf8, std::vector<ToolBarEntry>& entries, std::string& error);

// Called with the command id of a menu item or tool-bar button.
using CommandHandler = std::function<void(unsigned command)>;

// Fills the bar with the pop-ups of menu id; false when it is missing or bad.
bool loadMenuBar(unsigned id, QMenuBar* bar, const CommandHandler& onCommand);
// Menu id as one menu whose entries are its top pop-ups (a context menu shows
// its first sub-menu); null when missing or bad. The caller owns it.
QMenu* loadMenu(unsigned id, const CommandHandler& onCommand, QWidget* parent = nullptr);
// The action of a command in a built menu (searched through sub-menus).
QAction* findCommand(const QMenu* menu, unsigned command);

// Buttons of toolbars/<id>.toolbar with their images from the strip
// bitmaps/<id>.png (16x15 each); false when missing or bad.
bool loadToolBar(unsigned id, QToolBar* bar, const CommandHandler& onCommand);

// bitmaps/<id>.png; a null pixmap when missing.
QPixmap loadBitmap(unsigned id);
// bitmaps/icon_<id>.png.
QIcon loadIcon(unsigned id);

}  // namespace plat::ui
