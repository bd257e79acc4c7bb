/*
 * Checks the per-user session folder, the random tag inside it and the refusal of a folder that
 * others own or can enter. The tag goes into each shared memory name, so the folder's mode is what
 * keeps those names from other users. One test lets a second user take every name it can work out
 * and then creates the real objects. The refusal test forks a child for each case and reads its
 * verdict from files and its exit code.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "SecondUser.h"
#include "Session.h"
#include "SharedMemory.h"
#include "TempSession.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    // A file that is missing or cannot be read gives an empty string, so a comparison with
    // expected text fails instead of throwing.
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Session, DirectoryIsPrivateAndInsideRuntimeDir) {
    plat::testing::TempSession session;
    const std::string& dir = plat::sessionDir();
    ASSERT_EQ(dir, (session.runDir() / "tavrix").string());
    EXPECT_EQ(plat::sessionDirProblem(), "");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The tag is random, kept in a private file of the folder, and names the
    // shared memory of the session.
    const std::string& tag = plat::sessionTag();
    // 32 hex digits make 128 bits.
    ASSERT_EQ(tag.size(), 32u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The file holds the tag alone, without a line end, because the comparison is exact.
    EXPECT_EQ(Slurp(dir + "/shm.tag"), tag);
    ASSERT_EQ(::stat((dir + "/shm.tag").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // For uid 1000 the name is "/tavrix-1000-", the tag and "-Q".
    EXPECT_EQ(plat::sharedMemoryName("Q"), "/tavrix-" + std::to_string(::getuid()) + "-" + tag + "-Q");
}

TEST(Session, SharedMemoryNamesCannotBeGuessedByAnotherUser) {
    plat::testing::SecondUser other;
    if (!other.ok()) GTEST_SKIP() << other.reason();
    plat::testing::TempSession session;
    // Only the session folder keeps others out, as with /tmp/tavrix-<uid>.
    fs::permissions(session.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(session.runDir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const std::string dir = plat::sessionDir();
    ASSERT_FALSE(dir.empty());
    // The folder and the tag must exist before the other user looks.
    ASSERT_FALSE(plat::sessionTag().empty());

    const std::vector<std::string> queues = {"Tavrix_Link_C02_S01_Rx", "Tavrix_Link_C02_S01_Tx",
                                             "Tavrix_Link_C0A_S03_Rx"};
    // All the other user can learn: the owner's id, the folder's inode (stat)
    // and the names in /dev/shm. It takes every name it could derive from them.
    std::vector<std::string> guessed;
    const int result = other.runAs([&] {
        int fd = ::open((dir + "/shm.tag").c_str(), O_RDONLY);
        // The folder's mode 0700 denies the search, so the open must fail with EACCES. Any other
        // error would mean that something else stopped it.
        if (fd >= 0 || errno != EACCES) return 1;
        struct stat st {};
        // stat on the folder itself works for anybody who can pass through its parents, so the
        // inode number is no secret.
        if (::stat(dir.c_str(), &st) != 0) return 2;
        char ino[24];
        std::snprintf(ino, sizeof ino, "%llx", static_cast<unsigned long long>(st.st_ino));
        for (const std::string& q : queues)
            for (const std::string& guess : {std::string(ino), std::string("0")}) {
                const std::string name = "/tavrix-" + std::to_string(st.st_uid) + "-" + guess + "-" + q;
                // O_EXCL makes sure that the other user really made each object. Three queues with
                // two guesses each give six names, which stay in place for the check below.
                int shm = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
                if (shm < 0) return 3;
                ::close(shm);
            }
        return 0;
    });
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    char ino[24];
    std::snprintf(ino, sizeof ino, "%llx", static_cast<unsigned long long>(st.st_ino));
    // The same six names are put together here for the clean-up at the end.
    for (const std::string& q : queues)
        for (const std::string& guess : {std::string(ino), std::string("0")})
            guessed.push_back("/tavrix-" + std::to_string(::getuid()) + "-" + guess + "-" + q);
    EXPECT_EQ(result, 0) << "the other user could read the tag or make no objects";

    for (const std::string& q : queues) {
        SCOPED_TRACE(q);
        plat::SharedMemory shm;
        // This succeeds only if the real name is none of the six, that is, if it carries the tag
        // and not the inode number or 0.
        EXPECT_EQ(shm.create(q, 4512), plat::ShmStatus::Ok) << "the other user's objects block the name";
    }
    // Shared memory objects outlive the process that made them, so they must be removed by name.
    for (const std::string& name : guessed) ::shm_unlink(name.c_str());
}

TEST(Session, RefusedFolderSaysWhichWhyAndWhatToDo) {
    plat::testing::SecondUser other;
    struct Case {
        const char* what;
        bool foreign;  // owned by the second user
        unsigned mode;
        std::vector<std::string> said;
    };
    // Each row has a single fault: the foreign folder has the right mode 0700, and the open one
    // has the right owner.
    const Case cases[] = {
        {"made by another user", true, 0700, {"belongs to user ", "not to you", "XDG_RUNTIME_DIR"}},
        {"open to others", false, 0755, {"open to other users (mode 0755)", "chmod 700"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only this row is passed over; the other one needs no second user and still runs.
        if (c.foreign && !other.ok()) {
            std::printf("skipped case \"%s\": %s\n", c.what, other.reason().c_str());
            continue;
        }
        plat::testing::TempSession session;
        const fs::path dir = session.runDir() / "tavrix";
        fs::create_directories(dir);
        // The mode is set by chmod because the one given at creation depends on the umask.
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        if (c.foreign) {
            ASSERT_EQ(::chown(dir.c_str(), other.uid(), other.gid()), 0);
        }
        const fs::path err = session.root() / "stderr";
        const fs::path said = session.root() / "problem";
        // The folder is looked at once per process: a child of its own.
        pid_t pid = ::fork();
        if (pid == 0) {
            // Standard error goes to a file so that the parent can compare what the child printed.
            int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(2);
            const bool refusedDir = plat::sessionDir().empty();
            // The temporary stream is closed at the end of this statement. That is needed because
            // _exit would not flush it.
            std::ofstream(said) << plat::sessionDirProblem();
            ::_exit(refusedDir && plat::sharedMemoryName("Q").empty() ? 0 : 1);
        }
        int status = -1;
        // Both files are complete only once the child has ended.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the folder was taken";
        const std::string problem = Slurp(said);
        EXPECT_NE(problem.find(dir.string()), std::string::npos) << problem;
        for (const std::string& s : c.said) EXPECT_NE(problem.find(s), std::string::npos) << problem;
        // The child asks for the folder, the problem and a name, yet the message must stand in
        // standard error exactly once.
        EXPECT_EQ(Slurp(err), "tavrix: " + problem + "\n");
    }
}
