// The download side as the firmware service of the layer-2 link, on a
// pseudo-terminal and on the USB stand-in, met by the link server's port device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <vector>

#include "CarrierEnds.h"
#include "DownloadService.h"
#include "LinkL2Frame.h"
#include "TempSession.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tsim::testing::Carrier;

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both have
// static storage here.
int argc = 1;
char arg0[] = "download_service_test";
char* argv[] = {arg0, nullptr};

// The buffer starts at the largest size the frame can need and is then cut to the length the
// builder returns.
Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

// Puts the download model behind a real carrier: a frame written to the port device reaches the
// telephone, whose firmware service unwraps it, asks the model and sends the answer back framed.
class DownloadService : public ::testing::TestWithParam<Carrier> {
protected:
    void SetUp() override {
        log.SetQuiet(true);
        auto service = std::make_unique<tsim::DownloadService>(&log);
        // The pointer is taken before ownership moves to the telephone. Moving the unique_ptr
        // leaves the object where it is, so model stays usable while the telephone keeps the
        // handler.
        model = &service->Model();
        phone.SetHandler(tsim::kFirmwareService, std::move(service));
        ASSERT_TRUE(ends.Open(120 + L2_OVERHEAD));
    }
    // Writes the frame and returns the next frame the telephone sends; empty after 5 s.
    Bytes Exchange(const Bytes& frame) {
        EXPECT_EQ(ends.Device().Write(frame.data(), unsigned(frame.size())), frame.size());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        uint8_t buf[256];
        // Both ends share this thread, so each round must run the telephone and the Qt events
        // before it reads, or nothing would travel. A read of 0 means no frame yet.
        while (std::chrono::steady_clock::now() < until) {
            phone.RunOnce(1);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (unsigned n = ends.Device().Read(buf, sizeof buf)) return Bytes(buf, buf + n);
        }
        return {};
    }

    plat::testing::TempSession session;
    QCoreApplication app{argc, argv};
    tsim::testing::CarrierEnds ends{GetParam()};
    tsim::SimLog log;
    // The telephone refers to ends and log, so it must be declared after both.
    tsim::Telephone phone{ends.Transport(), log};
    tsim::DownloadModel* model = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Carriers, DownloadService, ::testing::Values(Carrier::Serial, Carrier::Usb),
                         tsim::testing::CarrierName);

TEST_P(DownloadService, AnswersOnServiceThree) {
    EXPECT_EQ(Exchange(Frame(3, CTRL_CONNECT)), Frame(3, CTRL_CONNECT_ACK));
    EXPECT_EQ(Exchange(Frame(3, CTRL_DATA, {0x10, 0x00})), Frame(3, CTRL_DATA, model->VersionBlock()));
    const Bytes request{0x00, 0x01, 0x00, 0x04, 0, 0, 0, 1};
    EXPECT_EQ(Exchange(Frame(3, CTRL_DATA, request)), Frame(3, CTRL_DATA, {0x02}));
    EXPECT_EQ(Exchange(Frame(3, CTRL_DATA, {0x05})), Frame(3, CTRL_DATA, {0x11, 0x04}));
    // The version request before it does not count as a download request.
    EXPECT_EQ(model->Count().requests, 1u);
}
