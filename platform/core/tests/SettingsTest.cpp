#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Settings.h"
#include "TempSession.h"

namespace fs = std::filesystem;

TEST(Settings, FileFollowsCompanyAndProgramUnderConfigHome) {
    plat::testing::TempSession session;
    plat::Settings s("zarnu", "K600Cf");
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.filePath(), (session.configDir() / "zarnu" / "K600Cf.conf").string());
    EXPECT_TRUE(s.setInt("Transfer", "ComPort", 3));
    // The file exists as soon as setInt has returned; no separate save is needed.
    EXPECT_TRUE(fs::exists(s.filePath()));
}

TEST(Settings, WithoutConfigHomeTheHomeFolderHoldsThem) {
    plat::testing::TempSession session;
    // An empty value and a relative path both count as if the variable were not set.
    for (const char* xdg : {"", "relative/path"}) {
        SCOPED_TRACE(xdg);
        ::setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(plat::Settings("zarnu", "Flashdesk").filePath(),
                  (session.root() / ".config" / "zarnu" / "Flashdesk.conf").string());
    }
}

TEST(Settings, MissingValuesGiveDefaultsAndWrittenOnesReadBackInANewObject) {
    plat::testing::TempSession session;
    {
        // The block ends the life of this object, so the checks after it must get the values from
        // the file.
        plat::Settings s("zarnu", "K600Cf");
        EXPECT_FALSE(s.contains("Transfer", "TimerData"));
        EXPECT_EQ(s.getInt("Transfer", "TimerData", 2000), 2000);
        EXPECT_EQ(s.getString("File", "LastPath", "none"), "none");
        EXPECT_TRUE(s.setInt("Transfer", "TimerData", 999));
        EXPECT_TRUE(s.setInt("Screen", "X", -5));
        // 0xE4 0x80 before a dot is not valid UTF-8. A store that decoded the text on the way
        // would not give the same bytes back.
        EXPECT_TRUE(s.setString("File", "LastPath", "C:\\Firm\\K600 \xE4\x80.HEX"));
        // Here the whole path is the section and the key is empty; below it is read back under two
        // other splits.
        EXPECT_TRUE(s.setInt("Debug\\Level", "", 3));
        // The bytes include NUL and a newline, which a file made of lines can hold only in encoded
        // form.
        EXPECT_TRUE(s.setBytes("", "BarState", {0, 1, 0xFF, '\n'}));
    }
    plat::Settings s("zarnu", "K600Cf");
    EXPECT_TRUE(s.contains("Transfer", "TimerData"));
    EXPECT_EQ(s.getInt("Transfer", "TimerData", 2000), 999);
    EXPECT_EQ(s.getInt("Screen", "X", 20), -5);
    // Texts keep every byte of the 8-bit set, the backslashes included.
    EXPECT_EQ(s.getString("File", "LastPath", ""), "C:\\Firm\\K600 \xE4\x80.HEX");
    // "Debug\Level" names the same value whether split as section or not.
    EXPECT_EQ(s.getInt("Debug", "Level", 0), 3);
    EXPECT_EQ(s.getInt("", "Debug\\Level", 0), 3);
    EXPECT_EQ(s.getBytes("", "BarState"), (std::vector<uint8_t>{0, 1, 0xFF, '\n'}));
    // Once removed, a value counts as missing again, and the caller's default comes back.
    EXPECT_TRUE(s.remove("Transfer", "TimerData"));
    EXPECT_EQ(s.getInt("Transfer", "TimerData", 2000), 2000);
}

TEST(Settings, UnreadableIntegersGiveTheDefault) {
    plat::testing::TempSession session;
    fs::create_directories(session.configDir() / "zarnu");
    std::ofstream(session.configDir() / "zarnu" / "K600Cf.conf")
        << "[Transfer]\nComPort=abc\nConnection=\nTimerOpen= 1500 \nRepeatData=4294967295\nTimerData=99999999999\n";
    plat::Settings s("zarnu", "K600Cf");
    // Text that is no number gives the default, not 0.
    EXPECT_EQ(s.getInt("Transfer", "ComPort", 2), 2);
    // An empty value is treated like an unreadable one, although the key exists.
    EXPECT_EQ(s.getInt("Transfer", "Connection", 1), 1);
    // Blanks around the number are ignored.
    EXPECT_EQ(s.getInt("Transfer", "TimerOpen", 2000), 1500);
    // 4294967295 is 0xFFFFFFFF, whose 32 bits read as a signed number are -1.
    EXPECT_EQ(s.getInt("Transfer", "RepeatData", 5), -1);  // the double word's bits
    // 99999999999 needs more than 32 bits and gives the default instead of a cut-off number.
    EXPECT_EQ(s.getInt("Transfer", "TimerData", 2000), 2000);
}

