/*
 * Checks a record base class by way of two small subclasses: one that overrides block transfer and
 * one that leaves the base behaviour in place. Encoding runs through a block writer and decoding
 * through a block reader. Both keep a running position and a failure state, and the outcome is
 * asked for at the end as a byte count, or 0 on failure. A decode that fails must leave the
 * record's fields as they were. Section names are built from a base name and the index in eight
 * hex digits, so the index has to be set before names or blocks are compared.
 */
#include "CData.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CData_CharSet.h"
#include "TraceCapture.h"

namespace {

// A record in an array with one text and one number, as the records build on the base.
class Sample : public CData {
public:
    Sample() { SetName("Sample"); }
    void SetIndex(int i) { SetIndexAndName(i, "Sample"); }
    int MoveFile(int, int) override { return 1; }
    // Decoding fills the locals value and text first and assigns the members only after both reads
    // succeed, so a block cut in the text cannot leave a new number beside an old text. The header
    // check takes the index too, so a block for another record is refused before a field is read.
    // A direction not handled here falls through to the base, which answers acknowledgements and
    // returns 0 for the rest tried below.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override {
        if (DataDir == DATADIR_DECODE) {
            CBlockReader r(buffer);
            if (!r.Header(0x21, m_nIndex)) return 0;
            int value;
            std::string text;
            if (!r.Byte(value) || !r.Text(text, 5, CHARSET_NAME)) return 0;
            m_value = value;
            m_text = text;
            return r.Result();
        }
        if (DataDir == DATADIR_DATA) {
            CBlockWriter w(buffer);
            w.Header(0x21, BLOCK_KIND_DATA, m_nIndex);
            w.Byte(m_value);
            w.Text(m_text, 5, CHARSET_NAME);
            return w.Result();
        }
        if (DataDir == DATADIR_REQUEST) return BlockBuildRequest(buffer, 0x21, m_nIndex);
        return CData::MoveBlock(DataDir, buffer, part);
    }
    int m_value = 0;
    std::string m_text;
};

class Plain : public CData {
public:
    int MoveFile(int, int) override { return 1; }
};

}  // namespace

TEST(CData, SectionNames) {
    Plain plain;
    EXPECT_EQ(plain.GetSectionName(), "CData");
    EXPECT_EQ(plain.GetIndex(), 0);
    Sample s;
    EXPECT_EQ(s.GetSectionName(), "Sample_00000000");
    struct Case {
        int index;
        const char* name;
    };
    // The index is printed as an unsigned 32-bit hex number, so 61 gives 0000003D and -1 gives
    // FFFFFFFF.
    const Case cases[] = {
        {10, "Sample_0000000A"}, {61, "Sample_0000003D"}, {255, "Sample_000000FF"}, {-1, "Sample_FFFFFFFF"}};
    for (const auto& c : cases) {
        s.SetIndex(c.index);
        EXPECT_EQ(s.GetSectionName(), c.name);
    }
}

TEST(CData, EqualityAndCopy) {
    Sample a, b;
    EXPECT_TRUE(a == b);
    b.SetIndex(1);
    EXPECT_TRUE(a != b);  // index alone makes them differ
    a = b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.GetSectionName(), "Sample_00000001");
}

