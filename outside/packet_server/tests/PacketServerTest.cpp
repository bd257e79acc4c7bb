#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LocalSocket.h"
#include "PacketServer.h"
#include "TempSession.h"

using tvx_packet::PacketServer;
using Admit = PacketServer::Admit;
using Result = PacketServer::Result;

namespace {

// A server listening in a session of its own, and the peers that connect to it.
class PacketServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (session_.runDir() / "packets").string();
        ASSERT_TRUE(server_.listen(path_));
    }
    void TearDown() override {
        for (int fd : peers_) ::close(fd);
    }

    int connectPeer() {
        const int fd = plat::localConnect(path_, SOCK_SEQPACKET);
        if (fd >= 0) peers_.push_back(fd);
        return fd;
    }

    plat::testing::TempSession session_;
    std::string path_;
    PacketServer server_;
    std::vector<int> peers_;
};

}  // namespace

TEST_F(PacketServerTest, AdmitDecidesWhichConnectionIsKept) {
    struct Case {
        const char* name;
        std::vector<Admit> verdicts;  // one per peer, in the order they connect
        Result expected;
        int asked;  // how many peers admit heard of
    };
    const Case cases[] = {
        {"the first is taken", {Admit::Take}, Result::Ok, 1},
        {"turned away, the next is taken", {Admit::TurnAway, Admit::Take}, Result::Ok, 2},
        {"turned away and stopped", {Admit::TurnAwayAndStop, Admit::Take}, Result::Timeout, 1},
        {"every one turned away", {Admit::TurnAway, Admit::TurnAway}, Result::Timeout, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketServer server;
        const std::string path = path_ + std::to_string(++n);
        ASSERT_TRUE(server.listen(path));
        for (size_t i = 0; i < c.verdicts.size(); ++i) {
            const int fd = plat::localConnect(path, SOCK_SEQPACKET);
            ASSERT_GE(fd, 0);
            peers_.push_back(fd);
        }
        int asked = 0;
        EXPECT_EQ(server.accept(200, [&](int) { return c.verdicts[size_t(asked++)]; }), c.expected);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(server.connected(), c.expected == Result::Ok);
        // The connection that is up is kept without asking again.
        if (c.expected == Result::Ok) {
            EXPECT_EQ(server.accept(0, [&](int) { return ++asked, Admit::TurnAway; }), Result::Ok);
            EXPECT_EQ(asked, c.asked);
        }
    }
}

TEST_F(PacketServerTest, PacketsBothWaysAnEmptyOneAndTheEnd) {
    const int peer = connectPeer();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(server_.accept(2000, [](int) { return Admit::Take; }), Result::Ok);

    ASSERT_EQ(server_.send("abc", 3, 1000), Result::Ok);
    ASSERT_EQ(server_.send(nullptr, 0, 1000), Result::Ok);
    char buf[8];
    EXPECT_EQ(::recv(peer, buf, sizeof buf, 0), 3);
    EXPECT_EQ(::recv(peer, buf, sizeof buf, 0), 0) << "an empty packet";

    ASSERT_EQ(::send(peer, "0123456789", 10, 0), 10);
    ASSERT_EQ(::send(peer, "", 0, 0), 0);
    std::vector<uint8_t> got;
    ASSERT_EQ(server_.receive(got, 4, 1000), Result::Ok);
    EXPECT_EQ(got, (std::vector<uint8_t>{'0', '1', '2', '3'})) << "a longer packet is cut";
    ASSERT_EQ(server_.receive(got, 4, 1000), Result::Ok);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(server_.receive(got, 4, 0), Result::Timeout);

    ::shutdown(peer, SHUT_RDWR);
    EXPECT_EQ(server_.receive(got, 4, 1000), Result::Disconnected);
    EXPECT_FALSE(server_.connected());
    EXPECT_EQ(server_.send("x", 1, 0), Result::NoPeer);
    EXPECT_EQ(server_.receive(got, 4, 0), Result::NoPeer);
    EXPECT_TRUE(server_.isListening()) << "the socket still waits for the next peer";
}

TEST_F(PacketServerTest, AdoptedAndReleasedConnections) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    peers_.push_back(pair[1]);
    server_.adopt(pair[0]);
    EXPECT_TRUE(server_.connected());
    EXPECT_EQ(server_.peerFd(), pair[0]);
    ASSERT_EQ(server_.send("hi", 2, 1000), Result::Ok);
    char buf[4];
    EXPECT_EQ(::recv(pair[1], buf, sizeof buf, 0), 2);

    const int fd = server_.release();
    EXPECT_EQ(fd, pair[0]);
    EXPECT_FALSE(server_.connected());
    EXPECT_EQ(::send(fd, "ok", 2, MSG_NOSIGNAL), 2) << "a released connection stays open";
    ::close(fd);

    server_.stop();
    EXPECT_FALSE(server_.isListening());
    EXPECT_LT(plat::localConnect(path_, SOCK_SEQPACKET), 0) << "the path vanished";
    EXPECT_EQ(server_.accept(0, [](int) { return Admit::Take; }), Result::NoPeer);
}
