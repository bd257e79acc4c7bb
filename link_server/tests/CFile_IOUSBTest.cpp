/*
 * Tests a USB port object against a simulated device in the same process. The order is plugIn on
 * the device, Open on the port, then acceptHost on the device. What the device sends is fetched by
 * the port's receive thread, which holds one transfer until Read takes it and only then fetches
 * the next. Write goes the other way and ends in receiveFrame. As that thread runs on its own,
 * tests poll its trace or Read up to a deadline instead of expecting results at once.
 */
#include "CFile_IOUSB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PortDevice.h"
#include "TempSession.h"
#include "TraceMarks.h"
#include "UsbDeviceServer.h"

using tvx_usb::UsbDeviceServer;
using Result = UsbDeviceServer::Result;

namespace {

constexpr unsigned kScanBuffer = 120 + 6;  // the link table's buffer with the default MaxDataLen

// The device name the link table forms for a USB port.
std::string PortDeviceName(int port) {
    // USB port numbers lie 10 above the device number, so port 13 gives \\.\TVXUSB3 and port 17
    // gives \\.\TVXUSB7.
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\TVXUSB%d", port - 10);
    return name;
}

// Calls Read like the scan pass does until a transfer comes or a generous
// deadline passes (the deadline only keeps a broken build from hanging).
std::vector<uint8_t> ReadNext(CFile_IOUSB& usb, unsigned size = CFile_IOUSB::RX_BUFFER_SIZE) {
    // The size matters beyond memory: Read drops a transfer longer than size, and the loop then
    // goes on to the one after it. An empty result means that the deadline passed.
    std::vector<uint8_t> buf(size);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        unsigned n = usb.Read(buf.data(), size);
        if (n) return std::vector<uint8_t>(buf.begin(), buf.begin() + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Looks through everything traced since the last clear, so a line written earlier satisfies it at
// once. Use Count where the number of occurrences matters.
bool WaitForTrace(const tvx::testing::TraceMarks& trace, const std::string& line) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (trace.has(line)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// A whole trace line with prefix and line end. The line end keeps "Close()" from matching a longer
// message that merely begins the same way.
std::string Line(const char* text) {
    return std::string("CFile_IOUSB: ") + text + "\r\n";
}

// Port 13: device 3 served by the simulated telephone's side, opened by the host.
class UsbPort : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The wake callback is set before Open,
    // so a transfer arriving right after opening is counted too. Open returns before the device
    // side has accepted, which lets one thread do both in turn.
    void SetUp() override {
        ASSERT_TRUE(trace.Active());
        ASSERT_TRUE(device.plugIn()) << device.errorText();
        usb = std::make_unique<CFile_IOUSB>();
        usb->SetWake([this] { ++wakes; });
        ASSERT_EQ(usb->Open(PortDeviceName(13).c_str()), 1);
        ASSERT_EQ(device.acceptHost(5000), Result::Ok);
    }

    // Destroyed from the bottom up, so the port ends its thread while the device and the trace
    // still exist.
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    UsbDeviceServer device{3};
    std::unique_ptr<CFile_IOUSB> usb;
    std::atomic<int> wakes{0};
};

}  // namespace

TEST_F(UsbPort, ReceivedTransferAsksForAScanPass) {
    EXPECT_EQ(usb->IsPresent(), 1);
    const std::vector<uint8_t> frame{1, 2, 3};
    ASSERT_EQ(device.sendFrame(frame.data(), frame.size(), 1000), Result::Ok);
    EXPECT_EQ(ReadNext(*usb), frame);
    EXPECT_GE(wakes.load(), 1);
}

TEST_F(UsbPort, FramesBothWaysWithEveryByteValue) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(usb->TxSpace(), 1);
    ASSERT_EQ(usb->Write(all.data(), 256), 256u);
    std::vector<uint8_t> got;
    // The device gets the 256 bytes unchanged, so no value is escaped or swallowed on this path,
    // unlike on the serial line.
    ASSERT_EQ(device.receiveFrame(got, 5000), Result::Ok);
    EXPECT_EQ(got, all);

    // Transfers keep their bounds and order; each is handed over whole.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(device.sendFrame(all.data() + i, 256 - i, 1000), Result::Ok);
    // Transfer i starts with byte i and has 256 - i bytes, so two merged, split or swapped
    // transfers could not compare equal.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadNext(*usb), std::vector<uint8_t>(all.begin() + i, all.end()));
    }
    EXPECT_TRUE(trace.has("CFile_IOUSB: Write().{ 00 01 02"));
    EXPECT_TRUE(trace.has("CFile_IOUSB: Read().{ 00 01 02"));
}

TEST_F(UsbPort, EmptyTransferIsIssuedAgain) {
    ASSERT_EQ(device.sendFrame(nullptr, 0, 1000), Result::Ok);
    ASSERT_EQ(device.sendFrame("abc", 3, 1000), Result::Ok);
    EXPECT_EQ(ReadNext(*usb), std::vector<uint8_t>({'a', 'b', 'c'}));
    // The open's read, the one that met the empty transfer's re-issue, the one after Read.
    EXPECT_TRUE(WaitForTrace(trace, "doDeviceRead() - Start"));
    // The third read starts on the receive thread after Read has returned, so it may not be traced
    // yet. The exact count that follows also catches a read too many.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(trace.text(), "doDeviceRead() - Start") < 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Count(trace.text(), "doDeviceRead() - Start"), 3u);
    EXPECT_FALSE(trace.has("Read failed"));
}

