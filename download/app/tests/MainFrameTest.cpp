// The main frame offscreen: settings at the first start, the number of panels,
// the port lists per mode, the file open for all panels, the log switch and
// the question on closing.
#include <sys/stat.h>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <fstream>

#include "DwlUiFixture.h"
#include "FirmwareHex.h"

using namespace dwl_ui_test;

namespace {

// The items keep their list order, so a test can check the first entry, the last and the number of
// entries from one copy.
std::vector<std::string> Entries(CDownloadDlg* p) {
    std::vector<std::string> out;
    for (int i = 0; i < p->PortList()->count(); ++i) out.push_back(p->PortList()->itemText(i).toStdString());
    return out;
}

// The frame reads the profile while it is built, so the tests below set counts and ports there
// before MakeFrame. The members ui, links and opens play the user, the lines and the result of
// opening a port.
class MainFrame : public DwlUiTest {
protected:
    // Returns the full path, which the tests queue as the answer of the file dialog or pass to
    // LoadFirmware. The header ends up as the firmware's displayed name, for example "K600 gut".
    std::string WriteSample(const std::string& name, uint32_t seed = 3, const std::string& header = {}) {
        fwhex::Image image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V2.00"), seed, 1000);
        image.name = header;
        const std::string path = (session.root() / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it.
        std::ofstream(path) << fwhex::ToHex(image);
        return path;
    }
    // Goes through the field and its OK handler, so reading the text, checking the number and
    // making the panels are all exercised.
    void Type(const char* text) {
        frame->CountEdit()->setText(text);
        frame->OnOkAllNew();
    }
};

TEST_F(MainFrame, FirstStartWritesItsSettingsAndMakesOnePanel) {
    CK600DWLApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* f = app.MainFrame();
    // Asks for the key itself, since reading a value with a default would hide that nothing had
    // been written.
    EXPECT_TRUE(app.Profile().contains("Debug", "Level"));
    EXPECT_TRUE(app.Profile().contains("Connection", "EnableUSB"));
    EXPECT_EQ(f->PanelCount(), 1);
    EXPECT_EQ(f->pos(), QPoint(0, 0));
    EXPECT_EQ(f->FittedWidth(), CDownloadDlg::kWidth);
    EXPECT_EQ(f->View()->width(), CDownloadDlg::kWidth);
    EXPECT_EQ(f->View()->height(), CDownloadDlg::kHeight);
    EXPECT_TRUE(f->DialogBar()->isVisibleTo(f));
    // The default of -1 is no port number, so a missing key cannot pass for a stored one.
    EXPECT_EQ(app.Profile().getInt("Settings01", "ConnectionType", -1), 1);
    f->close();
}

TEST_F(MainFrame, PanelCountFromTheDialogBar) {
    MakeFrame();
    EXPECT_EQ(frame->PanelCount(), 1);
    // Only the first two characters count: "123" is read as 12, the largest number accepted.
    Type("123");
    EXPECT_EQ(frame->PanelCount(), 12);
    EXPECT_EQ(profile.getInt("Settings", "Count", 0), 12);
    // Typed numbers outside 1 to 12 are refused, not clamped: 13 leaves the twelve panels and the
    // stored 12 alone and empties the field.
    for (const char* bad : {"13", "0", "-5", "x"}) {
        Type(bad);
        EXPECT_EQ(frame->PanelCount(), 12) << bad;
        EXPECT_TRUE(frame->CountEdit()->text().isEmpty()) << bad;
        EXPECT_EQ(profile.getInt("Settings", "Count", 0), 12) << bad;
    }
    Type("3");
    EXPECT_EQ(frame->PanelCount(), 3);
    // Panel counts from zero, so with three panels index 3 is one past the last and gives a null
    // pointer.
    EXPECT_EQ(frame->Panel(3), nullptr);
    // Panel 10 is "0A".
    Type("10");
    EXPECT_EQ(frame->Panel(9)->ConnectionText(), "Verbindung 0A");
    EXPECT_EQ(profile.getInt("Settings0A", "ConnectionType", -1), 1);
}

// A stored count is pulled to the nearest limit, unlike a typed one, because the frame needs some
// number to start with: 40 makes 12 panels, -2 makes 1.
TEST_F(MainFrame, StoredCountOutsideOneToTwelveIsClamped) {
    for (const auto& [stored, made] : std::vector<std::pair<int, int>>{{3, 3}, {40, 12}, {0, 1}, {-2, 1}}) {
        profile.setInt("Settings", "Count", stored);
        MakeFrame();
        EXPECT_EQ(frame->PanelCount(), made) << stored;
        frame.reset();
    }
}

TEST_F(MainFrame, ThreePanelsInAWindowForTwoSideBySide) {
    profile.setInt("Settings", "Count", 3);
    MakeFrame();
    frame->show();
    // resize sets the whole window, so what lies beside the view is added on top. The view gets
    // two panel widths and 60 pixels, too little for a third column.
    frame->resize(2 * CDownloadDlg::kWidth + 60 + (frame->width() - frame->View()->width()), frame->height());
    frame->FitWindow();
    EXPECT_EQ(frame->Panel(0)->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->Panel(1)->pos(), QPoint(CDownloadDlg::kWidth, 0));
    EXPECT_EQ(frame->Panel(2)->pos(), QPoint(0, CDownloadDlg::kHeight));
    // FitWindow drops the 60 spare pixels. The height is two full rows, although the second row
    // holds a single panel.
    EXPECT_EQ(frame->View()->width(), 2 * CDownloadDlg::kWidth);
    EXPECT_EQ(frame->View()->height(), 2 * CDownloadDlg::kHeight);
}

TEST_F(MainFrame, PortListPerModeAndSetting) {
    // One start of the program: args, usb and stored go in, the other fields are what panel 1 must
    // show. The number of entries is nine COM ports, plus one for USB and one for ISDN where they
    // are offered.
    struct Case {
        std::vector<std::string> args;
        bool usb;
        int stored;
        std::string first, selected;
        int port;
        size_t entries;
    };
    // A stored port that the list does not offer falls back to COM1: 0 (ISDN) outside server mode,
    // or 11 (USB) with USB switched off. In server mode with USB the list has 1 + 1 + 9 = 11
    // entries.
    const Case cases[] = {
        {{}, false, 3, "COM1", "COM3", 3, 9},
        {{}, false, 0, "COM1", "COM1", 1, 9},
        {{}, false, 11, "COM1", "COM1", 1, 9},
        {{}, true, 11, "USB", "USB", 11, 10},
        {{}, true, 1, "USB", "COM1", 1, 10},
        {{"/SERVERMODE"}, false, 0, "ISDN", "ISDN", 0, 10},
        {{"/SERVERMODE"}, true, 9, "ISDN", "COM9", 9, 11},
    };
    for (const Case& c : cases) {
        profile.setInt("Connection", "EnableUSB", c.usb);
        profile.setInt("Settings01", "ConnectionType", c.stored);
        MakeFrame(c.args);
        CDownloadDlg* p = frame->Panel(0);
        const auto e = Entries(p);
        ASSERT_EQ(e.size(), c.entries) << c.stored;
        EXPECT_EQ(e.front(), c.first) << c.stored;
        EXPECT_EQ(e.back(), "COM9") << c.stored;
        EXPECT_EQ(p->PortList()->currentText().toStdString(), c.selected) << c.stored;
        EXPECT_EQ(p->Port(), c.port) << c.stored;
        // The fallback is also written back: a stored 11 without USB becomes 1 in the profile.
        EXPECT_EQ(profile.getInt("Settings01", "ConnectionType", -1), c.port) << c.stored;
        // One panel makes one link. The test must stop here if there is none, as links[0] is read
        // next.
        ASSERT_EQ(links.size(), 1u);
        // The panel and the profile know USB as 11, but the link is opened with a port number of
        // its own. The other ports are passed on unchanged.
        EXPECT_EQ(links[0]->port, c.port == DWL_PORT_USB ? kUsbLinkPort : c.port) << c.stored;
        EXPECT_EQ(links[0]->type, c.port == 0 ? CONNECTION_S0 : c.port == 11 ? CONNECTION_USB : CONNECTION_V24);
        frame.reset();
    }
}

TEST_F(MainFrame, ConnectionTypeIsKeptPerPanel) {
    profile.setInt("Settings", "Count", 2);
    MakeFrame();
    CDownloadDlg* second = frame->Panel(1);
    second->PortList()->setCurrentIndex(second->PortList()->findText("COM5"));
    // setCurrentIndex does not send Qt's activated signal, which comes from a user's choice, so
    // the test calls the handler itself.
    second->OnSelendokConSelect();
    EXPECT_EQ(profile.getInt("Settings02", "ConnectionType", -1), 5);
    EXPECT_EQ(profile.getInt("Settings01", "ConnectionType", -1), 1);
    // The same count still builds the panels anew, so their ports must come back from the profile.
    // The panels are fetched again below, and the old pointer is not used any more.
    frame->CountEdit()->setText("2");
    frame->OnOkAllNew();
    EXPECT_EQ(frame->Panel(0)->PortList()->currentText(), "COM1");
    EXPECT_EQ(frame->Panel(1)->PortList()->currentText(), "COM5");
    EXPECT_EQ(frame->Panel(1)->ConnectionText(), "Verbindung 02");
}

TEST_F(MainFrame, APortThatDoesNotOpenNamesThePanelAndLeavesStartDisabled) {
    opens = false;
    profile.setInt("Settings", "Count", 2);
    MakeFrame();
    // The failures already happened in MakeFrame; they are held back until there is a visible
    // window to put the box on.
    EXPECT_TRUE(ui.shown.empty()) << "no box before the window is shown";
    frame->show();
    Pump();
    // One box for both panels, once the window is up.
    ASSERT_EQ(ui.shown.size(), 1u);
    // The message is string 61224 with the panel numbers appended, compared in code page 1252, in
    // which the boxes get their text.
    EXPECT_EQ(ui.shown[0].text, plat::Utf8ToCp1252(std::string(DwlString(61224)) + "01, 02"));
    // The mask leaves only the icon bits, so the buttons of the box do not matter here.
    EXPECT_EQ(ui.shown[0].type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONHAND));
    EXPECT_FALSE(frame->Panel(0)->StartButton()->isEnabled());
    EXPECT_FALSE(frame->Panel(1)->StartButton()->isEnabled());
    // A port chosen by hand that does not open: that panel's own box.
    frame->Panel(1)->PortList()->setCurrentIndex(frame->Panel(1)->PortList()->findText("COM7"));
    frame->Panel(1)->OnSelendokConSelect();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, plat::Utf8ToCp1252(std::string(DwlString(61224)) + "02"));
    EXPECT_EQ(ui.shown[1].caption, "Flashdesk - Verbindung 02");
    ui.shown.clear();
    // A firmware loaded enables it again.
    ui.filePaths.push_back(WriteSample("fw.hex"));
    frame->OnFileOpen();
    Pump();
    // Loading a firmware enables the button although the port of this panel never opened.
    EXPECT_TRUE(frame->Panel(1)->StartButton()->isEnabled());
}