TEST(CData, BaseOperationsThatAreNotImplemented) {
    // Inside the lambda a wrong result ends the process with status 1 instead of using a gtest
    // assertion; the trace text is what the checks afterwards look at.
    TRACE_OF(trace, [] {
        Plain p;
        std::array<uint8_t, 4> buf{};
        if (p.NewDeepCopy() != nullptr) ::_exit(1);
        if (p.Transform(0) != 0) ::_exit(1);
        if (p.MoveBlock(DATADIR_DATA, buf, 0) != 0) ::_exit(1);
        if (p.MoveBlock(DATADIR_SHORTREQ, buf, 0) != 0) ::_exit(1);
        if (p.MoveBlock(9, buf, 0) != 0) ::_exit(1);
        p.TraceColumns(0);
        p.TraceColumns(2);
    });
    EXPECT_NE(trace.find("CData: NewDeepCopy() Not implemented!\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CData: Transform() Not implemented!\r\n"), std::string::npos);
    size_t n = 0;
    // Each hit moves the search on by one character, so the same line is not found twice. The
    // expected 3 matches the three MoveBlock calls above, the unknown direction 9 among them.
    for (size_t p = 0; (p = trace.find("CData: MoveBlock() Not implemented!\r\n", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 3u);
    EXPECT_NE(trace.find("CData: \r\n"), std::string::npos);
    EXPECT_NE(trace.find("CData: Inf 0  Inf 1  \r\n"), std::string::npos);
    EXPECT_EQ(Plain().GetText(7), "Inf 7");
}

TEST(CData, Acknowledgements) {
    Plain p;
    std::array<uint8_t, BLOCK_SIZE> buf{};
    struct Case {
        int part;
        uint8_t second;
    };
    // Of these parts only 0 and 2 give a second byte of 0; 1, 3 and -1 give 1. Refilling with 0xEE
    // before each call shows that both bytes are really written, since neither expected value is
    // 0xEE.
    for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{0, 0}, Case{3, 1}, Case{-1, 1}}) {
        buf.fill(0xEE);
        ASSERT_EQ(p.MoveBlock(DATADIR_ACK, buf, c.part), 2);
        EXPECT_EQ(buf[0], 0x00);
        EXPECT_EQ(buf[1], c.second) << c.part;
    }
    std::vector<uint8_t> pos = {0x00, 0x01}, neg = {0x00, 0x00}, one = {0x00};
    EXPECT_EQ(p.MoveBlock(DATADIR_CHECKACK, pos, 0), 2);
    EXPECT_EQ(p.MoveBlock(DATADIR_CHECKACK, neg, 0), 0);
    // The buffer beyond the received byte holds 0x01 from before: it must not count.
    std::array<uint8_t, 4> stale = {0x00, 0x01, 0, 0};
    EXPECT_EQ(p.MoveBlock(DATADIR_CHECKACK, std::span<uint8_t>(stale.data(), 1), 0), 0);
    std::array<uint8_t, 1> small{};
    EXPECT_EQ(p.MoveBlock(DATADIR_ACK, small, 1), 0);  // does not fit
}

TEST(CData, BlockRoundTripAndRequest) {
    Sample s;
    s.SetIndex(3);
    s.m_value = 0x1FF;       // a byte field carries the low byte
    s.m_text = "M\xFCller";  // longer than the field's 5: clipped
    std::array<uint8_t, BLOCK_SIZE> buf{};
    int n = s.MoveBlock(DATADIR_DATA, buf, 0);
    ASSERT_EQ(n, 10);
    // Three header bytes (id, kind, index), the value, a length of 5 and five characters make the
    // 10 bytes. The 0xFC of the text travels as 0x81, and decoding turns it back into 0xFC.
    std::vector<uint8_t> expect = {0x21, 0x01, 0x03, 0xFF, 0x05, 'M', 0x81, 'l', 'l', 'e'};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), expect);
    EXPECT_EQ(s.m_text, "M\xFCller");  // the record keeps its text

    Sample r;
    r.SetIndex(3);
    EXPECT_EQ(r.MoveBlock(DATADIR_DECODE, std::span<uint8_t>(buf.data(), size_t(n)), 0), n);
    EXPECT_EQ(r.m_value, 0xFF);
    EXPECT_EQ(r.m_text,
              "M\xFCll"
              "e");

    EXPECT_EQ(s.MoveBlock(DATADIR_REQUEST, buf, 0), 3);
    EXPECT_EQ(buf[0], 0x21);
    EXPECT_EQ(buf[1], 0x00);
    EXPECT_EQ(buf[2], 0x03);
}

