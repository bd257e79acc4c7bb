// The road through the client library and the link server to the simulated
// telephone on the ISDN S0 bus: port 20 dials the number given as the link
// request's dial parameter, one whole layer-2 frame per block of the call.
#include "EndToEnd.h"

using namespace tvx_e2e;

namespace {

constexpr unsigned kS0Port = 20;

class EndToEndIsdn : public EndToEnd {
protected:
    fs::path IsdnLog() const { return session.root() / "isdn.log"; }
    // A refused open marks the test as failed but doesn't stop it and gives back handle 0, so a
    // caller that can't go on without a link has to check the result itself.
    uint32_t OpenS0(const char* number, unsigned service = 1) {
        uint32_t link = 0;
        EXPECT_EQ(client->OpenEx2(&link, &client->msg, kS0Port, service, client->hwnd(), 0, 1, number, 0), 0);
        return link;
    }
};

}  // namespace

TEST_F(EndToEndIsdn, DialsExchangesEveryByteValueAndHangsUpAtClose) {
    Phone phone(Phone::Isdn("4711"), IsdnLog());
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenS0("4711");
    ASSERT_NE(link, 0u);
    ASSERT_TRUE(client->WaitFor(kS0Port, 1, TVXNOTIFY_CONNECT));

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // The 256 values don't fit one block, so they go out from offsets 0, 120 and 240 as blocks of
    // 120, 120 and 16 bytes. Each echo is read before the next block is written.
    for (size_t off = 0; off < all.size(); off += kMaxDataLen) {
        const std::vector<uint8_t> block(all.begin() + off, all.begin() + std::min(all.size(), off + kMaxDataLen));
        SCOPED_TRACE(off);
        ASSERT_EQ(client->Write(link, block.data(), static_cast<uint32_t>(block.size())),
                  static_cast<int32_t>(block.size()));
        EXPECT_EQ(client->ReadBlock(link), block);
    }
    EXPECT_EQ(client->Close(link), 1);
    // The log is looked at once, without polling, so the wait for the server's end has to come
    // first.
    ASSERT_TRUE(ServerGone(10000)) << "the server ends once its last link is gone";
    EXPECT_TRUE(phone.LogHas("RX S01 DISCONNECT")) << phone.Log();
}

TEST_F(EndToEndIsdn, NumberThatNobodyAnswersRefusesTheLink) {
    uint32_t link = 0;
    // With no telephone started, the refusal comes from the open call itself and not as a later
    // notification. OpenS0 would not do here, because it expects code 0.
    EXPECT_EQ(client->OpenEx2(&link, &client->msg, kS0Port, 1, client->hwnd(), 0, 1, "999", 0), 9);
    EXPECT_EQ(link, 0u);
}

TEST_F(EndToEndIsdn, FarEndHangingUpDisconnectsTheLink) {
    Phone phone(Phone::Isdn("4712"), IsdnLog());
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenS0("4712");
    ASSERT_TRUE(client->WaitFor(kS0Port, 1, TVXNOTIFY_CONNECT));
    Echo(link, 17, 0xA0);
    phone.Cmd("hangup");
    EXPECT_TRUE(client->WaitFor(kS0Port, 1, TVXNOTIFY_DISCONNECT)) << "a quiet link hears of the hang-up too";
    // DISCONNECT doesn't release the handle: the close still answers 1 after the far end has hung
    // up.
    EXPECT_EQ(client->Close(link), 1);
    EXPECT_TRUE(ServerGone(10000));
}
