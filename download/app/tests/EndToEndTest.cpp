// K600DWL's windows with real processes: the link server, the client library
// and simulated telephones on pseudo-terminals or calling in over the ISDN
// stand-in. Small images only.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CChecksumDlg.h"
#include "CStatisticsDlg.h"
#include "DwlUiFixture.h"
#include "EndToEnd.h"
#include "FirmwareHex.h"
#include "SerialPort.h"

using namespace dwl_ui_test;
using tvx_e2e::Phone;
using tvx_e2e::Slurp;
namespace fs = std::filesystem;

namespace {

class EndToEnd : public DwlUiTest {
protected:
    // Taken when the fixture is constructed, before a test can move into the session folder, and
    // restored in TearDown.
    fs::path cwd = fs::current_path();
    fwhex::Image image;

    void SetUp() override {
        DwlUiTest::SetUp();
        CDownloadDlg::SetConnectionFactory({});  // the real connections
        plat::Settings s("Tavrix", "Tavrixs");
        // Pseudo-terminals have no modem lines, so a link that checked them would wait for signals
        // that cannot come.
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
    }
    void TearDown() override {
        // Closing the frame drops its links, and the server ends with the last one. Only a server
        // that outstays ten seconds is told to close, so that none is carried over into the next
        // test.
        if (frame) frame->close();
        frame.reset();
        ServerGone(10000);
        if (const plat::Hwnd w = plat::findWindow("Tavrixs")) plat::postMessage(w, plat::WM_CLOSE, 0, 0);
        ServerGone(5000);
        fs::current_path(cwd);
        DwlUiTest::TearDown();
    }
    bool ServerGone(int ms) {
        return plat::testing::pumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, ms);
    }
    fs::path Flash(int n) const { return session.root() / ("flash" + std::to_string(n) + ".bin"); }
    QStringList Args(int com, const char* version) const {
        return {"--com", QString::number(com), "--baud",
                "57600", "--download",         "--version",
                version, "--save-flash",       QString::fromStdString(Flash(com).string())};
    }
    // Stores the image in the member before writing it, so a second call changes what ExpectFlash
    // compares with. The temporary stream is closed at the end of its statement, so the file is
    // complete when the path is returned.
    std::string Sample(const fs::path& file, const char* version, const std::string& name) {
        image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, version), 6, 4000);
        image.name = name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << fwhex::ToHex(image);
        return file.string();
    }
    // Waits for the full size of 32 * 32768 = 1048576 bytes, since a file still being written
    // would differ. Banks shorter than 32768 bytes are filled up with 0xFF, the value of erased
    // flash.
    void ExpectFlash(const fs::path& flash) {
        ASSERT_TRUE(
            plat::testing::pumpUntil([&] { return fs::exists(flash) && fs::file_size(flash) == 32u * 32768u; }, 10000));
        const std::string got = Slurp(flash);
        for (int b = 0; b < 32; ++b) {
            std::vector<uint8_t> want = image.banks[static_cast<size_t>(b)];
            want.resize(32768, 0xFF);
            EXPECT_EQ(got.compare(size_t(b) * 32768, 32768, std::string(want.begin(), want.end())), 0) << "bank " << b;
        }
    }
    // The boxes receive Windows-1252 text while DwlString gives UTF-8, so the string is converted
    // before comparing.
    bool Said(const std::string& text, int id) const { return text == plat::Utf8ToCp1252(DwlString(id)); }
};

