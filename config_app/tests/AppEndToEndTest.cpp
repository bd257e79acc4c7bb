// The programs' classes against the simulated telephone on a pseudo-terminal,
// through the real client library and link server, with the real transfer and
// PIN dialogs.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "CData_All.h"
#include "CDlg_DialFilter.h"
#include "CDlg_DialVip.h"
#include "CDlg_Key.h"
#include "CDlg_KeyMacro.h"
#include "CDlg_MsnPara.h"
#include "CDlg_Pin.h"
#include "CDlg_Trans.h"
#include "CK600CfView.h"
#include "CLayerPP_Data.h"
#include "CListCtrl_RepBar.h"
#include "CPpE_Basic.h"
#include "CPpE_BasicDial.h"
#include "CPpE_BasicSignal.h"
#include "CPpS_DialFilter.h"
#include "CPpS_DialVip.h"
#include "CPpS_Key.h"
#include "CPpS_MsnPara.h"
#include "Cp1252.h"
#include "Settings.h"
#include "TextCodec.h"
#include "TransferSession.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

// The records of a configuration that travel both ways and that the program's
// checks leave alone.
void ExpectSameTravelled(const CData_All& a, const CData_All& b) {
    // Compared record by record, so that a mismatch names the index of its record. The keys are
    // not compared here; the macro test checks its own key.
    const CData_AllCfg& x = a.m_AllCfg;
    const CData_AllCfg& y = b.m_AllCfg;
    EXPECT_TRUE(x.m_Basic == y.m_Basic);
    for (int i = 0; i < CData_AllCfg::MSNPARAS; ++i) EXPECT_TRUE(x.m_MsnPara[i] == y.m_MsnPara[i]) << i;
    for (int i = 0; i < CData_AllCfg::DIALFILTERS; ++i) EXPECT_TRUE(x.m_DialFilter[i] == y.m_DialFilter[i]) << i;
    for (int i = 0; i < CData_AllCfg::DIALVIPS; ++i) EXPECT_TRUE(x.m_DialVip[i] == y.m_DialVip[i]) << i;
}

// What the transfer dialog showed when it stopped with a failure.
struct DialogEnd {
    // Stays -1 as long as Watch has seen no failure, so a test that expects 401, 404 or 420 also
    // fails when the dialog ended in some other way.
    int textId = -1;
    bool retryShown = false;
    std::string text;
};

}  // namespace

