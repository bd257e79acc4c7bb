// The link server's port devices against the simulated telephone, both driven
// from this thread: CFile_IOFrame over a real pseudo-terminal, and CFile_IOUSB
// on the USB stand-in device.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "CarrierEnds.h"
#include "LinkL2Frame.h"
#include "Telephone.h"
#include "TempSession.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Large enough for the biggest data used here, a block with each of the 256 byte values.
constexpr unsigned kMaxFrame = 256 + L2_OVERHEAD;

Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

using tsim::testing::Carrier;

// Runs the server's port device and the telephone in one thread, in short turns. A test writes
// frames through the port, pumps until a condition holds and then compares what has gathered in
// rx. The telephone echoes data, so most answers are the sent frame itself.
class Line : public ::testing::TestWithParam<Carrier> {
protected:
    void SetUp() override {
        log.SetQuiet(true);
        phone.EchoAll();
        ASSERT_TRUE(ends.Open(kMaxFrame));
    }

    // Runs both ends until done() or 10 s; the frames the server end reads pile up in rx.
    bool PumpUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // One buffer serves all reads; each frame is copied into rx at its own length.
        Bytes buf(kMaxFrame);
        while (std::chrono::steady_clock::now() < until) {
            phone.RunOnce(1);
            io().TxSpace();
            while (unsigned n = io().Read(buf.data(), buf.size())) rx.emplace_back(buf.begin(), buf.begin() + n);
            // Tested after all waiting frames are read, so the condition sees everything that has
            // arrived in this round.
            if (done()) return true;
        }
        return false;
    }
    // Waits out a fixed time, for tests that must show that nothing comes. The clock is the
    // condition, so this returns true for any time below the 10 s limit of PumpUntil.
    bool PumpFor(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        return PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    bool Send(const Bytes& f) { return io().Write(f.data(), static_cast<unsigned>(f.size())) == f.size(); }
    // Sends a frame and waits for the next frame from the telephone.
    bool Exchange(const Bytes& f) {
        // Frames left from earlier steps would satisfy the wait at once, so they are dropped
        // before sending.
        rx.clear();
        return Send(f) && PumpUntil([&] { return !rx.empty(); });
    }
    void Connect(uint8_t service) {
        ASSERT_TRUE(Exchange(Frame(service, CTRL_CONNECT)));
        ASSERT_EQ(rx.front(), Frame(service, CTRL_CONNECT_ACK));
        ASSERT_EQ(phone.State(service), tsim::Telephone::LinkState::Connected);
    }

    PortDevice& io() { return ends.Device(); }

    plat::testing::TempSession session;
    tsim::testing::CarrierEnds ends{GetParam()};
    tsim::SimLog log;
    // Built from ends and log, so it has to follow both.
    tsim::Telephone phone{ends.Transport(), log};
    std::vector<Bytes> rx;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Carriers, Line, ::testing::Values(Carrier::Serial, Carrier::Usb), tsim::testing::CarrierName);

TEST_P(Line, ConnectEveryByteValueBothWaysDisconnect) {
    // The connect request of the examples, byte for byte.
    ASSERT_TRUE(Exchange({0x01, 0x01, 0xFE, 0x01, 0x01, 0x01}));
    // The confirmation differs from the request in CTRL, 1 to 2, and in the check byte after it.
    EXPECT_EQ(rx.front(), (Bytes{0x01, 0x01, 0xFE, 0x02, 0x02, 0x01}));

    Bytes all;
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(v));
    ASSERT_TRUE(Exchange(Frame(1, CTRL_DATA, all)));
    EXPECT_EQ(rx.front(), Frame(1, CTRL_DATA, all));

    // From the telephone unasked.
    rx.clear();
    // The reversed order keeps this block from being mistaken for the echo before it.
    Bytes rev(all.rbegin(), all.rend());
    ASSERT_TRUE(phone.SendData(1, rev.data(), rev.size()));
    ASSERT_TRUE(PumpUntil([&] { return !rx.empty(); }));
    EXPECT_EQ(rx.front(), Frame(1, CTRL_DATA, rev));

    ASSERT_TRUE(Send(Frame(1, CTRL_DISCONNECT)));
    // A disconnect is observed through the telephone's state; the test waits for no answering
    // frame.
    ASSERT_TRUE(PumpUntil([&] { return phone.State(1) == tsim::Telephone::LinkState::Idle; }));
    // No more data once disconnected.
    EXPECT_FALSE(phone.SendData(1, all.data(), 1));
}

