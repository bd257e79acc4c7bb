/*
 * Turns resources found by number into Qt objects: .ui descriptions into widgets, line-based texts
 * into menus and tool bars, PNG data into pixmaps and icons. Menu and tool bar texts are first
 * parsed into a flat list of entries, and Qt objects are made only when the whole text is valid,
 * so a bad text leaves the given bar unchanged. Each command action carries its id as data and
 * hands it to the caller's handler. A template can also be built into an existing widget, which
 * createWidget passes off as the template's top widget.
 */
#include "TemplateLoader.h"

#include <QAction>
#include <QBuffer>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

#include "CListCtrl_RepBar.h"
#include "ResourceLibrary.h"

namespace plat::ui {

namespace {

bool readResource(const std::string& path, QByteArray& bytes) {
    ResourceLibrary* lib = resourceSource();
    std::vector<uint8_t> data;
    if (!lib || !lib->readFile(path, data)) return false;
    // QByteArray copies the data, so the local vector may go. On failure bytes is left as it was.
    bytes = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    return true;
}

// The lines are views into text, which has to outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    // The <= lets a last line without a line break count, and also gives one empty line for an
    // empty text or after a final break. "a\r\nb" gives "a" and "b".
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// Reads a decimal number at the front of s; false when there is none.
bool takeNumber(std::string_view& s, unsigned& value) {
    size_t i = 0;
    unsigned long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v <= 0xFFFFFFFFul) v = v * 10 + unsigned(s[i++] - '0');
    // On failure neither s nor value has changed.
    if (i == 0 || v > 0xFFFFFFFFul) return false;
    value = static_cast<unsigned>(v);
    s.remove_prefix(i);
    return true;
}

void skipBlanks(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// A quoted text; a backslash takes the next character as it is, "\t" is a TAB.
bool takeQuoted(std::string_view& s, std::string& text) {
    if (s.empty() || s.front() != '"') return false;
    text.clear();
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            text += c == 't' ? '\t' : c;
        } else {
            text += s[i];
        }
    }
    // The closing quote was not found; s still stands at the opening one, but text has been
    // overwritten.
    if (i >= s.size()) return false;
    s.remove_prefix(i + 1);
    return true;
}

std::string lineError(size_t line, const char* what) {
    // The parsers count lines from 0, people from 1.
    return "line " + std::to_string(line + 1) + ": " + what;
}

QAction* makeAction(const MenuEntry& e, QObject* parent, const CommandHandler& onCommand) {
    QString text = QString::fromStdString(e.text);
    QString shortcut;
    // The text after the TAB is the shortcut: "Neu", a TAB and "Strg+N" become the text "Neu" and
    // the shortcut Ctrl+N.
    if (int tab = text.indexOf('\t'); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    auto* action = new QAction(text, parent);
    // findCommand looks the action up by this value.
    action->setData(e.command);
    if (!shortcut.isEmpty()) {
        // German key names of the description ("Strg+N") as Qt reads them.
        shortcut.replace("Strg", "Ctrl").replace("Umschalt", "Shift").replace("Entf", "Del");
        action->setShortcut(QKeySequence(shortcut));
    }
    // Copied because e refers to the caller's entry list, which is gone by the time the user
    // chooses the item.
    unsigned command = e.command;
    QObject::connect(action, &QAction::triggered, action, [onCommand, command] {
        if (onCommand) onCommand(command);
    });
    return action;
}

// Adds the entries below a pop-up (from index i, one level deeper) to menu.
size_t fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, size_t i, int level,
                const CommandHandler& onCommand) {
    // Stops at the first entry of another level and returns its index. For levels 0, 1, 1, 0, a
    // call with i 1 and level 1 adds two entries and returns 3.
    while (i < entries.size() && entries[i].level == level) {
        const MenuEntry& e = entries[i];
        if (e.kind == MenuEntry::Separator) {
            menu->addSeparator();
            ++i;
        } else if (e.kind == MenuEntry::Item) {
            menu->addAction(makeAction(e, menu, onCommand));
            ++i;
        } else {
            QMenu* sub = menu->addMenu(QString::fromStdString(e.text));
            // The nested call consumes the whole subtree; for a pop-up without entries it returns
            // i + 1 at once.
            i = fillMenu(sub, entries, i + 1, level + 1, onCommand);
        }
    }
    return i;
}

bool readMenu(unsigned id, std::vector<MenuEntry>& entries) {
    QByteArray text;
    std::string error;
    // The parser's message is dropped here; callers learn only that the menu could not be read.
    return readResource("menus/" + std::to_string(id) + ".menu", text) &&
           parseMenu(std::string_view(text.constData(), size_t(text.size())), entries, error);
}

}  // namespace

TemplateLoader::TemplateLoader(QObject* parent) : QUiLoader(parent) {}

