/*
 * Exercises the packing of key macros into 13 bytes of nibbles, the passage of those bytes through
 * the configuration file, and the key maps that give telephone keys a name, a code and a
 * rectangle. The codec tests run on literal byte patterns; the file tests write below a temporary
 * session directory, except for the check of the shipped maps, which reads them from the directory
 * of the resource library. Map files are examined twice, first entry by entry with strict checks
 * and then through LoadKeyMap, so that the loader's tolerance can be compared with what the file
 * really holds.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "CData_All.h"
#include "KeyMacro.h"
#include "ProfileFile.h"
#include "ResourceLibrary.h"
#include "TempSession.h"

using keymacro::Decode;
using keymacro::Encode;
using keymacro::MacroBytes;

namespace {

// Fills the rest with 0xFF, so the nibbles after the given bytes read as the end mark. The list is
// not length-checked and must hold at most 13 values.
MacroBytes Bytes(std::initializer_list<int> head) {
    MacroBytes b;
    b.fill(0xFF);
    size_t i = 0;
    for (int v : head) b[i++] = uint8_t(v);
    return b;
}

}  // namespace

TEST(KeyMacroCodec, EncodesAndDecodesTheNibbleFormat) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        MacroBytes bytes;
        int nibbles;
    };
    const std::vector<int> full26(26, 7);
    // Codes are packed high nibble first and may straddle bytes: 1, 0xA3, 2 gives the nibbles 1 A
    // 3 2 and so 0x1A 0x32. An odd count leaves an F in the low half, as 0xA3, 1 gives 0xA3 0x1F.
    // Twenty-six nibbles fill the macro and leave no room for an end mark.
    const Case cases[] = {
        {"empty", {}, Bytes({}), 0},
        {"one, two, one nibble", {1, 0xA3, 2}, Bytes({0x1A, 0x32}), 4},
        {"two then one", {0xA3, 1}, Bytes({0xA3, 0x1F}), 3},
        {"after removing the first", {0xA3, 2}, Bytes({0xA3, 0x2F}), 3},
        {"digits and star", {0, 9, 0xAA, 0xAB}, Bytes({0x09, 0xAA, 0xAB}), 6},
        {"twenty-six nibbles", full26,
         Bytes({0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}), 26},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the empty case passes only if Encode really writes 0.
        int nibbles = -1;
        EXPECT_EQ(Encode(c.codes, &nibbles), c.bytes) << c.what;
        EXPECT_EQ(nibbles, c.nibbles) << c.what;
        EXPECT_EQ(Decode(c.bytes), c.codes) << c.what;
    }
}

TEST(KeyMacroCodec, EncodingStopsAtTheLastNibble) {
    // Twenty-five ones leave a single nibble. The following 2 would fit there, but encoding ends
    // at the first code that does not fit instead of skipping it, so the count stays 25.
    std::vector<int> codes(25, 1);
    codes.push_back(0xB0);  // two nibbles with one left
    codes.push_back(2);
    int nibbles = 0;
    MacroBytes b = Encode(codes, &nibbles);
    EXPECT_EQ(nibbles, 25);
    // The last byte holds nibbles 25 and 26: the final 1 and the unused F.
    EXPECT_EQ(b[12], 0x1F);
    // With one-nibble codes the cut falls exactly at the capacity: of thirty codes, 26 are kept.
    codes.assign(30, 3);
    b = Encode(codes, &nibbles);
    EXPECT_EQ(nibbles, 26);
    EXPECT_EQ(Decode(b), std::vector<int>(26, 3));
}

// Bytes as a file or a telephone block may hold them: decoding never yields
// more than the 26 nibbles hold, so a macro re-encodes within its 13 bytes.
TEST(KeyMacroCodec, HostileBytesDecodeWithinTheMacro) {
    struct Case {
        const char* what;
        MacroBytes bytes;
        std::vector<int> codes;
    };
    MacroBytes oddTail;
    oddTail.fill(0x11);
    // Twelve bytes of 0x11 give 24 ones and the high half of this byte the 25th; the A left over
    // has no partner and is dropped.
    oddTail[12] = 0x1A;  // a two-nibble code whose second nibble lies beyond the macro
    MacroBytes allTwo;
    allTwo.fill(0xAB);
    MacroBytes zeros{};
    std::vector<int> oddCodes(25, 1);
    // A lone F does not end the macro, only F followed by F does. So 0x1F 0xA3 reads as 1, then
    // 0xFA, then 3, while 0xFF at the start hides the 0x12 behind it.
    const Case cases[] = {
        {"code cut at the end", oddTail, oddCodes},
        {"thirteen two-nibble codes", allTwo, std::vector<int>(13, 0xAB)},
        {"all zero", zeros, std::vector<int>(26, 0)},
        {"free nibble before a code", Bytes({0x1F, 0xA3}), {1, 0xFA, 3}},
        {"end mark at once", Bytes({0xFF, 0x12}), {}},
        {"high free nibble", Bytes({0xF1}), {0xF1}},
    };
    for (const Case& c : cases) {
        const std::vector<int> codes = Decode(c.bytes);
        EXPECT_EQ(codes, c.codes) << c.what;
        int nibbles = 0;
        // A code takes one or two nibbles, so the sum, not the number of codes, has to stay within
        // the limit.
        for (int code : codes) nibbles += keymacro::NibblesOf(code);
        EXPECT_LE(nibbles, keymacro::MACRO_NIBBLES) << c.what;
        Encode(codes, &nibbles);
        EXPECT_LE(nibbles, keymacro::MACRO_NIBBLES) << c.what;
    }
}

// The macro's bytes go through the configuration file as they are, whatever
// they hold.
TEST(KeyMacroCodec, MacroBytesSurviveTheFile) {
    plat::testing::TempSession session;
    // Line ends, brackets, equals signs, semicolons and zero bytes carry meaning in line-based
    // text or C strings; a reader or writer that interpreted them would change the macro here.
    const MacroBytes cases[] = {
        Bytes({'\r', '\n', 0xFF}),
        Bytes({'[', ']', '=', ';'}),
        Bytes({0x00, 0x0D, 0x0A, 0x5B, 0x5D, 0x00, 0x1A, 0x32, 0xAA, 0xAB, 0x00, 0x0A, 0x0D}),
        Bytes({}),
    };
    const std::string path = (session.root() / "macro.Zrn").string();
    int n = 0;
    for (const MacroBytes& b : cases) {
        CData_All doc;
        CData_Key& key = doc.m_AllCfg.m_Key[3];
        key.KeyUse = CData_Key::KEY_MACRO;
        key.MacroName = "Start";
        key.MacroCodes = b;
        // The file name is set through the class, not on doc, and serves the write below as well
        // as the read by the second document.
        ASSERT_EQ(CData::SetFileName(path.c_str()), 1);
        ASSERT_EQ(doc.MoveFile(MOVEFILE_WRITE, 0), 1) << n;
        // Reading into a fresh document makes sure that the compared values come from the file and
        // not from the object that wrote it.
        CData_All back;
        ASSERT_EQ(back.MoveFile(MOVEFILE_READ, 0), 1) << n;
        EXPECT_EQ(back.m_AllCfg.m_Key[3].MacroCodes, b) << n;
        EXPECT_EQ(back.m_AllCfg.m_Key[3].MacroName, "Start") << n;
        ++n;
    }
}

// The key maps that ship with the program, against their pictures.
TEST(KeyMaps, EveryTelephoneMapIsSound) {
    plat::ResourceLibrary kestrum;
    ASSERT_TRUE(kestrum.load("Kestrum.dll")) << kestrum.errorText();
    // Keeps the trailing slash. Without any slash, rfind gives npos, npos + 1 wraps to 0 and the
    // directory becomes empty, which means the current one.
    const std::string dir = kestrum.fileName().substr(0, kestrum.fileName().rfind('/') + 1);
    for (int selector = 0; selector <= 4; ++selector) {
        const std::string path = dir + keymacro::KeyMapFileName(selector);
        plat::ProfileFile file;
        ASSERT_TRUE(file.load(path)) << path;
        std::vector<uint8_t> png;
        ASSERT_TRUE(kestrum.readFile("bitmaps/" + std::to_string(keymacro::PictureId(selector)) + ".png", png));
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(png.data(), int(png.size()), "PNG")) << selector;
        int named = 0;
        for (const std::string& key : file.keys("PhoneKeys")) {
            // The number in the key name is hexadecimal: "Key 1F" stands for index 31.
            unsigned index = 0;
            ASSERT_EQ(std::sscanf(key.c_str(), "Key %X", &index), 1) << path << " " << key;
            uint8_t bytes[keymacro::ENTRY_SIZE];
            ASSERT_TRUE(file.getStruct("PhoneKeys", key, bytes, sizeof bytes)) << path << " " << key << ": checksum";
            EXPECT_NE(std::memchr(bytes, 0, keymacro::NAME_SIZE), nullptr) << path << " " << key << ": name not ended";
            const keymacro::PhoneKeyEntry e = keymacro::DecodeEntry(bytes);
            EXPECT_FALSE(e.name.empty()) << path << " " << key;
            EXPECT_EQ(unsigned(e.code), index) << path << " " << key;
            // Decoding takes a nibble below A as a whole code, so 0x12 would come back as 1 and 2.
            // Only 0 to 9, or two nibbles starting with A or higher, survive.
            EXPECT_TRUE(e.code < 10 || (e.code >> 4) >= 0xA) << path << " " << key << ": code does not read back";
            // Among the codes excluded here is 0xFF, which would read as the end mark.
            EXPECT_NE(e.code & 0x0F, 0x0F) << path << " " << key;
            // Right and bottom may equal the picture's width and height, but the rectangle must
            // not be empty.
            EXPECT_TRUE(e.left >= 0 && e.top >= 0 && e.left < e.right && e.top < e.bottom &&
                        e.right <= picture.width() && e.bottom <= picture.height())
                << path << " " << key << ": rectangle outside the picture";
            ++named;
        }
        // The loader leaves refused entries without a name, so equal counts show that it accepts
        // what passed the strict checks.
        const auto table = keymacro::LoadKeyMap(path, picture.width(), picture.height());
        int loaded = 0;
        for (const auto& e : table) loaded += !e.name.empty();
        EXPECT_EQ(loaded, named) << path;
        EXPECT_GE(named, 12) << path;  // at least the dial pad
    }
}

// A damaged entry is not trusted: it is left empty with the code of its index.
TEST(KeyMaps, DamagedEntriesAreSkipped) {
    plat::testing::TempSession session;
    const std::string path = (session.root() / "test.map").string();
    // Builds a raw entry: name from offset 0, code at 50, then from 52 left, top, right and bottom
    // as 32-bit little-endian values, so 300 becomes 2C 01 00 00. The zero fill ends any name
    // shorter than NAME_SIZE.
    auto entry = [](const char* name, int code, int l, int t, int r, int b) {
        std::vector<uint8_t> e(keymacro::ENTRY_SIZE, 0);
        std::memcpy(e.data(), name, std::min<size_t>(std::strlen(name), keymacro::NAME_SIZE));
        e[50] = uint8_t(code);
        const int v[] = {l, t, r, b};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) e[size_t(52 + 4 * i + j)] = uint8_t(uint32_t(v[i]) >> (8 * j));
        return e;
    };
    plat::ProfileFile file;
    // The file does not exist yet, so the result is ignored; the call gives the object the path
    // that save() writes to.
    file.load(path);
    const auto good = entry("1", 1, 10, 10, 30, 30);
    file.setStruct("PhoneKeys", "Key 1", good.data(), good.size());
    auto unterminated = entry("", 2, 10, 40, 30, 60);
    std::memset(unterminated.data(), 'X', keymacro::NAME_SIZE);  // no zero byte in the name
    file.setStruct("PhoneKeys", "Key 2", unterminated.data(), unterminated.size());
    const auto outside = entry("3", 3, 90, 90, 120, 120);  // beyond a 100 x 100 picture
    file.setStruct("PhoneKeys", "Key 3", outside.data(), outside.size());
    const auto inverted = entry("4", 4, 30, 30, 10, 10);
    file.setStruct("PhoneKeys", "Key 4", inverted.data(), inverted.size());
    // The rectangle itself is valid, so that only the stored length can get the entry refused.
    const auto shortEntry = entry("5", 5, 0, 0, 5, 5);
    file.setStruct("PhoneKeys", "Key 5", shortEntry.data(), 60);  // wrong length
    file.setString("PhoneKeys", "Key 6", "00112233");             // wrong checksum and length
    ASSERT_TRUE(file.save());

    const auto table = keymacro::LoadKeyMap(path, 100, 100);
    // The table has one slot for each value of a code byte, whether or not the file names it.
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[1].name, "1");
    EXPECT_EQ(table[2].name, std::string(keymacro::NAME_SIZE, 'X'));  // cut at 50 bytes
    // Key 7 was never written: an absent entry ends up like a refused one.
    for (int k : {3, 4, 5, 6, 7}) {
        EXPECT_TRUE(table[size_t(k)].name.empty()) << k;
        EXPECT_EQ(table[size_t(k)].code, k) << k;
    }
    // A file that cannot be found still yields the full table, with nameless entries that carry
    // their own index as code.
    const auto missing = keymacro::LoadKeyMap((session.root() / "none.map").string());
    for (int k = 0; k < 256; ++k) EXPECT_TRUE(missing[size_t(k)].name.empty() && missing[size_t(k)].code == k);
}

TEST(KeyMaps, SelectorsPickTheirTelephone) {
    // Selectors outside 0 to 4, here 7 and -1, fall back to the map of selector 0.
    const std::pair<int, const char*> cases[] = {{0, "KV600.map"},     {1, "KV600R900.map"}, {2, "KV620.map"},
                                                 {3, "KV620R900.map"}, {4, "KV605.map"},     {7, "KV600.map"},
                                                 {-1, "KV600.map"}};
    for (auto [selector, name] : cases) EXPECT_STREQ(keymacro::KeyMapFileName(selector), name) << selector;
    EXPECT_EQ(keymacro::PictureId(7), 129u);
    EXPECT_EQ(keymacro::PictureId(3), 130u);
}
