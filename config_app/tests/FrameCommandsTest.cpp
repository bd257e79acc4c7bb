// The frame's own commands as the user meets them: the status bar's lock-key
// panes, the help commands and sending the configuration by mail.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <cctype>
#include <cstdlib>
#include <set>

#include "AppFixture.h"
#include "CData_All.h"
#include "CDlg_KeyMacro.h"
#include "CK600CfView.h"
#include "Cp1252.h"
#include "HelpViewer.h"
#include "IndicatorBar.h"
#include "Library.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

using plat::ui::ID_INDICATOR_CAPS;
using plat::ui::ID_INDICATOR_NUM;
using plat::ui::ID_INDICATOR_SCRL;

using plat::ui::IDYES;

// Adds to the application fixture what these tests alter outside the program: the reader of the
// lock keys and the PATH variable. Both are put back after every test.
class FrameCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        const char* path = std::getenv("PATH");
        // Kept as a copy, because setenv may invalidate the pointer from getenv. The test for null
        // is needed, since a string must not be built from a null pointer.
        savedPath_ = path ? path : "";
    }
    void TearDown() override {
        // The reader set by a test refers to a local variable of that test, so it must not remain
        // installed for the next one.
        plat::ui::setLockKeyReader(nullptr);
        ::setenv("PATH", savedPath_.c_str(), 1);
        AppTest::TearDown();
    }
    // Whether the help window shows, at the top of what it shows or below it,
    // the heading the topic names.
    static ::testing::AssertionResult HelpShows(const std::string& heading) {
        QTextBrowser* browser = plat::ui::helpBrowser();
        if (!browser || !browser->window()->isVisible()) return ::testing::AssertionFailure() << "no help window";
        // Lets pending layout and scrolling happen first, as the positions compared below depend
        // on both.
        QApplication::processEvents();
        const QString want = QString::fromUtf8(heading.c_str());
        for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
            // The block must be a real heading. The same words in running text or in a table of
            // contents do not count.
            if (b.text() != want || b.blockFormat().headingLevel() == 0) continue;
            const QRectF r = browser->document()->documentLayout()->blockBoundingRect(b);
            const int top = browser->verticalScrollBar()->value();
            // The heading's top edge has to lie in the visible part: with the window scrolled to
            // 300 and 400 high, positions from 300 to below 700 pass. The result is decided by the
            // first heading that matches.
            if (r.top() >= top && r.top() < top + browser->viewport()->height()) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << heading << " is off the window (at " << r.top() << ", window from " << top << ")";
        }
        return ::testing::AssertionFailure() << "no heading " << heading;
    }
    // A stand-in for xdg-email that writes its arguments, one a line, beside itself.
    std::filesystem::path FakeMailer(int exitCode) {
        // PATH is narrowed to this one folder, so a mail program installed on the machine cannot
        // be started by mistake. The script manages without other programs, as its shell is named
        // by a full path. The returned file exists only once the script has run.
        const std::filesystem::path dir = File("mailbin");
        std::filesystem::create_directories(dir);
        const std::filesystem::path script = dir / "xdg-email";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit "
                              << exitCode << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PATH", dir.c_str(), 1);
        return script.string() + ".args";
    }
    // Waits for the mail program that the frame started.
    void WaitForMailer() {
        // The process may be missing or already finished, and both are fine. The limit of ten
        // seconds turns a hanging mailer into a failure.
        if (QProcess* p = Frame().MailProcess(); p && p->state() != QProcess::NotRunning) {
            EXPECT_TRUE(p->waitForFinished(10000));
        }
        QApplication::processEvents();
        // processEvents leaves objects marked with deleteLater alone, so their deletion is
        // delivered explicitly before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string savedPath_;
};

