/*
 * Tests resource bundles that are asked for by a Windows library name and found as .rcc files in
 * the program directory. String table parsing is checked on plain text, while the load tests need
 * TvxTestRes.rcc beside the program. A loaded library can also be made the common source for
 * loadResString, and free() must withdraw it again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Library.h"
#include "ResourceLibrary.h"

namespace fs = std::filesystem;

TEST(ResourceLibrary, WindowsNamesMapToBundleNames) {
    struct Case {
        const char* windows;
        const char* file;
    };
    // An empty result means refused: the name is empty before its ending, is "..", or contains a
    // slash or backslash.
    const Case cases[] = {
        {"Volmer_A.dll", "Volmer_A.rcc"},
        {"Volmer_B.DLL", "Volmer_B.rcc"},
        {"Kestrum.dll", "Kestrum.rcc"},
        {"Kestrum", "Kestrum.rcc"},
        {"", ""},
        {".dll", ""},
        {"..", ""},
        {"../Volmer_A.dll", ""},
        {"C:\\Volmer_A.dll", ""},
        {"/tmp/Volmer_A.dll", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(plat::ResourceLibrary::bundleFileName(c.windows), c.file);
    }
}

TEST(ResourceLibrary, StringTableEscapesAndCodePage) {
    std::map<unsigned, std::string> t;
    std::string error;
    // The input starts with a UTF-8 byte order mark, then a comment and a blank line. A "\t" here
    // is the real tab after the number, while "\\t" reaches the parser as backslash and t and is
    // an escape for it to resolve.
    ASSERT_TRUE(plat::ResourceLibrary::parseStringTable(
        "\xEF\xBB\xBF# comment\r\n\r\n1\tEins\r\n2\ta\\tb\\nc\\\\d\n3\t\xE2\x82\xAC "
        "\xC3\xA4\n4\t\n5\tx\xE2\x80\x94y\xF0\x9F\x98\x80",
        t, error))
        << error;
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1], "Eins");
    EXPECT_EQ(t[2], "a\tb\nc\\d");
    EXPECT_EQ(t[3], "\x80 \xE4");  // euro sign and a-umlaut in code page 1252
    EXPECT_EQ(t[4], "");           // present, with an empty text
    EXPECT_EQ(t[5], "x\x97y?");    // em dash; no code for the emoji

    struct Bad {
        const char* text;
        const char* why;
    };
    // Numbers have to be digits only and fit 16 bits, so 12a and 70000 fail. A backslash at the
    // end has nothing to escape, and C3 28 lacks the continuation byte that C3 calls for.
    const Bad bad[] = {
        {"1\tok\nnot a line\n", "line 2"},
        {"\tno number\n", "line 1"},
        {"12a\tx\n", "line 1"},
        {"70000\tx\n", "line 1"},
        {"1\ta\n1\tb\n", "line 2: number given twice"},
        {"1\tbad \\q escape\n", "line 1"},
        {"1\tends in \\", "line 1"},
        {"1\t\xC3\x28\n", "line 1: text is not UTF-8"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        std::map<unsigned, std::string> u{{9, "old"}};
        EXPECT_FALSE(plat::ResourceLibrary::parseStringTable(b.text, u, error));
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
        EXPECT_TRUE(u.empty());
    }
}

TEST(ResourceLibrary, LoadsFromProgramDirectoryAndServesStringsAndFiles) {
    plat::ResourceLibrary res;
    ASSERT_TRUE(res.load("TvxTestRes.dll")) << res.errorText();
    EXPECT_EQ(res.fileName(), plat::programDirectory() + "/TvxTestRes.rcc");
    EXPECT_EQ(res.loadString(1), "Eins");
    EXPECT_EQ(res.loadString(2), "zwei\tZeilen\nmit \\ Strich");
    EXPECT_EQ(res.loadString(3), "\x80 \xE4\xF6\xFC \xDF");
    EXPECT_EQ(res.loadString(65535), "letzte");
    // A missing number reads like an entry with empty text; only hasString() tells them apart.
    EXPECT_EQ(res.loadString(4), "");
    EXPECT_FALSE(res.hasString(4));

    std::vector<uint8_t> ui;
    ASSERT_TRUE(res.readFile("dialogs/100.ui", ui));
    EXPECT_NE(std::string(ui.begin(), ui.end()).find("id_100"), std::string::npos);
    EXPECT_FALSE(res.readFile("dialogs/101.ui", ui));
    EXPECT_FALSE(res.hasFile("../strings.tsv"));

    // Two libraries at once keep their own roots.
    plat::ResourceLibrary second;
    ASSERT_TRUE(second.load("TvxTestRes.dll"));
    // The same bundle loaded twice gets two roots, so freeing res must not take the strings of
    // second away, as the last check confirms.
    EXPECT_NE(second.root(), res.root());

    plat::setResourceSource(&res);
    EXPECT_EQ(plat::loadResString(1), "Eins");
    res.free();
    EXPECT_FALSE(res.isLoaded());
    EXPECT_EQ(res.loadString(1), "");
    EXPECT_FALSE(res.readFile("dialogs/100.ui", ui));
    // Freeing the current source leaves no dangling source behind.
    EXPECT_EQ(plat::resourceSource(), nullptr);
    EXPECT_EQ(plat::loadResString(1), "");
    EXPECT_EQ(second.loadString(1), "Eins");
}

TEST(ResourceLibrary, MissingDamagedAndCurrentDirectoryBundlesAreRefused) {
    plat::ResourceLibrary res;
    EXPECT_FALSE(res.load("NoSuchBundle.dll"));
    // The message has to name the bundle file that was looked for, not just the .dll name given.
    EXPECT_NE(res.errorText().find("NoSuchBundle.rcc"), std::string::npos);
    EXPECT_FALSE(res.load("../TvxTestRes.dll"));
    EXPECT_FALSE(res.errorText().empty());

    // A bundle in the current directory only is not found.
    char tmpl[] = "/tmp/tvx-res-XXXXXX";
    // mkdtemp fills in the X characters in place, which is why the template is a writable array.
    fs::path cwd = ::mkdtemp(tmpl);
    // The copy is a valid bundle, so only its place can make the load fail.
    fs::copy_file(plat::programDirectory() + "/TvxTestRes.rcc", cwd / "OnlyHere.rcc");
    fs::path old = fs::current_path();
    fs::current_path(cwd);
    EXPECT_FALSE(res.load("OnlyHere.dll"));
    fs::current_path(old);

    // A damaged bundle in the program directory.
    std::string name = "TvxDamaged" + std::to_string(::getpid());
    // The process id in the name keeps test runs that share the program directory from touching
    // each other's file.
    fs::path damaged = plat::programDirectory() + "/" + name + ".rcc";
    std::ofstream(damaged, std::ios::binary) << "this is no resource bundle";
    EXPECT_FALSE(res.load(name + ".dll"));
    EXPECT_NE(res.errorText().find("damaged"), std::string::npos) << res.errorText();
    EXPECT_FALSE(res.isLoaded());
    fs::remove(damaged);
    fs::remove_all(cwd);
}
