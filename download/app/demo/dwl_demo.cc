// dwl_demo: the download program at work. In a private session and settings
// folder (the user's own are never touched) it starts two simulated telephones
// on pseudo-terminals as COM2 and COM3, opens K600DWL's main window with two
// panels on those ports, loads a sample firmware for both, starts both
// downloads at once and waits for them; then it compares each telephone's
// flash with the image. With a display the window is seen doing it; without
// one it runs offscreen. A screenshot is saved in the middle of the downloads.
//
//   dwl_demo [--firmware FILE] [--shot FILE.png]
#include <signal.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CDownloadDlg.h"
#include "CK600DWLApp.h"
#include "CMainFrame.h"
#include "ConnectionMessages.h"
#include "Cp1252.h"
#include "DwlData.h"
#include "DwlStrings.h"
#include "Settings.h"
#include "UiServices.h"
#include "Window.h"

namespace fs = std::filesystem;

namespace {

// The handler only sets this flag, which is all a signal handler may do without risk. PumpUntil
// polls it, so an interrupt ends the current wait and the run then leaves by its normal path,
// closing the window and the telephones.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// Flushing each line keeps progress visible at once, even when the output goes to a pipe, where
// stdio would otherwise hold it back.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The condition is tested before the flag and the clock, so one that already holds succeeds even
// after an interrupt. Windows, timers and process pipes advance only while events are processed
// here, so waits must come through this function and not sleep. False means timeout or signal;
// g_stop tells which.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (g_stop || t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Nobody sits at the demo: every box is printed and answered with its first button.
class PrintedBoxes : public plat::ui::UiServices {
public:
    PrintedBoxes() { plat::ui::setServices(this); }
    ~PrintedBoxes() override { plat::ui::setServices(nullptr); }
    int messageBox(QWidget* owner, const std::string& text, const std::string&, unsigned type) override {
        std::string who = "K600DWL";
        // A null owner or one that is not a panel leaves the name K600DWL. Panel names use the
        // two-digit index, as in "Panel 01", and the waits in main look for exactly that spelling.
        if (auto* panel = dynamic_cast<CDownloadDlg*>(owner)) who = "Panel " + ByteToHex(panel->Index());
        std::string shown = plat::Cp1252ToUtf8(text);
        for (char& c : shown)
            if (c == '\n') c = ' ';
        Say("  " + who + " says: " + shown);
        // The stored text keeps its line breaks, unlike the printed copy, because Has compares it
        // in full with the program's string.
        texts.push_back(who + ":" + plat::Cp1252ToUtf8(text));
        // The mask drops the icon bits, so a yes/no question is recognised whatever icon it
        // carries.
        return (type & plat::ui::MB_TYPEMASK) == plat::ui::MB_YESNO ? plat::ui::IDYES : plat::ui::IDOK;
    }
    void messageBeep(unsigned) override {}
    bool fileDialog(QWidget*, const plat::ui::FileDialogRequest&, std::string&) override { return false; }
    bool Has(const std::string& who, int id) const {
        for (const std::string& t : texts)
            if (t == who + ":" + DwlString(id)) return true;
        return false;
    }
    std::vector<std::string> texts;
};

// One simulated telephone process with its flash and log files. Start is called once; the
// destructor ends the process, so the object must outlive the panel that talks to it.
struct Telephone {
    QProcess proc;
    fs::path flash, log;
    bool Start(int com, const fs::path& dir) {
        flash = dir / ("flash-com" + std::to_string(com) + ".bin");
        log = dir / ("telephone-com" + std::to_string(com) + ".log");
        // Only the error channel is passed through to the console. Standard output stays readable
        // here, which the wait for the PTY line needs.
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(
            QString::fromStdString(BinDir() + "/telephone_sim"),
            {"--com", QString::number(com), "--baud", "57600", "--download", "--version", "V2.00", "--save-flash",
             QString::fromStdString(flash.string()), "--log", QString::fromStdString(log.string())});
        if (!proc.waitForStarted(10000)) return false;
        // A started process does not yet have its port. The line beginning with "PTY " is the sign
        // that it does; lines before it are read and dropped.
        return PumpUntil(
            [&] {
                while (proc.canReadLine())
                    if (proc.readLine().startsWith("PTY ")) return true;
                return false;
            },
            10000);
    }
    // A telephone that never started has nothing to stop. Otherwise it gets five seconds to quit
    // by itself before it is killed, and the second wait collects the killed process before
    // QProcess is destroyed.
    ~Telephone() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.write("quit\n");
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    static std::string BinDir() { return QCoreApplication::applicationDirPath().toStdString(); }
};

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The flash holds every bank of the image (unused banks erased).
bool FlashEqualsImage(const fs::path& flash, const dwl::CData& image) {
    const std::string got = Slurp(flash);
    // A missing file reads as an empty string and fails here. The exact size also keeps the
    // compare below in range, since std::string::compare throws when its start lies past the end.
    if (got.size() != size_t(dwl::BANK_COUNT) * dwl::BANK_SIZE) return false;
    uint8_t frame[116];
    for (int bank = 0; bank < dwl::BANK_COUNT; ++bank)
        for (unsigned f = 0; f <= image.GetMaxFrames(); ++f) {
            // Frame f of a bank starts at f * 116, so frame 2 of bank 1 lies at BANK_SIZE + 232.
            // Only the len bytes that ReadFrame reports are compared, which allows for a frame
            // shorter than 116.
            int len = 0;
            image.ReadFrame(bank, f, frame, &len);
            if (got.compare(size_t(bank) * dwl::BANK_SIZE + f * 116, size_t(len),
                            std::string(reinterpret_cast<char*>(frame), size_t(len))) != 0)
                return false;
        }
    return true;
}

bool ServerGone(int ms) {
    return PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, ms);
}

}  // namespace

