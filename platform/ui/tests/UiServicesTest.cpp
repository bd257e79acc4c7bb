/*
 * Checks the message box, beep and file dialog calls against scripted services, which record each
 * request and answer from prepared lists, and then the text panes of an IndicatorBar. The
 * fixture's ui_ is the service in force, and one created later replaces it until it is destroyed.
 */
#include <QWidget>

#include "IndicatorBar.h"
#include "UiFixture.h"

using namespace plat::ui;

using UiServicesTest = UiTest;

TEST_F(UiServicesTest, ScriptedServicesRecordAndAnswer) {
    QWidget owner;
    owner.setWindowTitle("Telefon");
    ui_.answers.push_back(IDNO);
    EXPECT_EQ(MessageBoxId(&owner, 295, MB_YESNO | MB_ICONQUESTION), IDNO);
    // The single prepared answer went to the first box, so this one gets the default IDOK.
    EXPECT_EQ(MessageBox(nullptr, "Fertig", "Titel"), IDOK);
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[0].text, plat::loadResString(295));
    // No caption was passed, so the owner's window title is used.
    EXPECT_EQ(ui_.shown[0].caption, "Telefon");
    EXPECT_EQ(ui_.shown[0].answer, IDNO);
    EXPECT_EQ(ui_.shown[1].caption, "Titel");

    MessageBeep(MB_ICONHAND);
    EXPECT_EQ(ui_.beeps, std::vector<unsigned>{MB_ICONHAND});

    std::string path = "unchanged";
    // With no path prepared the dialog counts as cancelled and must leave the caller's path alone.
    EXPECT_FALSE(FileDialog(&owner, {true, "txt", "", "Text (*.txt)|*.txt||"}, path));
    EXPECT_EQ(path, "unchanged");
    ui_.filePaths.push_back("/tmp/a.txt");
    EXPECT_TRUE(FileDialog(&owner, {false, "txt", "", ""}, path));
    EXPECT_EQ(path, "/tmp/a.txt");
    // The cancelled dialog is recorded too.
    ASSERT_EQ(ui_.fileDialogs.size(), 2u);
    EXPECT_TRUE(ui_.fileDialogs[0].open);
    EXPECT_EQ(ui_.fileDialogs[0].defaultExt, "txt");
}

TEST_F(UiServicesTest, NestedServicesRestoreTheOuter) {
    {
        ScriptedServices inner;
        MessageBeep();
        EXPECT_EQ(inner.beeps.size(), 1u);
    }
    MessageBeep();
    // The beep inside the block went to the inner services, so only the later one counts here.
    EXPECT_EQ(ui_.beeps.size(), 1u);
}

TEST(FileDialogFilters, PairsBecomeNameFilters) {
    EXPECT_EQ(fileDialogFilters("Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*||"),
              (std::vector<std::string>{"Textdateien (*.txt)", "Alle Dateien (*.*)"}));
    // A name that does not show its patterns gets them appended, with the semicolon turned into a
    // space.
    EXPECT_EQ(fileDialogFilters("Texte|*.txt;*.csv||"), std::vector<std::string>{"Texte (*.txt *.csv)"});
    EXPECT_TRUE(fileDialogFilters("").empty());
    EXPECT_TRUE(fileDialogFilters("ohne Muster").empty());
}

TEST_F(UiServicesTest, IndicatorPanesByIdWithTheirStrings) {
    IndicatorBar bar;
    EXPECT_FALSE(bar.SetIndicators({}));
    ASSERT_TRUE(bar.SetIndicators({0, 500, 501}));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(500), 1);
    EXPECT_EQ(bar.CommandToIndex(777), -1);
    EXPECT_EQ(bar.GetPaneText(2), "NUM");
    // E4 is ä in the Western Windows code page. The escape ends before the g, which is no hex
    // digit.
    EXPECT_TRUE(bar.SetPaneText(1, "Eintr\xE4ge: 12"));
    EXPECT_EQ(bar.GetPaneText(1), "Eintr\xE4ge: 12");
    // Three panes have the indexes 0 to 2.
    EXPECT_FALSE(bar.SetPaneText(3, "x"));
}
