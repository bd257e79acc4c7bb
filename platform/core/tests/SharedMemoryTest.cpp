/*
 * Checks creation, sharing, size limits, lifetime and refusal of named shared memory objects. A
 * SharedMemory first gets its object by create or open and then makes it visible with map, a
 * separate step with its own size. The name lives as long as some holder has the object open, so
 * the tests watch it from outside through NameExists while holders come and go. A child that exits
 * without closing stands for a crashed creator.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Session.h"
#include "SharedMemory.h"
#include "TempSession.h"

using plat::SharedMemory;
using plat::ShmStatus;

namespace {

// The shared-memory namespace is the user's, not the test session's: names
// carry the process id so that parallel tests never meet.
std::string UniqueName(const char* tag) {
    // The counter sets calls in one process apart and the process id sets processes apart, for
    // example Shared_4711_1 and then Small_4711_2.
    static int counter = 0;
    return std::string(tag) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

bool NameExists(const std::string& name) {
    // The system call is used directly because an open SharedMemory would count as a holder and
    // could remove the name when it closes.
    int fd = ::shm_open(plat::sharedMemoryName(name).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

TEST(SharedMemory, CreatedObjectIsPrivateZeroedAndSharedWithOpener) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Shared");
    SharedMemory server;
    ASSERT_EQ(server.create(name, 4512), ShmStatus::Ok);
    EXPECT_TRUE(server.isCreator());
    EXPECT_EQ(server.objectSize(), 4512u);

    struct stat st {};
    int fd = ::shm_open(plat::sharedMemoryName(name).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    // Read and write for the owner and nothing for anybody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(server.map(4512), ShmStatus::Ok);
    auto* p = static_cast<unsigned char*>(server.data());
    // The check covers the whole object, as old contents must not show through anywhere.
    for (int i = 0; i < 4512; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memcpy(p + 100, "hello", 5);

    SharedMemory client;
    ASSERT_EQ(client.open(name), ShmStatus::Ok);
    EXPECT_FALSE(client.isCreator());
    // A view may be smaller than the object: 288 of 4512 bytes are enough to reach the text at
    // offset 100.
    ASSERT_EQ(client.map(288), ShmStatus::Ok);
    EXPECT_EQ(client.mappedSize(), 288u);
    EXPECT_EQ(std::memcmp(static_cast<char*>(client.data()) + 100, "hello", 5), 0);
    // The client's write must show through the server's pointer, so both views are the same memory
    // and not copies.
    std::memcpy(client.data(), "back", 4);
    EXPECT_EQ(std::memcmp(p, "back", 4), 0);
}

TEST(SharedMemory, ViewLargerThanObjectIsRefused) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Small");
    SharedMemory server;
    ASSERT_EQ(server.create(name, 300), ShmStatus::Ok);
    SharedMemory client;
    ASSERT_EQ(client.open(name), ShmStatus::Ok);
    // One byte too many must be refused by an explicit check. Memory is mapped in whole pages, so
    // the system itself would accept 301 bytes here.
    EXPECT_EQ(client.map(301), ShmStatus::InvalidSize);
    EXPECT_EQ(client.data(), nullptr);
    EXPECT_EQ(client.map(0), ShmStatus::InvalidSize);
    // The two refusals leave the object open, and a view of exactly its size still works.
    EXPECT_EQ(client.map(300), ShmStatus::Ok);
}

TEST(SharedMemory, OpenOfMissingNameIsNotFound) {
    plat::testing::TempSession session;
    SharedMemory client;
    // Opening never creates an object under a missing name.
    EXPECT_EQ(client.open(UniqueName("Missing")), ShmStatus::NotFound);
    EXPECT_FALSE(client.isOpen());
}

TEST(SharedMemory, NameLivesWhileAnySideHoldsTheObject) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Close");
    // Declared outside the block so that it outlives the server.
    SharedMemory client;
    {
        SharedMemory server;
        ASSERT_EQ(server.create(name, 64), ShmStatus::Ok);
        ASSERT_EQ(server.map(64), ShmStatus::Ok);
        std::memcpy(server.data(), "queued", 6);
        ASSERT_EQ(client.open(name), ShmStatus::Ok);
        ASSERT_EQ(client.map(64), ShmStatus::Ok);
        // An opener's close leaves the name to the others.
        SharedMemory other;
        ASSERT_EQ(other.open(name), ShmStatus::Ok);
        // The server and the client still hold the object, so this close is not the last one.
        other.close();
        EXPECT_TRUE(NameExists(name));
    }
    // The creator has closed, the opener still holds it: the name stays, its
    // data too, and nobody creates a new object under it.
    EXPECT_TRUE(NameExists(name));
    EXPECT_EQ(std::memcmp(client.data(), "queued", 6), 0);
    SharedMemory early;
    // The name is not free although its creator is gone, because the client still holds the
    // object.
    EXPECT_EQ(early.create(name, 64), ShmStatus::AlreadyExists);
    // The last holder removes the name; then it is free for a new object.
    client.close();
    EXPECT_FALSE(NameExists(name));
    SharedMemory late;
    // The name must be gone for openers too, before a new object is made under it.
    EXPECT_EQ(late.open(name), ShmStatus::NotFound);
    SharedMemory again;
    EXPECT_EQ(again.create(name, 64), ShmStatus::Ok);
}

TEST(SharedMemory, NameHeldByLiveObjectAlreadyExistsLeftoverIsReplaced) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Exists");
    SharedMemory first;
    ASSERT_EQ(first.create(name, 64), ShmStatus::Ok);
    SharedMemory second;
    EXPECT_EQ(second.create(name, 64), ShmStatus::AlreadyExists);
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(NameExists(name));  // the failed create removed nothing

    // A creator that dies without closing leaves its name behind; while an
    // opener still holds the object the name counts as existing.
    const std::string orphan = UniqueName("Orphan");
    pid_t pid = ::fork();
    if (pid == 0) {
        // _exit skips the destructor, so the child ends without closing and the name stays behind
        // as after a crash.
        SharedMemory dying;
        ::_exit(dying.create(orphan, 64) == ShmStatus::Ok && dying.map(64) == ShmStatus::Ok ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A status of 0 means a normal exit with code 0, so both create and map worked in the child.
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(NameExists(orphan));
    SharedMemory holder;
    ASSERT_EQ(holder.open(orphan), ShmStatus::Ok);
    SharedMemory successor;
    // The holder alone, without a living creator, is enough to keep the name taken.
    EXPECT_EQ(successor.create(orphan, 128), ShmStatus::AlreadyExists);
    holder.close();
    // With no holder left, create replaces the leftover. The size of 128 instead of 64 shows that
    // this is a new object and not the old one.
    ASSERT_EQ(successor.create(orphan, 128), ShmStatus::Ok);
    EXPECT_EQ(successor.objectSize(), 128u);
}

TEST(SharedMemory, InvalidNamesAndSizesAreRefused) {
    plat::testing::TempSession session;
    struct Case {
        const char* what;
        // A std::string and not a C string, because the name with the embedded NUL must keep all
        // its 3 bytes.
        std::string name;
        std::size_t size;
        ShmStatus expected;
    };
    const Case cases[] = {
        {"empty name", "", 64, ShmStatus::InvalidName},
        {"slash", "a/b", 64, ShmStatus::InvalidName},
        {"parent path", "../x", 64, ShmStatus::InvalidName},
        {"embedded NUL", std::string("a\0b", 3), 64, ShmStatus::InvalidName},
        {"too long", std::string(300, 'n'), 64, ShmStatus::InvalidName},
        {"size zero", UniqueName("Zero"), 0, ShmStatus::InvalidSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedMemory shm;
        EXPECT_EQ(shm.create(c.name, c.size), c.expected);
        EXPECT_FALSE(shm.isOpen());
        // Names are checked the same way on opening. The size row is left out because open takes
        // no size.
        if (c.expected == ShmStatus::InvalidName) {
            EXPECT_EQ(shm.open(c.name), ShmStatus::InvalidName);
        }
    }
}

TEST(SharedMemory, ObjectOpenToOthersIsNotOpened) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Open");
    const std::string systemName = plat::sharedMemoryName(name);
    // The object is made with system calls under the very name that SharedMemory would use, since
    // its own create gives mode 0600.
    int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The mode is changed afterwards because the umask could take bits away from one given to
    // shm_open.
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    SharedMemory client;
    // The user owns this object, yet its mode 0666 alone is reason enough for NotOwned.
    EXPECT_EQ(client.open(name), ShmStatus::NotOwned);
    EXPECT_FALSE(client.isOpen());
    ::close(fd);
    ::shm_unlink(systemName.c_str());
}