// Puts a simulated telephone process, the program with its real dialogs and a polling timer
// together. The order is Phone, StartReal, then Watch before the transfer call: DoRxCfg and
// DoTxCfg return only when their modal dialog has closed, so whatever reads or cancels that dialog
// has to be queued beforehand and runs from its event loop.
class AppEndToEndTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        plat::Settings s("Tavrix", "Tavrixs");
        // Written after the base set-up, which provides the session these settings belong to, and
        // before a test starts the program. A pseudo-terminal has no DSR and CTS lines to check.
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
    }
    void TearDown() override {
        // The base would drop the program too, but only after the waits below. Program and
        // telephone go first, then the link server gets up to five seconds to close by itself, and
        // a window still there is asked to close and given five more. Neither wait fails the test
        // by itself.
        app_.reset();
        phone_.reset();
        tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 5000);
        if (const plat::Hwnd w = plat::findWindow("Tavrixs")) plat::postMessage(w, plat::WM_CLOSE, 0, 0);
        tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 5000);
        AppTest::TearDown();
    }
    bool Phone(const std::string& profile, int entries = 5) {
        // entries is the size of the telephone's phone book: the phone-book test passes 40 and
        // expects to receive 40. The process lives in phone_ until TearDown or the next call.
        phone_ = std::make_unique<tvx_transfer::PhoneProcess>(profile, entries, session_.root() / "phone.log");
        return phone_->up();
    }
    // Starts the edition with the real dialogs; the PIN dialog is typed into.
    bool StartReal(bool pb, const std::string& pin = "7391") {
        // Start creates app_, so the hooks can be set only after it. A transfer run during the
        // start would still get the scripted answer.
        if (!Start(pb)) return false;
        app_->realTransfers = true;
        // Keeps its own copy of pin, because the parameter is a reference and may be gone when the
        // program asks for the PIN.
        app_->onPin = [this, pin] {
            // Queued before the dialog opens, since the call below returns only when it has
            // closed. The typing therefore runs in the dialog's own event loop.
            QTimer::singleShot(100, [pin] {
                auto* dlg = dynamic_cast<CDlg_Pin*>(QApplication::activeModalWidget());
                if (!dlg) return;
                QTest::keyClicks(dlg->Item<QLineEdit>(CDlg_Pin::IDC_PIN), QString::fromStdString(pin));
                QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
            });
            // The qualified name reaches the program's real dialog. A plain call would end in
            // ScriptedApp::RunPinDialog, which calls onPin again without end.
            return app_->CK600CfApp::RunPinDialog();
        };
        return true;
    }
    // Watches the running transfer dialog: a picture while blocks flow, and
    // at a failure its text and retry button, a picture, then Cancel.
    void Watch(const std::string& name) {
        // Cleared on each call, so that the result of an earlier transfer cannot satisfy the
        // checks of this one. Replacing watch_ also ends the previous timer and its connection.
        end_ = DialogEnd{};
        watch_ = std::make_unique<QTimer>();
        shotRunning_ = false;
        QObject::connect(watch_.get(), &QTimer::timeout, [this, name] {
            auto* dlg = dynamic_cast<CDlg_Trans*>(QApplication::activeModalWidget());
            if (!dlg) return;
            CLayerPP_Data* data = dlg->DataLayer();
            const int status = dlg->m_nStatus;
            // The timer polls every 20 ms, and shotRunning_ keeps this to one picture per Watch. A
            // quick transfer may pass between two ticks without one; no check depends on the
            // picture.
            if (status == TRANS_BUSY && !shotRunning_ && data->GetProgress() > 20) {
                shotRunning_ = true;
                screenshot(dlg, name + "-running");
            }
            // A port that failed to open counts at once. An error or a rejection counts only when
            // the dialog's own timer has stopped; until then the transfer is not taken as ended.
            const bool stopped =
                dlg->m_bOpenFailed || (!dlg->IsTimerRunning() && (status == TRANS_ERR || status == TRANS_REJECTED));
            if (!stopped) return;
            // Everything is read while the dialog still stands. Cancel comes last, because it ends
            // the modal run that the test is waiting in.
            end_.textId = dlg->StatusTextId();
            end_.retryShown = dlg->GetDlgItem(CDlg_Trans::IDC_AGAIN)->isVisible();
            // Brought to code page 1252, the form in which the tests get their expected text from
            // loadResString.
            end_.text = plat::qStringToCp1252(dlg->Item<QLabel>(CDlg_Trans::IDC_TEXT)->text());
            screenshot(dlg, name + "-failed");
            dlg->OnTransCancel();
        });
        watch_->start(20);
    }
    bool Holds(CData_All& out) {
        // A file name of its own each time: the telephone's log says when it is written.
        const bool ok = phone_->Holds(out, session_.root() / ("held" + std::to_string(++held_) + ".Zrn"));
        // A static call, so it concerns the whole process and with it the document under test. It
        // is made after each read, before the test goes on with the program.
        CData::SetFileName(nullptr);
        return ok;
    }

    std::unique_ptr<tvx_transfer::PhoneProcess> phone_;
    std::unique_ptr<QTimer> watch_;
    DialogEnd end_;
    bool shotRunning_ = false;
    // Counted up before use: the first file is held1.Zrn, the second held2.Zrn.
    int held_ = 0;
};

// Receives, saves, reopens, changes and sends with one telephone. The measure is the telephone's
// own state as Holds fetches it, not what the program believes it has received or sent.
TEST_F(AppEndToEndTest, ConfigurationReceivedSavedReopenedChangedAndSent) {
    ASSERT_TRUE(Phone("k610-200"));
    ASSERT_TRUE(StartReal(false));
    Watch("CDlg_Trans-Rx");
    ASSERT_EQ(app_->DoRxCfg(), IDOK) << end_.text;
    CData_All held;
    ASSERT_TRUE(Holds(held));
    ExpectSameTravelled(*app_->m_pDataCur, held);
    EXPECT_EQ(app_->m_pDataCur->m_Version.PhoneType, 1);  // K610
    screenshot(&Frame(), "K600Cf-Received");

    const std::string path = File("k610.Zrn").string();
    ui_.filePaths = {path};
    // The received document has no path yet, so Save asks for one and gets it from ui_.filePaths.
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(app_->Doc().GetPathName(), path);
    // New drops the received values first, so the comparison after Open can be met only from the
    // file.
    Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    ui_.filePaths = {path};
    Frame().OnCommand(CMainFrame::ID_FILE_OPEN);
    ExpectSameTravelled(*app_->m_pDataCur, held);

    // The send starts only when the link server of the receive has gone, for which it gets up to
    // ten seconds.
    ASSERT_TRUE(tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000));
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "8";
    EXPECT_EQ(app_->DoTxCfg(), IDOK) << end_.text;
    // Counts both transfers: the receive asked for no PIN, the send asked once.
    EXPECT_EQ(app_->pinDialogs, 1);
    CData_All after;
    ASSERT_TRUE(Holds(after));
    EXPECT_EQ(after.m_AllCfg.m_Basic.DialPre, "8");
    // No message in any step. New and Open come right after a save, so they had nothing to ask
    // about.
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(AppEndToEndTest, PhoneBookReceivedAndPrinted) {
    ASSERT_TRUE(Phone("kv610-210", 40));
    ASSERT_TRUE(StartReal(true));
    Watch("CDlg_Trans-Pb");
    ASSERT_EQ(app_->DoRxDialName(), IDOK) << end_.text;
    CData_All held;
    ASSERT_TRUE(Holds(held));
    EXPECT_EQ(app_->m_pDataCur->m_AllDialName.GetCount(), 40u);
    EXPECT_TRUE(app_->m_pDataCur->m_AllDialName == held.m_AllDialName);
    screenshot(&Frame(), "K600Pb-Received");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("book.pdf").string()));
    // Prints the received book through the real view. The size check below tells only that a page
    // was written; layout and page count have tests of their own in AppTest.cpp.
    ASSERT_TRUE(app_->GetActiveView()->Print(printer));
    EXPECT_GT(std::filesystem::file_size(File("book.pdf")), 1000u);
}