TEST_F(MainFrame, FileOpenLoadsForAllPanels) {
    profile.setInt("Settings", "Count", 3);
    MakeFrame();
    // An open link counts as a running connection, and OnFileOpen would then refuse to show its
    // dialog.
    for (FakeLink* l : links) l->open = false;  // the polls are over
    const std::string path = WriteSample("K600Test.hex");
    ui.filePaths.push_back(path);
    frame->OnFileOpen();
    Pump();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(frame->windowTitle(), "Flashdesk K600Test.hex");
    // LastPath holds the full path and LastName the bare file name, which is also the one in the
    // title.
    EXPECT_EQ(profile.getString("File", "LastPath", ""), path);
    EXPECT_EQ(profile.getString("File", "LastName", ""), "K600Test.hex");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frame->Panel(i)->StartButton()->isEnabled()) << i;
        EXPECT_EQ(frame->Panel(i)->FileText(), frame->Firmware()->m_strName) << i;
    }
    // The next dialog offers the same file.
    frame->OnFileOpen();
    // No answer was queued this time; the test only looks at the name the dialog was opened with.
    ASSERT_EQ(ui.fileDialogs.size(), 2u);
    EXPECT_EQ(ui.fileDialogs[1].fileName, path) << "the last file's name, in its folder";

    // A file that is refused is said, and the firmware loaded before stays.
    const std::string bad = (session.root() / "bad.hex").string();
    // The bytes 04, 00, 00, 00, 01, 02, 03, 04 add up to 0E, so the checksum that fits is F2, not
    // F0. There is no end record either.
    std::ofstream(bad) << ":0400000001020304F0\n";
    ui.filePaths.push_back(bad);
    frame->OnFileOpen();
    Pump();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONHAND));
    EXPECT_TRUE(frame->Firmware()->IsLoaded());
    EXPECT_EQ(frame->windowTitle(), "Flashdesk K600Test.hex");
}