TEST_P(Line, ServicesAreSeparate) {
    Connect(1);
    Connect(3);
    ASSERT_TRUE(Exchange(Frame(3, CTRL_DATA, {0x33})));
    EXPECT_EQ(rx.front(), Frame(3, CTRL_DATA, {0x33}));
    // Data of a service that is not connected gets no answer.
    ASSERT_TRUE(Send(Frame(2, CTRL_DATA, {0x22})));
    ASSERT_TRUE(Exchange(Frame(1, CTRL_DATA, {0x11})));
    // Order proves the silence: the data for service 2 was sent first, so an echo of it would have
    // come before this one and stood in the list.
    EXPECT_EQ(rx, (std::vector<Bytes>{Frame(1, CTRL_DATA, {0x11})}));
}

TEST_P(Line, TelephoneCallsAndCollides) {
    // Its own request for a link that listens; the server confirms.
    phone.Connect(4);
    ASSERT_TRUE(PumpUntil([&] { return !rx.empty(); }));
    EXPECT_EQ(rx.front(), Frame(4, CTRL_CONNECT));
    EXPECT_EQ(phone.State(4), tsim::Telephone::LinkState::Calling);
    ASSERT_TRUE(Send(Frame(4, CTRL_CONNECT_ACK)));
    ASSERT_TRUE(PumpUntil([&] { return phone.State(4) == tsim::Telephone::LinkState::Connected; }));

    // Both sides ask at once: the telephone confirms the server's request.
    rx.clear();
    phone.Connect(5);
    ASSERT_TRUE(Send(Frame(5, CTRL_CONNECT)));
    // The telephone's own request and its confirmation of the server's request both arrive. It is
    // then connected although the server never confirmed the telephone's request.
    ASSERT_TRUE(PumpUntil([&] { return rx.size() == 2; }));
    EXPECT_EQ(rx, (std::vector<Bytes>{Frame(5, CTRL_CONNECT), Frame(5, CTRL_CONNECT_ACK)}));
    EXPECT_EQ(phone.State(5), tsim::Telephone::LinkState::Connected);
}

TEST_P(Line, BadFramesFromTheServerAreDroppedAndTheLineGoesOn) {
    Connect(1);
    // Each row breaks one rule. The first has five bytes, one fewer than a connect request without
    // data.
    const Bytes bad[] = {
        {0x01, 0x01, 0xFE, 0x04, 0x09},              // too small
        {0x02, 0x01, 0xFE, 0x01, 0x02, 0x01},        // PROT 2
        {0x01, 0x01, 0xFE, 0x05, 0x05, 0x01},        // CTRL 5
        {0x01, 0x01, 0xFE, 0x04, 0x07, 0x00, 0x00},  // checksum
        {0x01, 0x01, 0x00, 0x04, 0x07, 0x0D, 0x00},  // SERVI
    };
    for (const Bytes& f : bad) ASSERT_TRUE(Send(f));
    ASSERT_TRUE(Exchange(Frame(1, CTRL_DATA, {0x42})));
    EXPECT_EQ(rx, (std::vector<Bytes>{Frame(1, CTRL_DATA, {0x42})}));
    // Each bad frame is counted once, and the good one after them is not.
    EXPECT_EQ(phone.Count().rxBad, 5u);
}

