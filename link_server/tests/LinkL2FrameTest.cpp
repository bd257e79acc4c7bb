/*
 * Pins down the layer above the byte framing: how a frame is built and checked, how its service is
 * read, and how a link moves between states. Frames are compared byte by byte with literals, so
 * builder and checker can't agree on a shared mistake. The state table is exercised as a pure
 * function from state and event to a set of action bits and the next state, with no link, timer or
 * queue involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LinkL2Frame.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Build(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    // Room enough for the short frames built here. A refused build returns 0 and so yields an
    // empty vector.
    Bytes buf(64);
    buf.resize(L2FrameBuild(buf.data(), buf.size(), service, ctrl, data.data(), data.size()));
    return buf;
}
}  // namespace

TEST(LinkL2Frame, BuildsByteExactFrames) {
    // The order is 01, service, its complement, CTRL, data, then a 16-bit sum of all bytes before
    // it. Here 01 + 01 + FE + 01 = 0x101, stored as 01 01.
    EXPECT_EQ(Build(1, CTRL_CONNECT), (Bytes{0x01, 0x01, 0xFE, 0x01, 0x01, 0x01}));
    EXPECT_EQ(Build(2, CTRL_CONNECT_ACK), (Bytes{0x01, 0x02, 0xFD, 0x02, 0x02, 0x01}));
    EXPECT_EQ(Build(3, CTRL_DATA, {0x10, 0x00}), (Bytes{0x01, 0x03, 0xFC, 0x04, 0x10, 0x00, 0x14, 0x01}));
    // The checksum wraps at 65536 and is stored low byte first.
    Bytes big(300, 0xFF);
    Bytes buf(400);
    size_t n = L2FrameBuild(buf.data(), buf.size(), 1, CTRL_DATA, big.data(), big.size());
    ASSERT_EQ(n, 306u);
    // The sum is 76760; less 65536 it leaves 11224, or 0x2BD8, so D8 is stored before 2B.
    uint32_t sum = 1 + 1 + 0xFE + 4 + 300 * 0xFF;
    EXPECT_EQ(buf[304], sum & 0xFF);
    EXPECT_EQ(buf[305], (sum >> 8) & 0xFF);
}

TEST(LinkL2Frame, BuildRefusesWhatDoesNotFit) {
    Bytes buf(10);
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    // A data frame without data is refused even though it would fit. Six bytes go to header and
    // checksum, so 5 data bytes need 11 and are refused, while 4 fill the buffer exactly.
    EXPECT_EQ(L2FrameBuild(buf.data(), buf.size(), 1, CTRL_DATA, nullptr, 0), 0u);
    EXPECT_EQ(L2FrameBuild(buf.data(), buf.size(), 1, CTRL_DATA, data, 5), 0u);
    EXPECT_EQ(L2FrameBuild(buf.data(), buf.size(), 1, CTRL_DATA, data, 4), 10u);
    EXPECT_EQ(L2FrameBuild(buf.data(), 5, 1, CTRL_CONNECT, nullptr, 0), 0u);
}

TEST(LinkL2Frame, ChecksInOrder) {
    struct Case {
        const char* name;
        Bytes frame;
        L2Check want;
        uint8_t ctrl;
    };
    // The PROT 2, CTRL 0 and CTRL 5 frames carry a matching checksum, so only the named field can
    // cause the refusal. The row with several wrong fields shows which check comes first.
    const Case cases[] = {
        {"connect request, service 1", {0x01, 0x01, 0xFE, 0x01, 0x01, 0x01}, L2Check::Ok, CTRL_CONNECT},
        {"data", Build(5, CTRL_DATA, {0xA5, 0xD4}), L2Check::Ok, CTRL_DATA},
        {"five bytes", {0x01, 0x01, 0xFE, 0x01, 0x01}, L2Check::TooSmall, 0},
        {"PROT 2", {0x02, 0x01, 0xFE, 0x01, 0x02, 0x01}, L2Check::BadProt, 0},
        {"CTRL 0", {0x01, 0x01, 0xFE, 0x00, 0x00, 0x01}, L2Check::BadCtrl, 0},
        {"CTRL 5", {0x01, 0x01, 0xFE, 0x05, 0x05, 0x01}, L2Check::BadCtrl, 0},
        {"wrong low byte", {0x01, 0x01, 0xFE, 0x01, 0x02, 0x01}, L2Check::BadChecksum, 0},
        {"wrong high byte", {0x01, 0x01, 0xFE, 0x01, 0x01, 0x00}, L2Check::BadChecksum, 0},
        {"PROT checked before CTRL", {0x07, 0x01, 0xFE, 0x09, 0x00, 0x00}, L2Check::BadProt, 0},
        // Routing has chosen the link: a wrong SERVI is not this check's business.
        {"SERVI not checked", {0x01, 0x01, 0x00, 0x01, 0x03, 0x00}, L2Check::Ok, CTRL_CONNECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A start value that no case expects, which proves that the check writes 0 on a refusal
        // instead of leaving the variable alone.
        uint8_t ctrl = 0xEE;
        EXPECT_EQ(L2FrameCheck(c.frame.data(), c.frame.size(), &ctrl), c.want);
        EXPECT_EQ(ctrl, c.ctrl);
    }
}

TEST(LinkL2Frame, ServiceOfAFrame) {
    L2ServiceCheck why;
    // Four bytes without a checksum are enough, since only service and complement are looked at:
    // 0F and F0 are each other's inverse. A service of 0 means failure, and the reason is in why.
    const Bytes ok{0x01, 0x0F, 0xF0, 0x04};
    EXPECT_EQ(L2FrameService(ok.data(), ok.size(), &why), 15);
    EXPECT_EQ(why, L2ServiceCheck::Ok);
    const Bytes two{0x01, 0x01};
    EXPECT_EQ(L2FrameService(two.data(), two.size(), &why), 0);
    EXPECT_EQ(why, L2ServiceCheck::TooSmall);
    const Bytes bad{0x01, 0x01, 0xFF};
    EXPECT_EQ(L2FrameService(bad.data(), bad.size(), &why), 0);
    EXPECT_EQ(why, L2ServiceCheck::BadComplement);
}

TEST(LinkL2Frame, ConnectTime) {
    // The flag sets a floor of 10000: 1000 is raised to it, 15000 is already above and stays.
    // Without the flag the time passes unchanged.
    EXPECT_EQ(L2ConnectTime(1000, true), 10000u);
    EXPECT_EQ(L2ConnectTime(15000, true), 15000u);
    EXPECT_EQ(L2ConnectTime(1000, false), 1000u);
}

TEST(LinkL2StateTable, EveryStateAndEvent) {
    using E = L2Event;
    constexpr LinkL2State I = LINKL2STATE_IDLE, O = LINKL2STATE_OPENED, CG = LINKL2STATE_CONNECTING,
                          CD = LINKL2STATE_CONNECTED, DG = LINKL2STATE_DISCONNECTING, CC = LINKL2STATE_CONNECTCOLL;
    struct Case {
        LinkL2State state;
        E event;
        unsigned actions;
        LinkL2State next;
    };
    const Case cases[] = {
        {I, E::OpenConnect, L2A_START_TIMER, O},
        {I, E::OpenListen, L2A_START_TIMER, CG},
        {CD, E::OpenConnect, L2A_REFUSE, CD},
        {O, E::Read, L2A_SEND_CONNECT, CG},
        {CG, E::Read, L2A_NONE, CG},
        {CD, E::Read, L2A_SEND_DATA, CD},
        {DG, E::Read, L2A_SEND_DISCONNECT, I},
        {CC, E::Read, L2A_SEND_CONNECT_ACK, CD},
        {I, E::Read, L2A_NONE, I},
        {CG, E::RxConnectAck, L2A_STOP_TIMER | L2A_NOTIFY_CONNECT, CD},
        // Collision (or a listening link): the telephone's request is confirmed.
        {CG, E::RxConnect, L2A_STOP_TIMER | L2A_NOTIFY_CONNECT, CC},
        {CG, E::RxDisconnect, L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, I},
        // Dropped without stopping the connect timer.
        {CG, E::RxData, L2A_DROP, CG},
        {CD, E::RxData, L2A_DELIVER, CD},
        {CD, E::RxDisconnect, L2A_NOTIFY_DISCONNECT, I},
        {CD, E::RxConnect, L2A_NONE, CD},
        {CD, E::RxConnectAck, L2A_NONE, CD},
        {I, E::RxData, L2A_NOT_ALLOWED, I},
        {O, E::RxConnectAck, L2A_NOT_ALLOWED, O},
        {DG, E::RxDisconnect, L2A_NOT_ALLOWED, DG},
        {CC, E::RxData, L2A_NOT_ALLOWED, CC},
        {O, E::Close, L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, I},
        {CG, E::Close, L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, DG},
        {CD, E::Close, L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, DG},
        {CC, E::Close, L2A_NOTIFY_DISCONNECT_IF_ASKED | L2A_CLOSE_QUEUES, DG},
        {DG, E::Close, L2A_NONE, DG},
        {I, E::Close, L2A_NONE, I},
        {O, E::ConnectTimer, L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, I},
        {CG, E::ConnectTimer, L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, I},
        {DG, E::ConnectTimer, L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, I},
        {CC, E::ConnectTimer, L2A_STOP_TIMER | L2A_NOTIFY_DISCONNECT, I},
        {CD, E::ConnectTimer, L2A_STOP_TIMER, CD},
        {I, E::ConnectTimer, L2A_STOP_TIMER, I},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << LinkL2StateName(c.state) << " event " << static_cast<int>(c.event));
        L2Step s = LinkL2Next(c.state, c.event);
        // Compared for equality, not as a mask, so an additional action fails the case too.
        EXPECT_EQ(s.actions, c.actions);
        EXPECT_EQ(s.next, c.next);
    }
}

TEST(LinkL2StateTable, StateNames) {
    EXPECT_STREQ(LinkL2StateName(LINKL2STATE_CONNECTCOLL), "ConnectColl");
    EXPECT_STREQ(LinkL2StateName(LINKL2STATE_IDLE), "Idle");
    // A number beyond the named states gives a null pointer, so callers must check before using
    // the text as a string.
    EXPECT_EQ(LinkL2StateName(6), nullptr);
}