// A transfer the scan buffer cannot hold is dropped once; the port goes on.
TEST_F(UsbPort, OversizeTransfersAreDroppedAndReceivingGoesOn) {
    // The two sizes are dropped at different places. 200 bytes fit the port's own receive buffer
    // but not the 126 bytes given to Read, so Read drops them; 5000 bytes are already too long for
    // the receive thread.
    std::vector<uint8_t> long200(200, 0x42), tooLongForDevice(5000, 0x43);
    ASSERT_EQ(device.sendFrame(long200.data(), long200.size(), 1000), Result::Ok);
    ASSERT_EQ(device.sendFrame("next", 4, 1000), Result::Ok);
    ASSERT_EQ(device.sendFrame(tooLongForDevice.data(), tooLongForDevice.size(), 1000), Result::Ok);
    ASSERT_EQ(device.sendFrame("last", 4, 1000), Result::Ok);
    EXPECT_EQ(ReadNext(*usb, kScanBuffer), std::vector<uint8_t>({'n', 'e', 'x', 't'}));
    EXPECT_EQ(ReadNext(*usb, kScanBuffer), std::vector<uint8_t>({'l', 'a', 's', 't'}));
    const std::string t = trace.text();
    EXPECT_EQ(Count(t, "Read() - nBufferSize too small, transfer dropped!"), 1u);
    EXPECT_EQ(Count(t, "doDeviceRead() - transfer of 5000 bytes too long, dropped"), 1u);
}

TEST_F(UsbPort, UnplugWhileReadOutstandingEndsThreadAndClosesDevice) {
    // Makes sure that a read is outstanding, so the unplugging ends it with an error instead of
    // meeting an idle thread.
    ASSERT_TRUE(WaitForTrace(trace, "doDeviceRead() - Start"));
    device.unplug();
    EXPECT_TRUE(WaitForTrace(trace, Line("ReceiveThread() - stop")));
    EXPECT_TRUE(trace.has(Line("doDeviceRead() - Read failed")));
    EXPECT_EQ(usb->IsPresent(), 0) << "the link table ends the port's links";
    EXPECT_GE(wakes.load(), 1) << "the scan pass is asked for";

    uint8_t buf[kScanBuffer];
    // Once this Read returns, the handle is closed, and both later calls fail on the handle check.
    // Plugging the device in again changes nothing, because only Open gets a new handle.
    EXPECT_EQ(usb->Read(buf, sizeof buf), 0u);
    EXPECT_TRUE(trace.has(Line("Close()")));
    EXPECT_TRUE(trace.has(Line("Read() - m_hDevice==INVALID_HANDLE_VALUE")));
    EXPECT_EQ(usb->Write("x", 1), 0u);
    EXPECT_TRUE(trace.has(Line("Write() - m_hDevice==INVALID_HANDLE_VALUE")));
    // Closed for good, also when the device comes back.
    ASSERT_TRUE(device.plugIn());
    EXPECT_EQ(usb->Read(buf, sizeof buf), 0u);
}

TEST_F(UsbPort, DestroyingEndsTheThreadWhetherReadingOrHoldingATransfer) {
    // Holding a transfer: the thread waits for the trigger.
    ASSERT_EQ(device.sendFrame("held", 4, 1000), Result::Ok);
    // The read has finished and nobody calls Read, so the thread is parked with "held". The
    // destructor has to wake it, or it would wait for a trigger that never comes.
    ASSERT_TRUE(WaitForTrace(trace, "doDeviceRead() - Ende"));
    usb.reset();
    EXPECT_TRUE(trace.has(Line("Destructor().")));
    EXPECT_TRUE(trace.has(Line("ReceiveThread() - stop")));
    EXPECT_FALSE(trace.has("did not end in time"));
    std::vector<uint8_t> got;
    EXPECT_EQ(device.receiveFrame(got, 5000), Result::Disconnected);

    // Reading: the outstanding read is ended by the close.
    trace.clear();
    // The trace was cleared just before, so the start and stop lines found below belong to this
    // second port and not to the first.
    usb = std::make_unique<CFile_IOUSB>();
    ASSERT_EQ(usb->Open(PortDeviceName(13).c_str()), 1);
    ASSERT_EQ(device.acceptHost(5000), Result::Ok);
    ASSERT_TRUE(WaitForTrace(trace, "doDeviceRead() - Start"));
    usb.reset();
    EXPECT_TRUE(trace.has(Line("ReceiveThread() - stop")));
    EXPECT_FALSE(trace.has("did not end in time"));
}