TEST_F(AppEndToEndTest, ARejectedPinShowsItsTextWithoutRetry) {
    ASSERT_TRUE(Phone("k600-150"));
    // Told to the telephone before the program starts, so the first send already meets the
    // rejection.
    phone_->Cmd("config reject-pin");
    ASSERT_TRUE(StartReal(false, "1234"));
    Watch("CDlg_Trans-Rejected");
    // A copy, not a pointer, so that the last check can show that the failed send left the
    // document as it was.
    CData_All before = *app_->m_pDataCur;
    // IDCANCEL comes from Watch, which presses Cancel once it has read the failure.
    EXPECT_EQ(app_->DoTxCfg(), IDCANCEL);
    EXPECT_EQ(end_.textId, 404);
    EXPECT_EQ(end_.text, plat::loadResString(404));
    EXPECT_FALSE(end_.retryShown);
    EXPECT_TRUE(*app_->m_pDataCur == before);
}

TEST_F(AppEndToEndTest, ATelephoneThatNeverAnswersShowsTheFailureWithRetry) {
    ASSERT_TRUE(Phone("k600-150"));
    phone_->Cmd("fault silent 60000");
    ASSERT_TRUE(StartReal(false));
    // Possible only after StartReal, which creates app_, and needed before DoRxCfg opens the link.
    app_->m_nTimerOpen = 1000;
    Watch("CDlg_Trans-Error");
    CData_All before = *app_->m_pDataCur;
    EXPECT_EQ(app_->DoRxCfg(), IDCANCEL);
    EXPECT_EQ(end_.textId, 401);
    EXPECT_EQ(end_.text, plat::loadResString(401));
    EXPECT_TRUE(end_.retryShown);
    EXPECT_TRUE(*app_->m_pDataCur == before);
}

