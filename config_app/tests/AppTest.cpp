/*
 * Runs the program of both editions inside the test process and checks its start, transfer steps,
 * save question, files, search, printing, window position and settings. Start builds a ScriptedApp
 * whose PIN and transfer dialogs return prepared answers; the tests then drive it through the
 * frame's commands, the document or the application object. Message boxes and file dialogs work
 * through ui_: answers and filePaths are filled before a command, shown and fileDialogs are read
 * after it and keep growing until cleared. Stop ends the program and writes its settings, so
 * stored values are read only after it.
 */
#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "AppFixture.h"
#include "CData_All.h"
#include "CDlg_About.h"
#include "CDlg_Find.h"
#include "CDlg_ImportBase.h"
#include "CDlg_Version.h"
#include "CK600CfView.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_DialName.h"
#include "Cp1252.h"
#include "IndicatorBar.h"
#include "Library.h"
#include "Settings.h"
#include "TextCodec.h"

using plat::ui::IDCANCEL;
using plat::ui::IDNO;
using plat::ui::IDOK;
using plat::ui::IDYES;

namespace {

// name and number are code page 1252 bytes, and the caller counts index up from 0. A refused
// insert fails the test, but the ASSERT_ leaves only this helper, so the test itself goes on.
void AddEntry(CData_All& data, int index, const std::string& name, const std::string& number) {
    auto* e = new CData_DialName();
    e->SetIndex(index);
    e->Name = name;
    e->MsnExt = number;
    ASSERT_NE(data.m_AllDialName.Lst().Insert(e), nullptr);
}

}  // namespace

TEST_F(AppTest, BothEditionsStartWithTheirLibraryTitleKeyAndPanes) {
    struct Case {
        bool pb;
        const char* title;
        const char* key;
        int panes;
    };
    // Default title, settings key and number of status panes of each edition. The phone-book
    // edition has one pane more, for the number of entries.
    const Case cases[] = {
        {false, "Konfiguration - K600Cf", "zarnu\\K600Cf", 4},
        {true, "Telefonbuch - K600Pb", "zarnu\\K600Pb", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(Start(c.pb));
        EXPECT_EQ(plat::qStringToCp1252(Frame().windowTitle()), c.title);
        EXPECT_EQ(app_->m_strRegistryKey, c.key);
        EXPECT_EQ(Frame().StatusBar()->GetCount(), c.panes);
        // The entries pane is at index 1 in the phone-book edition. The configuration edition has
        // none: the lookup gives -1 and setting its text returns 0.
        EXPECT_EQ(Frame().StatusBar()->CommandToIndex(CMainFrame::ID_INDICATOR_DIALNAME), c.pb ? 1 : -1);
        EXPECT_EQ(Frame().SetStatusText(CMainFrame::ID_INDICATOR_DIALNAME, "Einträge: 7"), c.pb ? 1 : 0);
        EXPECT_FALSE(Frame().ToolBar()->actions().isEmpty());
        EXPECT_FALSE(app_->Doc().IsModified());
        ASSERT_NE(app_->GetActiveView(), nullptr);
        EXPECT_NE(app_->GetActiveView()->Sheet(), nullptr);
        // Ends this program before the next Start. Without it the new one would be built while the
        // old one still exists, because make_unique runs before the assignment frees the old
        // object.
        Stop();
    }
}

TEST_F(AppTest, AMissingResourceLibraryEndsTheStartWithItsMessage) {
    EXPECT_FALSE(Start(false, {}, "Volmer_Missing.dll"));
    ASSERT_EQ(ui_.shown.size(), 1u);
    // A fixed text: the library that holds the program's texts is the very one that is missing.
    EXPECT_EQ(ui_.shown[0].text, "error loading resource-dll!");
    EXPECT_EQ(ui_.shown[0].type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONHAND));
    // The start ends before a main window exists, so Frame() must not be used in this test.
    EXPECT_EQ(app_->m_pMainFrame, nullptr);
}

TEST_F(AppTest, SwitchesCountOnlyAsWholeArguments) {
    // A file whose path holds "SIMU" and "KAVLIN" opens as a file.
    std::filesystem::create_directories(File("SIMU/KAVLIN"));
    const std::string path = File("SIMU/KAVLIN/a.Zrn").string();
    ASSERT_TRUE(Start(false));
    // The first program writes the file, so the second one is given a real configuration to open.
    ASSERT_TRUE(app_->Doc().OnSaveDocument(path));
    Stop();

    // The path holds both switch words as folder names. Both flags must stay 0 and the path must
    // open as a document.
    ASSERT_TRUE(Start(false, {path}));
    EXPECT_EQ(app_->m_bSimu, 0);
    EXPECT_EQ(app_->m_bKavlin, 0);
    EXPECT_EQ(app_->Doc().GetPathName(), path);
    EXPECT_EQ(plat::qStringToCp1252(Frame().windowTitle()), "a.Zrn - K600Cf");
    Stop();

    ASSERT_TRUE(Start(false, {"/SIMU"}));
    EXPECT_EQ(app_->m_bSimu, 1);
    // The suffix is added once, however often the window moves.
    Frame().move(Frame().pos() + QPoint(5, 5));
    // The handler is called directly as well, so the title is tested against repeated calls
    // whether or not the move was reported.
    Frame().OnMove();
    Frame().OnMove();
    EXPECT_EQ(plat::qStringToCp1252(Frame().windowTitle()), "Konfiguration - K600Cf  SIMULATION");
    // A receive runs the simulation first, whatever it ends with.
    app_->transferAnswer = IDCANCEL;
    app_->DoRxCfg();
    // Two runs for one call: type 9 is the simulation, type 0 the receive itself. The cancelled
    // first run does not stop the second.
    ASSERT_EQ(app_->transfers.size(), 2u);
    EXPECT_EQ(app_->transfers[0].type, 9);
    EXPECT_EQ(app_->transfers[1].type, 0);
    app_->DoTxCfg();
    ASSERT_EQ(app_->transfers.size(), 4u);
    // transfers still holds the two runs of the receive, so the send has entries 2 and 3:
    // simulation 8, then 1.
    EXPECT_EQ(app_->transfers[2].type, 8);
    EXPECT_EQ(app_->transfers[3].type, 1);
}