TEST_F(EndToEnd, TwoPanelsDownloadIntoTwoTelephonesAtOnce) {
    Phone two(Args(2, "V1.00"), session.root() / "phone2.log");
    Phone three(Args(3, "V1.00"), session.root() / "phone3.log");
    ASSERT_TRUE(two.up() && three.up());
    // This makes the telephone on COM3 refuse a frame, so its panel has to repeat it and still
    // finish with the right flash. The NAK counters at the end depend on it.
    three.Cmd("dwl-fault nak-frame");
    profile.setInt("Settings", "Count", 2);
    profile.setInt("Settings01", "ConnectionType", 2);
    profile.setInt("Settings02", "ConnectionType", 3);
    MakeFrame({"/CHECKSUM", "/STATISTICS"}).show();
    CDownloadDlg* a = frame->Panel(0);
    CDownloadDlg* b = frame->Panel(1);
    const auto polled = [](CDownloadDlg* p) { return !p->TelephoneText().empty() && !p->HasOpenConnection(); };
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return polled(a) && polled(b); }, 20000)) << two.Log() << three.Log();
    // The polling links must be completely gone, so that both downloads begin by starting a server
    // anew.
    ASSERT_TRUE(ServerGone(10000));

    ASSERT_TRUE(frame->LoadFirmware(Sample(session.root() / "fw.hex", "V2.00", "K600 E2E")));
    Pump();
    ASSERT_TRUE(a->StartButton()->isEnabled() && b->StartButton()->isEnabled());
    EXPECT_EQ(a->FileText(), "K600 E2E");
    a->StartButton()->click();
    b->StartButton()->click();
    // Both say they are done, or one says something else.
    ASSERT_TRUE(plat::testing::pumpUntil(
        [&] {
            // One success box gives ok 1 of 1 and the wait goes on; two give 2 and end it. A
            // single box with other text gives 0 of 1 and ends it at once, without using up the
            // three minutes.
            size_t ok = 0;
            for (const auto& s : ui.shown) ok += Said(s.text, 61213);
            return ok == 2 || ok < ui.shown.size();
        },
        180000))
        << two.Log() << three.Log();
    ASSERT_EQ(ui.shown.size(), 2u) << ui.shown[0].text;
    ExpectFlash(Flash(2));
    ExpectFlash(Flash(3));
    EXPECT_TRUE(a->IsIdle() && b->IsIdle());
    EXPECT_EQ(a->StartButton()->text().toStdString(), DwlString(61218));

    // The checksums read out before the download: one row, the pass and the banks.
    for (CDownloadDlg* p : {a, b}) {
        ASSERT_NE(p->ChecksumDlg(), nullptr);
        EXPECT_GE(p->ChecksumDlg()->List()->topLevelItemCount(), 1);
        EXPECT_EQ(p->ChecksumDlg()->Cell(0, 0), "0x0");
        // The bank's checksum depends on what the telephone held before, so only the hexadecimal
        // form is checked.
        EXPECT_EQ(p->ChecksumDlg()->Cell(0, 1).rfind("0x", 0), 0u);
    }
    // The telephone on COM3 refused one frame.
    EXPECT_EQ(b->StatisticsDlg()->m_nNaks, 1);
    // Zero here shows that the refusal on COM3 was counted for its own panel alone.
    EXPECT_EQ(a->StatisticsDlg()->m_nNaks, 0);
    EXPECT_EQ(b->StatisticsDlg()->m_nIndex, 2);
}

TEST_F(EndToEnd, ADeclinedDownloadReleasesTheLinkAndTheNextStartStarts) {
    Phone two(Args(2, "V2.00"), session.root() / "phone2.log");
    ASSERT_TRUE(two.up());
    profile.setInt("Settings01", "ConnectionType", 2);
    MakeFrame().show();
    CDownloadDlg* a = frame->Panel(0);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return !a->TelephoneText().empty() && !a->HasOpenConnection(); }, 20000))
        << two.Log();
    ASSERT_TRUE(frame->LoadFirmware(Sample(session.root() / "old.hex", "V1.00", "K600 alt")));
    Pump();
    const auto disconnects = [&two] {
        const std::string log = two.Log();
        size_t n = 0;
        for (size_t at = log.find("DISCONNECT"); at != std::string::npos; at = log.find("DISCONNECT", at + 1)) ++n;
        return n;
    };
    const size_t before = disconnects();
    ui.answers.push_back(plat::ui::IDNO);
    a->StartButton()->click();
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return !ui.shown.empty(); }, 20000)) << two.Log();
    EXPECT_TRUE(Said(ui.shown[0].text, 61205));
    // The link goes: the telephone hears the disconnect and the server ends with its last link.
    EXPECT_TRUE(a->IsIdle());
    EXPECT_FALSE(a->HasOpenConnection());
    EXPECT_EQ(a->StartButton()->text().toStdString(), DwlString(61218));
    EXPECT_TRUE(a->PortList()->isEnabled());
    ASSERT_TRUE(ServerGone(10000)) << two.Log();
    EXPECT_TRUE(plat::testing::pumpUntil([&] { return disconnects() > before; }, 5000)) << two.Log();
    Pump();
    Screenshot(frame.get(), "K600DWL_after_declined_download");
    // Another file and other panels may be chosen again.
    EXPECT_TRUE(frame->LoadFirmware(Sample(session.root() / "new.hex", "V3.00", "K600 neu")));
    Pump();
    EXPECT_EQ(ui.shown.size(), 1u) << "no 61241";
    // The next start starts, and its port stays put while it runs; the bar
    // fills once, from 0 to 100 %.
    std::vector<int> values;
    QObject::connect(a->ProgressBar(), &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    a->StartButton()->click();
    ASSERT_TRUE(
        plat::testing::pumpUntil([&] { return a->Machine().m_nDwlState == DWL_ST_SEND || ui.shown.size() > 1; }, 60000))
        << two.Log();
    EXPECT_FALSE(a->PortList()->isEnabled()) << "no other port during a download";
    EXPECT_EQ(a->ProgressBar()->text().toStdString().back(), '%');
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return ui.shown.size() > 1; }, 120000)) << two.Log();
    EXPECT_TRUE(Said(ui.shown.back().text, 61213)) << ui.shown.back().text;
    ASSERT_FALSE(values.empty());
    if (values.back() == 0) values.pop_back();  // the panel idle again
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);
    EXPECT_EQ(ui.shown.back().caption, "Flashdesk - Verbindung 01");
    EXPECT_TRUE(a->PortList()->isEnabled());
    ExpectFlash(Flash(2));
}