// Each lock-key pane shows its text only while its key is on, in both editions.
TEST_F(FrameCommandsTest, LockKeyPanesShowOnlyWhileTheirKeyIsOn) {
    std::set<unsigned> on;
    // The reader holds a reference to the set, so assigning to it in the loop is enough to press
    // or release keys. No real keyboard state is involved.
    plat::ui::setLockKeyReader([&on](unsigned id) { return on.count(id) > 0; });
    const struct {
        std::set<unsigned> keys;
        const char* caps;
        const char* num;
        const char* scroll;
    } cases[] = {
        {{}, "", "", ""},
        {{ID_INDICATOR_CAPS}, "UF", "", ""},
        {{ID_INDICATOR_NUM, ID_INDICATOR_SCRL}, "", "NUM", "RF"},
        {{ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}, "UF", "NUM", "RF"},
    };
    for (bool pb : {false, true}) {
        ASSERT_TRUE(Start(pb));
        plat::ui::IndicatorBar& bar = *Frame().StatusBar();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pb ? "K600Pb " : "K600Cf ") + c.caps + c.num + c.scroll);
            on = c.keys;
            // Called directly, so the test does not have to wait for the bar to refresh by itself.
            bar.UpdateLockKeys();
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_CAPS)), c.caps);
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_NUM)), c.num);
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_SCRL)), c.scroll);
            // Only the row with caps lock alone has a single key. Another row with one key would
            // overwrite its picture.
            if (c.keys.size() == 1) screenshot(&bar, pb ? "K600Pb_status_caps" : "K600Cf_status_caps");
        }
        Stop();
    }
}

// Every help command opens the edition's own help at its topic.
TEST_F(FrameCommandsTest, HelpCommandsOpenTheHelpAtTheirTopic) {
    // Context help follows the active page, which is why the same command leads to "Allgemein" at
    // first and to "Verbindung" after the page is switched, and to "Telefonbuch" in the phone-book
    // edition.
    const struct {
        bool pb;
        const char* name;
        std::function<void(CMainFrame&)> run;
        const char* heading;
    } cases[] = {
        {false, "Hilfethemen", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_HELP_FINDER); }, "K600Cf – Hilfethemen"},
        {false, "Anleitung", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_HELP_OWN); },
         "Anleitung: Schritt für Schritt"},
        {false, "Direkthilfe", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_CONTEXT_HELP); }, "Allgemein"},
        {false, "F1", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_HELP); }, "Allgemein"},
        {false, "? on the tool bar",
         [](CMainFrame& f) {
             // Looks the button up by the command stored in its data, so its place on the tool bar
             // does not matter.
             for (QAction* a : f.ToolBar()->actions())
                 if (a->data().toUInt() == CMainFrame::ID_CONTEXT_HELP) a->trigger();
         },
         "Allgemein"},
        {false, "Direkthilfe on the connection page",
         [](CMainFrame& f) {
             f.View()->Sheet()->SetActivePage(f.View()->m_apPage[size_t(f.View()->m_nPageComm)]);
             f.OnCommand(CMainFrame::ID_CONTEXT_HELP);
         },
         "Verbindung"},
        {true, "K600Pb Hilfethemen", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_HELP_FINDER); },
         "K600Pb – Hilfethemen"},
        {true, "K600Pb Direkthilfe", [](CMainFrame& f) { f.OnCommand(CMainFrame::ID_CONTEXT_HELP); }, "Telefonbuch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(c.pb));
        c.run(Frame());
        EXPECT_TRUE(HelpShows(c.heading));
        std::string shot = std::string("Help-") + c.name;
        // Makes a file name of the label: "? on the tool bar" becomes "__on_the_tool_bar". The
        // cast is needed because isalnum must not be given a negative value.
        for (char& ch : shot)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') ch = '_';
        if (plat::ui::helpBrowser()) screenshot(plat::ui::helpBrowser()->window(), shot);
        // Each case gets its own program, so a help window left from the last one cannot satisfy
        // the next check.
        Stop();
    }
    EXPECT_TRUE(ui_.shown.empty());
}