TEST_F(AppTest, AFileNamedOnTheCommandLineThatCannotBeOpenedEndsTheStart) {
    // The folder of the run is new, so the file cannot be there. The start is refused, and the
    // message has to name the file.
    EXPECT_FALSE(Start(false, {File("missing.Zrn").string()}));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find("missing.Zrn"), std::string::npos);
}

TEST_F(AppTest, PartnerModeReceivesAtStartWithoutQuestionAndRestoresTheConnection) {
    plat::Settings s = plat::Settings::fromKey("zarnu\\K600Cf");
    // Stored before the start, so that the end of the test can tell whether the partner connection
    // replaced the user's own.
    s.setInt("Transfer", "Connection", 0);
    // The partner file lies beside the program.
    programDir_ = session_.root() / "program";
    std::filesystem::create_directories(programDir_);
    // Start passes programDir_ to the program before InitInstance, which already reads this file.
    std::ofstream(programDir_ / "KavlinConfig.ini") << "[KavlinConfiguration]\r\nSerialNo=4711\r\nPortId=3\r\n"
                                                       "Link=SVC\r\nType=KV600\r\nName=Empfang\r\n";
    // A second partner file in the current folder, with another serial number. Finding 4711
    // further down proves that the one beside the program was taken.
    std::ofstream(File("KavlinConfig.ini")) << "[KavlinConfiguration]\r\nSerialNo=0815\r\n";
    ASSERT_TRUE(Start(false, {"/KAVLIN"}));
    EXPECT_EQ(app_->m_bKavlin, 1);
    // The receive ran inside InitInstance, before the test could set an answer, so it ended with
    // the scripted default, IDCANCEL. The start succeeds all the same.
    ASSERT_EQ(app_->transfers.size(), 1u);
    EXPECT_EQ(app_->transfers[0].type, 2);
    EXPECT_EQ(app_->transfers[0].linkKind, 2);
    EXPECT_TRUE(ui_.shown.empty());  // no save question
    EXPECT_EQ(app_->m_strKavlinSerialNo, "4711");
    const std::string title = plat::qStringToCp1252(Frame().windowTitle());
    EXPECT_NE(title.find("-Kavlin-"), std::string::npos) << title;
    EXPECT_NE(title.find("KV600, Empfang"), std::string::npos) << title;
    // The partner connection, 2, holds while the program runs. After Stop the settings must show
    // the 0 from before; the default -1 in that check would give away a value that is missing.
    EXPECT_EQ(app_->m_nConnection, 2);
    // Later receives go over the partner link too, again without a question.
    app_->DoRxCfg();
    EXPECT_EQ(app_->transfers.back().type, 2);
    Stop();
    EXPECT_EQ(plat::Settings::fromKey("zarnu\\K600Cf").getInt("Transfer", "Connection", -1), 0);
}

TEST_F(AppTest, KavlinTitleWithFewerDashesTakesWhatIsThere) {
    ASSERT_TRUE(Start(false));
    app_->m_strKavlinType = "KV610";
    app_->m_strKavlinName = "Platz 2";
    // With three dashes the first one goes, the mark stands in place of the second, and type and
    // name replace the third dash and what follows it. With one dash, that dash goes and the mark
    // is appended; with none, the title is kept whole before the mark.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"A-B-C-D", "AB-Kavlin-CKV610, Platz 2"},
        {"Ohne Strich", "Ohne Strich-Kavlin-KV610, Platz 2"},
        {"Eins-Zwei", "EinsZwei-Kavlin-KV610, Platz 2"},
    };
    for (const auto& c : cases) {
        // SetKavlinTitle works on the title it finds, so each case sets its own first.
        Frame().setWindowTitle(c.before);
        app_->SetKavlinTitle();
        EXPECT_EQ(plat::qStringToCp1252(Frame().windowTitle()), c.after);
    }
}

TEST_F(AppTest, TransferStepsFollowThePinTheSaveQuestionAndTheConnection) {
    ASSERT_TRUE(Start(false));
    // The transfer copy as it is before the send. The changed PIN in the current data must not get
    // into it when the PIN dialog is cancelled.
    CData_All before = *app_->m_pDataTrans;
    // A send whose PIN dialog is cancelled touches nothing.
    app_->pinAnswer = IDCANCEL;
    app_->m_pDataCur->m_AllCfg.m_Basic.PIN = "1111";
    EXPECT_EQ(app_->DoTxCfg(), 0);
    EXPECT_TRUE(app_->transfers.empty());
    EXPECT_TRUE(*app_->m_pDataTrans == before);

    // Link kind by the Connection setting: 0 USB, 1 serial, 2 partner, other serial.
    app_->pinAnswer = IDOK;
    // Pairs of Connection setting and expected link kind. The 3 stands for a value outside the
    // known ones, which falls back to serial, 0.
    const int kinds[][2] = {{0, 1}, {1, 0}, {2, 2}, {3, 0}};
    for (const auto& k : kinds) {
        app_->m_nConnection = k[0];
        app_->DoTxDialName();
        EXPECT_EQ(app_->transfers.back().linkKind, k[1]) << "Connection " << k[0];
    }
    // A receive into a changed document asks first; Cancel stops it.
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "22";
    ui_.answers = {IDCANCEL};
    // The four sends above are already in the list, so the cancelled receive is checked against
    // this count instead of zero.
    const size_t n = app_->transfers.size();
    EXPECT_EQ(app_->DoRxCfg(), 0);
    EXPECT_EQ(app_->transfers.size(), n);
    // One message in all: the sends above asked nothing, only the receive did.
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].type & plat::ui::MB_TYPEMASK, unsigned(plat::ui::MB_YESNOCANCEL));
}

