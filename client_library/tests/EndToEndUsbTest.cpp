// The road through the client library and the link server to the simulated
// telephone on USB: port 10 is USB device 0, one whole layer-2 frame per
// transfer. The same exchanges as on the serial line, and the device unplugged
// under a connected link.
#include "EndToEnd.h"

using namespace tvx_e2e;

namespace {

constexpr unsigned kUsbPort = 10;  // USB device 0

class EndToEndUsb : public EndToEnd {
protected:
    fs::path UsbLog(int device) const { return session.root() / ("usb" + std::to_string(device) + ".log"); }
};

}  // namespace

TEST_F(EndToEndUsb, ConnectEveryByteValueBothWaysCloseAndTheServerQuits) {
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    uint32_t link = 0;
    ASSERT_EQ(client->Open(&link, &client->msg, kUsbPort, 1, client->hwnd(), 0), 0);
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(static_cast<uint32_t>(client->notes.front().lParam), link);

    // 0x00..0xFF in full blocks and a short last one, each echoed as it was.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    for (size_t off = 0; off < all.size(); off += kMaxDataLen) {
        const std::vector<uint8_t> block(all.begin() + off, all.begin() + std::min(all.size(), off + kMaxDataLen));
        SCOPED_TRACE(off);
        ASSERT_EQ(client->Write(link, block.data(), static_cast<uint32_t>(block.size())),
                  static_cast<int32_t>(block.size()));
        EXPECT_EQ(client->ReadBlock(link), block);
    }
    EXPECT_TRUE(client->Has(kUsbPort, 1, TVXNOTIFY_DATA));
    std::vector<uint8_t> tooLong(kMaxDataLen + 1, 0x11);
    EXPECT_EQ(client->Write(link, tooLong.data(), kMaxDataLen + 1), 0);

    EXPECT_EQ(client->Close(link), 1);
    ASSERT_TRUE(ServerGone(10000)) << "the server ends once its last link is gone";
    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("usb: host closed"); }, 5000)) << phone.Log();
    EXPECT_TRUE(phone.LogHas("RX S01 DISCONNECT")) << phone.Log();
    EXPECT_TRUE(phone.LogHas("TX S01 DATA: 01 01 FE 04 F0 F1 F2")) << "whole frames, no stuffing\n" << phone.Log();
}

TEST_F(EndToEndUsb, ListenLinkConnectsWhenTheTelephoneCalls) {
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenLink(kUsbPort, 3, 0);
    pumpFor(300);
    EXPECT_TRUE(client->notes.empty()) << "a listening link waits";
    phone.Cmd("connect 3");
    ASSERT_TRUE(client->WaitFor(kUsbPort, 3, TVXNOTIFY_CONNECT));
    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("RX S03 CONNECT_ACK"); }, 3000)) << phone.Log();
    Echo(link, 17, 0xF0);
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEndUsb, BothSidesConnectAtOnce) {
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    phone.Cmd("fault drop-rx 1");  // the server's connect request goes unheard
    pumpFor(100);
    const uint32_t link = OpenLink(kUsbPort, 1);
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("ignored by fault"); }, 5000)) << phone.Log();
    phone.Cmd("connect 1");
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("RX S01 CONNECT_ACK"); }, 3000)) << phone.Log();
    Echo(link, 5, 1);
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEndUsb, TelephoneThatNeverAnswersEndsInDisconnect) {
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    phone.Cmd("fault silent 30000");
    pumpFor(100);
    const uint32_t link = OpenLink(kUsbPort, 1);
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_DISCONNECT, 25000));
    EXPECT_FALSE(client->Has(kUsbPort, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEndUsb, TwoServicesOnUsbBesideASerialPort) {
    Phone usb(Phone::Usb(0), UsbLog(0));
    Phone com2(2, LogFile(2));
    ASSERT_TRUE(usb.up());
    ASSERT_TRUE(com2.up());
    const uint32_t config = OpenLink(kUsbPort, 1);
    const uint32_t firmware = OpenLink(kUsbPort, 3);
    const uint32_t serial = OpenLink(2, 1);
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    ASSERT_TRUE(client->WaitFor(kUsbPort, 3, TVXNOTIFY_CONNECT));
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    Echo(config, 10, 10);
    Echo(firmware, kMaxDataLen, 30);
    Echo(serial, kMaxDataLen, 40);
    EXPECT_EQ(client->Close(firmware), 1);
    Echo(config, 11, 11);  // the other service of the device goes on
    EXPECT_EQ(client->Close(config), 1);
    Echo(serial, 12, 12);  // and so does the serial port
    EXPECT_EQ(client->Close(serial), 1);
    EXPECT_TRUE(ServerGone(10000));
}

TEST_F(EndToEndUsb, PortWithoutDeviceIsRefused) {
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    uint32_t link = 7;
    EXPECT_EQ(client->Open(&link, &client->msg, kUsbPort + 1, 1, client->hwnd(), 0), 9) << "device 1 is not there";
    EXPECT_EQ(link, 0u);
    const uint32_t served = OpenLink(kUsbPort, 1);
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(served), 1);
}

// Unplugged under a connected link: the next block fails on the device, the
// server ends the link and tells the client. Plugged in again, a new open
// reaches the telephone through the same server.
TEST_F(EndToEndUsb, UnpluggedUnderALinkAndPluggedInAgain) {
    Settings({{"Mode/Stay", 1}});
    Phone phone(Phone::Usb(0), UsbLog(0));
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenLink(kUsbPort, 1);
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    Echo(link, 3, 3);

    phone.Cmd("unplug");
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("unplugged"); }, 5000));
    const uint8_t lost[2] = {0x0F, 0xF0};
    ASSERT_EQ(client->Write(link, lost, sizeof lost), 2) << "the queue takes it";
    EXPECT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_DISCONNECT));
    uint8_t buf[kMaxDataLen];
    EXPECT_EQ(client->Read(link, buf, sizeof buf), 0);
    EXPECT_EQ(client->Close(link), 1);

    phone.Cmd("plug");
    ASSERT_TRUE(pumpUntil([&] { return phone.Log().rfind("plugged in") > phone.Log().find("unplugged"); }, 5000));
    client->notes.clear();
    // The server deletes the closed link on a later scan pass; until then the
    // pair is taken (9), so the open is tried again for a while.
    uint32_t again = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            pumpFor(200);
            return client->OpenEx(&again, &client->msg, kUsbPort, 1, client->hwnd(), 0, 1) == 0;
        },
        10000));
    ASSERT_TRUE(client->WaitFor(kUsbPort, 1, TVXNOTIFY_CONNECT));
    Echo(again, kMaxDataLen, 0x77);
    EXPECT_EQ(client->Close(again), 1);
    plat::postMessage(plat::findWindow("Tavrixs"), plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(ServerGone(5000));
}
