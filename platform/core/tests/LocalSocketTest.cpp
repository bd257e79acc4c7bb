/*
 * Exercises the helpers that open Unix-domain sockets by path: listening, connecting, checking the
 * peer's user and filling the address. The TempSession has to exist before sessionDir() is asked
 * for a path. Failures show in the result, in errno and in the noAnswer flag, which tells an
 * absent listener from other errors.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "LocalSocket.h"
#include "Session.h"
#include "TempSession.h"

namespace {

TEST(LocalSocket, ListenReplacesAStaleFileOwnerOnlyAndConnectsToItsOwnUser) {
    plat::testing::TempSession session;
    const std::string path = plat::sessionDir() + "/sock";
    // With a plain file at the path bind() would fail, so localListen has to remove it first, and
    // the 0644 must not carry over to the socket.
    int stale = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(stale, 0);
    ::close(stale);

    int server = plat::localListen(path, SOCK_SEQPACKET | SOCK_NONBLOCK, 4);
    ASSERT_GE(server, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(::fcntl(server, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(server, F_GETFL) & O_NONBLOCK);

    // Starts as true to prove that a successful connect resets it.
    bool noAnswer = true;
    int client = plat::localConnect(path, SOCK_SEQPACKET, &noAnswer);
    ASSERT_GE(client, 0);
    EXPECT_FALSE(noAnswer);
    std::uint32_t pid = 0;
    // No accept() is needed: the connection waits in the listener's queue, and the test is its own
    // peer.
    EXPECT_TRUE(plat::peerIsSameUser(client, &pid));
    EXPECT_EQ(pid, static_cast<std::uint32_t>(::getpid()));
    ::close(client);
    ::close(server);
}

TEST(LocalSocket, FailuresLeaveErrnoForTheCaller) {
    plat::testing::TempSession session;
    const std::string path = plat::sessionDir() + "/none";
    bool noAnswer = false;
    errno = 0;
    EXPECT_EQ(plat::localConnect(path, SOCK_SEQPACKET, &noAnswer), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(noAnswer);

    // A listener of another type is no answer either.
    int stream = plat::localListen(path, SOCK_STREAM, 1);
    ASSERT_GE(stream, 0);
    errno = 0;
    EXPECT_EQ(plat::localConnect(path, SOCK_SEQPACKET, &noAnswer), -1);
    EXPECT_NE(errno, 0);
    EXPECT_TRUE(noAnswer);
    ::close(stream);

    // An address holds 108 path bytes on Linux, so 200 characters never fit. The flag must then
    // return to false from the true left above.
    const std::string tooLong = plat::sessionDir() + "/" + std::string(200, 'x');
    sockaddr_un addr;
    errno = 0;
    EXPECT_FALSE(plat::localAddress(tooLong, &addr));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(plat::localListen(tooLong, SOCK_STREAM, 1), -1);
    EXPECT_EQ(plat::localConnect(tooLong, SOCK_STREAM, &noAnswer), -1);
    EXPECT_FALSE(noAnswer);
    EXPECT_FALSE(plat::localAddress("", &addr));
}

TEST(LocalSocket, ListenOnAPathThatCannotBeBoundLeavesNoFile) {
    plat::testing::TempSession session;
    const std::string path = plat::sessionDir() + "/missing/sock";
    errno = 0;
    EXPECT_EQ(plat::localListen(path, SOCK_STREAM, 1), -1);
    // The folder "missing" does not exist; the errno of that failure has to survive any cleanup.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