// One value changed on each page reaches the telephone, and nothing else.
TEST_F(AppEndToEndTest, OneChangeOnEachPageIsSent) {
    ASSERT_TRUE(Phone("k610-200"));
    ASSERT_TRUE(StartReal(false));
    Watch("CDlg_Trans-Pages");
    ASSERT_EQ(app_->DoRxCfg(), IDOK) << end_.text;
    CData_All expected;
    // expected starts as the telephone's state after the receive, and each edit below is repeated
    // in it by hand. At the end the telephone must equal it, so a lost edit shows as well as a
    // neighbour changed by mistake.
    ASSERT_TRUE(Holds(expected));
    ASSERT_TRUE(tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000));

    CK600CfView& view = *app_->GetActiveView();
    // slot is an index into the view's m_apPage. The checks are EXPECT_ because an ASSERT_ returns
    // without a value, which a lambda that returns a page cannot do.
    auto open = [&view](int slot) {
        plat::ui::PropertyPage* page = view.m_apPage[size_t(slot)];
        EXPECT_NE(page, nullptr) << slot;
        if (page) {
            EXPECT_TRUE(view.Sheet()->SetActivePage(page)) << slot;
        }
        return page;
    };
    // Runs act on the next modal dialog while edit opens it.
    auto inDialog = [](std::function<void(plat::ui::TemplateDialog&)> act, std::function<void()> edit) {
        // edit returns only when its dialog has closed, so act is queued first and runs in that
        // dialog's event loop.
        QTimer::singleShot(0, [act] {
            if (auto* dlg = dynamic_cast<plat::ui::TemplateDialog*>(QApplication::activeModalWidget())) act(*dlg);
        });
        edit();
    };
    auto editText = [](plat::ui::TemplateForm* form, int id, const char* text) {
        // A field that is not there is passed over here. It shows at the end, because the expected
        // record holds the new text all the same.
        if (auto* e = form->Item<QLineEdit>(id)) e->setText(text);
    };
    CData_AllCfg& want = expected.m_AllCfg;

    editText(open(0), CPpE_Basic::IDC_PAYSTR, "DM");
    want.m_Basic.PayStr = "DM";
    auto* signal = open(1);
    auto* loud = signal->Item<QSlider>(CPpE_BasicSignal::IDC_LOUDBOX);
    ASSERT_NE(loud, nullptr);
    // Gives another value for each position from 0 to 6: 3 becomes 4, 6 becomes 0. The expected
    // value is read back from the slider, so a limit set on it is taken into account.
    loud->setValue((loud->value() + 1) % 7);
    want.m_Basic.LoudBox = loud->value();
    editText(open(2), CPpE_BasicDial::IDC_DIALPRE, "7");
    want.m_Basic.DialPre = "7";

    // Rows stand for record indexes: row 2 of the MSN list is m_MsnPara[2]. A failed ASSERT_NE
    // leaves only this lambda, not the test.
    auto pickRow = [](plat::ui::PropertyPage* page, int id, int row) {
        auto* list = dynamic_cast<CListCtrl_RepBar*>(page->GetDlgItem(id));
        ASSERT_NE(list, nullptr);
        list->setCurrentItem(list->topLevelItem(row));
    };
    // The cast is unchecked, here and for the two list pages below, so slot number and class must
    // be kept in step.
    auto* msn = static_cast<CPpS_MsnPara*>(open(3));
    pickRow(msn, CPpS_MsnPara::IDC_LIST, 2);
    inDialog(
        [&](plat::ui::TemplateDialog& dlg) {
            editText(&dlg, CDlg_MsnPara::IDC_MSNAWS, "0301234");
            dlg.OnOK();
        },
        [msn] { msn->EditMsn(); });
    want.m_MsnPara[2].MsnAws = "0301234";
    auto* vip = static_cast<CPpS_DialVip*>(open(4));
    pickRow(vip, CPpS_DialVip::IDC_LIST, 1);
    inDialog(
        [&](plat::ui::TemplateDialog& dlg) {
            editText(&dlg, CDlg_DialVip::IDC_NAME, "Pforte");
            dlg.OnOK();
        },
        [vip] { vip->EditEntry(); });
    want.m_DialVip[1].Name = "Pforte";
    auto* filter = static_cast<CPpS_DialFilter*>(open(6));
    pickRow(filter, CPpS_DialFilter::IDC_LIST, 0);
    inDialog(
        [&](plat::ui::TemplateDialog& dlg) {
            editText(&dlg, CDlg_DialFilter::IDC_MSN, "0190");
            dlg.OnOK();
        },
        [filter] { filter->EditEntry(); });
    want.m_DialFilter[0].Msn = "0190";
    open(7);  // the charge amounts are shown only

    // A new name keeps the pictures of the receive, and end_ starts empty for the send.
    Watch("CDlg_Trans-PagesTx");
    EXPECT_EQ(app_->DoTxCfg(), IDOK) << end_.text;
    CData_All after;
    ASSERT_TRUE(Holds(after));
    ExpectSameTravelled(after, expected);
    EXPECT_EQ(after.m_AllCfg.m_Basic.PayStr, "DM");
    EXPECT_EQ(after.m_AllCfg.m_DialVip[1].Name, "Pforte");
}