// The store's own format doubles backslashes in values.
TEST(Settings, HandEditedTextsReadAsWritten) {
    plat::testing::TempSession session;
    fs::create_directories(session.configDir() / "zarnu");
    std::ofstream(session.configDir() / "zarnu" / "Flashdesk.conf")
        << "[File]\nLastPath=C:\\\\Firm\\\\a,b.hex\nLastName=\"x, y.hex\"\nCount=3\n";
    plat::Settings s("zarnu", "Flashdesk");
    // The file has two backslashes where one is meant; the C++ literal doubles them once more. The
    // comma must not split the text into a list.
    EXPECT_EQ(s.getString("File", "LastPath", ""), "C:\\Firm\\a,b.hex");
    // The quotes around the value belong to the file format and are not part of the text.
    EXPECT_EQ(s.getString("File", "LastName", ""), "x, y.hex");
    EXPECT_EQ(s.getString("File", "Count", ""), "3");
    // The text is full of characters that may have a meaning in such a file: a leading @, a comma,
    // a semicolon and quotes. Writing has to escape them so that the new object below reads the
    // same text.
    EXPECT_TRUE(s.setString("File", "LastName", "@a, b;c=\"d\""));
    EXPECT_EQ(plat::Settings("zarnu", "Flashdesk").getString("File", "LastName", ""), "@a, b;c=\"d\"");
}

TEST(Settings, KeysAreNamesNeverPaths) {
    plat::testing::TempSession session;
    struct Case {
        const char* key;
        bool valid;
        const char* file;  // relative to the config folder
    };
    const Case cases[] = {
        {"zarnu\\K600Cf", true, "zarnu/K600Cf.conf"},
        {"zarnu\\K600Pb", true, "zarnu/K600Pb.conf"},
        {"PabxOne", true, "PabxOne/PabxOne.conf"},
        {"Firm A\\Prog-1.2", true, "Firm A/Prog-1.2.conf"},
        {"", false, ""},
        {"..", false, ""},
        {"..\\K600Cf", false, ""},
        {"zarnu\\..", false, ""},
        {"a\\b\\c", true, "a/b/c.conf"},
        {"Tavrix\\Tavrixs\\K600Cf", true, "Tavrix/Tavrixs/K600Cf.conf"},
        {"a\\b\\c\\d\\e", false, ""},
        {"a\\\\b", false, ""},
        {"a\\..\\b", false, ""},
        {"zarnu/../../etc", false, ""},
        {"/etc/passwd", false, ""},
        {"zarnu\\", false, ""},
        {"\\K600Cf", false, ""},
        {"zar\nnu", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(plat::Settings::isValidKey(c.key), c.valid);
        plat::Settings s = plat::Settings::fromKey(c.key);
        EXPECT_EQ(s.isValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(s.filePath(), (session.configDir() / c.file).string());
        } else {
            EXPECT_EQ(s.getInt("Transfer", "ComPort", 7), 7);
            EXPECT_FALSE(s.setInt("Transfer", "ComPort", 1));
        }
    }
}

TEST(Settings, UnwritableFileIsReported) {
    plat::testing::TempSession session;
    {
        plat::Settings s("zarnu", "K600Cf");
        ASSERT_TRUE(s.setInt("Transfer", "ComPort", 4));
    }
    // A folder where the company folder should be: nothing can be written.
    plat::Settings blocked("blocked", "K600Cf");
    // A regular file now takes the place of the company folder. The object was built before it, so
    // the failure has to be noticed at the write.
    std::ofstream(session.configDir() / "blocked") << "x";
    EXPECT_FALSE(blocked.setInt("Transfer", "ComPort", 1));
    plat::Settings s("zarnu", "K600Cf");
    // The failed write must leave the other program's stored value alone.
    EXPECT_EQ(s.getInt("Transfer", "ComPort", 2), 4);
}

TEST(Settings, FileThatIsNoRegularFileIsNeitherReadNorWritten) {
    plat::testing::TempSession session;
    // The FIFO takes the exact path of the settings file, so building the object is the moment at
    // which it could block.
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    const std::filesystem::path fifo = session.configDir() / "Tavrix" / "Tavrixs.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    plat::Settings s("Tavrix", "Tavrixs");  // a FIFO would block here for good
    EXPECT_TRUE(s.notRegularFile());
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getInt("Mode", "Stay", 7), 7);
    EXPECT_FALSE(s.setInt("Mode", "Stay", 1));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "left as it is";
    // A file that does not exist yet is the normal first start and must not count as irregular.
    EXPECT_FALSE(plat::Settings("Tavrix", "Other").notRegularFile());
}
