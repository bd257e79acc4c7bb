/*
 * Checks how a CData_Key passes between the object, the telephone's byte block and a section of a
 * file, and which texts it shows. Build turns a key into a block; Decode reads one into a key of
 * the same index and returns the bytes used, or 0 when it refuses. WriteFile and ReadFile form the
 * matching pair for the file, with EditLine changing or removing single lines in between. Flags in
 * app decide which fields exist in a block or file, so a test sets them before it builds, writes
 * or reads.
 */
#include "CData_Key.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "CData_All.h"
#include "RecordTestSupport.h"
#include "ResourceLibrary.h"

using namespace record_testing;

namespace {

class Key : public RecordTest {
protected:
    // The index has to be set before decoding or reading: a block for another index is refused,
    // and the index also names the file section.
    static CData_Key At(int index) {
        CData_Key k;
        k.SetIndex(index);
        return k;
    }
    // A key whose every field is away from its default.
    static CData_Key Full(int index = 5) {
        // KeyUse is not set here, so the result is still a dial key (kind 1) until a test picks
        // another kind.
        CData_Key k = At(index);
        k.DialKeyUse = 2;
        k.AwsKeyUse = 3;
        k.DialKeyMsn = "0211*5#";
        k.LineKeyMsn = "12";
        k.MsnKeyMsn = "0049";
        k.VariantKeyMsnTeam = "07";
        k.LogOutKeyMsnTeam = "08";
        k.AnnounceKeyMsnInt = "21";
        k.IntercomKeyMsnInt = "22";
        k.ChefKeyMsnInt = "23";
        k.SecKeyMsnInt = "24";
        k.AwsMsnExt = "089123";
        k.VMailPin = "5907";
        // 0xE9 is an accented e in the file's character set; the telephone's block carries it as
        // 0x82, so this name also exercises the conversion.
        k.MacroName = "Mak\xE9";
        for (int i = 0; i < CData_Key::MACRO_CODES; ++i) k.MacroCodes[size_t(i)] = uint8_t(0x10 + i);
        // One nibble on each side of the slash: 0x23 is shown as "2/3".
        k.ExtKeyChannel = 0x23;
        k.MsnKeyMsnId = 3;
        k.AwsMsnId = 4;
        k.VMailMsnId = 5;
        k.HosTraPort = 12;
        k.HosTraBChannel = 2;
        k.LogOutKeyMsnId = 6;
        return k;
    }
};

}  // namespace

TEST_F(Key, DefaultKeyBlock) {
    CData_Key k = At(9);
    // Layout: block id 0x80, 1 for data, index 9, kind 1 (dial), DialKeyUse 1, a zero byte, then
    // the length byte of an empty number.
    EXPECT_EQ(Build(k), (Bytes{0x80, 0x01, 0x09, 0x01, 0x01, 0x00, 0x00}));
    app.m_bPropMacroText = 1;
    // With m_bPropMacroText set, one more length-prefixed field ends the block: the macro name,
    // here empty and so a single 0.
    EXPECT_EQ(Build(k), (Bytes{0x80, 0x01, 0x09, 0x01, 0x01, 0x00, 0x00, 0x00}));
    // A request stops after the index and has 0 as its second byte, whatever the key holds.
    EXPECT_EQ(Build(k, DATADIR_REQUEST), (Bytes{0x80, 0x00, 0x09}));
}