TEST_F(AppTest, AReceivedConfigurationAsksTheSaveQuestionUntilSaved) {
    ASSERT_TRUE(Start(false));
    // The scripted run has to do the copying itself, because the real dialog, which does it on
    // success, is not opened.
    app_->onTransfer = [this](int) {
        *app_->m_pDataCur = *app_->m_pDataTrans;  // what the dialog does on success
        return IDOK;
    };
    EXPECT_EQ(app_->DoRxCfg(), IDOK);
    ui_.answers = {IDNO};
    // No lets the caller go on but saves nothing, so the same question comes again at the next
    // call.
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_EQ(ui_.shown.size(), 1u);
    const std::string path = File("rx.Zrn").string();
    // The received document has no path, so Yes leads on to the file dialog, which takes this one.
    ui_.filePaths = {path};
    ui_.answers = {IDYES};
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(app_->Doc().GetPathName(), path);
    // Saved: no question any more.
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_EQ(ui_.shown.size(), 2u);
}

TEST_F(AppTest, AFailedTransferPutsTheFlagsOfTheCurrentConfigurationBack) {
    ASSERT_TRUE(Start(false));
    app_->m_pDataCur->m_Version.PhoneType = 0;  // K600: no line keys
    app_->DerivatToProperties(0);
    app_->GetActiveView()->MoveDataDocToView();  // the basic page shows the type it stores
    // Plays a transfer that got as far as the telephone's version, switched the flags to it and
    // was then cancelled.
    app_->onTransfer = [this](int) {
        app_->DerivatToProperties(16);  // the telephone's version said KV600
        return IDCANCEL;
    };
    // Given the same type as the current data, so that this set-up does not count as a change
    // between the two copies.
    app_->m_pDataSaved->m_Version.PhoneType = 0;
    app_->DoRxCfg();
    // The flag must be back at the K600's 0, although the scripted run had switched to the KV600
    // before it ended.
    EXPECT_EQ(app_->m_bPropKeyLine, 0);
}

TEST_F(AppTest, SaveOpenAndTheSaveQuestion) {
    ASSERT_TRUE(Start(false));
    CK600CfDoc& doc = app_->Doc();
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "43";
    const std::string path = File("one.Zrn").string();
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    // open is false for a save dialog.
    EXPECT_FALSE(ui_.fileDialogs[0].open);
    EXPECT_EQ(ui_.fileDialogs[0].defaultExt, "Zrn");
    EXPECT_TRUE(ui_.fileDialogs[0].overwritePrompt);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(doc.SaveModified());  // nothing changed since: no question
    EXPECT_TRUE(ui_.shown.empty());

    // New asks nothing, then the file opens again with its values.
    Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    // Shows that New really dropped the value, so the 43 found after Open comes from the file.
    EXPECT_NE(app_->m_pDataCur->m_AllCfg.m_Basic.DialPre, "43");
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_OPEN);
    EXPECT_EQ(app_->m_pDataCur->m_AllCfg.m_Basic.DialPre, "43");
    // After opening, the current and the saved copy agree, which is why no save question follows.
    EXPECT_TRUE(*app_->m_pDataCur == *app_->m_pDataSaved);
    EXPECT_TRUE(ui_.shown.empty());

    // A change asks; No goes on without saving.
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "99";
    ui_.answers = {IDNO};
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(ui_.shown.size(), 1u);
    // Going on without saving does not mark the document as saved.
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AppTest, AFailedWriteIsReportedAndTheDocumentStaysModified) {
    ASSERT_TRUE(Start(false));
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "55";
    // The parent folders do not exist, so the write fails whatever rights the test runs with.
    const std::string path = File("no/such/dir/x.Zrn").string();
    EXPECT_FALSE(app_->Doc().OnSaveDocument(path));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find("nicht geschrieben"), std::string::npos);
    ui_.answers = {IDNO};
    // The failed save must not have counted as one: the question still comes, and No lets the
    // caller go on.
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_EQ(ui_.shown.size(), 2u);  // still asks
}

TEST_F(AppTest, AFileWithoutConfigurationIsRefused) {
    ASSERT_TRUE(Start(false));
    // Bytes that are no text, a well-formed ini file without a configuration, and an empty file.
    // The first is built with an explicit length, because a plain literal would end at its zero
    // byte.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"random.Zrn", std::string("\x01\xfe\x7f\x00garbage\r\n[", 13)},
        {"other.ini", "[System]\r\nRegistry=x\r\n"},
        {"empty.Zrn", ""},
    };
    // A value the refused files must leave alone. It is checked after each case.
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "88";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(File(c.name), std::ios::binary) << c.bytes;
        // Cleared for each case, so that exactly one message belongs to it.
        ui_.shown.clear();
        EXPECT_FALSE(app_->Doc().OpenDocumentFile(File(c.name).string()));
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_NE(ui_.shown[0].text.find("keine Konfiguration"), std::string::npos);
        EXPECT_EQ(app_->m_pDataCur->m_AllCfg.m_Basic.DialPre, "88");
    }
}

