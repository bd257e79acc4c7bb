// The simulated telephone's download side, driven in-process as the download
// program drives it.
#include "DownloadModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;
using tsim::DownloadFault;
using tsim::DownloadModel;

// Drives one model by hand in a single thread: the first callback copies each answer into out, the
// second counts link drops, and the last reads now as the clock. No test here sleeps; time moves
// when a test changes now and calls Poll.
class Phone : public ::testing::Test {
protected:
    // The callbacks capture this and touch out, drops and now. Those members are declared before
    // model, so they exist before the model is built and are destroyed after it; keep model last.
    Phone()
        : model([this](const uint8_t* d, size_t n) { out.emplace_back(d, d + n); }, [this] { ++drops; }, nullptr,
                [this] { return now; }) {}

    // Sends one message and returns the answers it caused.
    std::vector<Bytes> Send(const Bytes& msg) {
        // Clearing first limits the result to what this message caused. An answer that falls due
        // later arrives in out through Poll, and the tests then read out directly.
        out.clear();
        model.OnMessage(msg.data(), msg.size());
        return out;
    }
    Bytes One(const Bytes& msg) {
        auto r = Send(msg);
        // Anything but exactly one answer becomes a marker with the count, so silence gives EE 00
        // and two answers give EE 02. No expected answer here looks like that, and a failure shows
        // how many came.
        return r.size() == 1 ? r[0] : Bytes{0xEE, uint8_t(r.size())};
    }
    // A data frame is code 04, bank, sequence number, length and data. The length is a single
    // byte, so data must stay at or below 255 bytes; the largest frame used here has 116.
    static Bytes Frame(uint8_t bank, uint8_t seq, const Bytes& data) {
        Bytes f{0x04, bank, seq, uint8_t(data.size())};
        f.insert(f.end(), data.begin(), data.end());
        return f;
    }
    // Request of the banks, the confirmation and the whole erase up to GO.
    void StartDownload(const Bytes& banks) {
        // For banks 0 and 1 the request becomes 00 02 00 01 04 00 00 00 01: the code, the number
        // of banks, the banks, then five closing bytes.
        Bytes req{0x00, uint8_t(banks.size())};
        req.insert(req.end(), banks.begin(), banks.end());
        req.insert(req.end(), {0x04, 0, 0, 0, 1});
        // A failed ASSERT returns from this helper alone, and the calling test goes on.
        ASSERT_EQ(One(req), Bytes{0x02});
        ASSERT_EQ(One({0x05}), (Bytes{0x11, 4}));  // first erase step: the number of steps
        // The erase advances one answer for each 05 sent. After the step count come 11 01 to 11
        // 04, so with the final GO the whole erase takes six 05 messages.
        for (uint8_t i = 1; i <= 4; ++i) ASSERT_EQ(One({0x05}), (Bytes{0x11, i}));
        ASSERT_EQ(One({0x05}), Bytes{0x03});
    }
    // The flash is one flat array of 32768-byte banks, so offset 55 of bank 1 is index 32823.
    uint8_t FlashAt(int bank, int offset) const { return model.Flash()[size_t(bank) * 32768 + size_t(offset)]; }

    int64_t now = 1000;
    int drops = 0;
    std::vector<Bytes> out;
    DownloadModel model;
};

// The step of 7 shares no factor with 256, so values repeat only after 256 bytes and a shifted
// frame shows up. Seed 1 gives 1, 8, 15; another seed differs at every position.
Bytes Data(size_t n, uint8_t seed) {
    Bytes d(n);
    for (size_t i = 0; i < n; ++i) d[i] = uint8_t(seed + i * 7);
    return d;
}

}  // namespace

