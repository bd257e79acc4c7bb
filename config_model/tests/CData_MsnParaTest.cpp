// The MSN parameter set, the VIP number and the dial-filter number.
#include "CData_MsnPara.h"

#include <gtest/gtest.h>

#include "CData_DialFilter.h"
#include "CData_DialVip.h"
#include "RecordTestSupport.h"
#include "ResourceLibrary.h"

using namespace record_testing;

namespace {

class MsnPara : public RecordTest {
protected:
    static CData_MsnPara At(int index) {
        CData_MsnPara m;
        m.SetIndex(index);
        return m;
    }
    // Loud 6, Melody 19 and TaxLimit 9999 are the highest values the file accepts; one more is
    // read as 0.
    static CData_MsnPara Full(int index = 4) {
        CData_MsnPara m = At(index);
        m.Loud = 6;
        m.Melody = 19;
        m.LoudIntern = 1;
        m.MelodyIntern = 7;
        // Four different bytes, so a wrong byte order shows at once in the block.
        m.PayCounter = 0x01020304;
        m.Msn = "4711";
        m.Txt =
            "B\xFC"
            "ro";
        m.MsnAws = "0171*";
        m.CallDelectionNo = "0815#";
        m.TaxLimit = 9999;
        return m;
    }
    // The first flag adds the internal melody and volume to the block, the second adds the
    // CallDelectionNo text and the limit.
    void AllProperties() { app.m_bPropMsnIntern = app.m_bPropMsnTax = 1; }
};

using DialVipFilter = RecordTest;

}  // namespace

