/*
 * Checks the byte layout of the download messages in both directions: recognising and reading what
 * the telephone sends, and building what goes to it. Received blocks are compared either as a
 * whole with a fixed message or by their first byte when parameters follow. The builders write
 * into a buffer given by the caller and return the length, with 0 for a message that cannot be
 * built. The expected bytes are written out in full, so a changed layout fails here before it
 * reaches a telephone.
 */
#include "DwlMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "CVersionInfo.h"
#include "DwlStrings.h"

using namespace dwl_vocab;
using namespace std::string_literals;

namespace {
using Bytes = std::vector<uint8_t>;

// Built from a range, so zero bytes inside the block are kept.
std::string S(const Bytes& b) {
    return {b.begin(), b.end()};
}

// Runs a builder on a buffer with ample room and cuts the result to the returned length. A
// refusal, length 0, becomes an empty vector.
template <typename F>
Bytes Built(F build) {
    uint8_t buf[256];
    const int n = build(std::span<uint8_t>(buf));
    return Bytes(buf, buf + n);
}
}  // namespace

TEST(DwlMessages, RecognisingFixedMessages) {
    struct Case {
        Bytes input;
        std::string_view constant;
        bool match;
    };
    // The comparison runs up to the first zero byte and must then match in full, so neither a
    // longer block nor a shortened text passes. The download request itself starts with 00 and
    // therefore cannot be recognised this way.
    const Case cases[] = {
        {{0x05}, DWL_ACK, true},
        {{0x05, 0x00, 0x07}, DWL_ACK, true},  // nothing behind a zero byte counts
        {{0x05, 0x07}, DWL_ACK, false},
        {{0x05, 0x07}, DWL_END, false},
        {{0x00}, DWL_DOWNLOAD_REQ, false},  // a block starting with 00 matches nothing
        {{0x00, 0x05}, DWL_ACK, false},
        {{}, DWL_ACK, false},  // no bytes, no message
        {{0x02}, DWL_CONF, true},
        {{0x08}, DWL_OK, true},
        {{0x08}, DWL_GO, false},
        {{'T', 'i', 'm', 'e', 'o', 'u', 't'}, MSG_TIMEOUT, true},
        {{'T', 'i', 'm', 'e'}, MSG_TIMEOUT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DwlHex(S(c.input)) + " vs " + DwlHex(c.constant));
        EXPECT_EQ(DwlIs(S(c.input), c.constant), c.match);
    }
}

TEST(DwlMessages, ReportsAreRecognisedByTheirFirstByte) {
    struct Case {
        const char* name;
        Bytes input;
        uint8_t code;
        bool match;
    };
    const Case cases[] = {
        {"progress", {0x11, 0xC8}, DWL_CODE_PROGRESS, true},
        {"ack with 11 behind it", {0x05, 0x11}, DWL_CODE_PROGRESS, false},
        {"checksum reply", {0x13, 0x12, 0x34}, DWL_CODE_CHKS_RESP, true},
        {"error", {0x09, 0x02}, DWL_CODE_ERROR, true},
        // A version block with a nine-digit serial holds 09 further in.
        {"version block", {0x10, 0x01, 0x00, 0x00, 0x00, 0x09, '1'}, DWL_CODE_ERROR, false},
        {"empty", {}, DWL_CODE_ERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DwlIsReport(S(c.input), c.code), c.match);
    }
}

TEST(DwlMessages, Parameters) {
    // The high byte comes first and a missing byte counts as zero: 13 FF gives FF00, not 00FF.
    EXPECT_EQ(DwlChecksum("\x13\x12\x34"), 0x1234);
    EXPECT_EQ(DwlChecksum("\x13"), 0);
    EXPECT_EQ(DwlChecksum("\x13\xFF"), 0xFF00);
    // C8 must come out as 200 and not as -56, so the character is taken as unsigned.
    EXPECT_EQ(DwlParam("\x11\xC8", 1), 200);
    EXPECT_EQ(DwlParam("\x11", 1), 0);
}

TEST(DwlMessages, UnexpectedInputIsShownAsHex) {
    EXPECT_EQ(DwlHex("\x09\x05"), "09 05");
    // The s suffix keeps the length; a plain literal would end at its leading zero byte.
    EXPECT_EQ(DwlHex("\x00\xff\x0a"s), "00 FF 0A");
    EXPECT_EQ(DwlHex(""), "");
}

TEST(DwlMessages, ErrorCodes) {
    // The string numbers do not run on with the codes (3 gives 61240, 4 gives 61222), so they
    // cannot be computed from an offset. Codes outside 1 to 5 give 0, for no text.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 61238}, {2, 61239}, {3, 61240}, {4, 61222}, {5, 61223}, {6, 0}};
    for (auto [code, id] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(DwlErrorStringId(uint8_t(code)), id);
        if (id) {
            EXPECT_STRNE(DwlString(id), "");
        }
    }
}