TEST_F(AppTest, OpeningAFileTakesTheFlagsOfItsOwnTelephone) {
    ASSERT_TRUE(Start(false));
    app_->m_pDataCur->m_Version.PhoneType = 1;   // K610: answering machine, long MSN names
    app_->GetActiveView()->MoveDataDocToView();  // the basic page shows the type it stores
    const std::string path = File("k610.Zrn").string();
    ASSERT_TRUE(app_->Doc().OnSaveDocument(path));
    // Sets the flags back to those of the edition's own telephone. The flags checked after the
    // open can therefore come only from the file.
    Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(app_->m_bPropAnswerMachine, 0);  // the edition's KV600
    ASSERT_TRUE(app_->Doc().OpenDocumentFile(path));
    EXPECT_EQ(app_->m_pDataCur->m_Version.PhoneType, 1);
    EXPECT_EQ(app_->m_bPropAnswerMachine, 1);
    EXPECT_EQ(app_->m_nPropMsnTxtLen, 8);
}

TEST_F(AppTest, ExportWritesNameTabNumberInCodePage1252) {
    ASSERT_TRUE(Start(true));
    app_->m_pDataCur->ResetDialName();  // a new document holds the voice-box entries
    // Empty book: an empty file.
    const std::string empty = File("empty.txt").string();
    ui_.filePaths = {empty};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    ASSERT_EQ(ui_.fileDialogs.size(), 1u);
    EXPECT_FALSE(ui_.fileDialogs[0].open);
    EXPECT_TRUE(ui_.fileDialogs[0].overwritePrompt);
    EXPECT_EQ(ui_.fileDialogs[0].defaultExt, "txt");
    EXPECT_EQ(ui_.fileDialogs[0].filter, plat::loadResString(431));
    ASSERT_TRUE(std::filesystem::exists(empty));
    // An empty book still creates the file, with no line in it.
    EXPECT_EQ(Slurp(empty), "");

    CData_All& d = *app_->m_pDataCur;
    // Added in the wrong order on purpose: after the sort Abel has to come first in the file. \xFC
    // is the single byte for the letter in code page 1252.
    AddEntry(d, 0, "M\xFCller", "0301234");
    AddEntry(d, 1, "Abel", "089*1#");
    d.SortDialName();
    const std::string path = File("book.txt").string();
    // Longer than the new content, so a file that was overwritten but not shortened would show a
    // rest of it at the end.
    std::ofstream(path) << "old content that is longer than the new one...............";
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    // One line for each entry: name, tab, number, carriage return and line feed. The signs * and #
    // of a number are written as they are.
    EXPECT_EQ(Slurp(path), "Abel\t089*1#\r\nM\xFCller\t0301234\r\n");
    EXPECT_TRUE(ui_.shown.empty());

    // A file that cannot be created gives a message.
    ui_.filePaths = {File("no/dir/book.txt").string()};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find("nicht geschrieben"), std::string::npos);
}

TEST_F(AppTest, TheOwnExportImportsBackWithEveryEntry) {
    ASSERT_TRUE(Start(true));
    CData_All& d = *app_->m_pDataCur;
    d.m_AllDialName.Lst().DeleteFrom(0);
    // Gives names 100 to 129, all with three digits, so that sorting as text keeps the number
    // order. Odd ones get a name with an umlaut: 7 becomes "Name 107 Müller" with number 03017.
    for (int i = 0; i < 30; ++i)
        AddEntry(d, i, "Name " + std::to_string(100 + i) + (i % 2 ? " M\xFCller" : ""), "0301" + std::to_string(i));
    d.SortDialName();
    std::vector<std::string> before;
    for (int i = 0; i < 30; ++i) before.push_back(d.m_AllDialName.Lst().Find(i)->GetText(0));
    const std::string path = File("book.txt").string();
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    // The book is replaced by one foreign entry. The import has to bring back the 30 and drop this
    // one, so a count of 31 would mean that it had only added.
    d.m_AllDialName.Lst().DeleteFrom(0);
    AddEntry(d, 0, "Other", "1");

    // Both import commands read the same file. The second starts with the 30 entries of the first
    // and must again end at 30, not 60.
    for (unsigned command : {CMainFrame::ID_FILE_IMPORT_DIALNAME, CMainFrame::ID_FILE_IMPORT_DIALNAME_EX}) {
        ui_.shown.clear();
        ui_.filePaths = {path};
        ui_.answers = {IDNO};  // the save question of the changed book
        // Queued before the command, which returns only when the import dialog has closed. Browse
        // takes the path from ui_.filePaths, and OK starts the import.
        QTimer::singleShot(0, [] {
            auto* dlg = dynamic_cast<CDlg_ImportBase*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->Item<QPushButton>(CDlg_ImportBase::IDC_BROWSE)->click();
            dlg->Item<QPushButton>(IDOK)->click();
        });
        Frame().OnCommand(command);
        ASSERT_EQ(d.m_AllDialName.GetCount(), 30u) << command;
        for (int i = 0; i < 30; ++i) EXPECT_EQ(d.m_AllDialName.Lst().Find(i)->GetText(0), before[size_t(i)]);
        ASSERT_FALSE(ui_.shown.empty());
        // Only the last message counts here, because the save question may stand before it.
        EXPECT_EQ(ui_.shown.back().text, plat::Utf8ToCp1252("30 Einträge übernommen, 0 Zeilen übersprungen."));
    }
}

