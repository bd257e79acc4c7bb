/*
 * Pins down how CData_FileExRam writes and reads sections of key=value lines, down to the exact
 * bytes. A round trip is Open(0), puts, Close, then Open(1) and gets on the same object; reader
 * tests start from bytes laid down with Spit, and written files are compared through Slurp.
 * Results are 1 for success and 0 for a refusal or a missing key. Cases that need lesser rights or
 * a resource limit run in a forked child, which reports through its exit code. The phone-book
 * switch is state outside the objects, so the fixture puts it back after a test.
 */
#include "CData_FileExRam.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CData.h"
#include "CData_Edition.h"
#include "RecordFile.h"
#include "TempSession.h"
#include "TraceCapture.h"

namespace fs = std::filesystem;
using testing_support::Slurp;
using testing_support::Spit;

namespace {

// Gives a test its own temporary folder. TearDown switches the phone-book build off even when an
// assertion ended the test early; otherwise later tests in the same process would run with
// hexadecimal raw values.
class FileExRam : public ::testing::Test {
protected:
    void TearDown() override { SetPhoneBookBuild(false); }
    // The default name is the one DefaultPath() yields, and the temporary-file check in the
    // write-error test is built on it too.
    fs::path Path(const char* name = "K600Cf.Zrn") const { return session.root() / name; }

    plat::testing::TempSession session;
};

}  // namespace

// The section header, with an empty line before it, is written once when the section changes: two
// puts to Version_00000000 give one header. An empty value still gets its "SerialNo=" line, so it
// reads back as present rather than missing.
TEST_F(FileExRam, WrittenFileLayout) {
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(0), 1);
    EXPECT_EQ(f.PutString("Version_00000000", "PhoneType", "KV610"), 1);
    EXPECT_EQ(f.PutString("Version_00000000", "SerialNo", ""), 1);
    EXPECT_EQ(f.PutString("Basic_00000000", "Loud", "3"), 1);
    EXPECT_EQ(f.Close(), 1);
    EXPECT_EQ(Slurp(Path()),
              "\r\n[Version_00000000]\r\nPhoneType=KV610\r\nSerialNo=\r\n"
              "\r\n[Basic_00000000]\r\nLoud=3\r\n");
}