// A macro key composed in the editor reaches the telephone in its key block.
TEST_F(AppEndToEndTest, MacroKeyComposedInTheEditorIsSent) {
    ASSERT_TRUE(Phone("kv610-210"));
    ASSERT_TRUE(StartReal(false));
    ASSERT_EQ(app_->DoRxCfg(), IDOK) << end_.text;

    ASSERT_TRUE(app_->m_bPropKeyMacro);  // the telephone's edition has macro keys
    // Set before the page and its dialogs are built.
    app_->m_bPropMacroButton = 1;
    // Stands outside the program's property sheet but works on the program's current data, so the
    // edited key is part of what DoTxCfg sends.
    CPpS_Key page(app_->m_pDataCur);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    page.List()->setCurrentItem(page.List()->topLevelItem(2));
    // Filled by the innermost step. If a dialog does not appear, the ASSERT_ there leaves only its
    // lambda, the list stays empty, and the comparison after EditKey fails the test.
    std::vector<int> composed;
    QTimer::singleShot(0, [&composed] {
        auto* dlg = dynamic_cast<CDlg_Key*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->Item<QAbstractButton>(1738)->click();  // MACRO
        // Two modal dialogs are nested. EditKey runs the key dialog, and the click on IDC_MACRO
        // below runs the editor and returns only when that has closed, so the editor's step must
        // be queued before the click.
        QTimer::singleShot(0, [&composed] {
            auto* editor = dynamic_cast<CDlg_KeyMacro*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            for (int code : {4, 0xAA, 2}) {
                // Clicks the middle of the key's field: edges 10 and 30 give 20. Entries without a
                // name are skipped, and the break keeps it to one click where several entries
                // share a code.
                for (const auto& e : editor->KeyTable())
                    if (!e.name.empty() && e.code == code) {
                        QTest::mouseClick(editor, Qt::LeftButton, {},
                                          QPoint((e.left + e.right) / 2, (e.top + e.bottom) / 2));
                        break;
                    }
            }
            composed = editor->MacroListCodes();
            editor->Item<QLineEdit>(CDlg_KeyMacro::IDC_NAME)->setText("Rueck");
            editor->OnOK();
        });
        dlg->Item<QAbstractButton>(CDlg_Key::IDC_MACRO)->click();
        dlg->OnOK();
    });
    page.EditKey();
    ASSERT_EQ(composed, (std::vector<int>{4, 0xAA, 2}));
    const CData_Key& key = app_->m_pDataCur->m_AllCfg.m_Key[2];
    ASSERT_EQ(key.KeyUse, CData_Key::KEY_MACRO);
    // The key holds the encoded form, so the same three codes are encoded for the comparison.
    EXPECT_EQ(key.MacroCodes, keymacro::Encode({4, 0xAA, 2}));
    screenshot(&page, "CPpS_Key-Macro");

    ASSERT_TRUE(tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000));
    EXPECT_EQ(app_->DoTxCfg(), IDOK) << end_.text;
    CData_All after;
    ASSERT_TRUE(Holds(after));
    EXPECT_EQ(after.m_AllCfg.m_Key[2].KeyUse, CData_Key::KEY_MACRO);
    EXPECT_EQ(after.m_AllCfg.m_Key[2].MacroCodes, keymacro::Encode({4, 0xAA, 2}));
    EXPECT_EQ(after.m_AllCfg.m_Key[2].MacroName, "Rueck");
}

// A serial port the link server cannot open: the dialog names the server's
// reason and what to do, as the user reads it.
TEST_F(AppEndToEndTest, APortThatCannotBeOpenedNamesItsReasonAndRemedy) {
    // No telephone is started: the link server fails before it could talk to one. One path does
    // not exist, the other is an ordinary file that is no terminal.
    const std::string missing = (session_.root() / "ttyGone0").string();
    const std::string plainFile = (session_.root() / "notatty").string();
    std::ofstream(plainFile) << "x";
    const struct {
        const char* name;
        std::string device;
        std::string says;
    } cases[] = {
        {"missing", missing, ": Das Gerät gibt es nicht. Ist der Adapter eingesteckt? Der Eintrag COM7"},
        {"plain file", plainFile, ": Das Gerät ist keine serielle Schnittstelle."},
    };
    ASSERT_TRUE(StartReal(false));
    app_->m_nComPort = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // COM7 is looked up in these settings, so each case points the same port number at another
        // device before its receive.
        plat::Settings("Tavrix", "Ports").setString("Ports", "COM7", c.device);
        Watch(std::string("CDlg_Trans-Port-") + (c.device == missing ? "Missing" : "NoTty"));
        EXPECT_EQ(app_->DoRxCfg(), IDCANCEL);
        EXPECT_EQ(end_.textId, 420);
        const std::string start = plat::loadResString(420) + "\n\nCOM7 (" + c.device + ")";
        // Compares the beginning, so the resource text, the port and its device must come first.
        // The reason is then looked for anywhere in the text, converted because the literals here
        // are UTF-8.
        EXPECT_EQ(end_.text.substr(0, start.size()), start);
        EXPECT_NE(end_.text.find(plat::Utf8ToCp1252(c.says)), std::string::npos) << plat::Cp1252ToUtf8(end_.text);
        EXPECT_TRUE(end_.retryShown);
    }
}
