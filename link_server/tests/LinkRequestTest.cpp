/*
 * Covers the fixed 540-byte request that clients send and the table that turns numeric handles
 * into links. Requests are serialized, inspected at their byte offsets and parsed back, including
 * wrong sizes, overlong texts and the optional deadline. The table tests follow a handle from Add
 * to its removal, then use a second thread to show that removal waits for calls still using the
 * link. Both work on the one process-wide table, so entries can outlast a test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LinkHandleTable.h"
#include "LinkRequest.h"

TEST(LinkRequest, BytesAtTheirOffsetsLittleEndian) {
    LinkRequest r;
    r.bCmd = LinkRequest::LISTEN;
    r.bService = 0x07;
    r.bCom = 0x02;
    r.lParam = 0x11223344;
    r.hWnd = 0xA1B2C3D4;
    r.SetApp("/usr/bin/K600Cf");
    r.SetParam("0301234");
    r.iParam = -2;
    auto b = r.Serialize();
    // The later checks index up to byte 539, so a wrong size has to stop the test here. Each text
    // takes 261 bytes, 260 characters and a terminator: 12 + 261 = 273 for the second, which ends
    // before 534.
    ASSERT_EQ(b.size(), 540u);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0x07);
    EXPECT_EQ(b[3], 0x02);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 8), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 12), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12])), "/usr/bin/K600Cf");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[273])), "0301234");
    EXPECT_EQ(b[272], 0);  // terminators
    EXPECT_EQ(b[533], 0);
    // -2 is FFFFFFFE in two's complement, so its low byte FE comes first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 536, b.end()), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));

    LinkRequest back;
    ASSERT_TRUE(LinkRequest::Parse(b.data(), b.size(), &back));
    EXPECT_EQ(back.bCmd, r.bCmd);
    EXPECT_EQ(back.bService, r.bService);
    EXPECT_EQ(back.bCom, r.bCom);
    EXPECT_EQ(back.lParam, r.lParam);
    EXPECT_EQ(back.hWnd, r.hWnd);
    EXPECT_STREQ(back.szApp, r.szApp);
    EXPECT_STREQ(back.szParam, r.szParam);
    EXPECT_EQ(back.iParam, -2);
}

TEST(LinkRequest, OnlyExactlyItsSizeIsTaken) {
    std::vector<uint8_t> bytes(600, 0);
    // With a valid command in place, the length alone decides between the refused calls and the
    // accepted one.
    bytes[0] = LinkRequest::CONNECT;
    for (std::size_t len : {0u, 1u, 539u, 541u, 600u}) {
        SCOPED_TRACE(len);
        LinkRequest r;
        r.bCmd = 9;
        EXPECT_FALSE(LinkRequest::Parse(bytes.data(), len, &r));
        EXPECT_EQ(r.bCmd, 9);  // untouched
    }
    LinkRequest r;
    EXPECT_TRUE(LinkRequest::Parse(bytes.data(), 540, &r));
    EXPECT_FALSE(LinkRequest::Parse(nullptr, 540, &r));
}

TEST(LinkRequest, TextsAreCutAndTerminated) {
    // Texts without terminator in what arrives: taken up to 260 characters.
    std::vector<uint8_t> bytes(540, 'A');
    LinkRequest r;
    ASSERT_TRUE(LinkRequest::Parse(bytes.data(), bytes.size(), &r));
    EXPECT_EQ(std::strlen(r.szApp), 260u);
    EXPECT_EQ(std::strlen(r.szParam), 260u);

    std::string longText(400, 'x');
    r.SetApp(longText.c_str());
    // Null is accepted and empties the text, replacing the 260 letters parsed above.
    r.SetParam(nullptr);
    EXPECT_EQ(std::string(r.szApp), std::string(260, 'x'));
    EXPECT_STREQ(r.szParam, "");
    auto b = r.Serialize();
    EXPECT_EQ(b[272], 0);
}

TEST(LinkRequest, DeadlineTravelsInTheSpareBytesAndTellsALateRequest) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point t = Clock::now();
    LinkRequest r;
    r.bCmd = LinkRequest::CONNECT;
    r.SetDeadline(t);
    auto b = r.Serialize();
    EXPECT_EQ(b[1], LinkRequest::FLAG_DEADLINE);
    // The deadline occupies two bytes between the second text and iParam, low byte first.
    EXPECT_EQ(b[534] | (b[535] << 8), r.wDeadline);
    LinkRequest back;
    ASSERT_TRUE(LinkRequest::Parse(b.data(), b.size(), &back));
    EXPECT_EQ(back.bFlags, LinkRequest::FLAG_DEADLINE);
    EXPECT_EQ(back.wDeadline, r.wDeadline);

    struct Case {
        const char* name;
        milliseconds now;  // relative to the deadline
        bool past;
    };
    // A 16-bit deadline in coarse units must still tell early from late over a wide span, from 5 s
    // before to ten minutes after. The early case near the deadline stays two units away, which
    // leaves room for rounding to a unit.
    const Case cases[] = {
        {"well before", milliseconds(-5000), false},
        {"just before its unit", milliseconds(-2 * int(LinkRequest::DEADLINE_UNIT_MS)), false},
        {"at the deadline", milliseconds(0), true},
        {"the server stopped for 6 s", milliseconds(6000), true},
        {"ten minutes late", milliseconds(600000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(back.PastDeadline(t + c.now), c.past);
    }

    // Requests of clients that set no deadline: whatever the spare bytes hold.
    b[1] = 0;
    // Without the flag these bytes must be ignored: wDeadline reads 0, not 0x3412, and replaces
    // the value from the earlier Parse.
    b[534] = 0x12;
    b[535] = 0x34;
    ASSERT_TRUE(LinkRequest::Parse(b.data(), b.size(), &back));
    EXPECT_EQ(back.wDeadline, 0);
    EXPECT_FALSE(back.PastDeadline(t + milliseconds(600000)));
    LinkRequest none;
    auto nb = none.Serialize();
    EXPECT_EQ(nb[1], 0);
    EXPECT_EQ(nb[534], 0);
    EXPECT_EQ(nb[535], 0);
}

TEST(LinkHandleTable, HandlesAreLiveUntilTakenAndNeverZero) {
    LinkHandleTable& t = LinkHandleTable::Instance();
    // Made-up addresses serve as links because the table only stores and compares them here;
    // nothing may dereference them.
    auto* a = reinterpret_cast<CLink_Tavrix*>(0x1000);
    auto* b = reinterpret_cast<CLink_Tavrix*>(0x2000);
    std::uint32_t ha = t.Add(a);
    std::uint32_t hb = t.Add(b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(t.Find(ha), a);
    EXPECT_EQ(t.Take(ha), a);
    EXPECT_EQ(t.Take(ha), nullptr);  // a second close
    EXPECT_EQ(t.Find(ha), nullptr);  // a stale handle
    EXPECT_EQ(t.Find(0), nullptr);
    // Forget removes an entry only if handle and link belong together, so a mismatched pair can't
    // remove another link's handle.
    t.Forget(hb, a);  // not its link: stays
    EXPECT_EQ(t.Find(hb), b);
    t.Forget(hb, b);
    EXPECT_EQ(t.Find(hb), nullptr);
    EXPECT_NE(t.Add(a), ha);  // not handed out again soon
}

TEST(LinkHandleTable, TakeWaitsForTheCallsThatHoldTheLink) {
    LinkHandleTable& t = LinkHandleTable::Instance();
    auto* a = reinterpret_cast<CLink_Tavrix*>(0x3000);
    const std::uint32_t h = t.Add(a);
    t.Publish(h);
    int listed = 0;
    // Counts matches with this link only, since the shared table may hold others. The lambda takes
    // the address and never touches the object.
    t.ForEach([&](CLink_Tavrix& l) { listed += &l == a; });
    EXPECT_EQ(listed, 1);
    std::atomic<bool> taken{false};
    // Declared outside the block because the join must come after the hold is released; joining
    // inside would wait for a Take that is itself waiting.
    std::thread closer;
    {
        LinkHandleTable::Hold held = t.Use(h);
        ASSERT_EQ(held.get(), a);
        closer = std::thread([&] {
            EXPECT_EQ(t.Take(h), a);
            taken = true;
        });
        // The handle is gone for new calls at once, the link stays while held.
        while (t.Find(h) != nullptr) std::this_thread::yield();
        EXPECT_FALSE(t.Use(h));
        // Gives a Take that fails to wait the time to return and set the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(taken) << "taken while a call still held it";
    }
    closer.join();
    EXPECT_TRUE(taken);
    int seen = 0;
    t.ForEach([&](CLink_Tavrix& l) { seen += &l == a; });
    EXPECT_EQ(seen, 0);
}
