// The client-library link layer over the fake library: loading at every open
// and freeing at every close, the open calls, notifications and traces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLayerPP_Tavrix.h"
#include "TraceCapture.h"
#include "TransferRig.h"

namespace {

// Records the indications that reach it.
class Upper : public CLayerPP {
public:
    // Does not call the base, so this layer never closes the stack on a disconnect. When the link
    // is found closed afterwards, it closed itself.
    int OnRx(int ind, int, int, int) override {
        seen.push_back(ind);
        return 1;
    }
    std::vector<int> seen;
};

struct TavrixLayer : ::testing::Test {
    // Declared before the link, which keeps its address and has the library store the message id
    // there on open.
    unsigned msg = 0;
    CLayerPP_Tavrix link{2, 1, 77, &msg, 0, 1, "SN123", 9};
    Upper upper;
    void SetUp() override {
        // The peer is shared by the whole test program, so its counters, queued blocks and handler
        // are reset before the link is used.
        Peer() = FakeTavrixPeer{};
        link.LinkUp(&upper, 0);
    }
    // Also runs after tests that have closed the link already; closing a closed layer just returns
    // 1.
    void TearDown() override { link.Close(-1); }
};

// Follows one full open and close. The refused second open must not load the library again, and
// the close must pass on the stored handle before it is set back to 0.
TEST_F(TavrixLayer, OpenLoadsTheLibraryAndASecondOpenDoesNothing) {
    ASSERT_EQ(link.Open(-1), 1);
    EXPECT_TRUE(link.IsLibraryLoaded());
    EXPECT_EQ(msg, Peer().messageId) << "the library stores its message id";
    EXPECT_EQ(link.m_hLink, Peer().handle);
    EXPECT_EQ(link.Open(-1), 0);
    EXPECT_EQ(Peer().loads, 1);
    EXPECT_EQ(Peer().calls, (std::vector<std::string>{"OpenEx 2 1 1"}));
    EXPECT_EQ(link.Close(-1), 1);
    EXPECT_FALSE(link.IsLibraryLoaded());
    EXPECT_EQ(Peer().unloads, 1);
    EXPECT_EQ(Peer().calls.back(), "Close " + std::to_string(Peer().handle));
    EXPECT_EQ(link.m_hLink, 0u);
}

TEST_F(TavrixLayer, FailedOpenLeavesNothingLoaded) {
    // A result other than 0 counts as failure. By then the library is already loaded, so it has to
    // be freed again, but Close must not be called because there is no link to close.
    Peer().openResult = 9;
    EXPECT_EQ(link.Open(-1), 0);
    EXPECT_FALSE(link.IsLibraryLoaded());
    EXPECT_EQ(Peer().loads, Peer().unloads);
    EXPECT_EQ(link.m_bOpened, 0);
    EXPECT_EQ(Peer().calls, (std::vector<std::string>{"OpenEx 2 1 1"})) << "no close of a link never opened";
    EXPECT_EQ(link.Close(-1), 1) << "close of a closed layer";
}

// The partner variant goes through OpenEx2, which takes the serial number and port id in addition
// to the three values OpenEx gets.
TEST_F(TavrixLayer, PartnerOpenPassesSerialNumberAndPortId) {
    ASSERT_EQ(link.OpenKavlin(-1), 1);
    EXPECT_EQ(Peer().calls, (std::vector<std::string>{"OpenEx2 2 1 1 SN123 9"}));
}

TEST_F(TavrixLayer, NoMessageVariableNoOpen) {
    CLayerPP_Tavrix bare(2, 1, 0, nullptr, 0, 1);
    EXPECT_EQ(bare.Open(-1), 0);
    // The missing variable is noticed before the library is loaded, so there is nothing to undo.
    EXPECT_EQ(Peer().loads, 0);
}

TEST_F(TavrixLayer, NotificationsBecomeIndications) {
    ASSERT_EQ(link.Open(-1), 1);
    link.OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
    EXPECT_EQ(link.GetStatus(-1), IND_CONNECT);
    link.OnRx(TVXNOTIFY_DATA, -1, 0, 0);
    link.OnRx(TVXNOTIFY_BADDATA, -1, 0, 0);
    link.OnRx(9, -1, 0, 0);
    // Bad data and the unknown code 9 stop in the link layer; the upper layer sees just the two
    // indications it can act on.
    EXPECT_EQ(upper.seen, (std::vector<int>{IND_CONNECT, IND_DATA}));
    link.OnRx(TVXNOTIFY_DISCONNECT, -1, 0, 0);
    EXPECT_EQ(upper.seen.back(), IND_DISCONNECT);
    EXPECT_EQ(link.GetStatus(-1), IND_CLOSED);
    EXPECT_FALSE(link.IsLibraryLoaded()) << "a disconnect closes the layer";
}

TEST_F(TavrixLayer, ReadAndWriteGoThroughTheLibraryOnlyWhileConnected) {
    ASSERT_EQ(link.Open(-1), 1);
    std::vector<uint8_t> got;
    Peer().onWrite = [&](const std::vector<uint8_t>& b) { got = b; };
    const uint8_t block[3] = {0x10, 0x00, 0x07};
    // An open link is not enough: until the connect notification arrives a write returns 0 and
    // nothing reaches the library.
    EXPECT_EQ(link.Write(block, 3, -1), 0);
    EXPECT_TRUE(got.empty());
    link.OnRx(TVXNOTIFY_CONNECT, -1, 0, 0);
    EXPECT_EQ(link.Write(block, 3, -1), 3);
    EXPECT_EQ(got, std::vector<uint8_t>(block, block + 3));
    uint8_t buf[256];
    EXPECT_EQ(link.Read(buf, 256, -1), 0) << "nothing waiting";
    Peer().rx.push_back({0x00, 0x01});
    EXPECT_EQ(link.Read(buf, 256, -1), 2);
    // With the connection still up, a block the library does not take whole is reported as 0, not
    // as a partial length.
    Peer().writeFails = true;
    EXPECT_EQ(link.Write(block, 3, -1), 0);
}

// The link is never opened, so both writes are refused, yet their blocks are traced. Masking goes
// by the block head: the digits after 18 01 04 are hidden, while the same character '7' in a 30 01
// block shows as 37.
TEST(TavrixLayerTrace, WriteTracesItsBlockAlsoWhenRefusedAndHidesThePin) {
    TRACE_OF(trace, [] {
        Peer() = FakeTavrixPeer{};
        unsigned msg = 0;
        CLayerPP_Tavrix link(2, 1, 0, &msg, 0, 1);
        const uint8_t pin[7] = {0x18, 0x01, 0x04, '7', '3', '9', '1'};
        link.Write(pin, 7, -1);
        const uint8_t other[4] = {0x30, 0x01, 0x04, '7'};
        link.Write(other, 4, -1);
        link.OnRx(9, -1, 0, 0);
    });
    EXPECT_NE(trace.find("CLayerPP_Tavrix: Write().{ 18 01 04 ** ** ** ** }"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CLayerPP_Tavrix: Write().{ 30 01 04 37 }"), std::string::npos);
    EXPECT_NE(trace.find("CLayerPP_Tavrix: OnRx() TVXNOTIFY_???: 0x00000009"), std::string::npos);
}

}  // namespace