// A tmpfs of 64 KiB where the test may mount one; empty otherwise.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        // The user is checked first, so without root no mount is tried. The path stands in single
        // quotes for the shell and must not hold one itself.
        mounted_ = ::geteuid() == 0 &&
                   std::system(("mount -t tmpfs -o size=64k tmpfs '" + dir_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk() {
        // Detaches the disk even if something on it is still open. The object is local to the
        // test, so this runs before the fixture's TearDown.
        if (mounted_) std::system(("umount -l '" + dir_.string() + "'").c_str());
    }
    bool mounted() const { return mounted_; }
    // Fills the disk up to its last byte.
    void Fill() const {
        std::ofstream fill(dir_ / "fill", std::ios::binary);
        const std::string block(1024, 'x');
        // Up to 128 blocks of 1 KiB, twice the size of the disk. The stream fails once there is no
        // room, and that ends the loop.
        for (int i = 0; i < 128 && fill; ++i) fill.write(block.data(), std::streamsize(block.size()));
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

TEST_F(AppTest, AnExportToAFullDiskKeepsTheOldFileAndSaysSo) {
    SmallDisk disk(File("small"));
    // Skipped, not failed, where mounting is not possible, so a run without root tells nothing
    // about this case.
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount rights)";
    ASSERT_TRUE(Start(true));
    CData_All& d = *app_->m_pDataCur;
    d.m_AllDialName.Lst().DeleteFrom(0);
    // The export needs 8390 bytes: each line has a name of 9 to 11 characters, a tab, 20 digits
    // and the line end. The old file has only 25, so there is no room for the new text in its
    // place.
    for (int i = 0; i < 250; ++i) AddEntry(d, i, "Eintrag " + std::to_string(i), std::string(20, '1'));
    const std::string path = File("small/book.txt").string();
    const std::string old = "A\t1\r\nB\t2\r\nC\t3\r\nD\t4\r\nE\t5\r\n";
    std::ofstream(path, std::ios::binary) << old;
    // Comes after the old file has been written; on a full disk that could not be created any
    // more.
    disk.Fill();
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    EXPECT_EQ(Slurp(path), old);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::Utf8ToCp1252("Die Datei " + path +
                                                    " konnte nicht geschrieben werden (kein Platz mehr auf dem "
                                                    "Datenträger). Eine vorhandene Datei ist unverändert."));
    // Nothing of the attempt is left beside it.
    int files = 0;
    // Adds one for each regular file, so a temporary file left behind by the export would make it
    // three.
    for (const auto& e : std::filesystem::directory_iterator(File("small"))) files += e.is_regular_file();
    EXPECT_EQ(files, 2);  // the old file and the filler
}

TEST_F(AppTest, AnExportOverAFolderIsRefused) {
    ASSERT_TRUE(Start(true));
    std::filesystem::create_directories(File("folder.txt"));
    ui_.filePaths = {File("folder.txt").string()};
    Frame().OnCommand(CMainFrame::ID_FILE_EXPORT_DIALNAME);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(ui_.shown[0].text.find(plat::Utf8ToCp1252("ein Ordner dieses Namens ist vorhanden")), std::string::npos);
    // The folder must neither be removed nor replaced by the file.
    EXPECT_TRUE(std::filesystem::is_directory(File("folder.txt")));
}

TEST_F(AppTest, DebugFillGivesEveryEntryItsTestNameAndAsksBeforeReplacing) {
    ASSERT_TRUE(Start(true));
    CData_All& d = *app_->m_pDataCur;
    // Empties the book, so that the first fill has nothing to overwrite and asks nothing.
    d.ResetDialName();
    Frame().OnCommand(CMainFrame::ID_FILE_DEBUG_DIALNAME_FILL);
    EXPECT_TRUE(ui_.shown.empty());  // an empty book is filled without a question
    ASSERT_EQ(d.m_AllDialName.GetCount(), 250u);
    // The book is sorted afterwards, so the entry filled as 249 is found by its name.
    auto byName = [&d](const std::string& name) -> CData_DialName* {
        CData_LstData& lst = d.m_AllDialName.Lst();
        for (CData* r = lst.GetFirst(); r; r = lst.GetNext())
            if (static_cast<CData_DialName*>(r)->Name == name) return static_cast<CData_DialName*>(r);
        return nullptr;
    };
    CData_DialName* last = byName("pE TestName 0249");
    ASSERT_NE(last, nullptr);
    // The index in four digits, filled up with zeros.
    EXPECT_EQ(last->MsnExt, "024900000000000000000000");
    EXPECT_NE(byName("AA TestName 0000"), nullptr);

    // A full book: the question first; No keeps it, Yes overwrites all 250.
    last->Name = "Behalten";
    ui_.answers = {IDNO};
    Frame().OnCommand(CMainFrame::ID_FILE_DEBUG_DIALNAME_FILL);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_NE(byName("Behalten"), nullptr);
    ui_.answers = {IDYES};
    Frame().OnCommand(CMainFrame::ID_FILE_DEBUG_DIALNAME_FILL);
    EXPECT_EQ(d.m_AllDialName.GetCount(), 250u);
    EXPECT_EQ(Frame().StatusBar()->GetPaneText(1), "Eintr\xE4ge: 250");
    EXPECT_EQ(byName("Behalten"), nullptr);
    EXPECT_NE(byName("pE TestName 0249"), nullptr);
    EXPECT_TRUE(d.IsDialNameFull());
}

TEST_F(AppTest, PhoneBookCommandsNeedThePhoneBookPage) {
    ASSERT_TRUE(Start(true));
    CK600CfView& view = *app_->GetActiveView();
    // Both pages must exist, because their slots are used as indexes below.
    ASSERT_GE(view.m_nPageComm, 0);
    ASSERT_GE(view.m_nPageDialName, 0);
    // Another page active: disabled, and nothing happens (no entry dialog opens).
    ASSERT_TRUE(view.Sheet()->SetActivePage(view.m_apPage[size_t(view.m_nPageComm)]));
    const size_t entries = app_->m_pDataCur->m_AllDialName.GetCount();
    // With an empty book the commands might be off for that reason alone. Entries are needed to
    // show that the active page decides.
    ASSERT_GT(entries, 0u);
    for (unsigned id : {3100u, 3101u, 3102u, 5506u, 5508u}) {
        EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
        // Sent although disabled, as a command can also arrive without its menu entry. One that
        // got through would change the count or stop the test in a dialog.
        Frame().OnCommand(id);
    }
    EXPECT_EQ(app_->m_pDataCur->m_AllDialName.GetCount(), entries);
    // The phone-book page active, the book neither empty nor full: all enabled.
    ASSERT_TRUE(view.Sheet()->SetActivePage(view.m_apPage[size_t(view.m_nPageDialName)]));
    for (unsigned id : {3100u, 3101u, 3102u, 5506u, 5508u}) EXPECT_TRUE(Frame().IsCommandEnabled(id)) << id;
    // These commands are checked only here, with the phone-book page active.
    for (unsigned id : {2501u, 2502u, 2503u, 2504u, 2510u, 2511u, 2512u, 3103u})
        EXPECT_TRUE(Frame().IsCommandEnabled(id)) << id;
}

TEST_F(AppTest, TheConfigurationEditionOffersNoImport) {
    ASSERT_TRUE(Start(false));
    // The entries would go nowhere: greyed, and the command opens nothing.
    for (unsigned id : {CMainFrame::ID_FILE_IMPORT_DIALNAME, CMainFrame::ID_FILE_IMPORT_DIALNAME_EX}) {
        EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
        // Runs in the event loop of a dialog if the command should open one, and finds it there.
        QTimer::singleShot(0, [] { ASSERT_EQ(QApplication::activeModalWidget(), nullptr); });
        Frame().OnCommand(id);
    }
    // With no dialog open, nothing has run the queued checks yet. They must run before the test
    // ends.
    QApplication::processEvents();
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(AppTest, FindInTheMainWindowShowsTheHitAtOnce) {
    ASSERT_TRUE(Start(true));
    CData_All& d = *app_->m_pDataCur;
    d.m_AllDialName.Lst().DeleteFrom(0);
    // The names are added in sorted order, 100 to 129, so "Name 117" is in row 17.
    for (int i = 0; i < 30; ++i) AddEntry(d, i, "Name " + std::to_string(100 + i), "0301" + std::to_string(i));
    CK600CfView& view = *app_->GetActiveView();
    view.MoveDataDocToView();
    Frame().show();
    // The list needs its real size on a shown window before scrolling and colours can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    auto* page = dynamic_cast<CPpS_DialName*>(view.GetActivePage());
    ASSERT_NE(page, nullptr);
    Frame().OnCommand(CMainFrame::ID_DIALNAME_FIND);
    CDlg_Find* find = page->FindDialog();
    ASSERT_NE(find, nullptr);
    find->Item<QLineEdit>(CDlg_Find::IDC_TEXT)->setText("Name 117");
    find->Item<QPushButton>(CDlg_Find::IDC_FIND_NEXT)->click();
    CListCtrl_RepBar* list = page->List();
    ASSERT_EQ(list->GetSelectedRow(), 17);
    // The list shows the name with two spaces before it.
    EXPECT_EQ(list->GetItemText(17, 0), "  Name 117");
    // The hit has to keep the colour of an active selection although the list has no focus.
    // Otherwise it would look faded behind the find dialog.
    list->clearFocus();  // the find dialog keeps the focus
    const QRect row = list->visualItemRect(list->topLevelItem(17));
    // Also guards the next check, which reads a pixel of this row from the picture of the visible
    // part.
    ASSERT_TRUE(list->viewport()->rect().contains(row.center()));  // scrolled into view
    // Read close to the right edge of the row, away from the text at its left.
    EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(row.right() - 2, row.center().y()),
              list->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_TRUE(ui_.shown.empty());

    // The window with the find dialog over it.
    QImage image = Frame().grab().toImage();
    const QImage dialog = find->grab().toImage();
    QPainter painter(&image);
    const QPoint at(image.width() - dialog.width() - 12, 110);  // clear of the found row
    painter.drawImage(at, dialog);
    painter.setPen(Qt::darkGray);
    // One pixel further out on each side, so that the line surrounds the dialog's picture without
    // covering it.
    painter.drawRect(QRect(at - QPoint(1, 1), dialog.size() + QSize(1, 1)));
    painter.end();
    // The folder is created when it is not there; saving does not do that.
    QDir().mkpath(TVX_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(TVX_SCREENSHOT_DIR) + "/K600Pb-FindWithHit.png"));
}

// Works on plain data without starting the program, because the layout is a function of the book,
// the origin and the size of a character.
TEST_F(AppTest, PrintLayoutFillsTwoColumnsAndStopsAtTheFirstEntryWithoutNumber) {
    CData_All d;
    for (int i = 0; i < 200; ++i) AddEntry(d, i, "N" + std::to_string(i), std::to_string(1000 + i));
    const int x0 = 100, y0 = 10, w = 3, h = 7;
    const std::vector<PrintText> lines = PhoneBookPrintLayout(d, x0, y0, w, h);
    // Three texts for each entry: running number, name, telephone number. 200 entries give 600,
    // and the loop below goes on in steps of three.
    ASSERT_EQ(lines.size(), 600u);
    int left = 0, right = 0;
    for (size_t k = 0; k < lines.size(); k += 3) {
        if (lines[k].x == x0) {
            ++left;
            EXPECT_EQ(lines[k + 1].x, x0 + 5 * w);
            EXPECT_EQ(lines[k + 2].x, x0 + 27 * w);
        } else {
            ++right;
            // The right column repeats the left one 67 characters further on: 67, 72 and 94 are 0,
            // 5 and 27 plus 67. With x0 100 and w 3 its texts start at 301, 316 and 382.
            EXPECT_EQ(lines[k].x, x0 + 67 * w);
            EXPECT_EQ(lines[k + 1].x, x0 + 72 * w);
            EXPECT_EQ(lines[k + 2].x, x0 + 94 * w);
        }
    }
    // A column takes 125 entries, which leaves 75 of the 200 for the right one.
    EXPECT_EQ(left, 125);
    EXPECT_EQ(right, 75);
    EXPECT_EQ(lines[0].text, "001");
    EXPECT_EQ(lines[0].y, y0);
    EXPECT_EQ(lines[3 * 124].text, "125");
    // The last line of the left column, at 10 + 124 * 7 = 878.
    EXPECT_EQ(lines[3 * 124].y, y0 + 124 * h);
    EXPECT_EQ(lines[3 * 125].text, "126");
    EXPECT_EQ(lines[3 * 125].y, y0);  // the right column starts at the top
    EXPECT_EQ(lines[3 * 199].text, "200");
    EXPECT_EQ(lines[3 * 199 + 1].text, "N199");

    CData_All three;
    AddEntry(three, 0, "Eins", "1");
    AddEntry(three, 1, "Zwei", "2");
    AddEntry(three, 2, "Drei", "");
    AddEntry(three, 3, "Vier", "4");
    // The third entry has no number and ends the list. The fourth is not printed although it has
    // one, so two entries of three texts remain.
    EXPECT_EQ(PhoneBookPrintLayout(three, 0, 0, 1, 1).size(), 6u);
}

TEST_F(AppTest, PrintsThePhoneBookToPdf) {
    ASSERT_TRUE(Start(true));
    // Removes the entries of a new document, so that the 250 added here fill both columns of 125
    // exactly.
    app_->m_pDataCur->ResetDialName();
    for (int i = 0; i < 250; ++i)
        AddEntry(*app_->m_pDataCur, i, "Teilnehmer " + std::to_string(i), "0301234" + std::to_string(i));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = File("book.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(app_->GetActiveView()->Print(printer));
    const std::string bytes = Slurp(pdf);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the mark of a PDF.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);  // one page

    // The same page as a picture at 150 dpi, for a person to look at.
    const QRect paper = printer.pageLayout().fullRectPixels(150);
    QImage page(paper.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    // 150 dots per inch are 5905 per metre. The resolution must be set before painting, because it
    // decides how large a font given in points comes out.
    page.setDotsPerMeterX(int(150 / 0.0254));
    page.setDotsPerMeterY(int(150 / 0.0254));
    QPainter p(&page);
    const QRect margins = printer.pageLayout().paintRectPixels(150);
    // Goes through the same drawing code as the print, with the printable area of the same page
    // layout at 150 dpi.
    app_->GetActiveView()->OnPrint(p, margins);
    p.end();
    // Nothing is drawn below the printable area: the 125th line fits.
    bool inkBelow = false;
    // bottom() is the last row inside the area, so the search starts one below it. The page was
    // filled white, so any other colour is ink.
    for (int y = margins.bottom() + 1; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255)) inkBelow = true;
    EXPECT_FALSE(inkBelow);
    QDir().mkpath(TVX_SCREENSHOT_DIR);
    EXPECT_TRUE(page.save(QString(TVX_SCREENSHOT_DIR) + "/K600Pb-Printout.png"));
}

TEST_F(AppTest, GeometryIsTheNormalOneAndComesBackOnAScreen) {
    plat::Settings s = plat::Settings::fromKey("zarnu\\K600Cf");
    // A stored position far outside any usual screen. The start has to bring the window back to
    // where it can be seen.
    s.setInt("Screen", "X", 30000);
    s.setInt("Screen", "Y", 30000);
    s.setInt("Screen", "DX", 700);
    s.setInt("Screen", "DY", 500);
    ASSERT_TRUE(Start(false));
    const QRect r = Frame().geometry();
    EXPECT_LT(r.left(), 5000);
    EXPECT_LT(r.top(), 5000);
    Frame().setGeometry(40, 50, 720, 530);
    QApplication::processEvents();
    // The frame's corner and the inner size, as the start gives them back.
    const QRect normal(Frame().pos(), Frame().size());
    // The program ends while minimized, and the settings must hold the normal rectangle from
    // before.
    Frame().showMinimized();
    QApplication::processEvents();
    Stop();
    const plat::Settings after = plat::Settings::fromKey("zarnu\\K600Cf");
    EXPECT_EQ(after.getInt("Screen", "X", -1), normal.left());
    EXPECT_EQ(after.getInt("Screen", "Y", -1), normal.top());
    EXPECT_EQ(after.getInt("Screen", "DX", -1), normal.width());
    EXPECT_EQ(after.getInt("Screen", "DY", -1), normal.height());
}

TEST_F(AppTest, TheWindowOpensWhereItClosed) {
    plat::Settings s = plat::Settings::fromKey("zarnu\\K600Cf");
    s.setInt("Screen", "X", 100);
    s.setInt("Screen", "Y", 120);
    s.setInt("Screen", "DX", 900);
    s.setInt("Screen", "DY", 640);
    // Repeated, because a frame counted in wrongly would shift the window a little at each start.
    // The settings are compared after each run, so the first shift shows.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Start(false));
        QApplication::processEvents();
        EXPECT_EQ(Frame().pos(), QPoint(100, 120));
        EXPECT_EQ(Frame().size(), QSize(900, 640));
        // Maximized only in the last run, after the checks of position and size. The values stored
        // afterwards must still be 100, 120, 900 and 640.
        if (run == 2) Frame().showMaximized();  // the normal rectangle is kept
        QApplication::processEvents();
        Stop();
        const plat::Settings after = plat::Settings::fromKey("zarnu\\K600Cf");
        EXPECT_EQ(after.getInt("Screen", "X", -1), 100);
        EXPECT_EQ(after.getInt("Screen", "Y", -1), 120);
        EXPECT_EQ(after.getInt("Screen", "DX", -1), 900);
        EXPECT_EQ(after.getInt("Screen", "DY", -1), 640);
    }
}