// The macro editor's two buttons open its part of the help, usable while the
// editor is modal.
TEST_F(FrameCommandsTest, TheMacroEditorsHelpAndInfoOpenTheirTopics) {
    ASSERT_TRUE(Start(false));
    plat::ResourceLibrary kestrum;
    ASSERT_TRUE(kestrum.load("Kestrum.dll"));
    // The resource source is a shared pointer to a local object here. It is set back to the
    // program's library after the dialog, before kestrum goes out of scope.
    plat::setResourceSource(&kestrum);
    CDlg_KeyMacro editor(0, app_->m_strAppDir, &Frame());
    editor.SetMacro(KeyMacroRecord{});
    std::vector<bool> shown;
    bool helpParentIsEditor = false;
    // DoModal does not return until the editor closes, so the clicks are queued beforehand and run
    // inside its event loop. Results are collected and checked afterwards.
    QTimer::singleShot(0, [&] {
        for (auto [id, heading] : {std::pair{CDlg_KeyMacro::IDC_HELP, "Der Makro-Editor"},
                                   std::pair{CDlg_KeyMacro::IDC_INFO, "Makro-Editor: Info"}}) {
            editor.Item<QPushButton>(id)->click();
            shown.push_back(HelpShows(heading));
        }
        // A modal dialog blocks other windows but not its own children, so the help has to belong
        // to the editor to be usable.
        helpParentIsEditor = plat::ui::helpBrowser() && plat::ui::helpBrowser()->window()->parentWidget() == &editor;
        // Ends DoModal. Without it the test would wait for ever.
        editor.reject();
    });
    editor.DoModal();
    plat::setResourceSource(&app_->m_hResDll);
    EXPECT_EQ(shown, (std::vector<bool>{true, true}));
    EXPECT_TRUE(helpParentIsEditor);
}

TEST_F(FrameCommandsTest, AMissingHelpFileIsSaid) {
    ASSERT_TRUE(Start(false));
    // Failure is reported twice, by the return value for the caller and by one message with the
    // full path for the user.
    EXPECT_FALSE(plat::ui::ShowHelp(&Frame(), "Fehlt.html", "inhalt"));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "Die Hilfe ist nicht da: " + plat::programDirectory() + "/help/Fehlt.html fehlt.");
}

// "Datei / Senden": the saved file goes to the mail program as one argument,
// whatever its name holds, and a missing mail program is said.
TEST_F(FrameCommandsTest, SendMailHandsTheSavedFileToTheMailProgram) {
    ASSERT_TRUE(Start(false));
    const std::string args = FakeMailer(0).string();
    // The name holds a command substitution, a semicolon and blanks. If it passed through a shell,
    // it would be split or executed instead of arriving unchanged.
    const std::string path = File("K610 $(touch pwned); x.Zrn").string();
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "7";
    ui_.answers = {IDYES};  // save the changes first
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_SEND_MAIL);
    WaitForMailer();
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::Utf8ToCp1252("Änderungen an Konfiguration speichern?"));
    EXPECT_TRUE(std::filesystem::exists(path));
    // The script writes one argument a line, so the path on a single line proves that its blanks
    // did not divide it. The subject is the file name without its folder.
    EXPECT_EQ(Slurp(args), "--utf8\n--subject\nK610 $(touch pwned); x.Zrn\n--attach\n" + path + "\n");
    EXPECT_FALSE(std::filesystem::exists(File("pwned")));
    // Saved: no question, the same file again.
    std::filesystem::remove(args);
    Frame().OnCommand(CMainFrame::ID_FILE_SEND_MAIL);
    WaitForMailer();
    EXPECT_EQ(ui_.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(args));
}

TEST_F(FrameCommandsTest, SendMailWithoutAMailProgramSaysSo) {
    const std::string says = plat::Utf8ToCp1252("Es ist kein E-Mail-Programm eingerichtet");
    // With -1, PATH points to a folder without a mailer, so the start itself fails. With 3, the
    // program starts and reports failure by its exit code. Both must end in the same message.
    for (int exitCode : {-1, 3}) {  // none on the path; xdg-email finds no mail program
        SCOPED_TRACE(exitCode);
        ASSERT_TRUE(Start(false));
        if (exitCode < 0)
            ::setenv("PATH", File("empty").c_str(), 1);
        else
            FakeMailer(exitCode);
        const std::string path = File("k610.Zrn").string();
        ui_.filePaths = {path};
        ui_.shown.clear();
        Frame().OnCommand(CMainFrame::ID_FILE_SEND_MAIL);  // a new document is saved first
        WaitForMailer();
        ASSERT_EQ(ui_.shown.size(), 1u);
        // Only the beginning is compared, and the path is looked for separately, which leaves the
        // wording between them open.
        EXPECT_EQ(ui_.shown[0].text.substr(0, says.size()), says);
        EXPECT_NE(ui_.shown[0].text.find(path), std::string::npos);
        Stop();
    }
}
