// The telephone on a stand-in's socket (a USB device, an ISDN call): every
// frame is one packet, with no byte stuffing; line extras do not apply and are
// ignored. Frames wait in a queue until the connection takes them. A transport
// of this kind says how it connects and what the end of a connection means.
// Single thread.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "PacketServer.h"
#include "SimLog.h"
#include "SimTransport.h"

namespace tsim {

class PacketTransport : public SimTransport {
public:
    const std::string& Error() const { return m_error; }

    void SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) override;
    bool Sending() const override { return !m_out.empty(); }
    // The connection while one is up, else the socket that waits for one.
    int PollFd() const override;
    short PollEvents() const override;
    int64_t DueInUs() const override { return -1; }

protected:
    // Connections are written to log, when given.
    explicit PacketTransport(SimLog* log) : m_log(log) {}

    virtual const tvx_packet::PacketServer& Server() const = 0;
    void Note(const std::string& what);
    // Drops the queued frames; receiver hears of them with what, and the first.
    void DropQueued(Receiver& receiver, const std::string& what);

    SimLog* m_log;
    std::deque<std::vector<uint8_t>> m_out;
    std::string m_error;
};

}  // namespace tsim
