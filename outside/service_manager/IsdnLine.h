// The far end of the service manager's calls: what answers (or calls) a number
// on the stand-in's ISDN bus. listen() makes the number answerable, takeCall()
// answers one call, blocks go both ways one per packet, hangUp() ends the call.
// call() dials a number instead (a multi instance waiting for calls). One
// thread at a time per object; the descriptors can be watched by a poll loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PacketServer.h"

namespace tvx_isdn {

class IsdnLine {
public:
    enum class Result {
        Ok,
        Timeout,       // nothing happened within the wait
        NoCall,        // no call is up
        Disconnected,  // the far end ended the call
        Refused,       // call(): nobody answers the number
        Error,         // see errorText()
    };

    // number: the digits this line answers to (and gives as its own when calling).
    explicit IsdnLine(std::string number);
    ~IsdnLine();
    IsdnLine(const IsdnLine&) = delete;
    IsdnLine& operator=(const IsdnLine&) = delete;

    // "<session directory>/isdn-<number>"; empty for a number that is not 1..32 digits.
    static std::string SocketPath(const std::string& number);

    // 1..32 digits.
    static bool ValidNumber(const std::string& number);
    // The steps of a call on a connected socket, for callers that answer later.
    // ReadSetup waits up to waitMs for "SETUP <called> <caller>" with valid numbers.
    static bool ReadSetup(int fd, int waitMs, std::string* called, std::string* caller);
    static bool SendAnswer(int fd, int waitMs);

    // Makes the number answerable; false when the number is invalid, another
    // live line answers it, or the system refuses (errorText()).
    bool listen();
    void stop();
    bool isListening() const { return server_.isListening(); }

    // Waits up to timeoutMs (-1: for ever) for a call and answers it (a caller of
    // another user, or one that does not say SETUP, is turned away). With
    // answer false the call is turned away instead (Timeout is returned).
    Result takeCall(int timeoutMs, bool answer = true);
    // Calls the number and waits up to timeoutMs for the answer.
    Result call(const std::string& number, int timeoutMs);
    bool inCall() const { return server_.connected(); }
    void hangUp();

    // The call's descriptor goes to the caller, who closes it; the line holds no call then.
    int releaseCall();

    Result sendBlock(const void* data, std::size_t length, int timeoutMs);
    // One block of the far end; Disconnected when it hung up.
    Result receiveBlock(std::vector<uint8_t>& block, int timeoutMs);

    const std::string& number() const { return number_; }
    // The far end's number of the current (or last) call.
    const std::string& peerNumber() const { return peer_; }
    int listenFd() const { return server_.listenFd(); }
    int callFd() const { return server_.peerFd(); }
    const tvx_packet::PacketServer& server() const { return server_; }
    const std::string& errorText() const { return error_; }

private:
    Result fail(const std::string& what);
    Result result(tvx_packet::PacketServer::Result r);

    std::string number_;
    std::string peer_;
    tvx_packet::PacketServer server_;
    std::string error_;
};

}  // namespace tvx_isdn
