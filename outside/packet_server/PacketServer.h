// The serving side of a stand-in's socket: one SOCK_SEQPACKET socket listening
// at a path of the session directory and at most one connection, whole packets
// both ways. It serves the USB driver's devices and the numbers of the ISDN
// bus. Every wait is bounded by its timeout in ms (-1: for ever). One thread at
// a time per object; the descriptors can be watched by a poll loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvx_packet {

using Clock = std::chrono::steady_clock;

// poll() of one descriptor until timeoutMs after start; 1 ready, 0 timed out,
// -1 error.
int waitFor(int fd, short events, int timeoutMs, Clock::time_point start, short* revents);

// Ends a connection for every holder of it and closes fd; fd is -1 afterwards.
void closeSocket(int& fd);

// "what", and ": " with the text of errno when it is set.
std::string failureText(const std::string& what);

class PacketServer {
public:
    enum class Result {
        Ok,
        Timeout,       // nothing happened within the wait
        NoPeer,        // no connection
        Disconnected,  // the peer closed the connection
        Error,         // see errorText()
    };

    // What becomes of a new connection: kept, closed (the wait goes on), or
    // closed and the wait ended (Timeout).
    enum class Admit { Take, TurnAway, TurnAwayAndStop };

    PacketServer() = default;
    ~PacketServer();
    PacketServer(const PacketServer&) = delete;
    PacketServer& operator=(const PacketServer&) = delete;

    // Listens at path, owner-only, replacing a file that is there; false with
    // errno set and nothing left at path.
    bool listen(const std::string& path);
    // Closes the connection and the listening socket; the path vanishes.
    void stop();
    bool isListening() const { return listenFd_ >= 0; }

    // Waits for a connection and asks admit about it. A connection already up
    // is kept: Ok.
    Result accept(int timeoutMs, const std::function<Admit(int fd)>& admit);
    // A connection made elsewhere (a call this side dialled) becomes the one.
    void adopt(int fd);
    // The connection's descriptor goes to the caller, who closes it.
    int release();
    // Closes the connection only; the socket keeps listening.
    void drop();
    bool connected() const { return peerFd_ >= 0; }

    // One packet to the peer (an empty one is allowed).
    Result send(const void* data, std::size_t length, int timeoutMs);
    // One packet of the peer, at most maxLength bytes of it (a longer one is
    // cut); Disconnected when the peer closed, or the connection failed.
    Result receive(std::vector<uint8_t>& packet, std::size_t maxLength, int timeoutMs);

    int listenFd() const { return listenFd_; }
    int peerFd() const { return peerFd_; }
    const std::string& errorText() const { return error_; }

private:
    Result fail(const std::string& what);

    std::string path_;
    int listenFd_ = -1;
    int peerFd_ = -1;
    std::string error_;
};

// A stand-in's own result for r: its enum names Ok, Timeout, Disconnected and
// Error alike, noPeer stands for NoPeer.
template <class R>
R resultAs(PacketServer::Result r, R noPeer) {
    switch (r) {
        case PacketServer::Result::Ok:
            return R::Ok;
        case PacketServer::Result::Timeout:
            return R::Timeout;
        case PacketServer::Result::NoPeer:
            return noPeer;
        case PacketServer::Result::Disconnected:
            return R::Disconnected;
        case PacketServer::Result::Error:
            break;
    }
    return R::Error;
}

}  // namespace tvx_packet