// Each fault spoils at most the exchange it hits; the next frame goes through.
TEST_P(Line, EveryFaultLeavesTheLineUsable) {
    // Lost means that no frame reaches the server, Damaged that one arrives but fails the frame
    // check, and Intact that the echo arrives unchanged, perhaps late or in pieces.
    enum Outcome { Lost, Damaged, Intact };
    struct Case {
        const char* fault;
        Outcome first;
    };
    const Case cases[] = {
        {"drop-tx", Lost},
        {"drop-rx", Lost},
        {"corrupt-byte", Damaged},
        {"corrupt-checksum", Damaged},
        {"silent 200", Lost},
        {"late 300", Intact},
        {"split 5 30", Intact},
        {"garbage", Intact},
        // Noise that holds a BEG: the frame after it must still arrive.
        {"garbage 00 A5 13 77", Intact},
        {"garbage A5 01 02 F1 41 D4", Intact},
    };
    Connect(1);
    uint8_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        tsim::Fault f;
        ASSERT_TRUE(tsim::ParseFault(c.fault, &f));
        phone.Inject(f);
        // The running number makes each frame unlike all earlier ones, so a belated echo from
        // another case cannot pass as this one. A5 is the BEG value, so the data itself also holds
        // one.
        const Bytes first{0xA5, ++n, 0xD4, 0xF1};
        rx.clear();
        ASSERT_TRUE(Send(Frame(1, CTRL_DATA, first)));
        // Frames that fail the layer-2 checks are what the link drops.
        auto valid = [&] {
            std::vector<Bytes> v;
            uint8_t ctrl;
            for (const Bytes& f : rx)
                if (L2FrameCheck(f.data(), f.size(), &ctrl) == L2Check::Ok) v.push_back(f);
            return v;
        };
        if (c.first == Intact) {
            ASSERT_TRUE(PumpUntil([&] { return !valid().empty(); }));
            EXPECT_EQ(valid(), (std::vector<Bytes>{Frame(1, CTRL_DATA, first)}));
        } else {
            // The absence of a frame can be shown only by waiting. 400 ms also outlasts the 200 ms
            // of silence, so the telephone is listening again before the next frame is sent.
            EXPECT_TRUE(PumpFor(400));
            EXPECT_TRUE(valid().empty());
            // The raw count separates the two failures: a damaged echo is still read as one frame,
            // a lost one leaves nothing.
            EXPECT_EQ(rx.size(), c.first == Damaged ? 1u : 0u);
        }
        const Bytes next{0x00, ++n, 0xFF};
        rx.clear();
        ASSERT_TRUE(Send(Frame(1, CTRL_DATA, next)));
        ASSERT_TRUE(PumpUntil([&] { return !valid().empty(); }));
        // The injected fault must be used up by now, so the next frame comes back unchanged and
        // alone.
        EXPECT_EQ(valid(), (std::vector<Bytes>{Frame(1, CTRL_DATA, next)}));
    }
}

TEST(FaultText, Parses) {
    struct Case {
        const char* text;
        bool ok;
        tsim::Fault::Kind kind;
        int count;
        int ms;
    };
    // A lone number is a count for the drop faults and a time for silent and late. split takes
    // both, so "split 2 5" is count 2 and 5 ms, and without numbers it falls back to 3 and 20.
    // silent has no default and is refused without a time.
    const Case cases[] = {
        {"drop-tx", true, tsim::Fault::DropTx, 1, 0},
        {"drop-rx 3", true, tsim::Fault::DropRx, 3, 0},
        {"silent 500", true, tsim::Fault::Silent, 1, 500},
        {"late 20", true, tsim::Fault::Late, 1, 20},
        {"split", true, tsim::Fault::Split, 3, 20},
        {"split 2 5", true, tsim::Fault::Split, 2, 5},
        {"silent", false, tsim::Fault::DropTx, 0, 0},
        {"drop-tx 0", false, tsim::Fault::DropTx, 0, 0},
        {"late -5", false, tsim::Fault::DropTx, 0, 0},
        {"explode", false, tsim::Fault::DropTx, 0, 0},
        {"", false, tsim::Fault::DropTx, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tsim::Fault f;
        ASSERT_EQ(tsim::ParseFault(c.text, &f), c.ok);
        // A refused text leaves nothing to compare; its other columns are fillers.
        if (!c.ok) continue;
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.ms, c.ms);
    }
    tsim::Fault g;
    // The noise bytes are read as hexadecimal, with one or two digits and in either case.
    ASSERT_TRUE(tsim::ParseFault("garbage 0 a5 FF", &g));
    EXPECT_EQ(g.bytes, (std::vector<uint8_t>{0x00, 0xA5, 0xFF}));
}
