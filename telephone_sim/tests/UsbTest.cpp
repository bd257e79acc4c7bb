// The simulated telephone in USB mode as the link server's USB port meets it:
// the device unplugged under an outstanding read, and the server closing and
// opening its port again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "../../link_server/common/tests/support/TraceCapture.h"
#include "CarrierEnds.h"
#include "LinkL2Frame.h"
#include "Telephone.h"
#include "TempSession.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tsim::testing::Carrier;
constexpr unsigned kScanBuffer = 120 + L2_OVERHEAD;

Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// Echoes and counts the ends of its link.
struct CountingEcho : tsim::EchoHandler {
    int* ends;
    explicit CountingEcho(int* e) : ends(e) {}
    void OnDisconnect(tsim::ServiceChannel&) override { ++*ends; }
};

class TelephoneOnUsb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(trace.Active());
        log.SetQuiet(true);
        phone.EchoAll();
        ASSERT_TRUE(ends.Open(kScanBuffer));
    }
    // Runs the telephone until done() or 10 s; what the port reads piles up in rx.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint8_t buf[kScanBuffer];
        while (std::chrono::steady_clock::now() < until) {
            phone.RunOnce(1);
            while (ends.HasDevice())
                if (unsigned n = ends.Device().Read(buf, sizeof buf))
                    rx.emplace_back(buf, buf + n);
                else
                    break;
            if (done()) return true;
        }
        return false;
    }
    bool Exchange(const Bytes& f) {
        rx.clear();
        return ends.Device().Write(f.data(), static_cast<unsigned>(f.size())) == f.size() &&
               PumpUntil([&] { return !rx.empty(); });
    }

    plat::testing::TempSession session;
    tvx::testing::TraceCapture trace;
    tsim::testing::CarrierEnds ends{Carrier::Usb};
    tsim::SimLog log;
    tsim::Telephone phone{ends.Transport(), log};
    std::vector<Bytes> rx;
};

}  // namespace

TEST_F(TelephoneOnUsb, UnplugWhileAReadIsOutstandingClosesThePort) {
    ASSERT_EQ(ends.DeviceName(), "\\\\.\\TVXUSB3");
    int linkEnds = 0;
    phone.SetHandler(1, std::make_unique<CountingEcho>(&linkEnds));
    ASSERT_TRUE(Exchange(Frame(1, CTRL_CONNECT)));
    EXPECT_EQ(rx.front(), Frame(1, CTRL_CONNECT_ACK));
    // Read took the confirm; the next read request is out.
    ASSERT_TRUE(PumpUntil([&] { return Count(trace.Text(), "doDeviceRead() - Start") >= 2; }));

    ends.Usb()->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return trace.Has("CFile_IOUSB: ReceiveThread() - stop"); }));
    EXPECT_EQ(phone.State(1), tsim::Telephone::LinkState::Idle) << "the link went with the device";
    EXPECT_EQ(linkEnds, 1);
    EXPECT_TRUE(trace.Has("CFile_IOUSB: doDeviceRead() - Read failed"));
    uint8_t buf[kScanBuffer];
    EXPECT_EQ(ends.Device().Read(buf, sizeof buf), 0u);
    EXPECT_TRUE(trace.Has("CFile_IOUSB: Read() - m_hDevice==INVALID_HANDLE_VALUE"));
    const Bytes data = Frame(1, CTRL_DATA, {0x55});
    EXPECT_EQ(ends.Device().Write(data.data(), static_cast<unsigned>(data.size())), 0u)
        << "a write that fails makes the link table close the link";

    // Plugged in again, the port opened anew reaches the telephone.
    ends.CloseDevice();
    ASSERT_TRUE(ends.Open(kScanBuffer));
    ASSERT_TRUE(Exchange(Frame(1, CTRL_CONNECT)));
    EXPECT_EQ(rx.front(), Frame(1, CTRL_CONNECT_ACK));
    ASSERT_TRUE(Exchange(data));
    EXPECT_EQ(rx.front(), data);
}

TEST_F(TelephoneOnUsb, ServerClosingItsPortLetsTheNextOpenIn) {
    ASSERT_TRUE(Exchange(Frame(2, CTRL_CONNECT)));
    ends.CloseDevice();
    ASSERT_TRUE(PumpUntil([&] { return !ends.Usb()->HostConnected(); }));
    EXPECT_EQ(phone.State(2), tsim::Telephone::LinkState::Idle) << "the link went with the host";
    EXPECT_FALSE(phone.SendData(2, Bytes{0x99}.data(), 1));
    // Nobody to send to: the frame is dropped, not kept for the next host.
    const unsigned bad = phone.Count().rxBad;
    phone.Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return !phone.Busy(); }));
    EXPECT_EQ(phone.Count().rxBad, bad + 1);

    ASSERT_TRUE(ends.Open(kScanBuffer));
    ASSERT_TRUE(Exchange(Frame(2, CTRL_CONNECT)));
    EXPECT_EQ(rx, (std::vector<Bytes>{Frame(2, CTRL_CONNECT_ACK)}));
    ASSERT_TRUE(Exchange(Frame(2, CTRL_DATA, {0x01, 0x02})));
    EXPECT_EQ(rx, (std::vector<Bytes>{Frame(2, CTRL_DATA, {0x01, 0x02})}));
}
