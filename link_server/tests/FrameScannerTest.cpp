/*
 * Checks the byte framing of the link from both sides. Encoding puts A5 in front, D4 behind and F1
 * before each special byte inside; the scanner undoes this on a stream that may be cut anywhere.
 * One helper encodes into a vector of the exact length, the other drives a scanner over successive
 * reads. The tables compare frames and drops with literal bytes, and the last test joins encoder
 * and scanner in a round trip.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FrameScanner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the reasons in the order reported, so a case can also demand that a good line causes no
// drop.
struct Recorder : FrameScanner::Listener {
    std::vector<FrameScanner::Drop> drops;
    void OnDrop(FrameScanner::Drop why, const uint8_t*, size_t) override { drops.push_back(why); }
};

// Feeds the chunks one after the other and collects every frame.
std::vector<Bytes> ScanAll(FrameScanner& s, const std::vector<Bytes>& chunks) {
    std::vector<Bytes> frames;
    for (const Bytes& c : chunks) {
        size_t pos = 0;
        // Scan advances pos by reference and returns the frame length, or 0 when it completed
        // none. One read can hold several frames, hence the loop. Each frame is copied out before
        // Scan runs again, and an unfinished one stays in the scanner for the next chunk.
        while (pos < c.size()) {
            size_t n = s.Scan(c.data(), c.size(), pos);
            if (n) frames.emplace_back(s.Frame(), s.Frame() + n);
        }
    }
    return frames;
}

Bytes Encode(const Bytes& frame) {
    Bytes out(StuffedSize(frame.size()));
    out.resize(FrameEncode(frame.data(), frame.size(), out.data()));
    return out;
}

}  // namespace

TEST(FrameEncode, EscapesTheThreeSpecialBytesOnly) {
    struct Case {
        const char* name;
        Bytes frame;
        Bytes line;
    };
    const Case cases[] = {
        {"plain", {0x01, 0x02}, {0xA5, 0x01, 0x02, 0xD4}},
        {"specials", {0xA5, 0xD4, 0xF1}, {0xA5, 0xF1, 0xA5, 0xF1, 0xD4, 0xF1, 0xF1, 0xD4}},
        {"control characters pass", {0x0D, 0x11, 0x13, 0x0A, 0x00}, {0xA5, 0x0D, 0x11, 0x13, 0x0A, 0x00, 0xD4}},
        {"empty", {}, {0xA5, 0xD4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.frame), c.line);
    }
}

TEST(FrameEncode, WorstCaseFitsTwiceAndTwo) {
    // Every 0xF1 needs an escape: 50 bytes become 100, plus BEG and END makes 102.
    Bytes frame(50, 0xF1);
    EXPECT_EQ(Encode(frame).size(), StuffedSize(frame.size()));
}

TEST(FrameScanner, TableOfLines) {
    using D = FrameScanner::Drop;
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;  // successive reads
        std::vector<Bytes> frames;
        std::vector<D> drops;
    };
    const Case cases[] = {
        {"plain", {{0xA5, 0x01, 0x02, 0xD4}}, {{0x01, 0x02}}, {}},
        {"escaped BEG", {{0xA5, 0xF1, 0xA5, 0xD4}}, {{0xA5}}, {}},
        {"all specials escaped", {{0xA5, 0xF1, 0xA5, 0xF1, 0xD4, 0xF1, 0xF1, 0xD4}}, {{0xA5, 0xD4, 0xF1}}, {}},
        {"ESC before an ordinary byte stores it", {{0xA5, 0xF1, 0x41, 0x42, 0xD4}}, {{0x41, 0x42}}, {}},
        {"empty frame gives nothing, next frame is read", {{0xA5, 0xD4, 0xA5, 0x07, 0xD4}}, {{0x07}}, {}},
        {"noise before BEG is skipped", {{0x00, 0xD4, 0xF1, 0x13, 0xA5, 0x09, 0xD4}}, {{0x09}}, {}},
        {"frame split across reads", {{0xA5, 0x01}, {0xF1}, {0xD4, 0x02}, {0xD4}}, {{0x01, 0xD4, 0x02}}, {}},
        {"two frames in one read", {{0xA5, 0x01, 0xD4, 0xA5, 0x02, 0xD4}}, {{0x01}, {0x02}}, {}},
        // A lost END costs the frame it ended, not the next one too.
        {"BEG inside a frame starts a new one", {{0xA5, 0x01, 0x02, 0xA5, 0x03, 0xD4}}, {{0x03}}, {D::BegInFrame}},
        {"lost END across reads", {{0xA5, 0x01, 0x02}, {0xA5, 0x03, 0xD4}}, {{0x03}}, {D::BegInFrame}},
        {"too long, next frame is fine", {{0xA5, 1, 2, 3, 4, 5, 0xD4, 0xA5, 9, 0xD4}}, {{9}}, {D::TooLong}},
        {"too long on an escaped byte", {{0xA5, 1, 2, 3, 4, 0xF1, 0xA5, 0xD4, 0xA5, 8, 0xD4}}, {{8}}, {D::TooLongEsc}},
        {"exactly max length", {{0xA5, 1, 2, 3, 4, 0xD4}}, {{1, 2, 3, 4}}, {}},
        {"escaped END does not end the frame", {{0xA5, 0xF1, 0xD4, 0xD4}}, {{0xD4}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        // With a limit of 4 the fifth stored byte is too many. Escapes don't count towards it: F1
        // D4 stores one byte.
        FrameScanner s(4, &rec);
        EXPECT_EQ(ScanAll(s, c.chunks), c.frames);
        EXPECT_EQ(rec.drops, c.drops);
    }
}

TEST(FrameScanner, EveryByteValueRoundTrips) {
    Bytes frame;
    for (int v = 0; v < 256; ++v) frame.push_back(static_cast<uint8_t>(v));
    FrameScanner s(frame.size());
    // Byte by byte, the worst split a line can give.
    Bytes line = Encode(frame);
    // The line has 261 bytes: 256 values, three escapes, BEG and END. Each becomes its own read,
    // so every escape is parted from its byte.
    std::vector<Bytes> chunks;
    for (uint8_t b : line) chunks.push_back({b});
    auto frames = ScanAll(s, chunks);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], frame);
}
