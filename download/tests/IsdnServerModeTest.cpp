// Server mode over the ISDN stand-in: the telephone calls in, the panel
// answers, polls, loads the telephone's own firmware file (or logs that it is
// missing), downloads it, hangs up and listens again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DownloadModel.h"
#include "DownloadTestApp.h"
#include "FirmwareHex.h"
#include "IsdnLine.h"
#include "PanelHost.h"
#include "Settings.h"
#include "TempSession.h"
#include "TestPrograms.h"

using namespace dwl_test;
using plat::testing::pumpUntil;
using tvx_isdn::IsdnLine;
namespace fs = std::filesystem;

namespace {

// The telephone on the ISDN bus: calls the server's number and answers every
// block with its download model until the call ends.
class CallingTelephone {
public:
    // The call runs on its own thread because the test thread has to keep pumping the event loop
    // that drives the panel. The flags have their initial values before the constructor body
    // starts the thread, so the thread never sees them unset.
    explicit CallingTelephone(const tsim::PhoneIdentity& id) : line_("4711") {
        thread_ = std::thread([this, id] {
            tsim::DownloadModel model([this](const uint8_t* d, size_t n) { line_.sendBlock(d, n, 1000); }, [] {});
            model.SetIdentity(id);
            model.onCompleted = [this] { completed = true; };
            // A call that does not return Ok leaves connected false. The loop is then skipped and
            // ended is set at once.
            connected = line_.call("555", 5000) == IsdnLine::Result::Ok;
            std::vector<uint8_t> block;
            while (connected && !stop) {
                // The short wait lets Poll and the stop flag have their turn even when the panel
                // sends nothing. A result other than Ok, Disconnected or NoCall just goes on to
                // Poll.
                const IsdnLine::Result r = line_.receiveBlock(block, 50);
                if (r == IsdnLine::Result::Ok) model.OnMessage(block.data(), block.size());
                if (r == IsdnLine::Result::Disconnected || r == IsdnLine::Result::NoCall) break;
                model.Poll();
            }
            ended = true;
        });
    }
    ~CallingTelephone() {
        // stop must be set before the join, or a call that is still up would keep the loop, and so
        // the join, going.
        stop = true;
        thread_.join();
    }
    // The telephone's thread writes the first three and the test thread polls them; stop goes the
    // other way. That is why they are atomic.
    std::atomic<bool> connected{false}, completed{false}, ended{false}, stop{false};

private:
    IsdnLine line_;
    std::thread thread_;
};

class IsdnServerMode : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    // Taken while the fixture is constructed, before SetUp changes the folder, so that TearDown
    // can go back to it. TearDown runs before session is destroyed, so the process has left the
    // folder by then.
    fs::path cwd = fs::current_path();
    DownloadSwitches sw;

    void SetUp() override {
        App();
        ASSERT_TRUE(RegisterConnectionMessages());
        plat::Settings s("Drelmo", "ServiceManager");
        // This is the number CallingTelephone dials. It has to be stored before a test selects the
        // port.
        ASSERT_TRUE(s.setString("Line", "OwnNumber", "555"));
        sw.m_bServerMode = true;
        sw.m_bLogFile = true;
        // The tests pass "." as the log folder and name firmware by relative paths, so both end up
        // below the session's root.
        fs::current_path(session.root());
    }
    void TearDown() override { fs::current_path(cwd); }
    // Joins all .log files, so a test need not know the date in the name and a run across midnight
    // still finds its line. The order of the files is not defined; search for text within one
    // record only.
    std::string Log() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(session.root()))
            if (e.path().extension() == ".log") {
                std::ifstream f(e.path(), std::ios::binary);
                std::stringstream ss;
                ss << f.rdbuf();
                all += ss.str();
            }
        return all;
    }
    bool LogHas(const std::string& s) const { return Log().find(s) != std::string::npos; }
};

TEST_F(IsdnServerMode, AMissingFirmwareIsLoggedAndTheNextCallIsTakenAgain) {
    PanelHost panel(sw, 1, DWL_PORT_ISDN, ".");
    panel.SelectPort();
    ASSERT_FALSE(panel.openFailed);
    {
        // Type 0x10 and edition 0x00 give the folder 10/00 in the expected log line. No such file
        // is created here, so the load has to fail.
        CallingTelephone phone(tsim::PhoneIdentity{.phoneType = 0x10, .oemType = 0x00, .version = "V2.10"});
        ASSERT_TRUE(pumpUntil([&] { return LogHas("File not found: 10/00/KV600Zarnu.hex"); }, 10000)) << Log();
        EXPECT_TRUE(LogHas(" MSN 4711 connects\r\n")) << Log();
        // The wait stays inside the block because the destructor would set stop and end the loop
        // itself. With stop still false, a connected telephone gets here only after the line
        // reports the end of the call.
        EXPECT_TRUE(pumpUntil([&] { return phone.ended.load(); }, 5000)) << "the panel hangs up";
    }
    EXPECT_EQ(panel.Machine().m_nDwlState, DWL_ST_DFLT_POLLING);
    // The first telephone has been joined and destroyed by now, so this is a second, separate call
    // to the same panel.
    CallingTelephone again(tsim::PhoneIdentity{.phoneType = 0x10, .version = "V2.10"});
    EXPECT_TRUE(pumpUntil([&] { return again.connected.load(); }, 5000)) << "listening again";
    EXPECT_TRUE(panel.boxes.empty());
}

TEST_F(IsdnServerMode, TheTelephonesOwnFirmwareIsLoadedAndDownloaded) {
    // The folder matches type 0 and edition 0, the same pair that goes into the version record of
    // the image below.
    fs::create_directories("00/00");
    {
        fwhex::Image image = fwhex::Sample(1, fwhex::SampleVersion(0, 0, "V3.00"), 9);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the panel looks for it.
        std::ofstream("00/00/K600Zarnu.hex") << fwhex::ToHex(image);
    }
    PanelHost panel(sw, 1, DWL_PORT_ISDN, ".");
    panel.SelectPort();
    CallingTelephone phone(tsim::PhoneIdentity{.version = "V2.10"});
    ASSERT_TRUE(pumpUntil([&] { return phone.completed.load(); }, 60000)) << Log();
    // The telephone reports completion from its own thread, possibly before the panel has handled
    // the last block. The log line therefore needs more pumping instead of an immediate check.
    EXPECT_TRUE(pumpUntil([&] { return LogHas("MSN 4711 Der Download war erfolgreich.\r\n"); }, 5000)) << Log();
    EXPECT_TRUE(pumpUntil([&] { return phone.ended.load(); }, 5000)) << "hung up after the download";
    EXPECT_TRUE(panel.boxes.empty());
}

TEST_F(IsdnServerMode, AListeningOpenThatFailsIsAFailedOpenWithALogLine) {
    IsdnLine other("555");
    // The number is taken before the panel tries it, so the panel's own listen on 555 is the step
    // that fails.
    ASSERT_TRUE(other.listen()) << "someone else answers the number";
    PanelHost panel(sw, 1, DWL_PORT_ISDN, ".");
    panel.SelectPort();
    EXPECT_TRUE(panel.openFailed);
    EXPECT_FALSE(panel.startEnabled);
    // Nobody has called yet, so the caller's number between the two blanks after MSN is empty.
    EXPECT_TRUE(LogHas("MSN  Es konnte zu folgendem Telefon keine\nVerbindung aufgebaut werden: 01\r\n")) << Log();
    EXPECT_TRUE(panel.boxes.empty());
}

}  // namespace
