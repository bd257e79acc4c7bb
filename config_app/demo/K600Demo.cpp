// k600_demo: the configuration program doing its job against the simulated
// telephone on a pseudo-terminal (COM2), through the client library and the
// link server: K600Cf receives the configuration, saves it, sends a changed
// value back (the PIN dialog is typed into) and the telephone shows what it
// stored; then K600Pb receives the phone book and prints it to a PDF. With a
// display the windows are seen; without one it runs offscreen.
//
//   k600_demo OUTDIR
//
// Settings and the session live in a folder of their own under OUTDIR, which
// is removed at the end; the files it made stay in OUTDIR.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CData_All.h"
#include "CDlg_Pin.h"
#include "CDlg_Trans.h"
#include "CK600CfApp.h"
#include "CK600CfView.h"
#include "CLayerPP_Data.h"
#include "CMainFrame.h"
#include "ResourceLibrary.h"
#include "Settings.h"
#include "TextCodec.h"
#include "TransferSession.h"
#include "UiServices.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPin = "7391";

void Say(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

// The program with the PIN typed into its real dialog and a failed transfer
// dialog closed after a moment, so that the demo never waits for a person.
class DemoApp : public CK600CfApp {
public:
    using CK600CfApp::CK600CfApp;
    int RunPinDialog() override {
        QTimer::singleShot(600, [] {
            auto* dlg = dynamic_cast<CDlg_Pin*>(QApplication::activeModalWidget());
            if (!dlg) return;
            QTest::keyClicks(dlg->Item<QLineEdit>(CDlg_Pin::IDC_PIN), kPin, Qt::NoModifier, 80);
            QTest::mouseClick(dlg->Item<QPushButton>(plat::ui::IDOK), Qt::LeftButton);
        });
        return CK600CfApp::RunPinDialog();
    }
    int RunTransferDialog(int type, int linkKind) override {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this] {
            auto* dlg = dynamic_cast<CDlg_Trans*>(QApplication::activeModalWidget());
            if (!dlg) return;
            if (!shot.empty() && dlg->m_nStatus == TRANS_BUSY && dlg->DataLayer() &&
                dlg->DataLayer()->GetProgress() > 30) {
                dlg->grab().save(QString::fromStdString(shot));
                Say("  screenshot of the transfer dialog: " + shot);
                shot.clear();
            }
            if (dlg->m_bOpenFailed || (!dlg->IsTimerRunning() && dlg->m_nStatus != TRANS_IDLE &&
                                       dlg->m_nStatus != TRANS_BUSY && dlg->m_nStatus != TRANS_END)) {
                failure = plat::qStringToCp1252(dlg->Item<QLabel>(CDlg_Trans::IDC_TEXT)->text());
                QTimer::singleShot(1500, dlg, [dlg] { dlg->OnTransCancel(); });
            }
        });
        watch.start(50);
        return CK600CfApp::RunTransferDialog(type, linkKind);
    }
    std::string shot;
    std::string failure;
};

void Pause(int ms) {
    QTest::qWait(ms);
}

bool Shot(QWidget* w, const fs::path& file) {
    Pause(300);
    const bool ok = w->grab().save(QString::fromStdString(file.string()));
    if (ok) Say("  screenshot of the main window: " + file.string());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: k600_demo OUTDIR\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    // What an earlier run left would answer for this one (the telephone's log says when its file is written).
    for (const char* old : {"telephone.log", "telephone-holds.Zrn", "K610.Zrn", "Telefonbuch.pdf"})
        fs::remove(out / old);
    const fs::path priv = out / "session";
    fs::remove_all(priv);
    fs::create_directories(priv / "config");
    fs::create_directories(priv / "run");
    fs::permissions(priv / "run", fs::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (priv / "config").c_str(), 1);
    // A Wayland display lives in the user's runtime folder; elsewhere the
    // demo's session is private too.
    if (!std::getenv("WAYLAND_DISPLAY")) ::setenv("XDG_RUNTIME_DIR", (priv / "run").c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::current_path(out);

    QApplication qapp(argc, argv);
    int rc = 1;
    {
        tvx_transfer::PhoneProcess phone("k610-200", 30, out / "telephone.log");
        if (!phone.up()) {
            Say("the simulated telephone did not start");
            return 1;
        }
        Say("simulated telephone K610 2.00 with 30 phone-book entries on COM2 (log: " +
            (out / "telephone.log").string() + ")");
        const fs::path saved = out / "K610.Zrn";
        const fs::path pdf = out / "Telefonbuch.pdf";
        bool ok = false;
        {
            DemoApp cf(false);
            if (!cf.InitInstance({})) {
                Say("K600Cf did not start");
                return 1;
            }
            Say("K600Cf started");
            Pause(500);
            Say("K600Cf receives the configuration ...");
            cf.shot = (out / "K600Cf-transfer.png").string();
            if (cf.DoRxCfg() != plat::ui::IDOK) {
                Say("  failed: " + cf.failure);
            } else {
                Say("  received: telephone type " + std::to_string(cf.m_pDataCur->m_Version.PhoneType) + ", version " +
                    cf.m_pDataCur->m_Version.Version + ", prefix digit '" + cf.m_pDataCur->m_AllCfg.m_Basic.DialPre +
                    "'");
                Shot(cf.m_pMainFrame, out / "K600Cf-received.png");
                if (cf.Doc().OnSaveDocument(saved.string())) {
                    cf.Doc().SetPathName(saved.string());
                    Say("  saved to " + saved.string());
                }
                tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000);
                cf.m_pDataCur->m_AllCfg.m_Basic.DialPre = "8";
                Say("K600Cf sends it back with the prefix digit changed to '8' (PIN dialog answered) ...");
                cf.shot = (out / "K600Cf-send.png").string();
                if (cf.DoTxCfg() != plat::ui::IDOK) {
                    Say("  failed: " + cf.failure);
                } else {
                    CData_All held;
                    const fs::path file = out / "telephone-holds.Zrn";
                    if (phone.Holds(held, file)) {
                        Say("  the telephone stored prefix digit '" + held.m_AllCfg.m_Basic.DialPre +
                            "' (its file: " + file.string() + ")");
                        ok = held.m_AllCfg.m_Basic.DialPre == "8";
                    }
                }
            }
            cf.ExitInstance();
        }
        tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000);
        if (ok) {
            ok = false;
            DemoApp pb(true);
            if (!pb.InitInstance({})) {
                Say("K600Pb did not start");
                return 1;
            }
            Say("K600Pb started");
            Pause(500);
            Say("K600Pb receives the phone book ...");
            pb.shot = (out / "K600Pb-transfer.png").string();
            if (pb.DoRxDialName() != plat::ui::IDOK) {
                Say("  failed: " + pb.failure);
            } else {
                Say("  received " + std::to_string(pb.m_pDataCur->m_AllDialName.GetCount()) + " entries");
                Shot(pb.m_pMainFrame, out / "K600Pb-received.png");
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(pdf.string()));
                if (pb.GetActiveView()->Print(printer)) {
                    Say("  printed to " + pdf.string());
                    ok = true;
                }
            }
            pb.ExitInstance();
        }
        tvx_transfer::PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 10000);
        rc = ok ? 0 : 1;
    }
    std::error_code ec;
    fs::remove_all(priv, ec);
    Say(rc == 0 ? "done; the files are in " + out.string() : "the demo failed");
    return rc;
}
