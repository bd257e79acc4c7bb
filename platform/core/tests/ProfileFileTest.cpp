#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProfileFile.h"
#include "TempSession.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const fs::path& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(ProfileFile, LookupsFollowTheUsualRules) {
    plat::ProfileFile f;
    // Line ends are mixed on purpose: CR LF, LF alone, and a CR alone between "Only=next" and
    // "[SYSTEM]", which must end the line as well. The last line has no end at all.
    f.parse(
        "; partner settings\r\n"
        "Loose=before any section\r\n"
        "[System]\r\n"
        "Registry=Pabx\\One\r\n"
        "Registry=second\r\n"
        "  Spaced Key  =  padded value  \r\n"
        "Quoted=\"  inner  \"\r\n"
        "Empty=\r\n"
        ";Comment=no\r\n"
        "NoEquals\r\n"
        "Loud=1\n"
        "[ other ]\n"
        "Only=next\r"
        "[SYSTEM]\r\n"
        "Later=hidden\r\n"
        "[Tail]\r\n"
        "Last=no line end");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The text "<default>" occurs nowhere in the input, so Empty, a key with an empty value, can
    // be told from NoEquals, which has no '=' and counts as missing. Quoted loses its pair of
    // quotes but keeps the blanks inside them.
    const Case cases[] = {
        {"System", "Registry", "Pabx\\One"},  // first match wins
        {"system", "REGISTRY", "Pabx\\One"},  // names ignore letter case
        {"System", "Spaced Key", "padded value"},
        {"System", "Quoted", "  inner  "},
        {"System", "Empty", ""},
        {"System", "Comment", "<default>"},
        {";Comment", "x", "<default>"},
        {"System", "NoEquals", "<default>"},
        {"System", "Lou", "<default>"},    // a key is a whole name
        {"System", "Only", "<default>"},   // no search into the next section
        {"System", "Later", "<default>"},  // the first section of a name wins
        {"Other", "Only", "next"},         // blanks around a section name
        {"Tail", "Last", "no line end"},
        {"", "Loose", "<default>"},
        {"Missing", "Registry", "<default>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(f.getString(c.section, c.key, "<default>"), c.expected);
    }
    // Both Registry entries are listed, in file order and with their own letter case, although a
    // lookup reaches only the first. Later is absent, because it stands in the second section of
    // that name.
    EXPECT_EQ(f.keys("system"),
              (std::vector<std::string>{"Registry", "Registry", "Spaced Key", "Quoted", "Empty", "Loud"}));
}

TEST(ProfileFile, IntegersTakeTheLeadingNumber) {
    plat::ProfileFile f;
    f.parse("[N]\na=42\nb= -7x\nc=abc\nd=\ne=99999999999\nf=+3\n");
    struct Case {
        const char* key;
        int expected;
    };
    // The default 11 is for a missing key only: "abc" and an empty value give 0. In " -7x" the
    // blank is skipped and the x ends the number, giving -7. A value too large for 32 bits stops
    // at INT32_MAX instead of wrapping.
    const Case cases[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", 0}, {"e", INT32_MAX}, {"f", 3}, {"missing", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.getInt("N", c.key, 11), c.expected);
    }
}