TEST_F(MsnPara, EmptySetBlock) {
    CData_MsnPara m = At(3);
    // Header, melody 0, volume 3, four counter bytes and three empty texts make 12 bytes. Melody
    // precedes volume here, the reverse of the file.
    EXPECT_EQ(Build(m), (Bytes{0x60, 0x01, 0x03, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Build(m, DATADIR_REQUEST), (Bytes{0x60, 0x00, 0x03}));
}

TEST_F(MsnPara, FullBlockBothWays) {
    AllProperties();
    CData_MsnPara m = Full();
    // The internal pair follows the first melody and volume, and the counter goes out with its
    // high byte first. The umlaut 0xFC becomes 0x81 in the telephone's character set. At the end,
    // a byte 0x02 stands before the limit: 0x270F is 9999.
    const Bytes block = Concat({{0x60, 0x01, 0x04, 19, 6, 7, 1, 0x01, 0x02, 0x03, 0x04},
                                Text("4711"),
                                {4, 'B', 0x81, 'r', 'o'},
                                Text("0171*"),
                                Text("0815#"),
                                {0x02, 0x27, 0x0F}});
    EXPECT_EQ(Build(m), block);
    CData_MsnPara back = At(4);
    EXPECT_EQ(Decode(back, block), int(block.size()));
    EXPECT_EQ(back, m);
    // The byte in front of the limit is not examined.
    Bytes other = block;
    // The limit takes the last two bytes, so the byte in front of it is the third from the end.
    other[other.size() - 3] = 0x07;
    EXPECT_EQ(Decode(back, other), int(block.size()));
    EXPECT_EQ(back.TaxLimit, 9999);
}

TEST_F(MsnPara, FieldsFollowTheProperties) {
    CData_MsnPara m = Full();
    struct Case {
        int intern, tax;
        size_t length;
    };
    // The sums follow the block: header 3, melody and volume 2, or 4 with the internal pair,
    // counter 4, then texts of 5, 5 and 6 bytes with their length bytes. The tax flag adds a text
    // of 6 and the limit with its leading byte, 3. That gives 25, 27 and 34.
    for (const Case& c : {Case{0, 0, 3 + 2 + 4 + 5 + 5 + 6}, Case{1, 0, 3 + 4 + 4 + 5 + 5 + 6},
                          Case{0, 1, 3 + 2 + 4 + 5 + 5 + 6 + 6 + 3}}) {
        SCOPED_TRACE(testing::Message() << c.intern << c.tax);
        app.m_bPropMsnIntern = c.intern;
        app.m_bPropMsnTax = c.tax;
        Bytes block = Build(m);
        EXPECT_EQ(block.size(), c.length);
        CData_MsnPara back = At(4);
        EXPECT_EQ(Decode(back, block), int(block.size()));
        // Fields the block does not carry keep the defaults of the fresh set: internal volume 3
        // and limit 0.
        EXPECT_EQ(back.LoudIntern, c.intern ? 1 : 3);
        EXPECT_EQ(back.TaxLimit, c.tax ? 9999 : 0);
    }
}

TEST_F(MsnPara, OversizeTextsAreSentAtTheirMaximum) {
    CData_MsnPara m = At(1);
    m.Msn = std::string(30, '1');
    // Ten characters, of which eight are sent; the number above is cut from 30 to 26.
    m.Txt = "Zu Hause!!";
    EXPECT_EQ(Build(m),
              Concat({{0x60, 0x01, 0x01, 0, 3, 0, 0, 0, 0}, Text(std::string(26, '1')), Text("Zu Hause"), Text("")}));
}

TEST_F(MsnPara, OverlongNameMisalignsTheRest) {
    // Length 12: eight characters are taken, and the next length is the ninth byte.
    Bytes block = Concat({{0x60, 0x01, 0x00, 0, 3, 0, 0, 0, 0}, Text(""), {12}, Bytes(8, 'N'), Text("0171")});
    CData_MsnPara m = At(0);
    // The whole block is still used up: the 4 in front of "0171", meant for the third text,
    // happens to be read as just that. Decode does not notice an overlong name, so with other
    // lengths the later fields would be wrong.
    EXPECT_EQ(Decode(m, block), int(block.size()));
    EXPECT_EQ(m.Txt, "NNNNNNNN");
    EXPECT_EQ(m.MsnAws, "0171");
}

TEST_F(MsnPara, ReceivedValuesAndTexts) {
    AllProperties();
    // Each number lies outside its range: melody 20 and volume 7 are one too high. They become 0,
    // also for the volumes, whose default is 3. The number texts lose blanks, hyphens, letters,
    // brackets and line ends, the name its control characters.
    Bytes block = Concat({{0x60, 0x01, 0x02, 20, 7, 0xFF, 9, 0, 0, 0, 0},
                          Text("47 11\r\n"),
                          Text("A\tB\rC"),
                          Text("0171-x"),
                          Text("[08]"),
                          {0x02, 0xFF, 0xFF}});
    CData_MsnPara m = At(2);
    EXPECT_EQ(Decode(m, block), int(block.size()));
    EXPECT_EQ(m.Melody, 0);
    EXPECT_EQ(m.Loud, 0);
    EXPECT_EQ(m.MelodyIntern, 0);
    EXPECT_EQ(m.LoudIntern, 0);
    EXPECT_EQ(m.Msn, "4711");
    EXPECT_EQ(m.Txt, "ABC");
    EXPECT_EQ(m.MsnAws, "0171");
    EXPECT_EQ(m.CallDelectionNo, "08");
    EXPECT_EQ(m.TaxLimit, 65535);  // the file repairs it, the telephone's value stays
}

TEST_F(MsnPara, RefusedAndTruncatedBlocks) {
    AllProperties();
    CData_MsnPara m = Full(4);
    Bytes block = Build(m);
    for (const Bytes& bad : {Bytes{0x60, 0x01, 0x05}, Bytes{0x61, 0x01, 0x04}, Bytes{0x60, 0x00, 0x04}}) {
        CData_MsnPara k = Full(4);
        // The rest of each block is valid, so the refusal can come from the three header bytes
        // alone.
        EXPECT_EQ(Decode(k, Concat({bad, Bytes(block.begin() + 3, block.end())})), 0);
        EXPECT_EQ(k, Full(4));
    }
    for (size_t n = 0; n < block.size(); ++n) {
        CData_MsnPara k = At(4);
        EXPECT_EQ(Decode(k, Bytes(block.begin(), block.begin() + long(n))), 0) << n;
        // Even when just the last byte of the limit is missing, none of the earlier fields may be
        // stored.
        EXPECT_EQ(k, At(4));
    }
}

TEST_F(MsnPara, FileRoundTripAndKeys) {
    for (int intern = 0; intern <= 1; ++intern) {
        SCOPED_TRACE(intern);
        app.m_bPropMsnIntern = intern;
        CData_MsnPara m = Full(9);
        std::string file = WriteFile({&m});
        std::vector<std::string> keys{"Loud", "Melody"};
        if (intern) keys.insert(keys.end(), {"LoudIntern", "MelodyIntern"});
        // CallDelectionNo and TaxLimit are filed although this test does not set m_bPropMsnTax;
        // that flag governs the block, not the file.
        keys.insert(keys.end(), {"PayCounter", "Msn", "Txt", "MsnAws", "CallDelectionNo", "TaxLimit"});
        EXPECT_EQ(KeysOf(file), keys);
        EXPECT_EQ(file.find("\r\n[MsnPara_00000009]\r\nLoud=6\r\nMelody=19\r\n"), 0u);
        CData_MsnPara back = Full(9);
        // 0 is neither the filed value 1 nor the default 3, so reading has to replace it in both
        // passes.
        back.LoudIntern = 0;
        ReadFile(file, {&back});
        CData_MsnPara expected = m;
        if (!intern) expected.LoudIntern = 3, expected.MelodyIntern = 0;  // not filed: the defaults
        EXPECT_EQ(back, expected);
    }
}

TEST_F(MsnPara, OneLineEdits) {
    struct Case {
        const char* key;
        const char* value;
        void (*check)(const CData_MsnPara&);
    };
    // A bad number becomes 0, not the nearest limit: 10000 and -5 both give a TaxLimit of 0.
    // PayCounter uses the full unsigned 32 bits. Texts are cleaned and cut, so "Zu Hause!" loses
    // its ninth character.
    const Case cases[] = {
        {"Loud", "7", [](const CData_MsnPara& m) { EXPECT_EQ(m.Loud, 0); }},
        {"Melody", "20", [](const CData_MsnPara& m) { EXPECT_EQ(m.Melody, 0); }},
        {"PayCounter", "4294967295", [](const CData_MsnPara& m) { EXPECT_EQ(m.PayCounter, 4294967295u); }},
        {"Msn", "0211 555-12", [](const CData_MsnPara& m) { EXPECT_EQ(m.Msn, "021155512"); }},
        {"Txt", "Zu Hause!", [](const CData_MsnPara& m) { EXPECT_EQ(m.Txt, "Zu Hause"); }},
        {"TaxLimit", "10000", [](const CData_MsnPara& m) { EXPECT_EQ(m.TaxLimit, 0); }},
        {"TaxLimit", "-5", [](const CData_MsnPara& m) { EXPECT_EQ(m.TaxLimit, 0); }},
        {"CallDelectionNo", nullptr, [](const CData_MsnPara& m) { EXPECT_EQ(m.CallDelectionNo, ""); }},
    };
    CData_MsnPara m = Full(0);
    const std::string file = WriteFile({&m});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(removed)"));
        CData_MsnPara back = At(0);
        ReadFile(EditLine(file, "MsnPara_00000000", c.key, c.value), {&back});
        c.check(back);
    }
}

TEST_F(MsnPara, ListTexts) {
    CData_MsnPara m = Full(4);
    // Index and melodies are shown counting from 1, so index 4 reads "5" and melody 19 reads "20",
    // while volumes appear as stored. The counter is padded on the left to ten places.
    const char* expected[] = {"5",
                              "4711",
                              "B\xFC"
                              "ro",
                              "6",
                              "20",
                              "0171*",
                              "  16909060",
                              "1",
                              "8",
                              "0815#",
                              "9999"};
    for (int column = 0; column <= 10; ++column) EXPECT_EQ(m.GetText(column), expected[column]) << column;
    m.TaxLimit = 0;
    // A limit of 0 means there is none, which is why it has a text of its own.
    EXPECT_EQ(m.GetText(10), "kein Limit");
    m.TaxLimit = 500;
    EXPECT_EQ(m.GetText(10), "500");
    EXPECT_EQ(m.GetText(11), "Inf 11");
}

TEST_F(MsnPara, Comparison) {
    CData_MsnPara a = Full();
    // The plus sign turns each lambda into a plain function pointer; without it the list would
    // hold four different types and the loop would not compile.
    for (auto change :
         {+[](CData_MsnPara& m) { m.MelodyIntern = 1; }, +[](CData_MsnPara& m) { m.TaxLimit = 1; },
          +[](CData_MsnPara& m) { m.CallDelectionNo += "1"; }, +[](CData_MsnPara& m) { m.SetIndex(5); }}) {
        CData_MsnPara b = a;
        change(b);
        EXPECT_NE(a, b);
    }
    CData_MsnPara& self = a;
    // Self-assignment must leave the texts and numbers as they were.
    a = self;
    EXPECT_EQ(a, Full());
}

TEST_F(DialVipFilter, VipBlockBothWays) {
    CData_DialVip v;
    v.SetIndex(9);
    v.Msn = "0211*";
    v.Name = "M\xFCller";
    // Both texts have their length in front. The umlaut in the name is sent as 0x81, while the
    // object holds 0xFC.
    Bytes block = Concat({{0x62, 0x01, 0x09}, Text("0211*"), {6, 'M', 0x81, 'l', 'l', 'e', 'r'}});
    EXPECT_EQ(Build(v), block);
    EXPECT_EQ(Build(v, DATADIR_REQUEST), (Bytes{0x62, 0x00, 0x09}));
    CData_DialVip back;
    back.SetIndex(9);
    EXPECT_EQ(Decode(back, block), int(block.size()));
    EXPECT_EQ(back, v);
    for (size_t n = 0; n < block.size(); ++n) {
        EXPECT_EQ(Decode(back, Bytes(block.begin(), block.begin() + long(n))), 0);
        // back is already filled here, so a block that ends early must leave the earlier number
        // and name alone.
        EXPECT_EQ(back, v);
    }
    // Received texts keep to their sets; the name is cut at 20.
    block = Concat({{0x62, 0x01, 0x09}, Text("12\r\n3"), Text("A\tB" + std::string(30, 'c'))});
    EXPECT_EQ(Decode(back, block), int(block.size()) - 13);  // 20 of the 33 name bytes
    EXPECT_EQ(back.Msn, "123");
    // The cut comes before the cleaning: the 20 bytes taken are A, a tab, B and 17 times c.
    // Dropping the tab leaves 19 characters, and no later byte fills the gap.
    EXPECT_EQ(back.Name, "AB" + std::string(17, 'c'));
}

TEST_F(DialVipFilter, FilterBlockBothWays) {
    CData_DialFilter f;
    f.SetIndex(13);
    f.Msn = "0190";
    Bytes block = Concat({{0x61, 0x01, 0x0D}, Text("0190")});
    EXPECT_EQ(Build(f), block);
    EXPECT_EQ(Build(f, DATADIR_REQUEST), (Bytes{0x61, 0x00, 0x0D}));
    CData_DialFilter back;
    EXPECT_EQ(Decode(back, block), 0);  // index 0 is another filter
    back.SetIndex(13);
    EXPECT_EQ(Decode(back, block), int(block.size()));
    EXPECT_EQ(back, f);
    // Ten bytes are three of header, one length byte and six characters; the blank and the line
    // feed are used up but not stored.
    EXPECT_EQ(Decode(back, Concat({{0x61, 0x01, 0x0D}, Text("09 00\n")})), 10);
    EXPECT_EQ(back.Msn, "0900");
    // The length promises five characters and one follows, so the block is refused.
    EXPECT_EQ(Decode(back, {0x61, 0x01, 0x0D, 5, '1'}), 0);
}

TEST_F(DialVipFilter, FileRoundTrips) {
    CData_DialVip v;
    v.SetIndex(2);
    v.Msn = "0211";
    v.Name = "[Chef] Meier";
    CData_DialFilter f;
    f.SetIndex(10);
    f.Msn = "0190*";
    std::string file = WriteFile({&v, &f});
    // Records are written in the order given, each after an empty line. Index 10 appears as
    // 0000000A, and the brackets in the name are written as they are.
    EXPECT_EQ(file,
              "\r\n[DialVip_00000002]\r\nMsn=0211\r\nName=[Chef] Meier\r\n\r\n[DialFilter_0000000A]\r\nMsn=0190*\r\n");
    CData_DialVip vb = v;
    vb.Name = "old";
    CData_DialFilter fb;
    // Without this the filter would look for section DialFilter_00000000 and miss its own.
    fb.SetIndex(10);
    ReadFile(file, {&vb, &fb});
    // "[Chef] Meier" comes back whole, so a bracket inside a value does not start a section.
    EXPECT_EQ(vb, v);
    EXPECT_EQ(fb, f);
    // Edited lines are repaired; missing keys give empty texts.
    ReadFile(EditLine(EditLine(file, "DialVip_00000002", "Name", "Tab\there"), "DialFilter_0000000A", "Msn", nullptr),
             {&vb, &fb});
    EXPECT_EQ(vb.Name, "Tabhere");
    EXPECT_EQ(fb.Msn, "");
}

TEST_F(DialVipFilter, Labels) {
    CData_DialVip v;
    v.SetIndex(9);
    // The index is shown as it is, without adding 1; the flag set below changes just the letter.
    EXPECT_EQ(v.GetText(0), "v9");
    app.m_bPropVipLabelK = 1;
    EXPECT_EQ(v.GetText(0), "k9");
    EXPECT_EQ(v.GetText(3), "Inf 3");
    CData_DialFilter f;
    f.SetIndex(7);
    // Counting starts again at index 7: indexes 0 to 6 are blocked numbers 1 to 7, and 7 is the
    // first permitted number, 7 - 7 + 1 = 1.
    EXPECT_EQ(f.GetText(0), "Freigabe 1");
    f.SetIndex(6);
    EXPECT_EQ(f.GetText(0), "Sperre 7");
    f.Msn = "12";
    EXPECT_EQ(f.GetText(1), "12");
    EXPECT_EQ(f.GetText(2), "Inf 2");
}
