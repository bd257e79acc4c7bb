#include "PacketTransport.h"

#include <poll.h>

namespace tsim {

void PacketTransport::Note(const std::string& what) {
    if (m_log) m_log->Line(what);
}

void PacketTransport::SendFrame(const uint8_t* frame, size_t len, const LineExtras&) {
    m_out.emplace_back(frame, frame + len);
}

int PacketTransport::PollFd() const {
    return Server().connected() ? Server().peerFd() : Server().listenFd();
}

short PacketTransport::PollEvents() const {
    return static_cast<short>(POLLIN | (Server().connected() && !m_out.empty() ? POLLOUT : 0));
}

void PacketTransport::DropQueued(Receiver& receiver, const std::string& what) {
    if (m_out.empty()) return;
    receiver.OnLineEvent(what, m_out.front().data(), m_out.front().size());
    m_out.clear();
}

}  // namespace tsim
