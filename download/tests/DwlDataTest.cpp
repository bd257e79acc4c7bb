/*
 * Feeds CData with hex files built in memory or on disk and checks what the loader makes of them:
 * header, banks, sums, frames and messages. File() wraps extra records around a valid version
 * block, Rec() and Select() build single records, and Load() hands the text to LoadImage. Loading
 * is meant to be all or nothing, so many tests load a good file first and then look for traces of
 * it, or for its survival after a refusal. Frames are read back with ReadFrame, whose results tell
 * data, the end of a bank and bad arguments apart.
 */
#include "DwlData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FirmwareHex.h"
#include "TempSession.h"

using namespace dwl;

namespace {

const CVersionInfo kVersion = fwhex::SampleVersion(16, 2, "V3.00", {1, 2, 3, 4});
const std::string kEof = ":00000001FF\r\n";

// Bank 0 with only the version record, then the extra records, then the end.
std::string File(const std::string& records, const std::string& header = "") {
    fwhex::Image img;
    fwhex::PutVersion(img, kVersion, "01.02.03", "R1");
    std::string text = fwhex::ToHex(img);
    // Takes the end record off again, which relies on ToHex closing the text with exactly these 13
    // characters. Records put behind the end record would not be part of the image.
    text.resize(text.size() - kEof.size());
    return header + text + records + kEof;
}

int Load(CData& d, const std::string& text) {
    return d.LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A record with its checksum.
std::string Rec(uint8_t type, unsigned address, std::vector<uint8_t> data) {
    // The checksum makes the bytes of a record add up to 0 modulo 256. For one byte AA at address
    // 0010 the sum is 01 + 10 + AA = BB, so 45 is written. The narrow type drops the carries.
    uint8_t sum = uint8_t(data.size() + (address >> 8) + address + type);
    char b[16];
    std::string out;
    std::snprintf(b, sizeof b, ":%02X%04X%02X", unsigned(data.size()), address, type);
    out += b;
    for (uint8_t v : data) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += b;
        sum = uint8_t(sum + v);
    }
    std::snprintf(b, sizeof b, "%02X\r\n", uint8_t(-sum));
    return out + b;
}
std::string Select(int bank) {
    // A page holds two banks: the 04 record names the page, the 02 record the half, and the bank
    // follows as 2 * page + half. Bank 7 is page 3 with 08 for the upper half. The order matters,
    // since a page takes effect only with the next 02 record.
    return Rec(0x04, 0, {0, uint8_t(bank / 2)}) + Rec(0x02, 0, {uint8_t(bank % 2 ? 0x08 : 0), 0});
}

// Frames the download sends of a bank: every FRAME_OK up to the first
// FRAME_BANK_END, none for a bank without data.
int FramesSent(const CData& d, int bank) {
    // A bank without data is left out here, as its last used offset of 0 looks the same as that of
    // a bank with one byte at offset 0.
    if (!d.HasData(bank)) return 0;
    uint8_t buf[116];
    int len = 0, n = 0;
    while (d.ReadFrame(bank, unsigned(n), buf, &len) == FRAME_OK) ++n;
    return n;
}

int LastLine(const CData& d) {
    // The first message names the cause and its line. The -1 keeps "no message" apart from 0, a
    // message without a line.
    return d.GetLoadMessages().empty() ? -1 : d.GetLoadMessages().front().nLine;
}

}  // namespace

TEST(DwlHex, ByteToHexAndBack) {
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
    EXPECT_EQ(HexToByte('a', 'F'), 0xAF);
    // A character that is no hex digit makes the whole result 0, which is also the value of a
    // valid 00.
    EXPECT_EQ(HexToByte('1', 'G'), 0);
    EXPECT_EQ(HexToByte(' ', '1'), 0);
}