TEST_F(MainFrame, ARefusedFileIsSaidToBeRefusedAndTheFirmwareBeforeStays) {
    MakeFrame();
    links[0]->open = false;
    ASSERT_TRUE(frame->LoadFirmware(WriteSample("good.hex", 3, "K600 gut")));
    Pump();
    // Page 16, lower half: bank 32.
    const std::string hex = fwhex::ToHex(fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V2.00"), 3, 1000));
    const std::string bank32 = (session.root() / "bank32.hex").string();
    // The part before the end record stays valid. The 04 record then carries 0010, page 16, and
    // with two banks to a page that is bank 16 * 2 = 32, one past the last.
    std::ofstream(bank32) << hex.substr(0, hex.rfind(":00000001FF"))
                          << ":020000040010EA\n:020000020000FC\n:00000001FF\n";
    const std::string fifo = (session.root() / "fifo.hex").string();
    // Without the FIFO its case would meet a missing file instead of a pipe, so the test stops if
    // it cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, reason;
    };
    // The first file is refused for its content, the other two for their kind. Reading /dev/zero
    // to its end would never finish.
    const Case cases[] = {
        {bank32, "Die Datei wählt die Bank 32; ein Telefon hat nur die Bänke 0 bis 31."},
        // A FIFO without a writer: refused at once, nothing waits for it.
        {fifo, "Das ist keine gewöhnliche Datei (ein Ordner, eine Pipe oder ein Gerät)."},
        {"/dev/zero", "Das ist keine gewöhnliche Datei (ein Ordner, eine Pipe oder ein Gerät)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Boxes of the case before are dropped, so the size of 1 below counts this load alone.
        ui.shown.clear();
        ui.filePaths.push_back(c.path);
        frame->OnFileOpen();
        Pump();
        ASSERT_EQ(ui.shown.size(), 1u);
        const std::string text = plat::Cp1252ToUtf8(ui.shown[0].text);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The text must not say that something was thrown away ("verworfen"), because the firmware
        // loaded before is still in use.
        EXPECT_EQ(text.find("verworfen"), std::string::npos) << text;
        EXPECT_NE(text.find("Die Datei wurde nicht geladen; die bisherige Firmware bleibt gültig."), std::string::npos)
            << text;
        EXPECT_EQ(frame->Firmware()->m_strName, "K600 gut");
        EXPECT_TRUE(frame->Panel(0)->StartButton()->isEnabled());
    }
}

TEST_F(MainFrame, RecordsOutsideTheBankAreReportedOncePerLoad) {
    MakeFrame();
    links[0]->open = false;
    // The sample is complete and loadable by itself, so the box can only come from the two records
    // added below.
    fwhex::Image image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V2.00"), 3, 1000);
    std::string hex = fwhex::ToHex(image);
    // Two records that run over the end of bank 0, before the end record.
    const auto record = [](unsigned addr) {
        // Byte count, address high and low, record type 0 for data, then the four data bytes: the
        // part of a record that its checksum covers.
        const uint8_t bytes[] = {4, uint8_t(addr >> 8), uint8_t(addr), 0, 1, 2, 3, 4};
        unsigned sum = 0;
        char out[32];
        std::string s = ":";
        for (uint8_t b : bytes) {
            std::snprintf(out, sizeof out, "%02X", b);
            s += out;
            sum += b;
        }
        // The checksum brings the sum of all bytes to zero modulo 256. For 7FFE the sum is 18B, so
        // 100 - 8B = 75. The outer mask turns 100 into 00 when the low byte of the sum is 0.
        std::snprintf(out, sizeof out, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        return s + out;
    };
    // Four bytes from 7FFE reach 8001 and from 7FFD reach 8000, while the bank ends at 7FFF.
    hex.insert(hex.rfind(":00000001FF"), record(0x7FFE) + record(0x7FFD));
    const std::string path = (session.root() / "over.hex").string();
    std::ofstream(path) << hex;
    ui.filePaths.push_back(path);
    frame->OnFileOpen();
    Pump();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find(plat::Utf8ToCp1252(DwlString(61236))), std::string::npos);
    // The search text stops before the umlaut, whose byte in code page 1252 differs from the one
    // in this source.
    EXPECT_NE(ui.shown[0].text.find("(2 Datens"), std::string::npos) << ui.shown[0].text;
    // The records are only reported; the load itself counts as successful.
    EXPECT_TRUE(frame->Panel(0)->StartButton()->isEnabled());
}

TEST_F(MainFrame, NoFileAndNoNewPanelsWhileAConnectionIsOpen) {
    profile.setInt("Settings", "Count", 2);
    MakeFrame();
    ASSERT_EQ(links.size(), 2u);
    links[0]->open = false;
    links[1]->open = true;  // panel 2 still talks to its telephone
    frame->OnFileOpen();
    EXPECT_TRUE(ui.fileDialogs.empty());
    EXPECT_TRUE(Shown(61241));
    EXPECT_EQ(ui.shown.back().type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONEXCLAMATION));
    frame->CountEdit()->setText("4");
    frame->OnOkAllNew();
    // 4 would be a valid count; it is the open link of panel 2 that keeps the two panels in place.
    EXPECT_EQ(frame->PanelCount(), 2);
    EXPECT_EQ(ui.shown.size(), 2u);

    // A panel between two links of its download (the USB close and re-open) is busy too.
    links[1]->open = false;
    // The state is set by hand while both links are closed, so only the state can make the panel
    // busy.
    frame->Panel(1)->Machine().m_nDwlState = DWL_ST_USB_CONF;
    frame->OnFileOpen();
    EXPECT_TRUE(ui.fileDialogs.empty());
    EXPECT_EQ(ui.shown.size(), 3u);
    frame->Panel(1)->Machine().m_nDwlState = DWL_ST_DFLT_POLLING;
    frame->OnFileOpen();
    // With both links closed and the state back at polling, the dialog opens; the refusals above
    // left nothing locked.
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
}

