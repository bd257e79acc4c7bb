#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "PortFailure.h"
#include "Session.h"
#include "TempSession.h"

namespace fs = std::filesystem;

// One test: the session folder is computed once per process.
TEST(PortFailure, RecordedReadAndCleared) {
    plat::testing::TempSession session;
    EXPECT_EQ(plat::portFailure("COM2"), "");
    plat::recordPortFailure("COM2", "/dev/ttyUSB0", "permission denied");
    EXPECT_EQ(plat::portFailure("COM2"), "/dev/ttyUSB0: permission denied");
    EXPECT_EQ(plat::portFailure("COM3"), "") << "per port";
    plat::recordPortFailure("COM2", "", "not a COM port name\nsecond line");
    EXPECT_EQ(plat::portFailure("COM2"), "no device: not a COM port name second line") << "replaced, one line";
    struct stat st {};
    ASSERT_EQ(::stat((fs::path(plat::sessionDir()) / "portfail-COM2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    plat::clearPortFailure("COM2");
    EXPECT_EQ(plat::portFailure("COM2"), "");

    // Names that are no port name write nothing.
    for (const char* name : {"", "../COM2", "COM2/x", "a very long name of no port"}) {
        SCOPED_TRACE(name);
        plat::recordPortFailure(name, "/dev/x", "busy");
        EXPECT_EQ(plat::portFailure(name), "");
    }
    for (const auto& e : fs::directory_iterator(plat::sessionDir()))
        EXPECT_EQ(e.path().filename().string().rfind("portfail", 0), std::string::npos) << e.path();
}