TEST_F(Phone, AnswersTheVersionRequestWithItsIdentity) {
    const Bytes block = One({0x10, 0x00});
    ASSERT_GE(block.size(), 16u);
    EXPECT_EQ((Bytes{block[0], block[1], block[2], block[3], block[4], block[5]}),
              (Bytes{0x10, 0x01, 0x00, 0x00, 0x00, 0x09}));  // a nine-digit serial number
    tsim::PhoneIdentity other;
    other.phoneType = 16;
    other.oemType = 2;
    model.SetIdentity(other);
    const Bytes b2 = One({0x10, 0x00});
    EXPECT_EQ(b2[2], 16);
    EXPECT_EQ(b2[3], 2);
    // 16 leading bytes and parts of 9, 5, 11 and 10 bytes make 51. Changing the two types leaves
    // the length alone.
    EXPECT_EQ(b2.size(), 16u + 9 + 5 + 11 + 10);
}

TEST_F(Phone, WholeDownload) {
    StartDownload({0, 1});
    const Bytes a = Data(116, 1), b = Data(116, 2), c = Data(56, 3);
    EXPECT_EQ(One({0x14, 0x04, '0', '0', ' ', '%'}), Bytes{0x05});
    EXPECT_EQ(model.DisplayText(), "00 %");
    EXPECT_EQ(One(Frame(0, 0, a)), Bytes{0x05});
    EXPECT_EQ(One(Frame(0, 1, b)), Bytes{0x05});
    EXPECT_EQ(One(Frame(0, 1, b)), Bytes{0x05});  // a repeat: acknowledged, not written again
    EXPECT_EQ(One(Frame(1, 2, c)), Bytes{0x05});  // next bank starts at its offset 0
    EXPECT_EQ(FlashAt(0, 0), a[0]);
    // Frames carry no offset: b lands at 116 because a filled the 116 bytes before it. The repeat
    // must not move that position, so offset 232 is still erased.
    EXPECT_EQ(FlashAt(0, 116), b[0]);
    EXPECT_EQ(FlashAt(0, 232), 0xFF);
    EXPECT_EQ(FlashAt(1, 55), c[55]);
    EXPECT_EQ(model.Count().framesWritten, 3u);
    EXPECT_EQ(model.Count().framesRepeated, 1u);

    // The checksum covers the whole bank, including the 32536 erased bytes at 255 each. The answer
    // carries the low 16 bits of the sum, high byte first.
    unsigned sum = 0;
    for (uint8_t v : a) sum += v;
    for (uint8_t v : b) sum += v;
    sum += 255u * (32768 - 232);
    EXPECT_EQ(One({0x12, 0x00}), (Bytes{0x13, uint8_t(sum >> 8), uint8_t(sum)}));

    // The version answer starts with 10 01, which is also the head of a version write, so the
    // block can be changed and sent straight back.
    Bytes write = One({0x10, 0x00});
    write.back() = 0x07;  // another database version
    EXPECT_EQ(One(write), Bytes{0x05});
    EXPECT_EQ(One({0x10, 0x00}), write);  // the new identity

    int completed = 0;
    model.onCompleted = [&] { ++completed; };
    EXPECT_EQ(One({0x07}), Bytes{0x08});
    EXPECT_EQ(completed, 1);
}

TEST_F(Phone, SectorEraseStartsTheSectorsBanksAgain) {
    StartDownload({0, 1, 2});
    const Bytes a = Data(116, 1);
    // The bank number doubles as the sequence number here, because numbering runs on across banks:
    // 0, 1, 2, and then 3 after the sector erase.
    for (uint8_t bank = 0; bank < 3; ++bank) ASSERT_EQ(One(Frame(bank, bank, a)), Bytes{0x05});
    // Sector 0 spans banks 0 and 1, so one erase clears both and leaves bank 2 as written.
    EXPECT_EQ(One({0x15, 0x00}), Bytes{0x03});
    EXPECT_EQ(FlashAt(0, 0), 0xFF);
    EXPECT_EQ(FlashAt(1, 0), 0xFF);
    EXPECT_EQ(FlashAt(2, 0), a[0]);
    const Bytes d = Data(116, 9);
    EXPECT_EQ(One(Frame(1, 3, d)), Bytes{0x05});
    EXPECT_EQ(FlashAt(1, 0), d[0]);  // at frame 0 of the bank again
    // The erase that opened the download is not part of this count.
    EXPECT_EQ(model.Count().erases, 1u);
}