TEST(DwlMessages, DownloadRequest) {
    std::vector<int> banks;
    for (int b = 0; b <= 30; ++b) banks.push_back(b);
    const Bytes req = Built([&](auto out) { return DwlBuildDownloadRequest(banks, {1, 2, 3, 4}, out); });
    // The code, the count, 31 banks, the length 04 and four version bytes: 1 + 1 + 31 + 1 + 4 =
    // 38.
    ASSERT_EQ(req.size(), 38u);
    EXPECT_EQ(req[0], 0x00);
    EXPECT_EQ(req[1], 0x1F);
    for (int b = 0; b <= 30; ++b) EXPECT_EQ(req[2 + b], b);
    EXPECT_EQ(Bytes(req.end() - 5, req.end()), (Bytes{0x04, 1, 2, 3, 4}));

    const int two[] = {3, 7};
    EXPECT_EQ(Built([&](auto out) {
                  return DwlBuildDownloadRequest(two, {0, 0, 0, 9}, out);
              }),
              (Bytes{0x00, 0x02, 0x03, 0x07, 0x04, 0, 0, 0, 9}));
    // The request for two banks needs 9 bytes, so this buffer is one too short and nothing may be
    // built.
    uint8_t small[8];
    EXPECT_EQ(DwlBuildDownloadRequest(two, {}, small), 0);
}

TEST(DwlMessages, FramesAndShortRequests) {
    const uint8_t data[] = {0xAA, 0xBB};
    EXPECT_EQ(Built([&](auto out) { return DwlBuildFrame(5, 0xFE, data, out); }),
              (Bytes{0x04, 0x05, 0xFE, 0x02, 0xAA, 0xBB}));
    // 116 data bytes are the limit: with the four bytes in front they make 120. One byte more is
    // refused, not cut off.
    std::vector<uint8_t> full(116, 0x11), over(117, 0x11);
    EXPECT_EQ(Built([&](auto out) { return DwlBuildFrame(0, 0, full, out); }).size(), 120u);
    EXPECT_EQ(Built([&](auto out) { return DwlBuildFrame(0, 0, over, out); }).size(), 0u);
    EXPECT_EQ(Built([](auto out) { return DwlBuildChecksumRequest(30, out); }), (Bytes{0x12, 0x1E}));
    EXPECT_EQ(Built([](auto out) { return DwlBuildErase(15, out); }), (Bytes{0x15, 0x0F}));
}

TEST(DwlMessages, DisplayTexts) {
    struct Case {
        int position;
        std::string bytes;
    };
    // The second byte is the length of the text, 4 for "00 %" and 5 for "100 %". The literals are
    // split because a hex escape would swallow the digits behind it. Steps of ten from 0 to 100
    // have a text; 35 lies between steps, and -10 and 110 lie outside.
    const Case cases[] = {
        {0,
         "\x14\x04"
         "00 %"},
        {10,
         "\x14\x04"
         "10 %"},
        {90,
         "\x14\x04"
         "90 %"},
        {100,
         "\x14\x05"
         "100 %"},
        {35, ""},
        {-10, ""},
        {110, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(S(Built([&](auto out) { return DwlBuildDisplay(c.position, out); })), c.bytes);
    }
}

TEST(DwlMessages, VersionWriteIsTheWholeBlock) {
    CVersionInfo v;
    v.PhoneType = 16;
    v.OemType = 2;
    v.LcrSupport = 0;
    v.SerialNo = "12";
    v.VersionText = "V3.1";
    v.Release = "R";
    v.Country = 1;
    v.OemString = "Test";
    v.DbVersion = {0, 0, 1, 2};
    const Bytes w = Built([&](auto out) { return DwlBuildVersionWrite(v, out); });
    EXPECT_EQ(w, (Bytes{0x10, 0x01, 0x10, 0x02, 0x00, 0x02, '1', '2', 0x04, 'V', '3', '.', '1', 0x01,
                        'R',  0x01, 0x01, 0x04, 'T',  'e',  's', 't', 0x04, 0,   0,   1,   2}));
    // Sixteen bytes are fixed; the serial number, version, release and OEM texts add their own
    // lengths, 27 in all.
    EXPECT_EQ(w.size(), 16u + 2 + 4 + 1 + 4);
    // Just the first two bytes are compared: the whole block would be read up to the zero of
    // LcrSupport, as 10 01 10 02, and not match.
    EXPECT_TRUE(DwlIs(S(Bytes(w.begin(), w.begin() + 2)), DWL_VERSION_WRITE));
}