TEST_F(Key, BlockOfEveryKind) {
    struct Case {
        int kind;
        Bytes fields;  // bytes 4 onwards, without the name field
    };
    // After the kind come two parameter bytes and then a text with its length in front. A kind
    // without parameters or text still sends the zeros, so {0, 0, 0} is two parameters and an
    // empty text. The macro kind puts a count and its 13 codes where the text would be.
    const Case cases[] = {
        {CData_Key::KEY_DIAL, Concat({{2, 0}, Text("0211*5#")})},
        {CData_Key::KEY_LINE, Concat({{0, 0}, Text("12")})},
        {CData_Key::KEY_EXT, {0x23, 0, 0}},
        {CData_Key::KEY_MSN, Concat({{3, 0}, Text("0049")})},
        {CData_Key::KEY_VARIANT_ALL, {0, 0, 0}},
        {CData_Key::KEY_VARIANT_TEAM, Concat({{0, 0}, Text("07")})},
        {CData_Key::KEY_TEAMLOGOUT, Concat({{6, 0}, Text("08")})},
        {CData_Key::KEY_ANNOUNCE, Concat({{0, 0}, Text("21")})},
        {CData_Key::KEY_ANNOUNCE_LOOK, {0, 0, 0}},
        {CData_Key::KEY_INTERCOM, Concat({{0, 0}, Text("22")})},
        {CData_Key::KEY_INTERCOM_LOOK, {0, 0, 0}},
        {CData_Key::KEY_CHEF, Concat({{0, 0}, Text("23")})},
        {CData_Key::KEY_SEC, Concat({{0, 0}, Text("24")})},
        {CData_Key::KEY_DIALFILTER, {0, 0, 0}},
        {CData_Key::KEY_AWS, Concat({{4, 3}, Text("089123")})},
        {CData_Key::KEY_DIRECTCALL, {0, 0, 0}},
        {CData_Key::KEY_VMAIL, Concat({{5, 0}, Text("5907")})},
        {CData_Key::KEY_MACRO,
         {0, 0, 13, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}},
    };
    for (int macroText = 0; macroText <= 1; ++macroText) {
        app.m_bPropMacroText = macroText;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (macroText ? " with name field" : ""));
            CData_Key k = Full();
            k.KeyUse = c.kind;
            Bytes name;
            // The name field is there for each kind in the table once the flag is set, but only
            // KEY_MACRO fills it; the others send length 0.
            if (macroText) name = c.kind == CData_Key::KEY_MACRO ? Bytes{4, 'M', 'a', 'k', 0x82} : Bytes{0};
            Bytes expected = Concat({{0x80, 0x01, 0x05, uint8_t(c.kind)}, c.fields, name});
            EXPECT_EQ(Build(k), expected);
            // Decoding into a fresh key gives the kind's fields back.
            CData_Key back = At(5);
            EXPECT_EQ(Decode(back, expected), int(expected.size()));
            // The rebuilt blocks are compared, not the keys: a block carries the fields of one
            // kind, so the other fields of back keep their defaults and differ from those of k.
            EXPECT_EQ(Build(back), expected);
        }
    }
}

TEST_F(Key, PortsAsBcdOnHostraEditions) {
    // On these editions the two parameter bytes of KEY_EXT hold port and B-channel in place of
    // ExtKeyChannel.
    app.m_bPropHostraPorts = 1;
    CData_Key k = At(3);
    k.KeyUse = CData_Key::KEY_EXT;
    k.HosTraPort = 12;
    k.HosTraBChannel = 2;
    Bytes block = Build(k);
    // Each decimal digit takes a nibble, so port 12 is sent as 0x12 and not as 0x0C.
    EXPECT_EQ(block, (Bytes{0x80, 0x01, 0x03, 0x03, 0x12, 0x02, 0x00}));
    CData_Key back = At(3);
    EXPECT_EQ(Decode(back, block), 7);
    EXPECT_EQ(back.HosTraPort, 12);
    EXPECT_EQ(back.HosTraBChannel, 2);
    EXPECT_EQ(CData_Key::ToBcd(99), 0x99);
    EXPECT_EQ(CData_Key::FromBcd(0x47), 47);
}