TEST_F(MainFrame, ClosingAsksOnlyWhileAPanelIsBusy) {
    profile.setInt("Settings", "Count", 2);
    MakeFrame();
    links[0]->open = true;  // open but idle: no question
    // Called directly, OnClose gives its answer without closing the window, so the same frame
    // serves for the questions below.
    EXPECT_TRUE(frame->OnClose());
    EXPECT_TRUE(ui.shown.empty());
    frame->Panel(0)->Machine().m_nDwlState = DWL_ST_SEND;
    ui.answers.push_back(plat::ui::IDNO);
    // close returns false when the window does not accept the close event, which is how a "No"
    // shows up here.
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(Shown(61237));
    EXPECT_EQ(ui.shown[0].type, unsigned(plat::ui::MB_YESNO | plat::ui::MB_ICONEXCLAMATION));
    ui.answers.push_back(plat::ui::IDYES);
    EXPECT_TRUE(frame->close());
    // The window's place is stored on the way out, once closing has been agreed to.
    EXPECT_TRUE(profile.contains("Window", "right"));
}

TEST_F(MainFrame, ServerModeHasTheLogSwitchAndNoDialogBar) {
    MakeFrame({"/SERVERMODE", "/STATISTICS"});
    // The frame is never shown here, so isVisible would be false in any case; isVisibleTo tells
    // whether the bar would appear along with the frame.
    EXPECT_FALSE(frame->DialogBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->Firmware(), nullptr);
    EXPECT_EQ(frame->Action(57601), nullptr);
    QAction* log = frame->Action(32780);
    ASSERT_NE(log, nullptr);
    // /SERVERMODE alone turns the log on, so the switch starts checked. Each trigger flips both
    // the check mark and the flag.
    EXPECT_TRUE(log->isChecked());
    EXPECT_TRUE(flags.m_bLogFile);
    log->trigger();
    EXPECT_FALSE(log->isChecked());
    EXPECT_FALSE(flags.m_bLogFile);
    log->trigger();
    EXPECT_TRUE(flags.m_bLogFile);
    EXPECT_NE(frame->Panel(0)->StatisticsDlg(), nullptr);
    EXPECT_EQ(frame->Panel(0)->ChecksumDlg(), nullptr);
}

