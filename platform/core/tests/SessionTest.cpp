#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Session.h"
#include "TempSession.h"

TEST(Session, DirectoryIsPrivateAndInsideRuntimeDir) {
    plat::testing::TempSession session;
    const std::string& dir = plat::sessionDir();
    ASSERT_EQ(dir, (session.runDir() / "tavrix").string());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(plat::sharedMemoryName("Q"), "/tavrix-" + std::to_string(::getuid()) + "-Q");
}