TEST_F(Key, OversizeTextsAreSentAtTheirMaximum) {
    app.m_bPropMacroText = 1;
    CData_Key k = At(0);
    k.DialKeyMsn = std::string(30, '1');
    // The length byte is cut along with the text: it says 26, not 30, so the name field behind it
    // is still found.
    EXPECT_EQ(Build(k), Concat({{0x80, 0x01, 0x00, 1, 1, 0}, Text(std::string(26, '1')), {0}}));
    k.KeyUse = CData_Key::KEY_MACRO;
    k.MacroName = std::string(25, 'm');
    Bytes block = Build(k);
    // The name starts at offset 20: four bytes up to the kind, two parameters, the count and 13
    // codes.
    EXPECT_EQ(Bytes(block.begin() + 20, block.end()), Text(std::string(20, 'm')));
}

TEST_F(Key, KindsOutsideTheListEndTheBlock) {
    // The known kinds run from 1 to KEY_MACRO, which is 18, so 0 and 19 are the nearest values on
    // either side.
    for (int kind : {0, 19, 0xFF}) {
        SCOPED_TRACE(kind);
        CData_Key k = At(0);
        k.KeyUse = kind;
        EXPECT_EQ(Build(k), (Bytes{0x80, 0x01, 0x00, uint8_t(kind)}));
        CData_Key back = At(0);
        // Four bytes decoded whatever follows; the transfer counts a longer block as failed.
        EXPECT_EQ(Decode(back, {0x80, 0x01, 0x00, uint8_t(kind), 1, 0, 0}), 4);
        // The unknown kind is stored as received, not replaced by a default.
        EXPECT_EQ(back.KeyUse, kind);
    }
}

