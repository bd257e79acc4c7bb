/*
 * Tests the trace logger by what it leaves on disk. Each case runs its trace calls in a forked
 * child inside a new folder, with or without the marker file, and the parent then reads the files
 * found there. The parent must not trace itself: a child inherits its memory, and with it a
 * decision already made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "Trace.h"

extern "C" void TraceModuleA(const char*);
extern "C" void TraceModuleB(const char*);

namespace fs = std::filesystem;

namespace {

// The logger decides once per module and process, so every case runs in a
// child process of its own inside a fresh folder.
struct Child {
    fs::path dir;
    // The raw value from waitpid; 0 means that the child exited normally with code 0.
    int status = -1;
};

Child RunInChild(bool marker, const std::function<void()>& body) {
    Child c;
    // A writable array, because mkdtemp replaces the X letters in place.
    char tmpl[] = "/tmp/tvx-trace-XXXXXX";
    c.dir = ::mkdtemp(tmpl);
    // The stream is a temporary and closes at once, so the marker exists before the child's first
    // trace call.
    if (marker) std::ofstream(c.dir / "##Trace.###") << "";
    pid_t pid = ::fork();
    if (pid == 0) {
        // The logger opens the marker and its file by relative names, so the child must be in the
        // folder first. It leaves through _exit, which skips the exit handlers and stream buffers
        // copied from the test program.
        if (::chdir(c.dir.c_str()) != 0) ::_exit(3);
        body();
        ::_exit(0);
    }
    ::waitpid(pid, &c.status, 0);
    return c;
}

std::vector<fs::path> TraceFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".Lg") out.push_back(e.path());
    // A directory is listed in no particular order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Slurp(const fs::path& p) {
    // Binary mode returns the bytes as written, "\r\n" included.
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Trace, NoMarkerMeansNothingForTheModulesLife) {
    // The first TraceLine finds no marker and settles on off, so the marker made afterwards
    // changes nothing.
    auto c = RunInChild(false, [] {
        TraceLine("X", "first");
        std::ofstream("##Trace.###") << "";  // too late
        TraceLine("X", "second");
    });
    ASSERT_EQ(c.status, 0);
    EXPECT_TRUE(TraceFiles(c.dir).empty());
    fs::remove_all(c.dir);
}

TEST(Trace, MarkerCreatesFileNamedAfterUtcTime) {
    // time() may run a tick behind the clock the logger reads: allow a second.
    std::time_t before = std::time(nullptr) - 1;
    // The second line is put together from single calls and must have the same layout as one
    // written by TraceLine.
    auto c = RunInChild(true, [] {
        TraceLine("CQueue_MMFile", "Open().");
        TraceTimeStamp();
        TraceWrite("Tag");
        TraceWrite(": ");
        TraceWrite("Write().");
        const unsigned char b[] = {0x01, 0xA5, 0xFF};
        TraceHexDump(b, 3);
        TraceWrite("\r\n");
    });
    std::time_t after = std::time(nullptr) + 1;
    ASSERT_EQ(c.status, 0);
    auto files = TraceFiles(c.dir);
    ASSERT_EQ(files.size(), 1u);
    // The name is one of the UTC seconds the child ran in.
    bool matched = false;
    // The child may run across the turn of a second, so each second from before to after is tried
    // as the file name.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char name[32];
        std::snprintf(name, sizeof name, "S%02d%02d%02d-%02d%02d%02d.Lg", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
        matched |= files[0].filename() == name;
    }
    EXPECT_TRUE(matched) << files[0];
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string text = Slurp(files[0]);
    std::regex line(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] CQueue_MMFile: Open\(\)\.\r\n)"
                    R"(\[\d\d:\d\d:\d\d\.\d\d\d\] Tag: Write\(\)\.\{ 01 a5 ff \}\r\n)");
    // regex_match has to cover the whole file, so extra text before, between or after the two
    // lines fails too.
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    fs::remove_all(c.dir);
}

TEST(Trace, HexDumpBounds) {
    struct Case {
        const char* name;
        int len;
        std::string expected;
    };
    // Builds "{ 00 01 ... 7f }", the first 128 of the counting bytes, which both the 128 and the
    // 200 byte case must give.
    std::string dump128 = "{";
    for (int i = 0; i < 128; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", i);
        dump128 += b;
    }
    dump128 += " }";
    const Case cases[] = {
        {"200 bytes shows 128", 200, dump128},
        {"exactly 128", 128, dump128},
        {"zero", 0, "{ }"},
        {"negative", -5, "{ }"},
    };
    unsigned char data[200];
    // Counting values contain no PIN block, as 0x18 is followed by 0x19, so no byte is replaced by
    // stars.
    for (int i = 0; i < 200; ++i) data[i] = static_cast<unsigned char>(i);
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Capturing by reference is fine here: the child has its own copy of the memory and runs
        // the body before RunInChild returns.
        auto c = RunInChild(true, [&] { TraceHexDump(data, cs.len); });
        ASSERT_EQ(c.status, 0);
        auto files = TraceFiles(c.dir);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(Slurp(files[0]), cs.expected);
        fs::remove_all(c.dir);
    }
}

TEST(Trace, TwoModulesInOneProcessWriteTwoFiles) {
    auto c = RunInChild(true, [] {
        TraceModuleA("from A");
        TraceModuleB("from B");
        TraceModuleA("again A");
    });
    ASSERT_EQ(c.status, 0);
    auto files = TraceFiles(c.dir);
    ASSERT_EQ(files.size(), 2u);
    std::string all0 = Slurp(files[0]), all1 = Slurp(files[1]);
    // The files are told apart by their content, not by their order, since the names carry only a
    // time and perhaps a suffix.
    std::string a = all0.find("ModuleA") != std::string::npos ? all0 : all1;
    std::string b = all0.find("ModuleA") != std::string::npos ? all1 : all0;
    EXPECT_NE(a.find("ModuleA: from A\r\n"), std::string::npos);
    EXPECT_NE(a.find("ModuleA: again A\r\n"), std::string::npos);
    EXPECT_EQ(a.find("ModuleB"), std::string::npos);
    EXPECT_NE(b.find("ModuleB: from B\r\n"), std::string::npos);
    EXPECT_EQ(b.find("ModuleA"), std::string::npos);
    fs::remove_all(c.dir);
}

// The server traces from its window thread and from USB receive threads at
// once: every line stays whole, none is lost or mixed with another.
TEST(Trace, LinesOfTwoThreadsStayWhole) {
    constexpr int kLines = 500;
    auto c = RunInChild(true, [] {
        auto writer = [](const char* tag, unsigned char fill) {
            // 150 bytes exceed the dump limit, so each line carries a full dump of 128 equal
            // bytes.
            unsigned char data[150];
            std::memset(data, fill, sizeof data);
            for (int i = 0; i < kLines; ++i) TraceLine(tag, "Read().", data, static_cast<int>(sizeof data));
        };
        // The threads start inside the child, as fork copies only the calling thread, and are
        // joined before the child exits.
        std::thread a(writer, "CFile_IOUSB", 0xAA);
        std::thread b(writer, "CLinkL2_Tavrix", 0x55);
        a.join();
        b.join();
    });
    ASSERT_EQ(c.status, 0);
    auto files = TraceFiles(c.dir);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = Slurp(files[0]);
    auto dumpOf = [](const char* byte) {
        std::string d = "{";
        for (int i = 0; i < 128; ++i) d += std::string(" ") + byte;
        return d + " }";
    };
    const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] (CFile_IOUSB|CLinkL2_Tavrix): Read\(\)\.(\{[ 0-9a-f]*\}))");
    int usb = 0, link = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        const std::string one = text.substr(at, end - at);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(one, m, line)) << one;
        const bool isUsb = m[1] == "CFile_IOUSB";
        // Each tag has its own fill byte, so a dump that slipped into the other thread's line
        // shows up as a mismatch.
        EXPECT_EQ(m[2].str(), dumpOf(isUsb ? "aa" : "55")) << one;
        ++(isUsb ? usb : link);
        // Steps over the two characters of "\r\n" to the start of the next line.
        at = end + 2;
    }
    // Both counts must reach 500, which shows that no line was lost.
    EXPECT_EQ(usb, kLines);
    EXPECT_EQ(link, kLines);
    fs::remove_all(c.dir);
}
