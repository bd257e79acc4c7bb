#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "Session.h"
#include "TempSession.h"

TEST(Session, DirectoryIsPrivateAndInsideRuntimeDir) {
    plat::testing::TempSession session;
    const std::string& dir = plat::sessionDir();
    ASSERT_EQ(dir, (session.runDir() / "tavrix").string());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(plat::sharedMemoryName("Q"), "/tavrix-" + std::to_string(::getuid()) + "-" + plat::sessionTag() + "-Q");
    char ino[24];
    std::snprintf(ino, sizeof ino, "%llx", static_cast<unsigned long long>(st.st_ino));
    EXPECT_EQ(plat::sessionTag(), ino);
}