TEST_F(EndToEnd, APortTheServerCannotOpenIsNamedWithItsReason) {
    ASSERT_TRUE(plat::setSerialDevicePath(5, (session.root() / "no-such-tty").string()));
    profile.setInt("Settings01", "ConnectionType", 5);
    MakeFrame().show();
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return !ui.shown.empty(); }, 20000));
    const std::string want = "Es konnte zu folgendem Telefon keine\nVerbindung aufgebaut werden: 01\n\nCOM5 (" +
                             (session.root() / "no-such-tty").string() + "): Das Gerät gibt es nicht.";
    EXPECT_EQ(ui.shown[0].text.rfind(plat::Utf8ToCp1252(want), 0), 0u) << plat::Cp1252ToUtf8(ui.shown[0].text);
    EXPECT_NE(ui.shown[0].text.find("Ports.conf"), std::string::npos);
    EXPECT_FALSE(frame->Panel(0)->StartButton()->isEnabled());
}

TEST_F(EndToEnd, ServerModeTakesATelephoneCallingInAndLogsIt) {
    {
        plat::Settings s("Drelmo", "ServiceManager");
        // The telephone below dials this number, so it must be set before the panel's ISDN link is
        // made.
        ASSERT_TRUE(s.setString("Line", "OwnNumber", "555"));
    }
    fs::current_path(session.root());
    // Nothing here calls LoadFirmware or clicks a button: the panel has to find this file itself,
    // below the current directory. That is why the directory changes first.
    Sample(session.root() / "00" / "00" / "K600Zarnu.hex", "V9.00", "");
    profile.setInt("Settings01", "ConnectionType", 0);
    MakeFrame({"/SERVERMODE"}).show();
    CDownloadDlg* p = frame->Panel(0);
    ASSERT_EQ(p->PortList()->currentText(), "ISDN");
    Phone phone(QStringList{"--isdn", "4711", "--download", "--save-flash", QString::fromStdString(Flash(0).string())},
                session.root() / "isdn.log");
    ASSERT_TRUE(phone.up());
    phone.Cmd("dial 555");
    CLogFile log;
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return phone.LogHas("DWL download complete"); }, 60000))
        << phone.Log() << Slurp(session.root() / log.FileName());
    ExpectFlash(Flash(0));
    const std::string done = std::string(" MSN 4711 ") + DwlString(61213) + "\r\n";
    // The telephone may report completion before the panel has written its own line, so the log is
    // awaited separately.
    ASSERT_TRUE(plat::testing::pumpUntil(
        [&] { return Slurp(session.root() / log.FileName()).find(done) != std::string::npos; }, 20000))
        << Slurp(session.root() / log.FileName());
    const std::string lines = Slurp(session.root() / log.FileName());
    EXPECT_NE(lines.find(" MSN 4711 connects\r\n"), std::string::npos) << lines;
    // The connection line must precede the success line. A missing line would give npos, which the
    // checks before this one rule out.
    EXPECT_LT(lines.find(" MSN 4711 connects\r\n"), lines.find(done)) << lines;
    EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
    EXPECT_TRUE(plat::testing::pumpUntil([&] { return p->IsIdle(); }, 10000));
}

}  // namespace
