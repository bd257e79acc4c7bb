// Whole downloads against the simulated telephone's download model, on a fake
// clock: the sample images end in the telephone's flash bank by bank with its
// new identity; repeats, a late ACK, the re-erase, REJECT, ERROR, a dropped
// link, the USB re-open and the checksum read-out.
#include <deque>

#include "DownloadModel.h"
#include "MachineHarness.h"

using namespace dwl_test;

namespace {

// The model as the far end of the fake connection. Its answers wait in a queue
// until the machine's step has ended, as the window messages of a real link do.
class ModelFixture : public MachineFixture {
protected:
    // Filled by the model's send callback, which can run while the machine is still inside the
    // call that sent the frame. Run hands over one entry at a time, so the machine is not entered
    // again from its own send.
    std::deque<Bytes> pending;
    // Drops the model has reported and Run has not yet passed on. Run looks here before it looks
    // at the answers and clears those, so nothing arrives after the link has gone.
    int pendingDrops = 0;
    tsim::DownloadModel phone{[this](const uint8_t* d, size_t n) { pending.emplace_back(d, d + n); },
                              [this] { ++pendingDrops; }, nullptr, [this] { return static_cast<int64_t>(view.now); }};

    void SetUp() override { Setup(CONNECTION_V24, 1); }
    // The USB test calls this a second time after SetUp. The link is then replaced, while the
    // model object stays and gets its identity again.
    void Setup(int type, int port) {
        link = std::make_unique<FakeLink>(type);
        // Bytes sent on a closed link are lost here, so a frame sent too early shows up as a
        // missing answer.
        link->toPhone = [this](const Bytes& b) {
            if (link->open) phone.OnMessage(b.data(), b.size());
        };
        Make(port);
        tsim::PhoneIdentity id;
        id.version = "V2.10";
        id.oemString = "Zarnu K600";
        phone.SetIdentity(id);
    }
    // Delivers answers and runs the clock until the panel is idle again (or a
    // bound of simulated time has passed).
    void Run(uint64_t maxMs = 3600 * 1000) {
        // The bound keeps a machine that never becomes idle from hanging the test: the loop then
        // ends at an hour of simulated time.
        const uint64_t end = view.now + maxMs;
        while (view.now < end) {
            if (pendingDrops > 0) {
                --pendingDrops;
                pending.clear();
                m->OnApplicationNotify(DL_DISCONNECT, 0);
                continue;
            }
            // One answer, then back to the top: what the machine does with it may bring a drop or
            // further answers, and those must be handled before the clock moves.
            if (!pending.empty()) {
                link->rx.push_back(pending.front());
                pending.pop_front();
                m->OnApplicationNotify(DL_DATA, 0);
                continue;
            }
            // DWL_ST_DFLT_POLLING counts as idle once the link is closed too; with the link still
            // open the loop goes on. DWL_ST_POLLING ends the run at once.
            if (m->m_nDwlState == DWL_ST_DFLT_POLLING || m->m_nDwlState == DWL_ST_POLLING) {
                if (!link->open || m->m_nDwlState == DWL_ST_POLLING) return;
            }
            // The clock jumps straight to the next event. IDT_T4 is left out as a target, so this
            // timer alone does not shorten the jump.
            uint64_t next = end;
            for (const auto& [id, t] : view.timers)
                if (id != IDT_T4) next = std::min(next, t.due);
            // A negative value means the model has nothing waiting. With the clock at 1000, a
            // timer due at 3000 and the model due in 500 ms, the next stop is 1500.
            const int due = phone.DueInMs();
            if (due >= 0) next = std::min(next, view.now + static_cast<uint64_t>(due));
            if (next == end && view.timers.empty()) return;
            Advance(next - view.now);
            phone.Poll();
        }
    }
    // Runs one download to its end, so a test can check the result on the next line. The model
    // hears of the new link before the machine gets its connect message.
    void Start() {
        m->OnStart();
        phone.OnLinkChange();
        m->OnApplicationNotify(DL_CONNECT, 0);
        Run();
    }
    // The telephone's flash holds the image, bank by bank.
    void ExpectFlashHoldsImage(const fwhex::Image& image) {
        for (int b = 0; b < dwl::BANK_COUNT; ++b) {
            SCOPED_TRACE(b);
            // A bank shorter than BANK_SIZE, or without data, is filled up with 0xFF, the value of
            // erased flash. Banks outside the image are therefore compared as well.
            Bytes want = image.banks[static_cast<size_t>(b)];
            want.resize(dwl::BANK_SIZE, 0xFF);
            const auto at = phone.Flash().begin() + static_cast<long>(b) * dwl::BANK_SIZE;
            // ASSERT leaves this helper at the first wrong bank, but the calling test goes on.
            ASSERT_TRUE(std::equal(want.begin(), want.end(), at)) << "bank " << b;
        }
    }
    // The image goes through hex text and the real loader, not straight into the machine. The name
    // has to be set before ToHex so that the text carries it. The returned image is what the flash
    // is compared with later.
    fwhex::Image LoadSample(int banks, int lastUsed = 32767) {
        fwhex::Image image = fwhex::Sample(banks, fwhex::SampleVersion(0, 0, "V3.00"), 21, lastUsed);
        image.name = "K600 Neu";
        const std::string hex = fwhex::ToHex(image);
        auto data = std::make_unique<dwl::CData>();
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_EQ(data->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size())),
                  1);
        Load(std::move(data));
        return image;
    }
    std::string Ending() const { return view.boxes.empty() ? std::string() : view.boxes.back().text; }
};

