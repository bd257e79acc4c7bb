// The telephone on the ISDN stand-in: it answers calls to its number (the
// link server's S0 port dials it), or calls a number itself (the download
// program waiting for telephones). Every frame is one block of the call.
// Frames sent while no call is up are dropped. Single thread.
#pragma once

#include <string>

#include "IsdnLine.h"
#include "PacketTransport.h"

namespace tsim {

class IsdnTransport : public PacketTransport {
public:
    // Calls answered and ended are written to log, when given.
    explicit IsdnTransport(const std::string& number, SimLog* log = nullptr);

    // Makes the number answerable; false with Error() when it cannot be.
    bool Listen();
    // Calls the number and waits up to timeoutMs for the answer.
    bool Call(const std::string& number, int timeoutMs);
    void HangUp();
    bool InCall() const { return m_line.inCall(); }
    const std::string& PeerNumber() const { return m_line.peerNumber(); }

    // The number that a link server dials (its dial parameter).
    const std::string& DevicePath() const override { return m_line.number(); }
    bool IsOpen() const override { return m_line.isListening() || m_line.inCall(); }
    void Service(short revents, Receiver& receiver) override;

protected:
    const tvx_packet::PacketServer& Server() const override { return m_line.server(); }

private:
    tvx_isdn::IsdnLine m_line;
};

}  // namespace tsim