TEST_F(UsbPort, ReopenedPortHandsOverEveryTransfer) {
    EXPECT_EQ(usb->Close(), 1);
    std::vector<uint8_t> got;
    // Waits until the device has seen the old connection end, so that the acceptHost below meets
    // the new one.
    ASSERT_EQ(device.receiveFrame(got, 5000), Result::Disconnected);
    ASSERT_EQ(usb->Open(PortDeviceName(13).c_str()), 1);
    ASSERT_EQ(device.acceptHost(5000), Result::Ok);
    // Two transfers back to back: the second must wait until Read took the first.
    ASSERT_EQ(device.sendFrame("first", 5, 1000), Result::Ok);
    ASSERT_EQ(device.sendFrame("second", 6, 1000), Result::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets a faulty extra read run ahead
    EXPECT_EQ(ReadNext(*usb), std::vector<uint8_t>({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(ReadNext(*usb), std::vector<uint8_t>({'s', 'e', 'c', 'o', 'n', 'd'}));
}

TEST_F(UsbPort, WriteToDeviceThatTakesNothingEndsAfterItsWait) {
    std::vector<uint8_t> frame(kScanBuffer, 0x11);
    unsigned result = 1;
    // Nothing reads on the device side, so writes succeed until the buffers between the two are
    // full, and the next one returns 0 after its wait. The bound stops the loop if that never
    // happens.
    for (int i = 0; i < 100000 && result != 0; ++i) result = usb->Write(frame.data(), kScanBuffer);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(trace.has(Line("doDeviceWrite() - Write timed out")));
    // The device is still open: once the telephone reads, frames go again.
    std::vector<uint8_t> got;
    // A wait of 0 takes only what is already queued, which makes room for the one-byte frame
    // below.
    while (device.receiveFrame(got, 0) == Result::Ok) {
    }
    EXPECT_EQ(usb->Write("z", 1), 1u);
}

TEST(CFile_IOUSB, OpenFailures) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    ASSERT_TRUE(trace.Active());
    CFile_IOUSB usb;
    EXPECT_EQ(usb.Open(PortDeviceName(17).c_str()), 0);
    EXPECT_TRUE(trace.has(Line("Open().")));
    EXPECT_TRUE(trace.has(Line("Open() - CreateFile failed")));
    EXPECT_EQ(usb.Open(nullptr), 0);
    EXPECT_TRUE(trace.has(Line("Open() - pszDeviceName==NULL")));

    uint8_t buf[8];
    // The port is closed here, yet the trace names the null buffer: the pointer is checked before
    // the handle. Write checks in the same order.
    EXPECT_EQ(usb.Read(nullptr, 8), 0u);
    EXPECT_TRUE(trace.has(Line("Read() - pBuffer==NULL")));
    EXPECT_EQ(usb.Read(buf, 8), 0u);
    EXPECT_TRUE(trace.has(Line("Read() - m_hDevice==INVALID_HANDLE_VALUE")));
    EXPECT_EQ(usb.Write(nullptr, 3), 0u);
    EXPECT_TRUE(trace.has(Line("Write() - pData==NULL")));

    UsbDeviceServer device(7);
    ASSERT_TRUE(device.plugIn());
    // The failed calls above leave the object usable, so the same name opens as soon as the device
    // is there. A second Open is then refused and does not replace the handle.
    ASSERT_EQ(usb.Open(PortDeviceName(17).c_str()), 1);
    EXPECT_EQ(usb.Open(PortDeviceName(17).c_str()), 0);
    EXPECT_TRUE(trace.has(Line("Open() - m_hDevice!=INVALID_HANDLE_VALUE")));
}

// The link table reaches USB ports through its port devices like any other port.
TEST(CFile_IOUSB, LinkTablePortDeviceForPort13UsesDevice3) {
    plat::testing::TempSession session;
    UsbDeviceServer device(3);
    ASSERT_TRUE(device.plugIn());
    auto port = DefaultPortDevices().Create(PortKind::Usb, 13);
    ASSERT_TRUE(port);
    PortOpen p;
    p.name = PortDeviceName(13);
    ASSERT_EQ(port->Open(p), 1);
    ASSERT_EQ(device.acceptHost(5000), Result::Ok);
    EXPECT_EQ(port->TxSpace(), 1);
    const uint8_t frame[] = {0x01, 0x02, 0xFD, 0x00};
    ASSERT_EQ(port->Write(frame, sizeof frame), sizeof frame);
    std::vector<uint8_t> got;
    ASSERT_EQ(device.receiveFrame(got, 5000), Result::Ok);
    EXPECT_EQ(got, std::vector<uint8_t>(frame, frame + sizeof frame));
    ASSERT_EQ(device.sendFrame(frame, 2, 1000), Result::Ok);
    uint8_t buf[kScanBuffer];
    unsigned n = 0;
    // At 1 ms a turn this allows at least 10 seconds, as the transfer reaches Read only after the
    // receive thread has fetched it.
    for (int i = 0; i < 10000 && n == 0; ++i) {
        n = port->Read(buf, sizeof buf);
        if (!n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(n, 2u);
    // Destroying the port device must close the USB handle beneath it, which the telephone's side
    // sees as a disconnect.
    port.reset();
    EXPECT_EQ(device.receiveFrame(got, 5000), Result::Disconnected);
}