QWidget* TemplateLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
    // The loader asks for the top widget first, so the first call gets the prepared root, whatever
    // class the template names. Clearing root_ sends the following calls, for the controls inside,
    // down the normal path.
    if (root_) {
        QWidget* root = root_;
        root_ = nullptr;
        root->setObjectName(name);
        return root;
    }
    QWidget* w = nullptr;
    if (className == "CListCtrl_RepBar")
        w = new CListCtrl_RepBar(parent);
    else if (className == "QTabBar")
        w = new QTabBar(parent);
    else
        return QUiLoader::createWidget(className, parent, name);
    // Widgets made here bypass QUiLoader's createWidget, so the name must be set by hand;
    // controlById depends on it.
    w->setObjectName(name);
    return w;
}

bool readTemplate(unsigned id, QByteArray& text, std::string& error) {
    // Checked apart from the read, so that the message can tell a missing library from a missing
    // template.
    if (!resourceSource()) {
        error = "no resource library";
        return false;
    }
    if (!readResource("dialogs/" + std::to_string(id) + ".ui", text)) {
        error = "no template " + std::to_string(id);
        return false;
    }
    return true;
}

namespace {

// Loads template id with the loader; null when it is missing or does not load.
QWidget* loadWith(TemplateLoader& loader, unsigned id, QWidget* parent, std::string* error) {
    std::string reason;
    QByteArray text;
    if (!readTemplate(id, text, reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    // The buffer reads from text without copying it, so text must live until load returns.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QWidget* w = loader.load(&buffer, parent);
    if (!w && error) *error = "template " + std::to_string(id) + ": " + loader.errorString().toStdString();
    return w;
}

}  // namespace

bool buildTemplate(unsigned id, QWidget* root, std::string* error) {
    TemplateLoader loader;
    // Has to precede the load, since createWidget looks for the root on its first call. The root
    // itself must not be null.
    loader.setRoot(root);
    QWidget* built = loadWith(loader, id, root->parentWidget(), error);
    if (built && built != root) {
        // Another top widget than the root: the template is not usable here.
        delete built;
        if (error) *error = "template " + std::to_string(id) + ": not built into the widget";
    }
    // False both when nothing was loaded and when another widget was built.
    return built == root;
}

QWidget* loadTemplate(unsigned id, QWidget* parent, std::string* error) {
    TemplateLoader loader;
    return loadWith(loader, id, parent, error);
}

QWidget* controlById(const QWidget* root, int id) {
    if (!root) return nullptr;
    // Searches all descendants, so a control inside a group box is found too. Id 5 is the object
    // name "id_5".
    return root->findChild<QWidget*>(QStringLiteral("id_%1").arg(id));
}

int controlId(const QObject* control) {
    if (!control) return -1;
    const QString name = control->objectName();
    if (!name.startsWith(QLatin1String("id_"))) return -1;
    bool ok = false;
    int id = name.mid(3).toInt(&ok);
    // The reverse of controlById: "id_12" gives 12, while "id_x" and "id_-3" give -1.
    return ok && id >= 0 ? id : -1;
}

bool parseMenu(std::string_view utf8, std::vector<MenuEntry>& entries, std::string& error) {
    // After a failure entries holds the lines before the bad one, so the result must be checked
    // before using it.
    entries.clear();
    std::vector<std::string_view> lines = splitLines(utf8);
    // These start values act as a pop-up above the top level: the first entry may stand at level 0
    // but no deeper.
    int lastLevel = -1;
    bool lastPopup = true;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view s = lines[n];
        size_t indent = 0;
        while (indent < s.size() && s[indent] == ' ') ++indent;
        s.remove_prefix(indent);
        // Tested before the indent, so blank lines and comments may be indented in any way.
        if (s.empty() || s.front() == '#') continue;
        // The comma expression stores the message and then returns false.
        if (indent % 2) return error = lineError(n, "odd indent"), false;
        MenuEntry e;
        // Two blanks make one level, so an indent of 4 is level 2.
        e.level = int(indent / 2);
        // A line may go one level deeper only below a pop-up; the top level
        // holds only pop-ups.
        if (e.level > lastLevel + 1 || (e.level == lastLevel + 1 && !lastPopup))
            return error = lineError(n, "indent does not follow a POPUP"), false;
        if (s.starts_with("POPUP ")) {
            e.kind = MenuEntry::Popup;
            s.remove_prefix(6);
            skipBlanks(s);
            if (!takeQuoted(s, e.text)) return error = lineError(n, "POPUP needs a quoted text"), false;
        } else if (s.starts_with("ITEM ")) {
            e.kind = MenuEntry::Item;
            s.remove_prefix(5);
            skipBlanks(s);
            if (!takeNumber(s, e.command)) return error = lineError(n, "ITEM needs a command id"), false;
            skipBlanks(s);
            if (!takeQuoted(s, e.text)) return error = lineError(n, "ITEM needs a quoted text"), false;
        } else if (s == "SEPARATOR") {
            e.kind = MenuEntry::Separator;
        } else {
            return error = lineError(n, "unknown entry"), false;
        }
        skipBlanks(s);
        if (e.kind != MenuEntry::Separator && !s.empty()) return error = lineError(n, "text after the entry"), false;
        if (e.level == 0 && e.kind != MenuEntry::Popup)
            return error = lineError(n, "top level holds pop-ups only"), false;
        lastLevel = e.level;
        lastPopup = e.kind == MenuEntry::Popup;
        entries.push_back(std::move(e));
    }
    return true;
}

bool parseToolBar(std::string_view utf8, std::vector<ToolBarEntry>& entries, std::string& error) {
    entries.clear();
    std::vector<std::string_view> lines = splitLines(utf8);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view s = lines[n];
        // Tool bars have no levels, so leading blanks carry no meaning here.
        skipBlanks(s);
        if (s.empty() || s.front() == '#') continue;
        ToolBarEntry e;
        if (s == "SEPARATOR") {
            e.separator = true;
        } else if (s.starts_with("BUTTON ")) {
            s.remove_prefix(7);
            skipBlanks(s);
            unsigned image = 0;
            if (!takeNumber(s, e.command)) return error = lineError(n, "BUTTON needs a command id"), false;
            skipBlanks(s);
            // The limit keeps the later pixel arithmetic small: index 1000 needs a strip 16016
            // pixels wide.
            if (!takeNumber(s, image) || image > 1000)
                return error = lineError(n, "BUTTON needs an image index"), false;
            skipBlanks(s);
            if (!s.empty()) return error = lineError(n, "text after the entry"), false;
            e.image = int(image);
        } else {
            return error = lineError(n, "unknown entry"), false;
        }
        entries.push_back(e);
    }
    return true;
}