TEST(DwlData, Headers) {
    struct Case {
        const char* header;
        const char* name;
        int oem;
        const char* oemName;
    };
    const Case cases[] = {
        {">K600<>2<\r\n", "K600", 2, "Dumeska"},
        {">K600< anything >2<\r\n", "K600", 2, "Dumeska"},
        {">Name<> 9<\r\n", "Name", 9, "Unknown OEM Type"},
        {">Name<>-x<\r\n", "Name", 0, "Zarnu"},
        {">K610<\r\n", "K610", 0, ""},  // no edition pair: none, also after an earlier file with one
        {"", "", 0, ""},
        {">123456789012345678<>1<", "123456789012345678", 1, "LuMBA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        CData d;
        // A file with another name and edition goes in first, so that a value the second header
        // does not set would show as a leftover.
        ASSERT_EQ(Load(d, File("", ">Old<>3<\r\n")), 1);
        ASSERT_EQ(d.m_strOemName, "Borvanis");
        ASSERT_EQ(Load(d, File("", c.header)), 1);
        EXPECT_EQ(d.m_strName, c.name);
        EXPECT_EQ(d.m_byOemType, c.oem);
        EXPECT_EQ(d.m_strOemName, c.oemName);
    }
}

TEST(DwlData, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        int line;  // of the message; 0 for none
        int stringId;
    };
    const std::string good = File("");
    std::string badSum = File(Select(1) + Rec(0, 0, {1, 2, 3}));
    // Counted from the end of the record, behind which only the end record stands: 1 and 2 are the
    // line break, 3 is the last checksum digit. The record's checksum is F7, and flipping the
    // lowest bit of the 7 makes it F6.
    badSum[badSum.size() - kEof.size() - 3] ^= 1;  // last checksum digit
    std::string badDigit = File(Select(1) + Rec(0, 0, {1, 2, 3}));
    // Place 6 from the end is the first digit of the last data byte, 03, which becomes G3.
    badDigit[badDigit.size() - kEof.size() - 6] = 'G';
    // Extra records begin on the line the end record had in the plain file. Select() takes two
    // lines, so the data record behind it stands on last + 2.
    const int last = int(std::count(good.begin(), good.end(), '\n'));  // the end record's line
    const Case cases[] = {
        {"name of 19 characters", File("", ">1234567890123456789<>1<\r\n"), 1, 0},
        {"wrong checksum", badSum, last + 2, 0},
        {"bad hex digit", badDigit, last + 2, 0},
        {"record cut off", good.substr(0, good.size() - 4), last, 0},
        {"no end record", good.substr(0, good.size() - kEof.size()), last, 0},
        {"segment beyond bank 31", File(Rec(0x04, 0, {0, 16}) + Rec(0x02, 0, {0, 0})), last + 1, 0},
        {"segment record of one byte", File(Rec(0x02, 0, {0})), last, 0},
        {"no version block", Select(1) + Rec(0, 0, {1}) + kEof, 0, 0},
        {"empty file", "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CData d;
        ASSERT_EQ(Load(d, File(Select(2) + Rec(0, 5, {7}), ">Before<>2<\r\n")), 1);
        // A copy of the loaded state. The refused file has to leave the name, banks, sums and
        // version record as they were, which means nothing may be taken over before the whole file
        // has passed.
        const CData before = d;
        EXPECT_EQ(Load(d, c.text), 0);
        ASSERT_FALSE(d.GetLoadMessages().empty());
        EXPECT_EQ(LastLine(d), c.line);
        EXPECT_EQ(d.GetLoadMessages().front().nStringId, c.stringId);
        EXPECT_EQ(d.GetLoadMessages().back().strText,
                  "Die Datei wurde nicht geladen; die bisherige Firmware bleibt gültig.");
        if (c.line) {
            EXPECT_NE(d.GetLoadMessages().front().strText.find("Zeile " + std::to_string(c.line)), std::string::npos);
        }
        // The firmware in use stays complete, its name and edition included.
        EXPECT_EQ(d.m_strName, "Before");
        EXPECT_EQ(d.m_strOemName, "Dumeska");
        EXPECT_EQ(d.m_nBankCount, before.m_nBankCount);
        EXPECT_EQ(d.m_nBankList, before.m_nBankList);
        EXPECT_EQ(d.m_dwBankSum, before.m_dwBankSum);
        EXPECT_EQ(d.m_VersionInfo, before.m_VersionInfo);
        uint8_t buf[116];
        int len = 0;
        EXPECT_EQ(d.ReadFrame(2, 0, buf, &len), FRAME_OK);
        EXPECT_EQ(buf[5], 7);
    }
}

TEST(DwlData, BankSelection) {
    struct Case {
        const char* name;
        std::string records;
        int bank;
    };
    // A segment value of 0 is the lower half, while 08 00 and 00 01 both choose the upper one. In
    // the fourth case page 5 is named after the segment record, so the data still goes to bank 0.
    const Case cases[] = {
        {"page 3, upper half", Rec(0x04, 0, {0, 3}) + Rec(0x02, 0, {0x08, 0}) + Rec(0, 0x10, {0xAA}), 7},
        {"page 3, lower half", Rec(0x04, 0, {0, 3}) + Rec(0x02, 0, {0, 0}) + Rec(0, 0x10, {0xAA}), 6},
        {"half from the second byte", Rec(0x04, 0, {0, 1}) + Rec(0x02, 0, {0, 1}) + Rec(0, 0x10, {0xAA}), 3},
        {"page waits for the segment", Rec(0x02, 0, {0, 0}) + Rec(0x04, 0, {0, 5}) + Rec(0, 0x10, {0xAA}), 0},
        {"lower-case digits", ":01001000aa45\r\n" + Rec(0x04, 0, {0, 1}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CData d;
        // The files begin with bank 0 (the version block); the records follow.
        ASSERT_EQ(Load(d, File(c.records)), 1);
        uint8_t buf[116];
        int len = 0;
        ASSERT_EQ(d.ReadFrame(c.bank, 0, buf, &len), FRAME_OK);
        EXPECT_EQ(buf[0x10], 0xAA);
        EXPECT_EQ(d.m_bBankUsed[size_t(c.bank)], 1);
    }
}

TEST(DwlData, DataBeforeAnySegmentRecordGoesToBankZero) {
    CData d;
    // The data record stands before the version block's records, and both have to end up in the
    // same bank without clearing each other.
    const std::string text = Rec(0, 0x10, {0x42}) + File("");
    ASSERT_EQ(Load(d, text), 1);
    EXPECT_EQ(d.m_bBankUsed[0], 1);
    EXPECT_EQ(d.m_nBankCount, 1);
    uint8_t buf[116];
    int len = 0;
    d.ReadFrame(0, 0, buf, &len);
    EXPECT_EQ(buf[0x10], 0x42);
}

TEST(DwlData, AddressesOutsideTheBank) {
    struct Case {
        const char* name;
        unsigned address;
        int stored;
    };
    // A bank ends at 7FFF. Four bytes from 7FFE therefore leave two inside, and from 7FFC all four
    // fit. Bytes outside are dropped with a message, but the file is still loaded.
    const Case cases[] = {{"crossing the end", 0x7FFE, 2}, {"beyond the end", 0x8000, 0}, {"inside", 0x7FFC, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CData d;
        ASSERT_EQ(Load(d, File(Select(1) + Rec(0, c.address, {1, 2, 3, 4}))), 1);
        EXPECT_EQ(d.GetLoadMessages().size(), c.stored == 4 ? 0u : 1u);
        if (c.stored < 4) {
            EXPECT_EQ(d.GetLoadMessages()[0].nStringId, 61236);
        }
        // Bytes not stored count as FF, and the sum is doubled. For the crossing record that is 2
        // * (255 * 32766 + 1 + 2) = 16710666.
        EXPECT_EQ(d.m_dwBankSum[1],
                  2u * (255u * (32768 - c.stored) + (c.stored >= 2 ? 3 : 0) + (c.stored == 4 ? 7 : 0)));
    }
}

TEST(DwlData, FramesByLastUsedOffset) {
    struct Case {
        int last;
        int lastUsed;
        int numberOfFrames;
        int sent;
    };
    // The number of frames is the last used offset divided by 116, rounded up, and one frame more
    // is sent unless the bank is already at its end. Offset 117 gives 2 and 3; offset 32767 gives
    // 283 for both, as a bank has 282 frames of 116 bytes and one of 56.
    const Case cases[] = {
        {0, 0, 0, 1},  // data only at offset 0: still sent
        {1, 1, 1, 2},      {115, 115, 1, 2},         {116, 116, 1, 2},         {117, 117, 2, 3},
        {999, 999, 9, 10}, {32562, 32562, 281, 282}, {32597, 32597, 282, 283}, {32767, 32767, 283, 283},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        fwhex::Image img;
        fwhex::PutVersion(img, kVersion, "a", "b");
        img.banks[1].assign(32768, 0xFF);
        // Erased flash is FF, so this one byte alone sets the last used offset.
        img.banks[1][size_t(c.last)] = 0x00;
        CData d;
        ASSERT_EQ(Load(d, fwhex::ToHex(img)), 1);
        EXPECT_EQ(d.m_nLastUsed[1], c.lastUsed);
        EXPECT_EQ(d.GetNumberOfFrames(1), c.numberOfFrames);
        EXPECT_EQ(FramesSent(d, 1), c.sent);
    }
}

TEST(DwlData, ReadFrameBounds) {
    CData d;
    uint8_t buf[116];
    int len = -1;
    EXPECT_EQ(d.ReadFrame(0, 0, buf, &len), FRAME_BAD_BANK);  // nothing loaded
    fwhex::Image img = fwhex::Sample(2, kVersion, 7, 115);
    ASSERT_EQ(Load(d, fwhex::ToHex(img)), 1);
    struct Case {
        int bank;
        unsigned frame;
        int result;
        int length;
    };
    // Behind the used part frames can still be read, but with FRAME_BANK_END. Frame 282 has the
    // remaining 32768 - 282 * 116 = 56 bytes, and 283 is accepted with length 0. For a bad bank or
    // index the length is not written.
    const Case cases[] = {
        {1, 0, FRAME_OK, 116},        {1, 1, FRAME_OK, 116},       {1, 2, FRAME_BANK_END, 116},
        {1, 282, FRAME_BANK_END, 56}, {1, 283, FRAME_BANK_END, 0}, {1, 284, FRAME_BAD_INDEX, -1},
        {32, 0, FRAME_BAD_BANK, -1},  {-1, 0, FRAME_BAD_BANK, -1}, {0, 282, FRAME_BANK_END, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bank) + "/" + std::to_string(c.frame));
        // Set anew for each case, so that -1 afterwards proves the length was left untouched.
        len = -1;
        EXPECT_EQ(d.ReadFrame(c.bank, c.frame, buf, &len), c.result);
        EXPECT_EQ(len, c.length);
    }
    // Frame 1 of a bank whose last used offset is 115 holds only 0xFF.
    d.ReadFrame(1, 1, buf, &len);
    EXPECT_TRUE(std::all_of(buf, buf + 116, [](uint8_t v) { return v == 0xFF; }));
    // The method gives the highest frame index, the field the number of frames.
    EXPECT_EQ(d.GetMaxFrames(), 282u);
    EXPECT_EQ(d.m_uiMaxFrames, 283u);
}

TEST(DwlData, SumsAndList) {
    fwhex::Image img;
    fwhex::PutVersion(img, kVersion, "01.02.03", "R1");
    img.banks[1].assign(32768, 0x01);
    img.banks[3].assign(32768, 0xFF);  // selected, all erased
    CData d;
    ASSERT_EQ(Load(d, fwhex::ToHex(img)), 1);
    EXPECT_EQ(d.m_dwBankSum[1], 65536u);
    EXPECT_EQ(d.m_dwBankSum[3], 2u * 255u * 32768u);
    EXPECT_EQ(d.m_dwBankSum[5], 2u * 255u * 32768u);
    EXPECT_EQ(d.m_nBankCount, 3);
    // A bank counts as soon as the file selects it, even if it holds nothing but FF. The list
    // names the banks in order and -1 marks its end.
    EXPECT_EQ((std::vector<int>(d.m_nBankList.begin(), d.m_nBankList.begin() + 4)), (std::vector<int>{0, 1, 3, -1}));
    EXPECT_EQ(d.m_nLastUsed[3], 0);
    EXPECT_FALSE(d.HasData(3));
    EXPECT_EQ(FramesSent(d, 3), 0);
}

TEST(DwlData, ABankBeyond31IsNamedAsSuchNotAsDroppedData) {
    CData d;
    EXPECT_EQ(Load(d, File(Rec(0x04, 0, {0, 16}) + Rec(0x02, 0, {0, 0}))), 0);
    const std::string why = d.GetLoadMessages().front().strText;
    EXPECT_NE(why.find("Die Datei wählt die Bank 32; ein Telefon hat nur die Bänke 0 bis 31."), std::string::npos)
        << why;
    EXPECT_EQ(why.find("verworfen"), std::string::npos) << why;
}

// Not a regular file: refused at once, before a byte is read.
TEST(DwlData, SpecialFilesAreRefusedWithoutReading) {
    plat::testing::TempSession dir;
    const std::string fifo = (dir.root() / "fifo.hex").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir.root() / "folder.hex").string();
    std::filesystem::create_directory(folder);
    // Opening a pipe that has no writer would block, and the two devices never come to an end, so
    // the kind of file must be checked before reading starts.
    for (const std::string& path : {fifo, folder, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(path);
        CData d;
        ASSERT_EQ(Load(d, File(Select(2) + Rec(0, 5, {7}))), 1);
        EXPECT_EQ(d.LoadData(path), 0);
        ASSERT_EQ(d.GetLoadMessages().size(), 2u);
        EXPECT_EQ(d.GetLoadMessages().front().strText,
                  "Die Datei kann nicht gelesen werden: " + path +
                      "\nDas ist keine gewöhnliche Datei (ein Ordner, eine Pipe oder ein Gerät).");
        EXPECT_EQ(d.m_nBankCount, 2) << "the firmware before stays";
    }
}

TEST(DwlData, AVersionBlockIsTakenWhateverItsFirstTwoBytes) {
    fwhex::Image img;
    fwhex::PutVersion(img, kVersion, "01.02.03", "R1");
    // The bytes are changed before ToHex runs, so the record checksums match and only the two
    // identifier bytes are on trial.
    img.banks[0][VERSION_OFFSET] = 0x00;
    img.banks[0][VERSION_OFFSET + 1] = 0x00;
    CData d;
    ASSERT_EQ(Load(d, fwhex::ToHex(img)), 1);
    EXPECT_EQ(d.m_VersionInfo.PhoneType, 16);
    EXPECT_FLOAT_EQ(d.m_VersionInfo.Version, 3.0f);
}

TEST(DwlData, VersionRecordOfTheImage) {
    CData d;
    ASSERT_EQ(Load(d, File("")), 1);
    EXPECT_EQ(d.m_VersionInfo.PhoneType, 16);
    EXPECT_EQ(d.m_VersionInfo.OemTypeName, "Dumeska");
    EXPECT_FLOAT_EQ(d.m_VersionInfo.Version, 3.0f);
    // The two texts given to PutVersion arrive as one release text, joined by a blank.
    EXPECT_EQ(d.m_VersionInfo.Release, "01.02.03 R1");
    EXPECT_EQ(d.m_VersionInfo.DbVersion, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST(DwlData, FullImageFromFile) {
    plat::testing::TempSession dir;
    const std::string path = (dir.root() / "full31.hex").string();
    {
        std::ofstream f(path, std::ios::binary);
        fwhex::Image img = fwhex::Sample(31, kVersion, 3);
        // Bank 0 holds little more than its version block; a byte at the last offset makes it
        // count as full like the others.
        img.banks[0][32767] = 0;  // every bank full
        f << fwhex::ToHex(img);
    }
    CData d;
    ASSERT_EQ(d.LoadData(path), 1);
    std::filesystem::remove(path);
    EXPECT_EQ(d.m_nBankCount, 31);
    unsigned total = 0, sent = 0;
    for (int i = 0; i < d.m_nBankCount; ++i) {
        total += unsigned(d.GetNumberOfFrames(d.m_nBankList[size_t(i)]));
        sent += unsigned(FramesSent(d, d.m_nBankList[size_t(i)]));
    }
    // 31 full banks of 283 frames each. For full banks the calculated number and the number sent
    // agree.
    EXPECT_EQ(total, 8773u);
    EXPECT_EQ(sent, 8773u);
    // The file was removed above. The failed load names the path and leaves the 31 banks in place.
    EXPECT_EQ(d.LoadData(path), 0);  // gone
    EXPECT_EQ(d.m_nBankCount, 31);
    EXPECT_NE(d.GetLoadMessages().front().strText.find(path), std::string::npos);
}
