#include "IsdnTransport.h"

#include <poll.h>

namespace tsim {

using tvx_isdn::IsdnLine;

IsdnTransport::IsdnTransport(const std::string& number, SimLog* log) : PacketTransport(log), m_line(number) {}

bool IsdnTransport::Listen() {
    if (m_line.listen()) return true;
    m_error = m_line.errorText();
    return false;
}

bool IsdnTransport::Call(const std::string& number, int timeoutMs) {
    switch (m_line.call(number, timeoutMs)) {
        case IsdnLine::Result::Ok:
            Note("isdn: called " + number + ", answered");
            return true;
        case IsdnLine::Result::Timeout:
            m_error = "number " + number + " did not answer in time";
            return false;
        case IsdnLine::Result::Error:
            m_error = m_line.errorText();
            return false;
        default:
            m_error = "nobody answers number " + number;
            return false;
    }
}

void IsdnTransport::HangUp() {
    if (m_line.inCall()) Note("isdn: hung up");
    m_line.hangUp();
    m_out.clear();
}

void IsdnTransport::Service(short revents, Receiver& receiver) {
    if (!m_line.inCall()) {
        DropQueued(receiver, "isdn: no call, frames dropped");
        if ((revents & POLLIN) && m_line.takeCall(0) == IsdnLine::Result::Ok)
            Note("isdn: call from " + m_line.peerNumber() + " answered");
        return;
    }
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        std::vector<uint8_t> block;
        // Every block that waits, so that a hang-up comes after the frames before it.
        for (;;) {
            const IsdnLine::Result r = m_line.receiveBlock(block, 0);
            if (r == IsdnLine::Result::Ok) {
                if (!block.empty()) receiver.OnFrame(block.data(), block.size());
                continue;
            }
            if (r == IsdnLine::Result::Disconnected) {
                m_out.clear();
                Note("isdn: the far end hung up");
            }
            break;
        }
    }
    while (m_line.inCall() && !m_out.empty()) {
        const std::vector<uint8_t>& f = m_out.front();
        const IsdnLine::Result r = m_line.sendBlock(f.data(), f.size(), 0);
        if (r == IsdnLine::Result::Timeout) break;  // the call is full; later
        if (r != IsdnLine::Result::Ok) receiver.OnLineEvent("isdn: frame not sent", f.data(), f.size());
        m_out.pop_front();
    }
}

}  // namespace tsim