TEST_F(Phone, MalformedAndUnexpectedMessages) {
    struct Case {
        const char* name;
        Bytes msg;
        std::vector<Bytes> answers;
    };
    // Two outcomes are expected: silence or a single 06. All cases share one phone on which no
    // download was started, so a case that changed its state could upset those after it. Bank 32
    // is the first number past the last bank, 31.
    const Case cases[] = {
        {"empty block", {}, {}},
        {"keep-alive", {0xFF}, {}},
        {"ack outside the erase", {0x05}, {}},
        {"frame before the erase", Frame(0, 0, Data(4, 1)), {{0x06}}},
        {"request too short", {0x00, 0x01, 0x00}, {{0x06}}},
        {"request length wrong", {0x00, 0x02, 0x00, 0x04, 0, 0, 0, 1}, {{0x06}}},
        {"request bank 32", {0x00, 0x01, 0x20, 0x04, 0, 0, 0, 1}, {{0x06}}},
        {"checksum of bank 32", {0x12, 0x20}, {{0x06}}},
        {"erase before a download", {0x15, 0x00}, {{0x06}}},
        {"version write cut short", {0x10, 0x01, 0x00}, {{0x06}}},
        {"one byte 10", {0x10}, {{0x06}}},
        {"unknown code", {0x42}, {{0x06}}},
        {"display length wrong", {0x14, 0x05, '0'}, {{0x06}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Send is used instead of One so that silence can be compared as an empty list.
        EXPECT_EQ(Send(c.msg), c.answers);
    }
}

TEST_F(Phone, FrameFaults) {
    StartDownload({0});
    const Bytes a = Data(116, 1), b = Data(116, 2);
    // The count picks which frame is hit, counting from the injection: with 2, the first passes
    // and the second is refused.
    model.Inject({DownloadFault::NakFrame, 2});
    EXPECT_EQ(One(Frame(0, 0, a)), Bytes{0x05});
    EXPECT_EQ(One(Frame(0, 1, b)), Bytes{0x06});  // the second frame from now
    EXPECT_EQ(FlashAt(0, 116), 0xFF);
    // A refused frame was not written, so the same sequence number counts as new data here and not
    // as a repeat.
    EXPECT_EQ(One(Frame(0, 1, b)), Bytes{0x05});  // the repeat is written
    EXPECT_EQ(FlashAt(0, 116), b[0]);

    model.Inject({DownloadFault::LateAck, 1, 500});
    EXPECT_TRUE(Send(Frame(0, 2, a)).empty());
    EXPECT_EQ(model.DueInMs(), 500);
    // Both sides of the limit are tested: after 499 ms Poll sends nothing, at exactly 500 ms it
    // sends the held acknowledgement.
    now += 499;
    model.Poll();
    EXPECT_TRUE(out.empty());
    now += 1;
    model.Poll();
    EXPECT_EQ(out, std::vector<Bytes>{{0x05}});

    model.Inject({DownloadFault::DropLink, 2});
    EXPECT_EQ(One(Frame(0, 3, a)), Bytes{0x05});
    // The dropped link shows in two ways: no answer comes, and the drop callback runs once.
    EXPECT_TRUE(Send(Frame(0, 4, a)).empty());
    EXPECT_EQ(drops, 1);
}

TEST_F(Phone, AnswerFaults) {
    const Bytes req{0x00, 0x01, 0x00, 0x04, 0, 0, 0, 1};
    model.Inject({DownloadFault::Reject});
    EXPECT_EQ(One(req), Bytes{0x01});
    model.Inject({DownloadFault::DropReply, 2});
    // A rejection is used up by one request, so this one is accepted. It is also the first of the
    // two that the new fault counts, so the next goes unanswered and the third is normal again.
    EXPECT_EQ(One(req), Bytes{0x02});
    EXPECT_TRUE(Send(req).empty());
    EXPECT_EQ(One(req), Bytes{0x02});
    DownloadFault error;
    error.kind = DownloadFault::Error;
    error.code = 4;
    model.Inject(error);
    // The keep-alive must not use up the pending error, which still hits the version request after
    // it.
    EXPECT_TRUE(Send({0xFF}).empty());  // keep-alives are never answered
    EXPECT_EQ(One({0x10, 0x00}), (Bytes{0x09, 0x04}));
    model.Inject({DownloadFault::BadChecksum});
    // 255 * 32768 is 8355840, whose low 16 bits are 8000 hex. The spoiled answer is therefore 13
    // 80 01 and the true one 13 80 00. Bank 5 reads as erased without any download.
    const uint16_t erased = uint16_t(255u * 32768u);
    EXPECT_EQ(One({0x12, 0x05}), (Bytes{0x13, uint8_t((erased + 1) >> 8), uint8_t(erased + 1)}));
    EXPECT_EQ(One({0x12, 0x05}), (Bytes{0x13, uint8_t(erased >> 8), uint8_t(erased)}));  // once
}

TEST_F(Phone, LinkChangeForgetsTheDownloadButNotTheFlash) {
    StartDownload({0});
    const Bytes a = Data(116, 1);
    ASSERT_EQ(One(Frame(0, 0, a)), Bytes{0x05});
    model.OnLinkChange();
    // The link change ended the download, so the next frame is refused as it would be before an
    // erase, while the bytes already written stay.
    EXPECT_EQ(One(Frame(0, 1, a)), Bytes{0x06});
    EXPECT_EQ(FlashAt(0, 0), a[0]);
    // As on USB: confirmed, then the request again over the new link.
    const Bytes req{0x00, 0x01, 0x00, 0x04, 0, 0, 0, 1};
    EXPECT_EQ(One(req), Bytes{0x02});
    model.OnLinkChange();
    StartDownload({0});
    EXPECT_EQ(FlashAt(0, 0), 0xFF);  // erased
}

TEST_F(Phone, SavesItsFlash) {
    StartDownload({0});
    ASSERT_EQ(One(Frame(0, 0, Data(116, 5))), Bytes{0x05});
    // mkdtemp replaces the six X characters in place, so the template must be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/tsim-flash-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    ASSERT_TRUE(model.SaveFlash((dir / "flash.bin").string()));
    std::ifstream in(dir / "flash.bin", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, model.Flash());
    EXPECT_FALSE(model.SaveFlash((dir / "no" / "such").string()));
    std::filesystem::remove_all(dir);
}

TEST(DownloadFaults, Parse) {
    struct Case {
        const char* text;
        bool ok;
        DownloadFault::Kind kind;
        int count, ms, code;
    };
    // What the number means depends on the word: a count for most, a code for error, milliseconds
    // for late-ack. Some words take a default count of 1, but error and drop-link are refused
    // without a number. 300 is refused as an error code.
    const Case cases[] = {
        {"drop-reply", true, DownloadFault::DropReply, 1, 0, 0},
        {"drop-reply 3", true, DownloadFault::DropReply, 3, 0, 0},
        {"nak-frame 5", true, DownloadFault::NakFrame, 5, 0, 0},
        {"bad-checksum", true, DownloadFault::BadChecksum, 1, 0, 0},
        {"reject", true, DownloadFault::Reject, 1, 0, 0},
        {"error 2", true, DownloadFault::Error, 1, 0, 2},
        {"drop-link 10", true, DownloadFault::DropLink, 10, 0, 0},
        {"late-ack 4000", true, DownloadFault::LateAck, 1, 4000, 0},
        {"error", false, DownloadFault::DropReply, 0, 0, 0},
        {"error 300", false, DownloadFault::DropReply, 0, 0, 0},
        {"drop-link", false, DownloadFault::DropReply, 0, 0, 0},
        {"nak-frame 0", false, DownloadFault::DropReply, 0, 0, 0},
        {"late-ack -1", false, DownloadFault::DropReply, 0, 0, 0},
        {"sing", false, DownloadFault::DropReply, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DownloadFault f;
        ASSERT_EQ(tsim::ParseDownloadFault(c.text, &f), c.ok);
        // The remaining columns of a refused row are fillers and must not be compared.
        if (!c.ok) continue;
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.ms, c.ms);
        EXPECT_EQ(f.code, c.code);
    }
}