bool loadMenuBar(unsigned id, QMenuBar* bar, const CommandHandler& onCommand) {
    std::vector<MenuEntry> entries;
    if (!bar || !readMenu(id, entries)) return false;
    for (size_t i = 0; i < entries.size();) {
        QMenu* popup = bar->addMenu(QString::fromStdString(entries[i].text));
        // The parser lets only pop-ups stand at level 0, so entries[i] is one here, and fillMenu
        // returns the index of the next. That index is at least i + 1, so the loop ends.
        i = fillMenu(popup, entries, i + 1, 1, onCommand);
    }
    return true;
}

QMenu* loadMenu(unsigned id, const CommandHandler& onCommand, QWidget* parent) {
    std::vector<MenuEntry> entries;
    if (!readMenu(id, entries)) return nullptr;
    // Created only after the text has parsed, so a failure leaves nothing to delete. Without a
    // parent the caller has to delete the menu.
    auto* menu = new QMenu(parent);
    for (size_t i = 0; i < entries.size();) {
        QMenu* popup = menu->addMenu(QString::fromStdString(entries[i].text));
        i = fillMenu(popup, entries, i + 1, 1, onCommand);
    }
    return menu;
}

QAction* findCommand(const QMenu* menu, unsigned command) {
    if (!menu) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            // Depth first: a pop-up is searched before the entries after it, and the first match
            // wins. The pop-up's own action is not compared.
            if (QAction* found = findCommand(a->menu(), command)) return found;
        } else if (!a->isSeparator() && a->data().toUInt() == command) {
            return a;
        }
    }
    return nullptr;
}

bool loadToolBar(unsigned id, QToolBar* bar, const CommandHandler& onCommand) {
    QByteArray text;
    std::vector<ToolBarEntry> entries;
    std::string error;
    if (!bar || !readResource("toolbars/" + std::to_string(id) + ".toolbar", text) ||
        !parseToolBar(std::string_view(text.constData(), size_t(text.size())), entries, error))
        return false;
    // The strip has the same id as the tool bar; when it can't be loaded, the buttons are still
    // added, without icons.
    QPixmap strip = loadBitmap(id);
    constexpr int kW = 16, kH = 15;
    bar->setIconSize(QSize(kW, kH));
    for (const ToolBarEntry& e : entries) {
        if (e.separator) {
            bar->addSeparator();
            continue;
        }
        QIcon icon;
        // Pictures lie side by side, 16 pixels each: index 2 is cut from x 32 and needs a strip at
        // least 48 wide. An index past the end leaves the icon empty.
        if (!strip.isNull() && (e.image + 1) * kW <= strip.width()) icon = QIcon(strip.copy(e.image * kW, 0, kW, kH));
        QAction* action = bar->addAction(icon, QString());
        action->setData(e.command);
        // The handler needs its own copy, because entries ends with this function.
        unsigned command = e.command;
        QObject::connect(action, &QAction::triggered, action, [onCommand, command] {
            if (onCommand) onCommand(command);
        });
    }
    return true;
}

QPixmap loadBitmap(unsigned id) {
    QByteArray bytes;
    QPixmap pixmap;
    // A failed read or decode gives a null pixmap, which callers test with isNull.
    if (readResource("bitmaps/" + std::to_string(id) + ".png", bytes)) pixmap.loadFromData(bytes, "PNG");
    return pixmap;
}

QIcon loadIcon(unsigned id) {
    QByteArray bytes;
    QPixmap pixmap;
    // Icons share the bitmaps folder and differ by their prefix, so an icon and a bitmap may have
    // the same id.
    if (readResource("bitmaps/icon_" + std::to_string(id) + ".png", bytes)) pixmap.loadFromData(bytes, "PNG");
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace plat::ui
