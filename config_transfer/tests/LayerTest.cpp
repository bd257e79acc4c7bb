// The layer base: passing down and up, open and close rules, the registry of
// eight timer slots and the timer callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CLayerPP.h"
#include "TraceCapture.h"
#include "TransferRig.h"

namespace {
// The one peer shared by the fake library and the tests. It outlives each test, so whatever a test
// leaves in it remains until something resets it.
FakeTavrixPeer g_peer;
}
// Defined outside the unnamed namespace so that other test sources can link to it; the C function
// below returns the same object to the fake library's exports.
FakeTavrixPeer& Peer() {
    return g_peer;
}
extern "C" FakeTavrixPeer* FakeTavrix_Peer() {
    return &g_peer;
}

namespace {

// A layer that writes down what reaches it.
class Probe : public CLayerPP {
public:
    // The log is borrowed and has to outlive the probe, which may still write to it.
    explicit Probe(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    const char* GetName() const override { return "Probe"; }
    int Open(int id) override {
        m_log->push_back(m_name + " Open");
        // A probe without a layer below acts as the bottom one and answers with openResult. It
        // does not go through the base there, so its m_bOpened stays unset.
        return m_pDown ? CLayerPP::Open(id) : openResult;
    }
    int Close(int id) override {
        m_log->push_back(m_name + " Close");
        // The base runs in both cases, since it does the actual closing and passes the call down;
        // only the result is replaced for the bottom probe.
        const int rc = CLayerPP::Close(id);
        return m_pDown ? rc : 1;
    }
    int OnRx(int ind, int id, int a, int b) override {
        m_log->push_back(m_name + " OnRx " + std::to_string(ind));
        return CLayerPP::OnRx(ind, id, a, b);
    }
    int Read(uint8_t*, int len, int) override { return len; }
    int Write(const uint8_t*, int len, int) override { return len; }
    using CLayerPP::StartTimer;
    using CLayerPP::StopTimer;
    int openResult = 1;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

struct Stack : ::testing::Test {
    // Declared before the probes, so it is built first and destroyed last, while both hold its
    // address.
    std::vector<std::string> log;
    Probe lower{&log, "lower"};
    Probe upper{&log, "upper"};
    void SetUp() override { lower.LinkUp(&upper, 0); }
};

// The qualified calls skip the upper probe's own logging, so the log shows just what was passed
// down. Closing a closed layer succeeds without reaching the lower one, and a second open is
// refused the same way.
TEST_F(Stack, OpenPassesDownOnceAndCloseOnlyWhenOpened) {
    EXPECT_EQ(upper.CLayerPP::Close(-1), 1) << "closing a closed layer";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(upper.CLayerPP::Open(-1), 1);
    EXPECT_EQ(upper.GetStatus(-1), IND_DISCONNECT);
    EXPECT_EQ(upper.CLayerPP::Open(-1), 0) << "already opened";
    EXPECT_EQ(log, (std::vector<std::string>{"lower Open"}));
    EXPECT_EQ(upper.CLayerPP::Close(-1), 1);
    EXPECT_EQ(upper.GetStatus(-1), IND_CLOSED);
    EXPECT_EQ(log.back(), "lower Close");
}

TEST_F(Stack, FailedOpenBelowLeavesTheLayerClosed) {
    lower.openResult = 0;
    EXPECT_EQ(upper.CLayerPP::Open(-1), 0);
    EXPECT_EQ(upper.m_bOpened, 0);
    Probe alone(&log, "alone");
    EXPECT_EQ(alone.CLayerPP::Open(-1), 0) << "no layer below";
}

TEST_F(Stack, IndicationsGoUpAndDisconnectReachesTheUpperLayerBeforeTheClose) {
    upper.CLayerPP::Open(-1);
    // Set by hand because the lower probe was opened as a bottom layer and never marked itself
    // open; without it the later close would find nothing to do.
    lower.m_bOpened = 1;
    log.clear();
    lower.CLayerPP::OnRx(IND_CONNECT, -1, 0, 0);
    EXPECT_EQ(lower.GetStatus(-1), IND_CONNECT);
    lower.CLayerPP::OnRx(IND_DATA, -1, 0, 0);
    lower.CLayerPP::OnRx(0x1234, -1, 0, 0);
    lower.CLayerPP::OnRx(IND_DISCONNECT, -1, 0, 0);
    // The upper layer hears of the disconnect (and closes the stack) before
    // the lower layer closes itself.
    EXPECT_EQ(log, (std::vector<std::string>{"upper OnRx 3584", "upper OnRx 256", "upper OnRx 4660", "upper OnRx 3840",
                                             "upper Close", "lower Close", "lower Close"}));
    EXPECT_EQ(lower.GetStatus(-1), IND_CLOSED);
}

TEST_F(Stack, ReadAndWriteOnlyWhileConnected) {
    uint8_t buf[4] = {};
    EXPECT_EQ(upper.CLayerPP::Read(buf, 4, -1), 0);
    EXPECT_EQ(upper.CLayerPP::Write(buf, 4, -1), 0);
    // Set directly, as only the connected flag matters here and no connect indication is sent.
    upper.m_bConnected = 1;
    EXPECT_EQ(upper.CLayerPP::Read(buf, 4, -1), 4);
    EXPECT_EQ(upper.CLayerPP::Write(buf, 3, -1), 3);
}

TEST_F(Stack, UnlinkBreaksBothLinksAndWorksWithoutLinks) {
    EXPECT_EQ(upper.m_pDown, &lower);
    EXPECT_EQ(lower.Unlink(), 1);
    EXPECT_EQ(upper.m_pDown, nullptr);
    EXPECT_EQ(lower.m_pUp, nullptr);
    EXPECT_EQ(lower.Unlink(), 1);
}

// A layer's slot number doubles as its timer id, so there are only as many timers as slots. The
// ninth layer still works: starting and stopping its timer report success but arm nothing.
TEST(LayerRegistry, EightSlotsAreTheTimerIdsANinthLayerHasNoTimer) {
    FakeTimers timers;
    CLayerPP::SetTimerHost(&timers);
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Probe>> layers;
    for (int i = 0; i < 9; ++i) layers.push_back(std::make_unique<Probe>(&log, "p"));
    // Holds only if no layer from an earlier test is still alive, because new layers take the
    // lowest free slot.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(layers[size_t(i)]->Slot(), i);
    Probe& ninth = *layers[8];
    EXPECT_EQ(ninth.Slot(), -1);
    EXPECT_EQ(ninth.StartTimer(100), 1);
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_EQ(ninth.StopTimer(), 1);
    layers[3]->StartTimer(250);
    EXPECT_EQ(timers.armed, (std::map<unsigned, unsigned>{{3u, 250u}}));
    // A freed slot is taken by the next layer.
    layers[3].reset();
    EXPECT_TRUE(timers.armed.empty()) << "destruction stops the timer";
    Probe next(&log, "n");
    EXPECT_EQ(next.Slot(), 3);
    // The layers go before the host is taken away, since destroying a layer stops its timer
    // through that host. The host is a local object and must not stay registered after the test.
    layers.clear();
    CLayerPP::SetTimerHost(nullptr);
}

TEST(LayerTrace, TextsCarryTheLayerNameAndTimerProcReportsAnEmptySlot) {
    TRACE_OF(trace, [] {
        CData_All doc;
        CLayerPP_Data data(&doc, 0, 2000, 2000, 5);
        data.CLayerPP::Open(-1);
        // Only one slot is in use, so timer id 5 belongs to no layer. The callback must report it
        // and dump the registry instead of calling through an empty slot.
        CLayerPP::TimerProc(0, 0x0113, 5, 0);
    });
    EXPECT_NE(trace.find("CLayerPP: CLayerPP_Data Open() No down Layer!\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CLayerPP: TimerProc() invalid idEvent!\r\n"), std::string::npos);
    EXPECT_NE(trace.find("CLayerPP: 0x00000005\r\n"), std::string::npos);
    EXPECT_NE(trace.find("CLst_Ptr: "), std::string::npos) << "registry dump";
}

}  // namespace
