/*
 * Runs the host side (Device) against the serving side (UsbDeviceServer) over real sockets, mostly
 * within one process. Each test first creates a TempSession, because both sides derive the socket
 * path from the session directory. Most then build a Plugged pair and check what one end sees
 * after the other sends, closes or unplugs. Threads appear only where a read has to be waiting
 * while something else happens; their results are looked at after join().
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "Device.h"
#include "Session.h"
#include "TempSession.h"
#include "UsbDeviceServer.h"

using plat::Device;
using plat::DeviceStatus;
using tvx_usb::UsbDeviceServer;

namespace {

// A device served and opened by the host, ready for frames.
struct Plugged {
    // The order matters: open() needs a listening socket, so plugIn() comes first. open() returns
    // before acceptHost() runs because the connection waits in the listen queue, which lets one
    // thread do all three steps. A failing step skips the rest and leaves ok false.
    explicit Plugged(int n = 3) : server(n) {
        ok = server.plugIn() && host.open(UsbDeviceServer::DeviceName(n)) == DeviceStatus::Ok &&
             server.acceptHost(5000) == UsbDeviceServer::Result::Ok;
    }
    UsbDeviceServer server;
    Device host;
    bool ok = false;
};

// Each byte equals its index, so a slice shows where it was taken from.
std::vector<uint8_t> EveryByte() {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

}  // namespace

TEST(UsbDevice, DeviceNamesMapIntoSessionDirectory) {
    plat::testing::TempSession session;
    const std::string dir = plat::sessionDir();
    struct Case {
        const char* name;
        std::string path;
    };
    // The first three names are accepted, whatever follows the prefix, as long as it is letters,
    // digits or '_'. The others lack the exact prefix, have nothing after it, or contain a
    // character such as '.', '/' or '-' that is refused.
    const Case cases[] = {
        {"\\\\.\\TVXUSB3", dir + "/TVXUSB3"},
        {"\\\\.\\TVXUSB0", dir + "/TVXUSB0"},
        {"\\\\.\\My_Dev9", dir + "/My_Dev9"},
        {"TVXUSB3", ""},
        {"\\\\.\\", ""},
        {"\\\\.\\..", ""},
        {"\\\\.\\a/b", ""},
        {"\\\\.\\TVX-USB", ""},
        {"\\\\?\\TVXUSB3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::devicePath(c.name), c.path);
    }
    EXPECT_EQ(UsbDeviceServer::DeviceName(3), "\\\\.\\TVXUSB3");
}

TEST(UsbDevice, DeviceThatNobodyServesCannotBeOpened) {
    plat::testing::TempSession session;
    Device host;
    EXPECT_EQ(host.open("\\\\.\\TVXUSB4"), DeviceStatus::NotFound);
    EXPECT_EQ(host.open("TVXUSB4"), DeviceStatus::InvalidName);

    // A server that died leaves its socket file: still nobody serves it ...
    pid_t pid = ::fork();
    // The child has to end through _exit(), which runs no destructors; a normal return would call
    // unplug() and remove the file under test.
    if (pid == 0) {
        UsbDeviceServer dying(4);
        ::_exit(dying.plugIn() ? 0 : 1);  // no unplug: the file stays
    }
    // Starting at -1 keeps a failed waitpid() from looking like success. Status 0 means the child
    // exited normally and its plugIn() had worked.
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::filesystem::exists(plat::sessionDir() + "/TVXUSB4"));
    EXPECT_EQ(host.open("\\\\.\\TVXUSB4"), DeviceStatus::NotFound);
    EXPECT_FALSE(host.isOpen());

    // ... and the next server takes its place; a second live one is refused.
    UsbDeviceServer server(4);
    ASSERT_TRUE(server.plugIn()) << server.errorText();
    // The rival is refused although it lives in the same process: flock() locks belong to the open
    // file, and each server opens the lock file itself.
    UsbDeviceServer rival(4);
    EXPECT_FALSE(rival.plugIn());
    EXPECT_EQ(host.open("\\\\.\\TVXUSB4"), DeviceStatus::Ok);

    // One above kLastDevice.
    UsbDeviceServer outOfRange(10);
    EXPECT_FALSE(outOfRange.plugIn());
}

TEST(UsbDevice, FramesBothWaysWithEveryByteValue) {
    plat::testing::TempSession session;
    Plugged d;
    ASSERT_TRUE(d.ok);
    const auto all = EveryByte();
    size_t n = 0;
    // No reader is needed yet: the socket queues the packet, so the write completes before
    // receiveFrame() is called.
    ASSERT_EQ(d.host.ioControl(plat::kDeviceWriteFrame, all.data(), all.size(), nullptr, 0, &n, 1000),
              DeviceStatus::Ok);
    EXPECT_EQ(n, all.size());
    std::vector<uint8_t> got;
    ASSERT_EQ(d.server.receiveFrame(got, 5000), UsbDeviceServer::Result::Ok);
    EXPECT_EQ(got, all);

    // Two frames stay two transfers; an empty frame arrives as 0 bytes.
    ASSERT_EQ(d.server.sendFrame(all.data(), all.size(), 1000), UsbDeviceServer::Result::Ok);
    ASSERT_EQ(d.server.sendFrame(all.data() + 10, 5, 1000), UsbDeviceServer::Result::Ok);
    ASSERT_EQ(d.server.sendFrame(nullptr, 0, 1000), UsbDeviceServer::Result::Ok);
    std::vector<uint8_t> buf(4096);
    // Passing the buffer as input too makes no difference, since a read ignores its input
    // arguments.
    ASSERT_EQ(d.host.ioControl(plat::kDeviceReadFrame, buf.data(), buf.size(), buf.data(), buf.size(), &n, 5000),
              DeviceStatus::Ok);
    ASSERT_EQ(n, 256u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 256), all);
    ASSERT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf.data(), buf.size(), &n, 5000), DeviceStatus::Ok);
    ASSERT_EQ(n, 5u);
    // The second frame started at offset 10 of the byte sequence, so its first byte is 10.
    EXPECT_EQ(buf[0], 10);
    ASSERT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf.data(), buf.size(), &n, 5000), DeviceStatus::Ok);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(d.host.isOpen());

    // The host's empty frame reaches the server as an empty frame, not as a close.
    ASSERT_EQ(d.host.ioControl(plat::kDeviceWriteFrame, nullptr, 0, nullptr, 0, &n, 1000), DeviceStatus::Ok);
    ASSERT_EQ(d.server.receiveFrame(got, 5000), UsbDeviceServer::Result::Ok);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(d.server.hostConnected());
}

// Both frames are queued before the first read. The 5000-byte frame does not fit the 4096-byte
// buffer, so the read reports TooLarge with n = 5000. The next read must give "ok"; leftover bytes
// of the large frame would show up here.
TEST(UsbDevice, FrameLargerThanReadBufferIsDroppedWithItsLength) {
    plat::testing::TempSession session;
    Plugged d;
    ASSERT_TRUE(d.ok);
    std::vector<uint8_t> big(5000, 0x77);
    ASSERT_EQ(d.server.sendFrame(big.data(), big.size(), 1000), UsbDeviceServer::Result::Ok);
    ASSERT_EQ(d.server.sendFrame("ok", 2, 1000), UsbDeviceServer::Result::Ok);
    std::vector<uint8_t> buf(4096, 0);
    size_t n = 0;
    EXPECT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf.data(), buf.size(), &n, 5000),
              DeviceStatus::TooLarge);
    EXPECT_EQ(n, 5000u);
    ASSERT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf.data(), buf.size(), &n, 5000), DeviceStatus::Ok);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 2), "ok");
}

TEST(UsbDevice, WaitsAreBoundedAndEndedByCloseOrUnplug) {
    plat::testing::TempSession session;
    Plugged d;
    ASSERT_TRUE(d.ok);
    uint8_t buf[64];
    // A value that no call here would produce, so that the reset to 0 on a timeout is visible.
    size_t n = 99;
    EXPECT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf, sizeof buf, &n, 20), DeviceStatus::Timeout);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(d.host.ioControl(0x00220000, nullptr, 0, buf, sizeof buf, &n, 20), DeviceStatus::InvalidFunction);

    // A writer that the device does not read from is refused after its wait.
    std::vector<uint8_t> frame(4096, 1);
    DeviceStatus s = DeviceStatus::Ok;
    // The server never reads, so the queue fills until a write finds no room for 20 ms. The count
    // only keeps the loop finite if that never happens.
    for (int i = 0; i < 100000 && s == DeviceStatus::Ok; ++i)
        s = d.host.ioControl(plat::kDeviceWriteFrame, frame.data(), frame.size(), nullptr, 0, &n, 20);
    EXPECT_EQ(s, DeviceStatus::Timeout);

    // close() from another thread ends a read that waits for ever.
    DeviceStatus readStatus = DeviceStatus::Ok;
    std::thread reader([&] {
        readStatus = d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf, sizeof buf, &n, Device::kWaitForever);
    });
    // Most likely the reader is inside its wait by now; either way close() ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    d.host.close();
    reader.join();
    // NotOpen is the result if the reader reached ioControl() only after close() had begun.
    EXPECT_TRUE(readStatus == DeviceStatus::Cancelled || readStatus == DeviceStatus::NotOpen);
    EXPECT_FALSE(d.host.isOpen());
    EXPECT_EQ(d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf, sizeof buf, &n, 0), DeviceStatus::NotOpen);
}

TEST(UsbDevice, UnplugEndsOutstandingReadAndWrites) {
    plat::testing::TempSession session;
    Plugged d;
    ASSERT_TRUE(d.ok);
    uint8_t buf[64];
    size_t n = 0;
    DeviceStatus readStatus = DeviceStatus::Ok;
    std::thread reader(
        [&] { readStatus = d.host.ioControl(plat::kDeviceReadFrame, nullptr, 0, buf, sizeof buf, &n, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Closing the server's end wakes the waiting read with 0 bytes, and the hang-up tells it that
    // this is no empty frame. The 10 second limit is there only so that a failure cannot hang the
    // test.
    d.server.unplug();
    reader.join();
    EXPECT_EQ(readStatus, DeviceStatus::Disconnected);
    EXPECT_EQ(d.host.ioControl(plat::kDeviceWriteFrame, "x", 1, nullptr, 0, &n, 1000), DeviceStatus::Disconnected);
    EXPECT_FALSE(std::filesystem::exists(plat::sessionDir() + "/TVXUSB3"));
    Device late;
    EXPECT_EQ(late.open(UsbDeviceServer::DeviceName(3)), DeviceStatus::NotFound);
}

TEST(UsbDevice, HostCloseIsSeenByServer) {
    plat::testing::TempSession session;
    Plugged d;
    ASSERT_TRUE(d.ok);
    d.host.close();
    std::vector<uint8_t> got;
    EXPECT_EQ(d.server.receiveFrame(got, 5000), UsbDeviceServer::Result::Disconnected);
    EXPECT_FALSE(d.server.hostConnected());
    // The failed receive has already dropped the connection, so this returns at once without using
    // its 100 ms.
    EXPECT_EQ(d.server.sendFrame("x", 1, 100), UsbDeviceServer::Result::NoHost);
    // The device stays plugged in: the host may open it again.
    Device again;
    // The new connection waits in the queue of the listening socket, which the host's close did
    // not touch.
    ASSERT_EQ(again.open(UsbDeviceServer::DeviceName(3)), DeviceStatus::Ok);
    EXPECT_EQ(d.server.acceptHost(5000), UsbDeviceServer::Result::Ok);
}

TEST(UsbDevice, RendezvousOfAnotherKindIsNoDevice) {
    plat::testing::TempSession session;
    // A stream socket of that name (some other service) is not a device.
    const std::string path = plat::sessionDir() + "/TVXUSB5";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    Device host;
    // A packet socket cannot connect to a stream socket; open() reports that mismatch as NotFound,
    // not as a general failure.
    EXPECT_EQ(host.open("\\\\.\\TVXUSB5"), DeviceStatus::NotFound);
    ::close(fd);
}
