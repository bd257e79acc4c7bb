// Downloads with real processes: the state machine in this program, the real
// link server and client library, and the simulated telephone on a
// pseudo-terminal at 57600 baud, on the USB stand-in, or calling in over the
// ISDN stand-in.
#include <filesystem>
#include <fstream>

#include "EndToEnd.h"
#include "FirmwareHex.h"
#include "PanelHost.h"

using namespace tvx_e2e;
using namespace dwl_test;

namespace {

// Holds what the tests share: the image a telephone should end up with, the firmware loaded from
// it, and the file into which the telephone saves its flash. Download polls, loads and starts
// through a panel; ExpectFlash then compares the saved file with the image.
class EndToEndDownload : public EndToEnd {
protected:
    // Remembered because the server mode test changes the working folder of the whole process.
    fs::path cwd = fs::current_path();
    DownloadSwitches sw;
    // The machine gets a plain pointer to this object. The fixture owns it, and the panels are
    // locals of the tests, so it outlives them.
    std::unique_ptr<dwl::CData> fw;
    fwhex::Image image;
    fs::path flash() const { return session.root() / "flash.bin"; }
    // All telephones started with these arguments save to the same file. The test with two
    // telephones builds its own lists and saves no flash.
    QStringList Args(QStringList where) const {
        return where << "--download"
                     << "--save-flash" << QString::fromStdString(flash().string());
    }

    void SetUp() override {
        EndToEnd::SetUp();
        ASSERT_TRUE(RegisterConnectionMessages());
    }
    void TearDown() override {
        // Goes back first, so that the process no longer stands in the session folder when the
        // base class tears down.
        fs::current_path(cwd);
        EndToEnd::TearDown();
    }
    // A small image: bank 0 (which carries the version) and nothing else.
    void LoadSmall(PanelHost& panel) {
        image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V3.00"), 4);
        image.name = "K600 E2E";
        const std::string hex = fwhex::ToHex(image);
        fw = std::make_unique<dwl::CData>();
        ASSERT_EQ(fw->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size())), 1);
        panel.Machine().SetFirmware(fw.get());
        // Sent after SetFirmware, so the machine already has the data when it hears that it is
        // ready.
        panel.Machine().OnApplicationNotify(DL_DATA_READY, 0);
    }
    // The port choice polls the telephone; the start button downloads.
    void Download(PanelHost& panel, Phone& phone) {
        panel.SelectPort();
        ASSERT_FALSE(panel.openFailed);
        // A telephone text shows that the poll got its answer. ASSERT in this helper ends the
        // helper, not the test that called it.
        ASSERT_TRUE(pumpUntil([&] { return !panel.telephone.empty(); }, 15000)) << phone.Log();
        ASSERT_TRUE(pumpUntil([&] { return panel.Connection() && !panel.Connection()->IsOpen(); }, 5000))
            << "the poll closes the link again";
        LoadSmall(panel);
        panel.Machine().OnStart();
        // Waits for any box, so a failed download ends the wait as well; the text below tells
        // success from failure.
        ASSERT_TRUE(pumpUntil([&] { return !panel.boxes.empty(); }, 120000)) << phone.Log();
        EXPECT_EQ(panel.boxes.back(), DwlString(61213)) << phone.Log();
        EXPECT_TRUE(phone.LogHas("DWL download complete")) << phone.Log();
        ExpectFlash();
    }
    // The telephone's flash, saved after the download, holds the image.
    void ExpectFlash() {
        // Another process writes this file, so its existence is not enough. Waiting for the full
        // 32 * 32768 = 1048576 bytes keeps a half-written file from being compared.
        ASSERT_TRUE(pumpUntil([&] { return fs::exists(flash()) && fs::file_size(flash()) == 32u * 32768u; }, 5000));
        const std::string got = Slurp(flash());
        for (int b = 0; b < 32; ++b) {
            std::vector<uint8_t> want = image.banks[static_cast<size_t>(b)];
            // Banks without data are expected as 0xFF throughout, so a stray write outside bank 0
            // is found too.
            want.resize(32768, 0xFF);
            EXPECT_EQ(got.compare(static_cast<size_t>(b) * 32768, 32768, std::string(want.begin(), want.end())), 0)
                << "bank " << b;
        }
    }
};

TEST_F(EndToEndDownload, OverTheSerialLine) {
    Phone phone(Args({"--com", "1", "--baud", "57600"}), LogFile(1));
    ASSERT_TRUE(phone.up());
    PanelHost panel(sw, 1, 1, session.root().string());
    Download(panel, phone);
}

TEST_F(EndToEndDownload, OverUsbWithTheReopen) {
    Phone phone(Args(Phone::Usb(0)), session.root() / "usb0.log");
    ASSERT_TRUE(phone.up());
    // Same steps as over the serial line; the port alone selects USB.
    PanelHost panel(sw, 1, DWL_PORT_USB, session.root().string());
    Download(panel, phone);
}

TEST_F(EndToEndDownload, TwoPanelsOnTwoPortsHearOnlyTheirOwnTelephone) {
    // The different versions are what tells the telephones apart: an answer delivered to the wrong
    // panel would show the other number.
    Phone one(QStringList{"--com", "1", "--baud", "57600", "--download", "--version", "V1.00"}, LogFile(1));
    Phone two(QStringList{"--com", "2", "--baud", "57600", "--download", "--version", "V2.00"}, LogFile(2));
    ASSERT_TRUE(one.up() && two.up());
    PanelHost a(sw, 1, 1, session.root().string());
    PanelHost b(sw, 2, 2, session.root().string());
    a.SelectPort();
    b.SelectPort();
    ASSERT_TRUE(pumpUntil([&] { return !a.telephone.empty() && !b.telephone.empty(); }, 15000))
        << one.Log() << two.Log();
    EXPECT_EQ(a.Machine().m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(b.Machine().m_nDwlState, DWL_ST_DFLT_POLLING);
    EXPECT_EQ(a.Machine().m_PhoneVersion.VersionText, "V1.00");
    EXPECT_EQ(b.Machine().m_PhoneVersion.VersionText, "V2.00");
    EXPECT_TRUE(a.boxes.empty() && b.boxes.empty());
}

TEST_F(EndToEndDownload, ServerModeTakesATelephoneThatCallsIn) {
    {
        // The telephone dials this number below. The block ends the settings object before the
        // panel is made.
        plat::Settings s("Drelmo", "ServiceManager");
        ASSERT_TRUE(s.setString("Line", "OwnNumber", "555"));
    }
    fs::current_path(session.root());
    // The folder and the file are relative to the session folder entered above, which the panel
    // gets as ".". The test never calls SetFirmware, so the machine has to find this file itself.
    fs::create_directories("00/00");
    image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V9.00"), 8);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // telephone calls.
    std::ofstream("00/00/K600Zarnu.hex") << fwhex::ToHex(image);
    sw.m_bServerMode = true;
    sw.m_bLogFile = true;
    PanelHost panel(sw, 1, DWL_PORT_ISDN, ".");
    // The port is opened before the telephone dials, so that there is something to take the call.
    panel.SelectPort();
    ASSERT_FALSE(panel.openFailed);
    Phone phone(Args({"--isdn", "4711"}), session.root() / "isdn.log");
    ASSERT_TRUE(phone.up());
    phone.Cmd("dial 555");
    // No box can be waited for, since server mode must finish without one; the telephone's log
    // reports the end instead.
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("DWL download complete"); }, 60000)) << phone.Log();
    ExpectFlash();
    EXPECT_TRUE(panel.boxes.empty());
}

}  // namespace
