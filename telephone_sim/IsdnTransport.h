// The telephone on the ISDN stand-in: it answers calls to its number (the
// link server's S0 port dials it), or calls a number itself (the download
// program waiting for telephones). Every frame is one block of the call, with
// no byte stuffing; line extras are ignored. Frames sent while no call is up
// are dropped. Single thread.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "IsdnLine.h"
#include "SimLog.h"
#include "SimTransport.h"

namespace tsim {

class IsdnTransport : public SimTransport {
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
    const std::string& Error() const { return m_error; }

    // The number that a link server dials (its dial parameter).
    const std::string& DevicePath() const override { return m_line.number(); }
    bool IsOpen() const override { return m_line.isListening() || m_line.inCall(); }
    void SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) override;
    bool Sending() const override { return !m_out.empty(); }
    int PollFd() const override;
    short PollEvents() const override;
    int64_t DueInUs() const override { return -1; }
    void Service(short revents, Receiver& receiver) override;

private:
    void Note(const std::string& what);

    tvx_isdn::IsdnLine m_line;
    SimLog* m_log;
    std::deque<std::vector<uint8_t>> m_out;
    std::string m_error;
};

}  // namespace tsim