TEST(ProfileFile, WritesReplaceAppendAndKeepOtherLines) {
    plat::ProfileFile f;
    f.parse("; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    EXPECT_TRUE(f.setString("a", "X", "10"));   // replaces, in place
    EXPECT_TRUE(f.setString("A", "w", "new"));  // behind the section's last line
    EXPECT_TRUE(f.setString("C", "k", "v"));    // new section at the end
    // The replaced line takes the spelling of the call, so x=1 becomes X=10. The new w=new goes
    // behind y=2 but before the blank line that parts [A] from [B], and [C] gets a blank line of
    // its own.
    EXPECT_EQ(f.text(), "; keep me\r\n[A]\r\nX=10\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\nk=v\r\n");
    EXPECT_TRUE(f.removeKey("A", "y"));
    EXPECT_FALSE(f.removeKey("A", "y"));
    EXPECT_TRUE(f.removeSection("b"));
    EXPECT_FALSE(f.hasSection("B"));
    EXPECT_EQ(f.getString("C", "k", ""), "v");
}

TEST(ProfileFile, RefusesWhatWouldNotReadBack) {
    plat::ProfileFile f;
    // Written out, these would come back as something else: a line break starts a new line, '='
    // cuts the key short, '[' or ';' in front turns it into a section or comment, and ']' ends the
    // section name early. The length 5 keeps the NUL and the x behind it in the string.
    const std::array<std::array<std::string, 3>, 8> refused = {{
        {"S", "k", "line\r\nbreak"},
        {"S", "k", std::string("nul\0x", 5)},
        {"S", "", "v"},
        {"S", "a=b", "v"},
        {"S", "[k", "v"},
        {"S", ";k", "v"},
        {"S]x", "k", "v"},
        {"", "k", "v"},
    }};
    for (const auto& r : refused) {
        SCOPED_TRACE(r[0] + "/" + r[1]);
        EXPECT_FALSE(f.setString(r[0], r[1], r[2]));
    }
    // A refused call leaves nothing behind, not even an empty section [S].
    EXPECT_EQ(f.text(), "");
}

TEST(ProfileFile, StructsCarryHexWithChecksumAndRejectDamage) {
    plat::testing::TempSession session;
    std::string path = (session.root() / "keys.ini").string();
    const uint8_t entry[4] = {0x01, 0xAB, 0x00, 0xFF};
    ASSERT_TRUE(plat::WritePrivateProfileStruct("PhoneKeys", "Key 1F", entry, sizeof entry, path));
    // Two hex digits per byte, then the low byte of their sum: 0x01 + 0xAB + 0x00 + 0xFF = 0x1AB,
    // so the checksum is AB.
    EXPECT_EQ(plat::GetPrivateProfileString("PhoneKeys", "Key 1F", "", path), "01AB00FFAB");

    uint8_t back[4] = {};
    EXPECT_TRUE(plat::GetPrivateProfileStruct("PhoneKeys", "Key 1F", back, sizeof back, path));
    EXPECT_EQ(0, std::memcmp(back, entry, sizeof entry));

    struct Case {
        const char* name;
        const char* value;
    };
    // The short and the long value carry correct checksums for three and five bytes (01 + AB + 00
    // = AC), so only the comparison with the expected size can refuse them.
    const Case damaged[] = {
        {"bad checksum", "01AB00FFAC"},
        {"too short", "01AB00AC"},
        {"too long", "01AB00FF00AB"},
        {"not hex", "01AB00FGAB"},
        {"empty", ""},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plat::WritePrivateProfileString("PhoneKeys", "Key 1F", c.value, path));
        // Filled with 9 to show that a refused value does not overwrite the caller's buffer.
        uint8_t dest[4] = {9, 9, 9, 9};
        EXPECT_FALSE(plat::GetPrivateProfileStruct("PhoneKeys", "Key 1F", dest, sizeof dest, path));
        EXPECT_EQ(dest[0], 9);
    }
    // Lower-case digits as other writers may leave them still read.
    ASSERT_TRUE(plat::WritePrivateProfileString("PhoneKeys", "Key 1F", "01ab00ffab", path));
    EXPECT_TRUE(plat::GetPrivateProfileStruct("PhoneKeys", "Key 1F", back, sizeof back, path));
}

TEST(ProfileFile, FilesAreBytesAndWrittenThroughATemporaryFile) {
    plat::testing::TempSession session;
    fs::path path = session.root() / "pabx.ini";
    // E9 before a line end is not valid UTF-8, so reading the text as UTF-8 would spoil it.
    std::string original = "[System]\nRegistry=Caf\xE9\n";
    writeAll(path, original);
    ::chmod(path.c_str(), 0640);

    EXPECT_EQ(plat::GetPrivateProfileString("SYSTEM", "registry", "", path.string()), "Caf\xE9");
    ASSERT_TRUE(plat::WritePrivateProfileString("System", "Name", "\x80 5", path.string()));
    // One write turns the LF ends of the old lines into CR LF too, while the bytes E9 and 80 stay
    // as they are.
    EXPECT_EQ(readAll(path), "[System]\r\nRegistry=Caf\xE9\r\nName=\x80 5\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode set before the write has to be carried over to the file that replaces the old one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file stays behind.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(session.root())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ProfileFile, MissingUnreadableAndUnwritableFiles) {
    plat::testing::TempSession session;
    std::string missing = (session.root() / "KavlinConfig.ini").string();
    EXPECT_EQ(plat::GetPrivateProfileString("KavlinConfiguration", "SerialNo", "", missing), "");
    EXPECT_EQ(plat::GetPrivateProfileInt("KavlinConfiguration", "PortId", 5, missing), 5);

    plat::ProfileFile dir;
    EXPECT_FALSE(dir.load(session.root().string()));
    EXPECT_FALSE(dir.errorText().empty());

    // A FIFO in place of pabx.ini is refused at once, not waited on.
    const std::string fifo = (session.root() / "pabx.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    plat::ProfileFile pipe;
    EXPECT_FALSE(pipe.load(fifo));
    EXPECT_EQ(pipe.errorText(), fifo + " is not a regular file");
    EXPECT_EQ(plat::GetPrivateProfileString("Partner", "Registry", "none", fifo), "none");

    // Writing into a folder that does not exist fails and says so.
    plat::ProfileFile f;
    ASSERT_TRUE(f.load((session.root() / "no" / "such.ini").string()));
    ASSERT_TRUE(f.setString("S", "k", "v"));
    EXPECT_FALSE(f.save());
    EXPECT_FALSE(f.errorText().empty());
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", session.root().string()));
}