TEST_F(AppTest, ThePabxRegistryValueBesideTheProgramNamesTheSettingsFolder) {
    programDir_ = session_.root() / "program";
    std::filesystem::create_directories(programDir_);
    // A usable value becomes the folder, with the edition's name added: "Partner\\K600Cf" gives
    // "Partner\\K600Cf\\K600Cf". A value that climbs up with "..", an absolute path and an empty
    // value fall back to the default key.
    const struct {
        const char* value;
        const char* key;
    } cases[] = {
        {"Partner\\K600Cf", "Partner\\K600Cf\\K600Cf"},
        {"Tavrix\\Tavrixs", "Tavrix\\Tavrixs\\K600Cf"},
        {"..\\..\\etc", "zarnu\\K600Cf"},
        {"/tmp/x", "zarnu\\K600Cf"},
        {"", "zarnu\\K600Cf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the program starts. Each case overwrites the one before.
        std::ofstream(programDir_ / "pabx.ini") << "[System]\r\nRegistry=" << c.value << "\r\n";
        ASSERT_TRUE(Start(false));
        EXPECT_EQ(app_->m_strRegistryKey, c.key);
        // Writes the settings under the key of this case, which the checks of the files after the
        // loop rely on.
        Stop();
    }
    // Settings kept under the link server's key never reach its own file.
    EXPECT_FALSE(std::filesystem::exists(session_.configDir() / "Tavrix" / "Tavrixs.conf"));
    // The second case ended in a file of its own inside a folder named like the link server's
    // file.
    EXPECT_TRUE(std::filesystem::exists(session_.configDir() / "Tavrix" / "Tavrixs" / "K600Cf.conf"));

    // One in the folder the program was started from is not the program's.
    std::filesystem::remove(programDir_ / "pabx.ini");
    std::ofstream(File("pabx.ini")) << "[System]\r\nRegistry=Tavrix\\Tavrixs\r\n";
    ASSERT_TRUE(Start(false));
    EXPECT_EQ(app_->m_strRegistryKey, "zarnu\\K600Cf");
    Stop();

    // The phone-book edition never reads it.
    std::ofstream(programDir_ / "pabx.ini") << "[System]\r\nRegistry=Partner\\K600Cf\r\n";
    ASSERT_TRUE(Start(true));
    EXPECT_EQ(app_->m_strRegistryKey, "zarnu\\K600Pb");
}

TEST_F(AppTest, TheProgramFolderIsTheProgramsNotTheCurrentOne) {
    ASSERT_TRUE(Start(false));
    // programDir_ is empty in this test, so Start leaves the folder that the program found itself.
    EXPECT_EQ(app_->m_strAppDir, plat::programDirectory() + "/");
    // The fixture has made a work folder of the session the current one, so the two are bound to
    // differ when the program does it right.
    EXPECT_NE(std::filesystem::path(app_->m_strAppDir), std::filesystem::current_path());
    // What the program ships lies there.
    for (const char* map : {"KV600.map", "KV600R900.map", "KV620.map", "KV620R900.map", "KV605.map"})
        EXPECT_TRUE(std::filesystem::is_regular_file(app_->m_strAppDir + map)) << map;
}

TEST_F(AppTest, AboutBoxShowsTheBuildAndOpensTheIdentityDialog) {
    ASSERT_TRUE(Start(false));
    CDlg_About dlg(&Frame());
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    // Read through the property, so it does not matter which class of widget shows the text.
    const std::string build = plat::qStringToCp1252(dlg.GetDlgItem(CDlg_About::IDC_BUILD)->property("text").toString());
    EXPECT_EQ(build.rfind("Build ", 0), 0u);
    // Date and time change with each build, but their width does not, so only the length is
    // compared with a sample.
    EXPECT_EQ(build.size(), std::string("Build Sep 26 2001 13:04:01").size());
    screenshot(&dlg, "CDlg_About");
    bool versionShown = false;
    // Queued before the double click, which returns only when the identity dialog has closed. The
    // local flag is therefore still there when this writes to it.
    QTimer::singleShot(50, [&] {
        auto* v = dynamic_cast<CDlg_Version*>(QApplication::activeModalWidget());
        versionShown = v != nullptr;
        if (v) v->OnCancel();
    });
    QTest::mouseDClick(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(versionShown);
    // The right button with Ctrl and Shift gives a plain information message instead of the
    // dialog. It is the only message of the test.
    QTest::mouseDClick(&dlg, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(5, 5));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONINFORMATION));
}
