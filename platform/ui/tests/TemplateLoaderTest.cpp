/*
 * Checks the functions that turn the test bundle's dialog templates, menus, toolbars and pictures
 * into Qt objects. The two parser tests pass text straight to parseMenu and parseToolBar and need
 * no application. The others run on the UiTest fixture, whose bundle is the resource source the
 * loaders read from. Commands are reported through a callback, so a recording lambda shows which
 * number an action carries.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <vector>

#include "CListCtrl_RepBar.h"
#include "TemplateLoader.h"
#include "UiFixture.h"

using namespace plat::ui;

using TemplateLoaderTest = UiTest;

TEST_F(TemplateLoaderTest, BuildsTemplateIntoAnExistingWidgetWithItsOwnClasses) {
    QDialog dlg;
    std::string error;
    ASSERT_TRUE(buildTemplate(500, &dlg, &error)) << error;
    EXPECT_EQ(dlg.windowTitle(), "Testdialog");
    EXPECT_EQ(dlg.objectName(), "id_500");
    EXPECT_EQ(dlg.size(), QSize(420, 330));
    EXPECT_NE(controlAs<QLineEdit>(&dlg, 100), nullptr);
    EXPECT_NE(controlAs<QComboBox>(&dlg, 130), nullptr);
    // The dynamic_cast passes only if the loader made the program's own list class and not just
    // some list widget.
    EXPECT_NE(dynamic_cast<CListCtrl_RepBar*>(controlById(&dlg, 170)), nullptr);
    EXPECT_NE(controlAs<QTabBar>(&dlg, 160), nullptr);
    // Control 100 exists but is a QLineEdit, so asking for another class gives null, the same
    // answer as for an unknown id.
    EXPECT_EQ(controlAs<QCheckBox>(&dlg, 100), nullptr);  // wrong kind
    EXPECT_EQ(controlById(&dlg, 999), nullptr);
    EXPECT_EQ(controlId(controlById(&dlg, 121)), 121);
    // An object without a control id reads as -1.
    EXPECT_EQ(controlId(dlg.findChild<QObject*>("label_text")), -1);
}

TEST_F(TemplateLoaderTest, MissingTemplateOrSourceFails) {
    QWidget w;
    std::string error;
    EXPECT_FALSE(buildTemplate(4711, &w, &error));
    // The error text has to name the id that was asked for.
    EXPECT_NE(error.find("4711"), std::string::npos);
    EXPECT_EQ(loadTemplate(4711), nullptr);
    plat::setResourceSource(nullptr);
    // Template 500 builds in the test above, so only the cleared source can make it fail here.
    EXPECT_FALSE(buildTemplate(500, &w, &error));
    // Neither failed build may leave child widgets behind.
    EXPECT_EQ(w.children().size(), 0);
}

TEST_F(TemplateLoaderTest, LoadTemplateMakesTheTopWidget) {
    // The caller owns the returned widget, as it has no parent to delete it.
    std::unique_ptr<QWidget> page(loadTemplate(510));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), "Erste");
    EXPECT_NE(controlAs<QLineEdit>(page.get(), 200), nullptr);
}

TEST(MenuDescription, ParsesEntriesAndRefusesBadLines) {
    std::vector<MenuEntry> entries;
    std::string error;
    ASSERT_TRUE(
        parseMenu("POPUP \"&Datei\"\r\n  ITEM 5 \"&Neu\\tStrg+N\"\n  SEPARATOR\n  POPUP \"Mehr\"\n    ITEM 6 "
                  "\"Zit\\\"at\"\n\n# c\nPOPUP \"B\"\n",
                  entries, error))
        << error;
    // The six are &Datei, &Neu, the separator, Mehr, Zit"at and B. The empty line and the # line
    // add no entry, and both line endings are accepted.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].kind, MenuEntry::Item);
    EXPECT_EQ(entries[1].command, 5u);
    EXPECT_EQ(entries[1].text, "&Neu\tStrg+N");
    EXPECT_EQ(entries[2].kind, MenuEntry::Separator);
    // Two spaces make one level, so the four spaces before ITEM 6 give level 2.
    EXPECT_EQ(entries[4].level, 2);
    EXPECT_EQ(entries[4].text, "Zit\"at");
    EXPECT_EQ(entries[5].level, 0);

    // Each row pairs a faulty text with a piece of the expected error, which counts lines from 1.
    // A line may go one level deeper only below a POPUP: the second row jumps two levels, the
    // third indents below an ITEM. 99999999999 is a number but does not fit a 32-bit command.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"ITEM 1 \"x\"", "line 1: top level"},
        {"POPUP \"a\"\n    ITEM 1 \"x\"", "line 2: indent"},
        {"POPUP \"a\"\n  ITEM 1 \"x\"\n    ITEM 2 \"y\"", "line 3: indent"},
        {"POPUP \"a\"\n ITEM 1 \"x\"", "line 2: odd"},
        {"POPUP \"a\"\n  ITEM x \"x\"", "line 2: ITEM needs a command"},
        {"POPUP \"a\"\n  ITEM 1 \"x", "line 2: ITEM needs a quoted"},
        {"POPUP \"a\"\n  ITEM 1 \"x\" y", "line 2: text after"},
        {"POPUP \"a\"\n  ITEM 99999999999 \"x\"", "line 2: ITEM needs a command"},
        {"MENU \"a\"", "line 1: unknown"},
    };
    for (const auto& b : bad) {
        // Puts the faulty text into a failure message, since every row runs through the same two
        // checks.
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(parseMenu(b.text, entries, error));
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
}

TEST(ToolBarDescription, ParsesButtonsAndSeparators) {
    std::vector<ToolBarEntry> entries;
    std::string error;
    // BUTTON takes a command and then an image index. Unlike in a menu, leading spaces carry no
    // meaning here.
    ASSERT_TRUE(parseToolBar("BUTTON 57600 0\nSEPARATOR\n  BUTTON 7 3\n", entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].command, 57600u);
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].image, 3);
    // In turn: no image, a command that is not a number, one value too many, and an unknown word.
    for (const char* bad : {"BUTTON 1", "BUTTON x 1", "BUTTON 1 2 3", "BUTTONS 1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseToolBar(bad, entries, error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST_F(TemplateLoaderTest, MenusAndToolBarsCarryTheirCommands) {
    std::vector<unsigned> commands;
    // The lambda refers to the vector, which is declared before the menus and toolbar and so
    // outlives their actions.
    auto record = [&commands](unsigned c) { commands.push_back(c); };

    QMenuBar bar;
    ASSERT_TRUE(loadMenuBar(600, &bar, record));
    ASSERT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(bar.actions()[0]->text(), "&Datei");
    QMenu* file = bar.actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 4);
    EXPECT_EQ(file->actions()[0]->text(), "&Neu");
    // The shortcut is a key sequence of the action and no longer part of its text.
    EXPECT_EQ(file->actions()[0]->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_EQ(bar.actions()[1]->menu()->actions()[0]->text(), QString::fromUtf8("&Ändern..."));
    file->actions()[3]->trigger();
    // Comparing the whole vector also proves that nothing was reported before the trigger.
    EXPECT_EQ(commands, std::vector<unsigned>{57665});

    std::unique_ptr<QMenu> context(loadMenu(600, record));
    ASSERT_NE(context, nullptr);
    // Looked up by command number, so the test does not depend on where in the menu the entry
    // sits.
    QAction* nested = findCommand(context.get(), 57616);
    ASSERT_NE(nested, nullptr);
    nested->trigger();
    EXPECT_EQ(commands.back(), 57616u);
    EXPECT_EQ(findCommand(context.get(), 1), nullptr);
    EXPECT_EQ(loadMenu(601, record), nullptr);

    QToolBar tools;
    ASSERT_TRUE(loadToolBar(600, &tools, record));
    ASSERT_EQ(tools.actions().size(), 3);
    // The pixel (8, 7) lies in the middle of a 16 by 15 picture. Red and blue there show that the
    // two buttons got different images.
    QImage first = tools.actions()[0]->icon().pixmap(16, 15).toImage();
    QImage second = tools.actions()[2]->icon().pixmap(16, 15).toImage();
    EXPECT_EQ(first.pixelColor(8, 7), QColor(255, 0, 0));
    EXPECT_EQ(second.pixelColor(8, 7), QColor(0, 0, 255));
    tools.actions()[2]->trigger();
    EXPECT_EQ(commands.back(), 57603u);

    EXPECT_FALSE(loadBitmap(600).isNull());
    // A missing picture gives a null object and no error.
    EXPECT_TRUE(loadBitmap(601).isNull());
    EXPECT_FALSE(loadIcon(600).isNull());
}