TEST_F(ModelFixture, SampleImagesEndInTheFlashWithTheNewIdentity) {
    struct Case {
        int banks;
        int lastUsed;
    };
    const Case cases[] = {{1, 32767}, {2, 32767}, {3, 1000}, {31, 32767}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.banks);
        // The cases share one fixture; an old success box would otherwise pass for the ending of
        // this case.
        view.boxes.clear();
        const fwhex::Image image = LoadSample(k.banks, k.lastUsed);
        Start();
        ASSERT_EQ(Ending(), "Der Download war erfolgreich.");
        ExpectFlashHoldsImage(image);
        CVersionInfo now;
        ASSERT_EQ(now.Parse(phone.VersionBlock()), 1);
        EXPECT_EQ(now.OemString, "K600 Neu");
        EXPECT_EQ(now.SerialNo, "123456789");
        EXPECT_EQ(phone.Count().framesRepeated, 0u);
        EXPECT_EQ(phone.DisplayText(), "100 %");
        EXPECT_EQ(view.position, 0) << "the panel is idle again";
        EXPECT_TRUE(view.startEnabled);
        // The download has given the telephone a new identity; this puts an old version back for
        // the next case.
        phone.SetIdentity(tsim::PhoneIdentity{.version = "V2.10"});
    }
}

TEST_F(ModelFixture, RepeatsAfterNakAndTimeOutAndALateAckStillGiveTheImage) {
    sw.m_bStatistics = true;
    const fwhex::Image image = LoadSample(2, 5000);
    phone.Inject({tsim::DownloadFault::NakFrame, 3});
    phone.Inject({tsim::DownloadFault::DropReply, 60});
    phone.Inject({tsim::DownloadFault::LateAck, 1, 2000});
    Start();
    ASSERT_EQ(Ending(), "Der Download war erfolgreich.");
    ExpectFlashHoldsImage(image);
    // Three faults go in, but the lost reply and the late ACK together may show just one time-out.
    EXPECT_EQ(view.naks, 1);
    EXPECT_EQ(view.timeouts, 1);
    EXPECT_GE(phone.Count().framesRepeated, 1u);
}

TEST_F(ModelFixture, ABadChecksumErasesTheSectorAndTheBanksGoAgain) {
    const fwhex::Image image = LoadSample(3, 2000);
    phone.Inject({tsim::DownloadFault::BadChecksum});
    Start();
    ASSERT_EQ(Ending(), "Der Download war erfolgreich.");
    // One bad checksum costs exactly one erase; the flash comparison below then proves that the
    // erased banks were written again.
    EXPECT_EQ(phone.Count().erases, 1u);
    ExpectFlashHoldsImage(image);
}

TEST_F(ModelFixture, RejectErrorAndADroppedLinkEndTheDownload) {
    struct Case {
        const char* what;
        tsim::DownloadFault fault;
        std::string shown;
    };
    const Case cases[] = {
        {"reject", {tsim::DownloadFault::Reject}, DwlString(61211)},
        {"error 5", {tsim::DownloadFault::Error, 1, 0, 5}, std::string(DwlString(61223)) + " 09 05"},
        {"link drops", {tsim::DownloadFault::DropLink, 40}, DwlString(61210)},
    };
    // Loaded once for all cases, so each failed download must leave the firmware usable for the
    // next start.
    LoadSample(1, 9000);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view.boxes.clear();
        // The steps of Start are written out because the fault has to go in between the connect
        // message and Run.
        m->OnStart();
        phone.OnLinkChange();
        m->OnApplicationNotify(DL_CONNECT, 0);
        phone.Inject(k.fault);
        Run();
        EXPECT_EQ(m->m_nDwlState, DWL_ST_DFLT_POLLING);
        EXPECT_EQ(Ending(), k.shown);
        EXPECT_EQ(phone.Count().completed, 0u);
    }
}

TEST_F(ModelFixture, UsbReopensTheLinkAfterTheConfirmation) {
    Setup(CONNECTION_USB, DWL_PORT_USB);
    const fwhex::Image image = LoadSample(2, 700);
    link->toPhone = [this](const Bytes& b) {
        if (link->open) phone.OnMessage(b.data(), b.size());
    };
    // Taken after loading, so that the difference counts the closes of this download alone.
    const int closesBefore = link->closes;
    Start();
    ASSERT_EQ(Ending(), "Der Download war erfolgreich.");
    ExpectFlashHoldsImage(image);
    EXPECT_EQ(link->opens.size(), 2u) << "the start and the re-open";
    EXPECT_EQ(link->opens.back(), (std::pair<int, int>{10, 3}));
    EXPECT_GE(link->closes - closesBefore, 2) << "the program's close, then the end";
    EXPECT_EQ(phone.Count().requests, 2u);
}

TEST_F(ModelFixture, TheChecksumReadOutShowsTheTelephonesSums) {
    sw.m_bChecksum = true;
    const fwhex::Image image = LoadSample(1, 100);
    Start();
    ASSERT_EQ(Ending(), "Der Download war erfolgreich.");
    // The sums appear under pass 0 and bank numbers from 1. An erased bank adds up to 255 * 32768
    // = 0x7F8000, of which the low 16 bits, 0x8000, are shown. All 32 banks show it, so the
    // read-out comes before the first frame is written.
    for (int bank = 0; bank < 32; ++bank)
        EXPECT_EQ(view.checksums[std::make_pair(0, bank + 1)], 0xFFFFu & (0xFFu * 32768u)) << bank;
    // The second download's read-out sees the first one's bank 0.
    Start();
    EXPECT_EQ(view.checksums[std::make_pair(1, 1)], phone.BankChecksum(0));
    EXPECT_EQ(m->m_nPass, 2);
}

}  // namespace