TEST_F(Key, ReceivedValuesAreHeldToTheirRanges) {
    struct Case {
        const char* name;
        Bytes fields;  // from byte 3, the kind
        bool hostra;
        void (*check)(const CData_Key&);
    };
    // Bad values are repaired, each in its own way. Ids out of range become 0, while the dial and
    // AWS kinds go back to 1 and 2. Characters that do not belong in a number are dropped, so
    // "12\r\n3" gives "123". A long MSN is cut to 23 digits, but a team or internal number of the
    // wrong length is emptied, since a shortened one would name a different party. A zero nibble
    // makes the whole channel 0x11.
    const Case cases[] = {
        {"dial kind 7 is MSN", Concat({{1, 7, 0}, Text("12\r\n3")}), false,
         [](const CData_Key& k) {
             EXPECT_EQ(k.DialKeyUse, 1);
             EXPECT_EQ(k.DialKeyMsn, "123");
         }},
        {"AWS kind and MSN", Concat({{15, 9, 5}, Text("0891x")}), false,
         [](const CData_Key& k) {
             EXPECT_EQ(k.AwsMsnId, 0);
             EXPECT_EQ(k.AwsKeyUse, 2);
             EXPECT_EQ(k.AwsMsnExt, "0891");
         }},
        {"MSN key", Concat({{4, 7, 0}, Text(std::string(26, '1'))}), false,
         [](const CData_Key& k) {
             EXPECT_EQ(k.MsnKeyMsnId, 0);
             EXPECT_EQ(k.MsnKeyMsn, std::string(23, '1'));
         }},
        {"mailbox", Concat({{17, 200, 0}, Text("12#4")}), false,
         [](const CData_Key& k) {
             EXPECT_EQ(k.VMailMsnId, 0);
             EXPECT_EQ(k.VMailPin, "12#4");
         }},
        {"logout", Concat({{7, 10, 0}, Text("1")}), false,
         [](const CData_Key& k) {
             EXPECT_EQ(k.LogOutKeyMsnId, 0);
             EXPECT_EQ(k.LogOutKeyMsnTeam, "");
         }},
        {"channel with a nibble 0",
         {3, 0x10, 0, 0},
         false,
         [](const CData_Key& k) { EXPECT_EQ(k.ExtKeyChannel, 0x11); }},
        {"port and B-channel not BCD",
         {3, 0xAB, 0x9F, 0},
         true,
         [](const CData_Key& k) {
             EXPECT_EQ(k.HosTraPort, 0);
             EXPECT_EQ(k.HosTraBChannel, 0);
         }},
        {"internal number longer than the edition's", Concat({{2, 0, 0}, Text("123")}), false,
         [](const CData_Key& k) { EXPECT_EQ(k.LineKeyMsn, ""); }},
        {"internal number", Concat({{10, 0, 0}, Text("2*")}), false,
         [](const CData_Key& k) { EXPECT_EQ(k.IntercomKeyMsnInt, "2*"); }},
        {"team", Concat({{6, 0, 0}, Text("4\n")}), false,
         [](const CData_Key& k) { EXPECT_EQ(k.VariantKeyMsnTeam, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two bytes after kind 3 are read as a channel or as BCD port and B-channel, so
        // the flag has to be set before Decode.
        app.m_bPropHostraPorts = c.hostra;
        CData_Key k = At(1);
        Bytes block = Concat({{0x80, 0x01, 0x01}, c.fields});
        // A repaired value still counts as read: the return is the full block length, not 0.
        EXPECT_EQ(Decode(k, block), int(block.size()));
        c.check(k);
    }
}

TEST_F(Key, ReceivedMacro) {
    app.m_bPropMacroText = 1;
    // A count above 13 stores 13 codes and reads on behind all of them.
    CData_Key k = At(2);
    // The values run from 0x30 to 0x43, so each stored code tells which position it came from.
    Bytes codes(20);
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(0x30 + i);
    Bytes block = Concat({{0x80, 0x01, 0x02, 18, 0, 0, 20}, codes, Text("A\r\nB")});
    // Reaching the full length shows that the name was looked for behind all 20 codes. Skipping
    // just the 13 stored ones would take code 14 for the length of the name.
    EXPECT_EQ(Decode(k, block), int(block.size()));
    EXPECT_TRUE(std::equal(k.MacroCodes.begin(), k.MacroCodes.end(), codes.begin()));
    // The line end inside the received name is dropped.
    EXPECT_EQ(k.MacroName, "AB");
    // A short count replaces only the first codes.
    block = Concat({{0x80, 0x01, 0x02, 18, 0, 0, 2, 0x01, 0x02}, Text("")});
    EXPECT_EQ(Decode(k, block), int(block.size()));
    EXPECT_EQ(k.MacroCodes[0], 0x01);
    EXPECT_EQ(k.MacroCodes[1], 0x02);
    // 0x32 is the third code of the block before: a key that is decoded again keeps the codes the
    // new block does not mention.
    EXPECT_EQ(k.MacroCodes[2], 0x32);
    // The counting stops at 26; another kind skips the name field.
    block = Concat({{0x80, 0x01, 0x02, 18, 0, 0, 30}, Bytes(26, 0x77), Text("")});
    // The length works out as 7 bytes up to the count, 26 codes and 1 length byte, 34 in all. If
    // the count of 30 were followed, the block would end too early and be refused.
    EXPECT_EQ(Decode(k, block), int(block.size()));
    k.KeyUse = 1;
    block = Concat({{0x80, 0x01, 0x02, 16, 0, 0, 0}, Text("ignored")});
    // The seven characters are passed over but still counted in the return value.
    EXPECT_EQ(Decode(k, block), int(block.size()));
    // The empty name comes from the block before, so "ignored" was not stored.
    EXPECT_EQ(k.MacroName, "");
}

TEST_F(Key, RefusedAndTruncatedBlocks) {
    app.m_bPropMacroText = 1;
    CData_Key original = Full(4);
    const Bytes good = Build(original);
    struct Case {
        const char* name;
        Bytes block;
    };
    // Each case breaks one part of the header: the index (5 for key 4), the block id, or the
    // second byte, which marks a request.
    const Case cases[] = {
        {"another key", {0x80, 0x01, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {"another block", {0x81, 0x01, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {"request", {0x80, 0x00, 0x04}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CData_Key k = Full(4);
        EXPECT_EQ(Decode(k, c.block), 0);
        // A refusal must leave the key as it was, so the caller can go on using its old contents.
        EXPECT_EQ(k, original);
    }
    // These four kinds cover the different shapes of the block: one parameter with a number, a
    // channel without a text, two parameters with a number, and counted codes with a name.
    for (int kind : {CData_Key::KEY_DIAL, CData_Key::KEY_EXT, CData_Key::KEY_AWS, CData_Key::KEY_MACRO}) {
        CData_Key k = Full(4);
        k.KeyUse = kind;
        Bytes block = Build(k);
        // Tries each proper prefix, from the empty block to one byte short. For KEY_EXT the last
        // one has seven bytes, a complete block without m_bPropMacroText, but here the name's
        // length byte is still due.
        for (size_t n = 0; n < block.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << n << " bytes");
            CData_Key back = At(4);
            EXPECT_EQ(Decode(back, Bytes(block.begin(), block.begin() + long(n))), 0);
            // Comparing with a fresh key shows that nothing is stored from a block that ends
            // early, not even the fields that arrived whole.
            EXPECT_EQ(back, At(4));
        }
    }
}

TEST_F(Key, Comparison) {
    CData_Key a = Full();
    CData_Key b = a;
    // Changes the last of the 13 codes, so a comparison that stopped early would miss it.
    b.MacroCodes[12] ^= 1;
    EXPECT_NE(a, b);
    b = a;
    b.LogOutKeyMsnId = 1;   // carried in the block only
    b.MacroStruct[19] = 7;  // the file image
    // Two keys can be equal and still build different logout blocks, because the MSN id sent there
    // does not take part in the comparison.
    EXPECT_EQ(a, b);
    EXPECT_NE(At(1), At(2));
    CData_Key& self = a;
    // Self-assignment must not empty the strings or codes.
    a = self;
    EXPECT_EQ(a, Full());
}

TEST_F(Key, FileRoundTrip) {
    for (int hostra = 0; hostra <= 1; ++hostra) {
        SCOPED_TRACE(hostra ? "ports" : "channel");
        app.m_bPropHostraPorts = hostra;
        // Index 61 is 0x3D, which gives the section name Key_0000003D with eight hexadecimal
        // digits.
        CData_Key k = Full(61);
        k.KeyUse = CData_Key::KEY_AWS;
        std::string file = WriteFile({&k});
        // The order counts, since the vector is compared whole. Fields of all these kinds are
        // filed whatever KeyUse says, unlike in the block.
        std::vector<std::string> keys{
            "KeyUse",        "DialKeyUse",        "AwsKeyUse",        "DialKeyMsn",        "LineKeyMsn",
            "MsnKeyMsn",     "VariantKeyMsnTeam", "LogOutKeyMsnTeam", "AnnounceKeyMsnInt", "IntercomKeyMsnInt",
            "ChefKeyMsnInt", "SecKeyMsnInt",      "AwsMsnExt",        "VMailPin"};
        if (hostra)
            keys.insert(keys.end(), {"HosTraPort", "HosTraBChannel"});
        else
            keys.push_back("ExtKeyChannel");
        keys.insert(keys.end(), {"MsnKeyMsnId", "AwsMsnId", "VMailMsnId", "MacroStruct"});
        EXPECT_EQ(KeysOf(file), keys);
        // A position of 0 means the file begins with an empty line and this section. Kinds are
        // filed as words: DialKeyUse 2 is DTMF and AwsKeyUse 3 is BUSY.
        EXPECT_EQ(file.find("\r\n[Key_0000003D]\r\nKeyUse=AWS\r\nDialKeyUse=DTMF\r\nAwsKeyUse=BUSY\r\n"), 0u);
        CData_Key back = At(61);
        ReadFile(file, {&back});
        CData_Key expected = k;
        // Since == passes over this field, the value 1 is checked directly in
        // ReadingStartsFromTheDefaults.
        expected.LogOutKeyMsnId = 1;  // not filed
        // Whichever of channel and ports the edition does not file comes back as its default, not
        // as the value in k.
        if (hostra)
            expected.ExtKeyChannel = 0x11;
        else
            expected.HosTraPort = expected.HosTraBChannel = 0;
        EXPECT_EQ(back, expected);
    }
}

TEST_F(Key, MacroImage) {
    CData_Key k = At(0);
    k.KeyUse = CData_Key::KEY_MACRO;
    // Codes that hold line ends and brackets, a name of the full 20 characters.
    const uint8_t codes[13] = {0x0D, 0x0A, 0x5B, 0x5D, 0x3D, 0x00, 0x1A, 0x32, 0xFF, 0x0A, 0x5B, 0x4B, 0x0D};
    std::copy(std::begin(codes), std::end(codes), k.MacroCodes.begin());
    k.MacroName = "Abcdefghij[k]lmnopqr";
    // A second key behind the raw bytes shows that the reader still finds the next section after
    // them.
    CData_Key next = Full(1);
    std::string file = WriteFile({&k, &next});
    // The image is written unescaped: 20 bytes of name, then the codes. A name of full length has
    // no zero behind it, so the first codes follow directly, and their line end and brackets must
    // not be taken for a new line or section.
    EXPECT_NE(file.find("MacroStruct=Abcdefghij[k]lmnopqr\r\n[]=", 0), std::string::npos);
    CData_Key back = At(0), backNext = At(1);
    ReadFile(file, {&back, &backNext});
    EXPECT_EQ(back, k);
    EXPECT_EQ(backNext.DialKeyMsn, next.DialKeyMsn);
    // A shorter name is followed by a zero; what stood behind it stays in the image.
    k.MacroName = "Ab";
    WriteFile({&k});
    // Writing also refreshes MacroStruct inside the key. Over "Abcd..." the name "Ab" puts a zero
    // at position 2 and leaves the old 'd' at position 3; reading stops at that zero.
    EXPECT_EQ(k.MacroStruct[2], 0);
    EXPECT_EQ(k.MacroStruct[3], 'd');
    ReadFile(WriteFile({&k}), {&back});
    EXPECT_EQ(back.MacroName, "Ab");
}

TEST_F(Key, ReadingStartsFromTheDefaults) {
    // A file without MacroStruct gives a fresh key's macro, not the one before.
    CData_Key k = Full(7);
    k.KeyUse = CData_Key::KEY_MACRO;
    std::string file = EditLine(WriteFile({&k}), "Key_00000007", "MacroStruct", nullptr);
    // Starts from a filled key, so a field that reading failed to reset would show its old value.
    CData_Key back = Full(7);
    ReadFile(file, {&back});
    EXPECT_EQ(back.MacroName, "");
    EXPECT_TRUE(std::all_of(back.MacroCodes.begin(), back.MacroCodes.end(), [](uint8_t c) { return c == 0xFF; }));
    // This field has no line in the file, yet reading sets it back from 6 to 1.
    EXPECT_EQ(back.LogOutKeyMsnId, 1);
    // The index is the one thing reading must keep, because it names the section to look for.
    EXPECT_EQ(back.GetIndex(), 7);
    EXPECT_EQ(back.GetSectionName(), "Key_00000007");
    // Ports on a HOSTRA edition: a missing port reads as 0.
    app.m_bPropHostraPorts = 1;
    // The file is written again after the flag is set; the earlier one has ExtKeyChannel and no
    // port lines.
    file = EditLine(WriteFile({&k}), "Key_00000007", "HosTraPort", nullptr);
    back = Full(7);
    ReadFile(file, {&back});
    EXPECT_EQ(back.HosTraPort, 0);
    EXPECT_EQ(back.HosTraBChannel, 2);
    EXPECT_EQ(back.ExtKeyChannel, 0x11);
}

TEST_F(Key, OneLineEdits) {
    struct Case {
        const char* key;
        const char* value;
        void (*check)(const CData_Key&);
    };
    // Kind words are case-sensitive: "macro" is unknown and falls back to 1, the dial key. A
    // removed line gives the default. The channel is filed in decimal, so 16 is 0x10, whose zero
    // nibble turns it into 0x11 (17), while 102 is 0x66 and stays.
    const Case cases[] = {
        {"KeyUse", "DIALKEY", [](const CData_Key& k) { EXPECT_EQ(k.KeyUse, 1); }},
        {"KeyUse", "MSNKEY", [](const CData_Key& k) { EXPECT_EQ(k.KeyUse, 4); }},
        {"KeyUse", "macro", [](const CData_Key& k) { EXPECT_EQ(k.KeyUse, 1); }},
        {"KeyUse", "MACRO", [](const CData_Key& k) { EXPECT_EQ(k.KeyUse, 18); }},
        {"DialKeyUse", "KEYPAD", [](const CData_Key& k) { EXPECT_EQ(k.DialKeyUse, 3); }},
        {"AwsKeyUse", nullptr, [](const CData_Key& k) { EXPECT_EQ(k.AwsKeyUse, 2); }},
        {"DialKeyMsn", "0211 555-12", [](const CData_Key& k) { EXPECT_EQ(k.DialKeyMsn, "021155512"); }},
        {"LineKeyMsn", "123", [](const CData_Key& k) { EXPECT_EQ(k.LineKeyMsn, ""); }},
        {"VariantKeyMsnTeam", "123", [](const CData_Key& k) { EXPECT_EQ(k.VariantKeyMsnTeam, ""); }},
        {"LogOutKeyMsnTeam", nullptr, [](const CData_Key& k) { EXPECT_EQ(k.LogOutKeyMsnTeam, ""); }},
        {"ExtKeyChannel", "16", [](const CData_Key& k) { EXPECT_EQ(k.ExtKeyChannel, 17); }},
        {"ExtKeyChannel", "102", [](const CData_Key& k) { EXPECT_EQ(k.ExtKeyChannel, 102); }},
        {"MsnKeyMsnId", "7", [](const CData_Key& k) { EXPECT_EQ(k.MsnKeyMsnId, 0); }},
        {"VMailMsnId", "6", [](const CData_Key& k) { EXPECT_EQ(k.VMailMsnId, 6); }},
    };
    CData_Key k = Full(0);
    // One unchanged file serves all cases; each reads its own edited copy into a fresh key.
    const std::string file = WriteFile({&k});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(removed)"));
        CData_Key back = At(0);
        ReadFile(EditLine(file, "Key_00000000", c.key, c.value), {&back});
        c.check(back);
    }
    // A long value is read through a buffer of 30 bytes, then cut to its maximum.
    CData_Key back = At(0);
    ReadFile(EditLine(file, "Key_00000000", "AwsMsnExt", std::string(40, '9').c_str()), {&back});
    EXPECT_EQ(back.AwsMsnExt, std::string(22, '9'));
}

TEST_F(Key, Labels) {
    struct Case {
        int index;
        const char* label;
    };
    // Seven keys on each level come first, then 24 module keys on each level; R marks the module
    // and a the second level. Index 13 is 13 - 7 + 1 = 7, so "7a", and 61 is 61 - 38 + 1 = 24, so
    // "R24a".
    const Case cases[] = {{0, "1"},   {6, "7"},    {7, "1a"},   {13, "7a"},
                          {14, "R1"}, {37, "R24"}, {38, "R1a"}, {61, "R24a"}};
    for (const auto& c : cases) EXPECT_EQ(At(c.index).GetText(0), c.label) << c.index;
    // A KV605 has twenty keys on each level; its module's keys start at 40.
    CData_All current;
    current.m_Version.PhoneType = 19;
    // The labels depend on the telephone type of the current CData_All, not on anything in the
    // key.
    CData_All::SetCurrent(&current);
    // With twenty keys on a level, index 39 is 39 - 20 + 1 = 20, so "20a", and 61 is 61 - 40 + 1 =
    // 22, so "R22".
    const Case kv605[] = {{0, "1"}, {19, "20"}, {20, "1a"}, {39, "20a"}, {40, "R1"}, {61, "R22"}};
    for (const auto& c : kv605) EXPECT_EQ(At(c.index).GetText(0), c.label) << c.index;
    // The change takes effect without another SetCurrent, as the labels read the object itself and
    // not a copy.
    current.m_Version.PhoneType = 16;
    EXPECT_EQ(At(13).GetText(0), "7a");
    // The object is local to this test, so the pointer must be cleared before it goes out of
    // scope.
    CData_All::SetCurrent(nullptr);
}

TEST_F(Key, KindAndValueTexts) {
    CData_Key k = Full();
    struct Case {
        int kind;
        std::string kindText, value;
    };
    // Column 1 names the kind and adds what the other fields tell: the MSN id in brackets, the
    // dialling method, or the condition of a diversion. Column 2 is the value for that kind. An
    // unknown kind gives the filler "Inf 1" and an empty value.
    const Case cases[] = {
        {CData_Key::KEY_DIAL, "Wahl (MFV)", "0211*5#"},
        {CData_Key::KEY_LINE, "Leitung", "12"},
        {CData_Key::KEY_EXT, "Nebenstelle", "2/3"},
        {CData_Key::KEY_MSN, "MSN [3]", "0049"},
        {CData_Key::KEY_VARIANT_ALL, "Variante alle", "alle"},
        {CData_Key::KEY_VARIANT_TEAM, "Variante Team", "07"},
        {CData_Key::KEY_TEAMLOGOUT, "Team abmelden", "08"},
        {CData_Key::KEY_ANNOUNCE, "Durchsage", "21"},
        {CData_Key::KEY_ANNOUNCE_LOOK, "Durchsage Anzeige", "Anzeige"},
        {CData_Key::KEY_INTERCOM, "Intercom", "22"},
        {CData_Key::KEY_INTERCOM_LOOK, "Intercom Anzeige", "Anzeige"},
        {CData_Key::KEY_CHEF, "Chef", "23"},
        {CData_Key::KEY_SEC, "Sekretariat", "24"},
        {CData_Key::KEY_DIALFILTER, "Wahlfilter", ""},
        {CData_Key::KEY_AWS, "Anrufweiterschaltung [4] bei besetzt", "089123"},
        {CData_Key::KEY_DIRECTCALL, "Direktruf", ""},
        {CData_Key::KEY_VMAIL, "Sprachbox [5]", "5907"},
        {CData_Key::KEY_MACRO, "Makro", "Mak\xE9"},
        {0, "Inf 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        k.KeyUse = c.kind;
        EXPECT_EQ(k.GetText(1), c.kindText);
        EXPECT_EQ(k.GetText(2), c.value);
    }
    k.KeyUse = CData_Key::KEY_DIAL;
    // Fields set directly are not checked against a range, so GetText has to cope with an unknown
    // DialKeyUse; it gives the same filler as for an unknown kind.
    k.DialKeyUse = 7;
    EXPECT_EQ(k.GetText(1), "Inf 1");
    k.KeyUse = CData_Key::KEY_VARIANT_TEAM;
    k.VariantKeyMsnTeam = "";
    // An empty team number stands for all teams and is shown as such, not as a blank.
    EXPECT_EQ(k.GetText(2), "alle");
    EXPECT_EQ(k.GetText(3), "Inf 3");
    app.m_bPropHostraPorts = 1;
    k.KeyUse = CData_Key::KEY_EXT;
    // The same kind now shows port and B-channel in decimal instead of the two nibbles.
    EXPECT_EQ(k.GetText(2), "12/2");
}