TEST_F(MainFrame, TwelvePanelsMidDownload) {
    profile.setInt("Settings", "Count", 12);
    profile.setInt("Connection", "EnableUSB", 1);
    // Panels 1 to 9 get COM1 to COM9 and panels 10 to 12 get 11, USB. The section names end in two
    // hex digits, so panel 12 is "Settings0C".
    for (int i = 1; i <= 12; ++i) profile.setInt("Settings" + ByteToHex(uint8_t(i)), "ConnectionType", i <= 9 ? i : 11);
    MakeFrame();
    frame->show();
    frame->resize(3 * CDownloadDlg::kWidth + 40 + (frame->width() - frame->View()->width()), frame->height());
    frame->FitWindow();
    ui.filePaths.push_back(WriteSample("K600Zarnu.hex", 5, "K600 Zarnu"));
    for (FakeLink* l : links) l->open = false;
    frame->OnFileOpen();
    Pump();
    for (int i = 0; i < 12; ++i) {
        CDownloadDlg* p = frame->Panel(i);
        // Indices 3, 7 and 11 are drawn as erasing, with the start button off and the bar at 2 of
        // 4. The others show percentages from 5 to 85, from 8 * i + 5.
        const bool erasing = i % 4 == 3;
        p->ShowFields(frame->Firmware()->m_strName, i == 11 ? "" : "K600 Zarnu V2.10");
        if (erasing) {
            p->SetStartText(DwlString(61221));
            p->EnableStart(false);
            p->SetProgress(0, 4, 2);
        } else if (i != 11) {
            p->SetStartText(DwlString(61217));
            p->SetProgress(0, 100, 8 * i + 5);
        }
    }
    Pump();
    // Three columns: index 11 lies in row 11 / 3 = 3 and column 11 % 3 = 2.
    EXPECT_EQ(frame->Panel(11)->pos(), QPoint(2 * CDownloadDlg::kWidth, 3 * CDownloadDlg::kHeight));
    Screenshot(frame.get(), "K600DWL_twelve_panels");
    Screenshot(frame->Panel(0), "K600DWL_panel");
}