TEST(CData, BlocksThatDoNotBelongOrAreCutLeaveTheRecordAlone) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t received;  // bytes of block actually received
    };
    // Text needs its length byte and all the characters that byte announces. In "cut in the text"
    // the length says 2 but only one character lies within the 6 received bytes; in "cut before
    // the text" the 4 bytes end just ahead of the length byte.
    const Case cases[] = {
        {"other index", {0x21, 0x01, 0x04, 0x07, 0x01, 'x'}, 6},
        {"request kind", {0x21, 0x00, 0x03, 0x07, 0x01, 'x'}, 6},
        {"other id", {0x22, 0x01, 0x03, 0x07, 0x01, 'x'}, 6},
        {"cut in the text", {0x21, 0x01, 0x03, 0x07, 0x02, 'x', 'y'}, 6},
        {"cut before the text", {0x21, 0x01, 0x03, 0x07, 0x01, 'x'}, 4},
        {"only the id", {0x21, 0x01, 0x03}, 1},
        {"nothing", {0x21}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        s.SetIndex(3);
        s.m_value = 5;
        s.m_text = "keep";
        std::vector<uint8_t> buf = c.block;
        // The buffer is longer than what was received, so a reader that ignored the span's size
        // would find plausible bytes and wrongly succeed.
        buf.resize(BLOCK_SIZE, 'z');  // what the buffer held before
        EXPECT_EQ(s.MoveBlock(DATADIR_DECODE, std::span<uint8_t>(buf.data(), c.received), 0), 0);
        EXPECT_EQ(s.m_value, 5);
        EXPECT_EQ(s.m_text, "keep");
    }
}

TEST(CBlockReader, LongLengthByteIsClippedAndTheNextFieldFollowsTheCopiedBytes) {
    std::vector<uint8_t> block = {0x10, 0x01, 12, '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'};
    CBlockReader r(block);
    ASSERT_TRUE(r.Header(0x10));
    std::string serial;
    // The length byte says 12 but the limit is 9, so reading stops after '9' and the next field
    // starts at 'a'. Two header bytes, one length byte, nine characters and that one byte give the
    // result of 13.
    ASSERT_TRUE(r.Text(serial, 9));
    EXPECT_EQ(serial, "123456789");
    int next;
    ASSERT_TRUE(r.Byte(next));
    EXPECT_EQ(next, 'a');
    EXPECT_EQ(r.Result(), 13);
    EXPECT_FALSE(r.Missing());
}

TEST(CBlockReader, FieldsAndMarkers) {
    std::vector<uint8_t> block = {0x04, 0x01, 0x02, 0x03, 0x04, 0x01};
    CBlockReader r(block);
    uint32_t v = 0;
    ASSERT_TRUE(r.Expect(0x04));
    ASSERT_TRUE(r.U32(v));
    EXPECT_EQ(v, 0x01020304u);
    // The next byte is 0x01, so the reader fails although a byte was there. Missing() stays false
    // for wrong content and turns true only when the bytes run out, as with the cut block below.
    EXPECT_FALSE(r.Expect(0x04));  // a wrong marker
    EXPECT_EQ(r.Result(), 0);
    EXPECT_FALSE(r.Missing());

    // Three bytes hold the marker and only two of the four that U32 needs; v must keep its 7
    // rather than take a partial number.
    CBlockReader cut(std::span<const uint8_t>(block.data(), 3));
    ASSERT_TRUE(cut.Expect(0x04));
    v = 7;
    EXPECT_FALSE(cut.U32(v));
    EXPECT_EQ(v, 7u);
    EXPECT_TRUE(cut.Missing());
    EXPECT_EQ(cut.Result(), 0);
}

TEST(CBlockWriter, NeverWritesPastItsBuffer) {
    std::array<uint8_t, 8> guard{};
    guard.fill(0xAA);
    CBlockWriter w(std::span<uint8_t>(guard.data(), 4));
    w.Header(0x10, BLOCK_KIND_DATA);
    w.Text("abcdef", 20);  // needs 7 bytes, 2 left
    // One byte would still fit here, but the failed text has already spoiled the block: nothing
    // more is written and the result stays 0. A short field therefore cannot slip in behind a
    // missing one.
    w.Byte(1);
    EXPECT_EQ(w.Result(), 0);
    for (size_t i = 2; i < guard.size(); ++i) EXPECT_EQ(guard[i], 0xAA) << i;

    std::array<uint8_t, 8> buf{};
    CBlockWriter u(buf);
    // Numbers go out with the highest byte first, so 0xA1 lands in buf[0] and 0xD4 in buf[3].
    u.U32(0xA1B2C3D4);
    EXPECT_EQ(u.Result(), 4);
    EXPECT_EQ(buf[0], 0xA1);
    EXPECT_EQ(buf[3], 0xD4);
    std::string big(300, 'x');
    CBlockWriter t(std::span<uint8_t>(buf.data(), buf.size()));
    t.Text(big, 400);  // more than a length byte can say, and more than fits
    EXPECT_EQ(t.Result(), 0);
}