TEST_F(FileExRam, ReaderRules) {
    // One lookup in one file text. The value is checked for misses too, because GetString must
    // then deliver the default, here "def".
    struct Case {
        const char* name;
        std::string file;
        const char* section;
        const char* key;
        int result;
        const char* value;
    };
    // LoudBox stands before Loud so that a search by prefix alone would stop at the wrong line.
    // The second Loud shows that the first match counts, and OnlyB shows that a search in A ends
    // at the next header.
    const std::string two = "\r\n[A]\r\nLoudBox=5\r\nLoud=1\r\nLoud=2\r\n\r\n[B]\r\nOnlyB=x\r\n";
    const Case cases[] = {
        {"key found", two, "A", "Loud", 1, "1"},
        {"first match wins", two, "A", "Loud", 1, "1"},
        {"longer key is another key", two, "A", "LoudBox", 1, "5"},
        {"section without case", two, "a", "Loud", 1, "1"},
        {"key with case", two, "A", "loud", 0, "def"},
        {"key only in next section", two, "A", "OnlyB", 0, "def"},
        {"key of next section", two, "B", "OnlyB", 1, "x"},
        {"missing section", two, "C", "Loud", 0, "def"},
        {"no final line end", "[S]\r\nName=Hans Meier", "S", "Name", 1, "Hans Meier"},
        {"LF only", "[S]\nA=1\nB=2\n", "S", "B", 1, "2"},
        {"CR only", "[S]\rA=1\rB=2", "S", "B", 1, "2"},
        {"header and key on one line", "[S]Key=v\r\n", "S", "Key", 1, "v"},
        {"bracket inside a value", "[S]\r\nName=a]b[c]\r\nNext=n\r\n", "S", "Name", 1, "a]b[c]"},
        {"after a bracketed value", "[S]\r\nName=a]b\r\nNext=n\r\n", "S", "Next", 1, "n"},
        {"empty value", "[S]\r\nName=\r\n", "S", "Name", 1, ""},
        {"value with equals", "[S]\r\nName=a=b\r\n", "S", "Name", 1, "a=b"},
        {"empty lines between", "\r\n\r\n[S]\r\n\r\n\r\nK=1\r\n", "S", "K", 1, "1"},
        {"empty file", "", "S", "K", 0, "def"},
        {"key without equals", "[S]\r\nK\r\nK=2\r\n", "S", "K", 1, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(Path(), c.file);
        CData_FileExRam f(Path().c_str());
        ASSERT_EQ(f.Open(1), 1);
        std::string value;
        EXPECT_EQ(f.GetString(c.section, c.key, "def", value), c.result);
        EXPECT_EQ(value, c.value);
        f.Close();
    }
}

TEST_F(FileExRam, BoundedCopyIsAlwaysTerminated) {
    Spit(Path(), "[S]\r\nName=abcdef\r\n");
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(1), 1);
    // Filled with x so that the terminator has to come from GetString. Four bytes hold three
    // characters and the zero: "abcdef" becomes "abc", still with result 1, and the default is cut
    // in the same way.
    char dest[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(f.GetString("S", "Name", "", dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(f.GetString("S", "Gone", "defaultlong", dest, sizeof dest), 0);
    EXPECT_STREQ(dest, "def");
}

TEST_F(FileExRam, TextValuesCannotForgeLines) {
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(0), 1);
    // CR and LF are each replaced by one space, so the text keeps its length and stays on one
    // line. Written raw, it would start a section T, and the Loud=1 put next would land there
    // instead of in S.
    f.PutString("S", "Name", "x\r\n[T]\r\nLoud=6");
    f.PutString("S", "Loud", "1");
    ASSERT_EQ(f.Close(), 1);
    ASSERT_EQ(f.Open(1), 1);
    std::string v;
    EXPECT_EQ(f.GetString("S", "Name", "", v), 1);
    EXPECT_EQ(v, "x  [T]  Loud=6");
    EXPECT_EQ(f.GetString("S", "Loud", "", v), 1);
    EXPECT_EQ(v, "1");
    EXPECT_EQ(f.GetString("T", "Loud", "none", v), 0);
}

TEST_F(FileExRam, RawValuesReadBackAsWritten) {
    unsigned char image[33];
    for (int i = 0; i < 33; ++i) image[i] = static_cast<unsigned char>(i);
    // The bytes that would upset a line-based reader sit side by side: line end, both brackets and
    // a zero. Raw values must survive them unchanged, unlike text values, where line ends become
    // spaces.
    image[3] = '\r';
    image[4] = '\n';
    image[5] = ']';
    image[6] = '[';
    image[7] = 0;
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(0), 1);
    EXPECT_EQ(f.PutStruct("Key_00000000", "MacroStruct", image, 33), 1);
    EXPECT_EQ(f.PutString("Key_00000001", "KeyUse", "DIAL"), 1);
    ASSERT_EQ(f.Close(), 1);
    std::string file = Slurp(Path());
    // The raw bytes start at offset 30: 2 for the line end, 14 for the bracketed section name, 2
    // for its line end and 12 for "MacroStruct=". After them come the 33 bytes and a line end, 35
    // in all. No length is stored, so the caller passes the size when reading.
    EXPECT_EQ(file.substr(0, 30), "\r\n[Key_00000000]\r\nMacroStruct=");
    EXPECT_EQ(file.substr(30, 35), std::string(reinterpret_cast<char*>(image), 33) + "\r\n");

    ASSERT_EQ(f.Open(1), 1);
    unsigned char back[33] = {};
    EXPECT_EQ(f.GetStruct("Key_00000000", "MacroStruct", back, 33), 1);
    EXPECT_EQ(0, std::memcmp(back, image, 33));
    std::string v;
    EXPECT_EQ(f.GetString("Key_00000001", "KeyUse", "", v), 1);
    EXPECT_EQ(v, "DIAL");
    // A missing raw value has no default: the destination keeps what it held, so a caller can
    // preset it.
    unsigned char untouched[4] = {9, 9, 9, 9};
    EXPECT_EQ(f.GetStruct("Key_00000000", "Missing", untouched, 4), 0);
    EXPECT_EQ(untouched[0], 9);
}

TEST_F(FileExRam, RawValueCutByTheFileEndKeepsTheRest) {
    Spit(Path(), "[K]\r\nMacroStruct=ab");
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(1), 1);
    // Only two of the five bytes asked for are in the file. The call still returns 1, and the
    // bytes beyond the file's end keep their preset 1.
    unsigned char dest[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(f.GetStruct("K", "MacroStruct", dest, 5), 1);
    EXPECT_EQ(dest[0], 'a');
    EXPECT_EQ(dest[1], 'b');
    EXPECT_EQ(dest[2], 1);
}

// Write permission is taken from the folder, not from the file. Replacing the file needs a new
// name beside it, so Open(0) must already refuse and the old contents stay.
TEST_F(FileExRam, FailedOpenForWritingLeavesTheOldFile) {
    fs::create_directory(Path("ro"));
    fs::path target = Path("ro") / "K600Cf.Zrn";
    Spit(target, "\r\n[S]\r\nK=old\r\n");
    fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child may run as another user, who needs execute permission on the session folder to
    // reach the target inside it.
    fs::permissions(session.root(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    // In a child, as an ordinary user when the tests run as root (root writes anywhere).
    pid_t pid = ::fork();
    // Assertions made in the child would not reach the parent's results, so each step has its own
    // exit code. _exit also skips destructors, which keeps the child from running the clean-up of
    // the session it shares with the parent.
    if (pid == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
        if (::access(target.c_str(), R_OK) != 0) ::_exit(6);  // the old file is there to be replaced
        CData_FileExRam f(target.c_str());
        if (f.Open(0) != 0) ::_exit(3);
        if (f.PutString("S", "K", "new") != 0) ::_exit(4);
        // Close after a failed Open returns 1: there was nothing to save, so nothing failed.
        if (f.Close() != 1) ::_exit(5);
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    // Write permission is given back so that the folder's contents can be removed when the session
    // ends.
    fs::permissions(Path("ro"), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(target), "\r\n[S]\r\nK=old\r\n");
}

TEST_F(FileExRam, WriteErrorIsReportedAndTheOldFileKept) {
    Spit(Path(), "\r\n[S]\r\nK=old\r\n");
    // A child with a small file-size limit: writes beyond it fail with EFBIG.
    pid_t pid = ::fork();
    // The default action of SIGXFSZ would kill the child before it could see the error; ignored,
    // the signal leaves write to fail with an error code.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 100 bytes. A limit holds for the whole process, hence the
        // child.
        rlimit lim{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        CData_FileExRam f(Path().c_str());
        if (f.Open(0) != 1) ::_exit(2);
        int ok = 1;
        for (int i = 0; i < 20; ++i) ok &= f.PutString("S", "Key", "0123456789");
        if (ok) ::_exit(3);              // a failed write must be reported
        if (f.Close() != 0) ::_exit(4);  // and the whole save too
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(Path()), "\r\n[S]\r\nK=old\r\n");
    // The child left through _exit, so no destructor tidied up; the failed save itself must have
    // removed its temporary file.
    for (auto& e : fs::directory_iterator(session.root()))
        EXPECT_EQ(e.path().filename().string().find(".K600Cf.Zrn."), std::string::npos) << "temporary file left";
}

TEST_F(FileExRam, SaveReplacesTheFileAndKeepsItsMode) {
    Spit(Path(), "old");
    // Mode 0600 is set by hand so that the check below can tell whether the replacement took over
    // the old file's mode.
    fs::permissions(Path(), fs::perms::owner_read | fs::perms::owner_write);
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(0), 1);
    f.PutString("S", "K", "v");
    ASSERT_EQ(f.Close(), 1);
    EXPECT_EQ(Slurp(Path()), "\r\n[S]\r\nK=v\r\n");
    EXPECT_EQ(fs::status(Path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileExRam, PathLimits) {
    // Pads the name to 259 characters, the longest path accepted: a root of 20 characters plus the
    // slash leaves 238 for the name.
    std::string longest = (session.root() / std::string(259 - session.root().string().size() - 1, 'p')).string();
    ASSERT_EQ(longest.size(), 259u);
    CData_FileExRam f(longest.c_str());
    EXPECT_EQ(f.GetFileName(), longest);
    char dest[260];
    EXPECT_EQ(f.GetFileName(dest, 260), 1);
    EXPECT_EQ(std::string(dest), longest);
    // 259 characters and the terminator need 260 bytes. In a smaller buffer the path is not cut;
    // the call returns 0 and gives an empty string, since a shortened path could name another
    // file.
    EXPECT_EQ(f.GetFileName(dest, 259), 0);
    EXPECT_STREQ(dest, "");
    // One character too many is refused, and the earlier name is dropped as well. Both kinds of
    // Open then fail instead of quietly using the previous file.
    EXPECT_EQ(f.SetFileName((longest + "x").c_str()), 0);
    EXPECT_EQ(f.GetFileName(), "");
    EXPECT_EQ(f.Open(1), 0);
    EXPECT_EQ(f.Open(0), 0);
    // The shared file behind CData follows the same rule.
    EXPECT_EQ(CData::SetFileName(std::string(300, 'x').c_str()), 0);
    EXPECT_EQ(CData::File().GetFileName(), "");
}

TEST_F(FileExRam, DefaultPathIsInTheHomeFolder) {
    EXPECT_EQ(CData_FileExRam::DefaultPath(), (session.root() / "K600Cf.Zrn").string());
}

// Walks one object through its states. Closed, it refuses puts and answers gets with the default;
// open, it serves one direction only.
TEST_F(FileExRam, NotOpenedAndOpenedTwice) {
    CData_FileExRam f(Path().c_str());
    std::string v = "x";
    EXPECT_EQ(f.GetString("S", "K", "def", v), 0);
    EXPECT_EQ(v, "def");
    EXPECT_EQ(f.PutString("S", "K", "v"), 0);
    unsigned char b = 0;
    EXPECT_EQ(f.PutStruct("S", "K", &b, 1), 0);
    EXPECT_EQ(f.Open(1), 0);  // missing file
    ASSERT_EQ(f.Open(0), 1);
    // A refused second Open must not disturb the first one, which still closes with 1 below.
    EXPECT_EQ(f.Open(0), 0);
    EXPECT_EQ(f.GetString("S", "K", "def", v), 0);  // open for writing only
    EXPECT_EQ(f.Close(), 1);
    // Works although nothing was put: the Open(0) and Close before it created the file that was
    // missing earlier.
    ASSERT_EQ(f.Open(1), 1);
    EXPECT_EQ(f.Open(1), 0);
    EXPECT_EQ(f.PutString("S", "K", "v"), 0);  // open for reading only
}

// The hold applies between two objects of one process and for reading as well as writing. It ends
// with Close, and the refused attempts leave b able to open afterwards.
TEST_F(FileExRam, HeldExclusivelyWhileOpen) {
    Spit(Path(), "[S]\r\nK=1\r\n");
    CData_FileExRam a(Path().c_str()), b(Path().c_str());
    ASSERT_EQ(a.Open(1), 1);
    EXPECT_EQ(b.Open(1), 0);
    EXPECT_EQ(b.Open(0), 0);
    a.Close();
    EXPECT_EQ(b.Open(1), 1);
}

TEST_F(FileExRam, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits) {
    const fs::path fifo = Path("fifo.Zrn"), big = Path("big.Zrn"), limit = Path("limit.Zrn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Spit(big, "[S]\r\nK=1\r\n");
    // truncate extends the file to the wanted size without writing the data. The cast comes before
    // the + 1, so the sum is formed in off_t.
    ASSERT_EQ(::truncate(big.c_str(), off_t(CData_FileExRam::MAX_FILE_SIZE) + 1), 0);
    Spit(limit, "[S]\r\nK=1\r\n");
    ASSERT_EQ(::truncate(limit.c_str(), off_t(CData_FileExRam::MAX_FILE_SIZE)), 0);
    const struct {
        const char* name;
        std::string path;
        int opened;
    } cases[] = {
        {"FIFO without writer", fifo.string(), 0}, {"directory", session.root().string(), 0},
        {"endless device", "/dev/zero", 0},        {"one byte over the limit", big.string(), 0},
        {"at the limit", limit.string(), 1},
    };
    // Both builds are tried because they treat Open(1) differently when a file is missing; the
    // refusals here must not depend on that. An ordinary blocking open of the FIFO would hang the
    // test, not fail it.
    for (bool pb : {false, true}) {
        SetPhoneBookBuild(pb);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pb ? ", phone-book build" : ""));
            CData_FileExRam f(c.path.c_str());
            EXPECT_EQ(f.Open(1), c.opened);
            f.Close();
        }
    }
}

TEST_F(FileExRam, PhoneBookBuildReadsMissingFileAsEmptyAndStoresRawValuesAsHex) {
    SetPhoneBookBuild(true);
    CData_FileExRam f(Path().c_str());
    // In this build, opening a missing file for reading succeeds and creates it, where the normal
    // build returns 0.
    ASSERT_EQ(f.Open(1), 1);
    EXPECT_TRUE(fs::exists(Path()));
    std::string v;
    EXPECT_EQ(f.GetString("S", "K", "def", v), 0);
    EXPECT_EQ(v, "def");
    f.Close();

    const unsigned char image[3] = {0x0A, 0xFF, 0x5D};
    ASSERT_EQ(f.Open(0), 1);
    EXPECT_EQ(f.PutString("Key_00000000", "KeyUse", "DIAL"), 1);
    EXPECT_EQ(f.PutStruct("Key_00000000", "MacroStruct", image, 3), 1);
    ASSERT_EQ(f.Close(), 1);
    // The three bytes become 0AFF5D, followed by a check pair: 0A + FF + 5D is 166 in hexadecimal,
    // and its low byte is 66.
    EXPECT_EQ(Slurp(Path()), "\r\n[Key_00000000]\r\nKeyUse=DIAL\r\nMacroStruct=0AFF5D66\r\n");

    ASSERT_EQ(f.Open(1), 1);
    unsigned char back[3] = {};
    EXPECT_EQ(f.GetStruct("Key_00000000", "MacroStruct", back, 3), 1);
    EXPECT_EQ(0, std::memcmp(back, image, 3));
    // The stored value holds three bytes, so asking for two is refused and the buffer stays as it
    // was. Hexadecimal text shows its own length, which the raw form cannot.
    unsigned char wrongSize[2] = {7, 7};
    EXPECT_EQ(f.GetStruct("Key_00000000", "MacroStruct", wrongSize, 2), 0);
    EXPECT_EQ(wrongSize[0], 7);
    f.Close();

    // In turn: a check pair that is off by one, a character that is no hexadecimal digit, and the
    // valid value in lower case.
    for (const char* bad : {"0AFF5D67", "0AFF5DG6", "0aff5d66"}) {
        Spit(Path(), std::string("[K]\r\nM=") + bad + "\r\n");
        ASSERT_EQ(f.Open(1), 1);
        unsigned char d[3] = {1, 2, 3};
        int r = f.GetStruct("K", "M", d, 3);
        if (std::string(bad) == "0aff5d66") {
            EXPECT_EQ(r, 1) << "lower-case hexadecimal reads";
        } else {
            EXPECT_EQ(r, 0) << bad;
            // The first pair, 0A, is valid in both bad values, yet the buffer must not be partly
            // filled.
            EXPECT_EQ(d[0], 1);
        }
        f.Close();
    }
}

TEST_F(FileExRam, TraceOfMissingSectionAndKeys) {
    Spit(Path(), "[S]\r\nK=1\r\n");
    std::string path = Path().string();
    // The body runs in a forked child, so only its trace text comes back; the checks on it are
    // made here in the parent.
    TRACE_OF(trace, [path] {
        CData_FileExRam f(path.c_str());
        f.Open(1);
        std::string v;
        f.GetString("T", "A", "", v);
        f.GetString("T", "B", "", v);
        f.GetString("S", "Z", "", v);
        f.Close();
        f.GetString("S", "K", "", v);
        f.Open(5);  // a second Open while writing fails
        f.Open(5);
    });
    EXPECT_NE(trace.find("CData_FileExRam: Open() " + path + "\r\n"), std::string::npos) << trace;
    // Counts the matches, stepping one character past each hit. Two keys were sought in the
    // missing section T, but the section is reported once, while each key gets its own default
    // message.
    size_t n = 0;
    for (size_t p = 0; (p = trace.find("GetString() Section not found: T\r\n", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 1u) << trace;
    EXPECT_NE(trace.find("CData_FileExRam: T GetString() default: A\r\n"), std::string::npos);
    EXPECT_NE(trace.find("CData_FileExRam: T GetString() default: B\r\n"), std::string::npos);
    EXPECT_NE(trace.find("CData_FileExRam: S GetString() default: Z\r\n"), std::string::npos);
    EXPECT_NE(trace.find("CData_FileExRam: GetString() File not opened!\r\n"), std::string::npos);
}

TEST_F(FileExRam, PiecesOfARawValueAreNotKeysOrSections) {
    // Macro codes may hold CR and LF; what follows them in the value must not
    // answer a key search, nor end the section.
    const std::string image = std::string("\x01\r\nLoud=6\r\n[X", 13);
    CData_FileExRam f(Path().c_str());
    ASSERT_EQ(f.Open(0), 1);
    f.PutString("Key_00000000", "KeyUse", "MACRO");
    // The value is 13 bytes: 01, a line end, "Loud=6", another line end and "[X". Read as lines,
    // it would offer a key Loud and the start of a new section.
    f.PutStruct("Key_00000000", "MacroStruct", image.data(), int(image.size()));
    f.PutString("Key_00000000", "After", "a");
    f.PutString("Key_00000001", "KeyUse", "DIAL");
    ASSERT_EQ(f.Close(), 1);
    ASSERT_EQ(f.Open(1), 1);
    char back[13];
    EXPECT_EQ(f.GetStruct("Key_00000000", "MacroStruct", back, 13), 1);
    EXPECT_EQ(std::string(back, 13), image);
    std::string v;
    EXPECT_EQ(f.GetString("Key_00000000", "Loud", "def", v), 0);
    EXPECT_EQ(v, "def");
    // Finding After shows that the "[X" inside the raw value did not end the section, and the next
    // lookup shows that the following section is still found.
    EXPECT_EQ(f.GetString("Key_00000000", "After", "def", v), 1);
    EXPECT_EQ(v, "a");
    EXPECT_EQ(f.GetString("Key_00000001", "KeyUse", "", v), 1);
    EXPECT_EQ(v, "DIAL");
}