// A 1280 x 1024 screen for the whole test.
class OnAScreen : public MainFrame {
protected:
    // Qt reads the platform variable when the application object is made, so the screen is
    // described and the variable set before the base SetUp runs.
    void SetUp() override {
        old_ = qgetenv("QT_QPA_PLATFORM");
        const std::string config = (session.root() / "screen.json").string();
        std::ofstream(config) << R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
        MainFrame::SetUp();
    }
    // In reverse order of SetUp: the base cleans up first, then the former platform setting is put
    // back for later tests.
    void TearDown() override {
        MainFrame::TearDown();
        qputenv("QT_QPA_PLATFORM", old_);
    }
    QByteArray old_;
};

TEST_F(OnAScreen, TwelveNewPanelsFitTheScreenOnDifferentPorts) {
    profile.setInt("Settings", "Count", 12);
    CK600DWLApp app;
    ASSERT_TRUE(app.InitInstance({}));
    Pump();
    CMainFrame* f = app.MainFrame();
    // Proves that the screen description was taken; on another screen size the checks below would
    // say nothing.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    ASSERT_EQ(f->PanelCount(), 12);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry includes the title bar and borders, which have to fit on the screen too.
    EXPECT_TRUE(screen.contains(f->frameGeometry()))
        << f->frameGeometry().width() << "x" << f->frameGeometry().height();
    EXPECT_EQ(f->frameGeometry().topLeft(), screen.topLeft());
    // Every panel whole inside the view, none over another.
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(f->View()->rect().contains(f->Panel(i)->geometry())) << i;
        // With j below i each pair is compared once and no panel with itself.
        for (int j = 0; j < i; ++j) EXPECT_FALSE(f->Panel(i)->geometry().intersects(f->Panel(j)->geometry())) << i;
    }
    EXPECT_GT(f->Panel(1)->pos().x(), 0) << "rows, not one column";
    // New panels take the next COM port each; the tenth starts again at COM1.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f->Panel(i)->PortList()->currentText().toStdString(), "COM" + std::to_string(i % 9 + 1)) << i;
    // Panel 12 has index 11, and 11 % 9 + 1 = 3.
    EXPECT_EQ(app.Profile().getInt("Settings0C", "ConnectionType", -1), 3);
    EXPECT_TRUE(ui.shown.empty());
    Screenshot(f, "K600DWL_twelve_panels_first_layout");

    // "OK / Alles neu" lays them out the same way; stored ports stay.
    profile.setInt("Settings02", "ConnectionType", 7);
    f->CountEdit()->setText("12");
    f->OnOkAllNew();
    Pump();
    EXPECT_TRUE(screen.contains(f->frameGeometry()));
    // Panel 2 takes the port stored just before, and panel 3 keeps COM3 instead of moving on to
    // the port after COM7.
    EXPECT_EQ(f->Panel(1)->PortList()->currentText(), "COM7");
    EXPECT_EQ(f->Panel(2)->PortList()->currentText(), "COM3");
    f->close();
}

TEST_F(OnAScreen, PortsThatDoNotOpenAreToldInOneBoxAfterTheWindowIsShown) {
    // Records whether the main window was on the screen when a box came.
    struct Watching : plat::ui::ScriptedServices {
        // Notes the state of the window at the moment of the call, then lets the base class record
        // and answer the box as usual.
        int messageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) override {
            // The owner may be a panel inside the frame, so its top-level window is asked. A box
            // without an owner counts as not shown.
            windowShown.push_back(owner && owner->window()->isVisible());
            return ScriptedServices::messageBox(owner, text, caption, type);
        }
        std::vector<bool> windowShown;
    };
    opens = false;
    profile.setInt("Settings", "Count", 12);
    // Declared before the app, so it is there for the first box and is destroyed after the app.
    Watching boxes;
    CK600DWLApp app;
    ASSERT_TRUE(app.InitInstance({}));
    Pump();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.windowShown[0]);
    EXPECT_EQ(boxes.shown[0].text,
              plat::Utf8ToCp1252(std::string(DwlString(61224)) + "01, 02, 03, 04, 05, 06, 07, 08, 09, 0A, 0B, 0C"));
    app.MainFrame()->close();
}

}  // namespace