int main(int argc, char** argv) {
    std::string firmware, shot;
    // Options are read in pairs: an unknown option is skipped together with its value, and a last
    // option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--firmware")
            firmware = argv[i + 1];
        else if (a == "--shot")
            shot = argv[i + 1];
    }
    // A private session: the user's settings and link server are never touched.
    char tmpl[] = "/tmp/dwl-demo-XXXXXX";
    // mkdtemp replaces the X characters in tmpl itself, so the array holds the real folder name
    // afterwards.
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path root = tmpl;
    fs::create_directories(root / "run");
    fs::create_directories(root / "config");
    // A runtime directory has to belong to its user alone. Both variables are set before
    // QApplication and the child processes exist, so that all of them take up the private session.
    fs::permissions(root / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    // Failure is the default, and only a finished comparison changes it. The block that follows
    // destroys the windows, the telephones and the application before the session folder is
    // removed.
    int rc = 1;
    {
        QApplication qapp(argc, argv);
        QApplication::setApplicationName("Flashdesk");
        if (firmware.empty()) firmware = Telephone::BinDir() + "/firmware/K600Zarnu.hex";
        if (shot.empty())
            shot = (fs::path(Telephone::BinDir()).parent_path() / "screenshots" / "K600DWL_demo.png").string();
        if (!RegisterConnectionMessages()) return 1;
        Say("Session folder " + root.string() + (std::getenv("DISPLAY") ? "" : " (offscreen)"));

        {
            plat::Settings server("Tavrix", "Tavrixs");  // pseudo-terminals have no modem lines
            server.setInt("Link", "DsrCheck", 0);
            server.setInt("Link", "CtsCheck", 0);
            plat::Settings p = DwlProfile();
            p.setInt("Settings", "Count", 2);
            p.setInt("Settings01", "ConnectionType", 2);
            p.setInt("Settings02", "ConnectionType", 3);
            // Two panels share a row only if the client area is at least two panel widths wide, so
            // the right edge is placed at that width plus 40.
            p.setInt("Window", "right", 2 * CDownloadDlg::kWidth + 40);
        }
        Say("1. Starting two simulated telephones on pseudo-terminals as COM2 and COM3");
        // Declared before the boxes and the application, the telephones are destroyed after them
        // and still answer while the panels close.
        Telephone com2, com3;
        if (!com2.Start(2, root) || !com3.Start(3, root)) {
            Say("The simulated telephones did not start (is telephone_sim built?)");
        } else {
            // Must be in place before the application, whose panels may raise a box as soon as
            // they poll, and must remain until it is destroyed.
            PrintedBoxes boxes;
            Say("2. K600DWL with two panels on COM2 and COM3; each polls its telephone");
            CK600DWLApp app;
            if (!app.InitInstance({})) return 1;
            CMainFrame* frame = app.MainFrame();
            CDownloadDlg* a = frame->Panel(0);
            CDownloadDlg* b = frame->Panel(1);
            // The text alone is not enough: the poll's connection must have closed again too, or
            // the port would still be in use when the download begins.
            const auto polled = [](CDownloadDlg* p) { return !p->TelephoneText().empty() && !p->HasOpenConnection(); };
            bool ok = a && b && PumpUntil([&] { return polled(a) && polled(b); }, 30000);
            if (ok) {
                Say("   Panel 01 on COM2: telephone \"" + a->TelephoneText() + "\"");
                Say("   Panel 02 on COM3: telephone \"" + b->TelephoneText() + "\"");
                // The link server ends with its last link; the downloads start a new one.
                ServerGone(10000);
                Say("3. Loading the firmware " + firmware + " for both panels");
                ok = frame->LoadFirmware(firmware);
                // A click on a disabled button does nothing, so both buttons must be enabled
                // before step 4.
                PumpUntil([&] { return a->StartButton()->isEnabled() && b->StartButton()->isEnabled(); }, 5000);
            }
            if (ok) {
                Say("   firmware \"" + frame->Firmware()->m_strName + "\", " +
                    std::to_string(frame->Firmware()->m_nBankCount) + " banks");
                Say("4. Starting both downloads at once");
                a->StartButton()->click();
                b->StartButton()->click();
                int lastA = -1, lastB = -1;
                bool shotTaken = false;
                // Finished: the success message, or the panel back at rest after another one.
                const size_t before = boxes.texts.size();
                // The success text ends the wait at once. Another box counts only when the panel
                // is idle as well, because a question answered in mid-download is not the end of
                // it. Starting at before leaves out boxes from the polling phase.
                const auto done = [&](CDownloadDlg* p) {
                    const std::string who = "Panel " + ByteToHex(p->Index());
                    if (boxes.Has(who, 61213)) return true;
                    for (size_t i = before; i < boxes.texts.size(); ++i)
                        if (boxes.texts[i].rfind(who + ":", 0) == 0 && p->IsIdle()) return true;
                    return false;
                };
                ok = PumpUntil(
                    [&] {
                        const auto report = [](CDownloadDlg* p, int& last) {
                            // Values are rounded down to tens, so 47 becomes 40 and a panel prints
                            // one line for each step reached. A bar whose maximum is not 100 is
                            // not showing percent and yields -1, which is never printed.
                            const int v = p->ProgressBar()->maximum() == 100 ? p->ProgressBar()->value() / 10 * 10 : -1;
                            if (v != last && v >= 0) {
                                last = v;
                                Say("   Panel " + ByteToHex(p->Index()) + ": " + std::to_string(v) + " % (" +
                                    p->StartButton()->text().toStdString() + ")");
                            }
                        };
                        if (!done(a)) report(a, lastA);
                        if (!done(b)) report(b, lastB);
                        // The marks stay at their last value when a panel finishes, so a fast
                        // panel at 90 and a slow one just reaching 40 still trigger the picture.
                        // The flag is set before saving, so a failed save is not repeated.
                        if (!shotTaken && lastA >= 40 && lastB >= 40) {
                            shotTaken = true;
                            fs::create_directories(fs::path(shot).parent_path());
                            if (frame->grab().save(QString::fromStdString(shot))) Say("   screenshot " + shot);
                        }
                        return done(a) && done(b);
                    },
                    600000);
                // The wait also ends when a panel stops with some other message, so success has to
                // be checked for both by name.
                ok = ok && boxes.Has("Panel 01", 61213) && boxes.Has("Panel 02", 61213);
            }
            if (ok) {
                Say("5. Comparing each telephone's flash with the image");
                PumpUntil([&] { return fs::exists(com2.flash) && fs::exists(com3.flash); }, 10000);
                // A condition that is never true turns PumpUntil into a pause of half a second
                // that still processes events.
                PumpUntil([] { return false; }, 500);  // the last write of the flash file
                const bool eq2 = FlashEqualsImage(com2.flash, *frame->Firmware());
                const bool eq3 = FlashEqualsImage(com3.flash, *frame->Firmware());
                Say(std::string("   COM2: ") + (eq2 ? "flash equal to the image" : "flash DIFFERS from the image"));
                Say(std::string("   COM3: ") + (eq3 ? "flash equal to the image" : "flash DIFFERS from the image"));
                ok = eq2 && eq3;
            }
            if (!ok) Say(g_stop ? "Interrupted." : "The download demo did not complete.");
            frame->close();
            rc = ok ? 0 : 1;
        }
        // The server lives in the private session, so it should be gone before the folder is. If
        // it outlasts its last link by ten seconds it is asked to close; the window is looked up
        // again because it may vanish in between.
        if (!ServerGone(10000)) {
            if (const plat::Hwnd w = plat::findWindow("Tavrixs")) plat::postMessage(w, plat::WM_CLOSE, 0, 0);
            ServerGone(5000);
        }
    }
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, so a leftover file
    // leaves the result of the run unchanged.
    fs::remove_all(root, ec);
    Say(rc == 0 ? "Done: both telephones hold the new firmware." : "Failed.");
    return rc;
}
