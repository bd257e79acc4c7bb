/*
 * Connects a DownloadModel to its two kinds of link. DownloadService passes on the messages of a
 * service channel and sends answers to the channel it last saw. BareBlockLink feeds the model
 * whole transport frames and runs its own poll loop; both reset the download when the link
 * changes.
 */
#include "DownloadService.h"

#include <poll.h>

namespace tsim {

DownloadService::DownloadService(SimLog* log)
    : m_model(
          [this](const uint8_t* d, size_t n) {
              if (m_channel) m_channel->Send(d, n);
          },
          [this] {
              if (m_channel) m_channel->Disconnect();
          },
          log) {}

void DownloadService::OnConnect(ServiceChannel& ch) {
    m_channel = &ch;
    m_model.OnLinkChange();
}

void DownloadService::OnData(ServiceChannel& ch, const uint8_t* data, size_t len) {
    m_channel = &ch;
    m_model.OnMessage(data, len);
}

void DownloadService::OnDisconnect(ServiceChannel&) {
    m_model.OnLinkChange();
    // From here on the model's sender and disconnect callbacks find no channel and do nothing.
    m_channel = nullptr;
}

BareBlockLink::BareBlockLink(SimTransport& transport, std::function<void()> hangUp, std::function<bool()> inCall,
                             SimLog* log)
    : m_transport(transport),
      m_inCall(std::move(inCall)),
      m_log(log),
      m_model(
          [this](const uint8_t* d, size_t n) {
              if (m_log) m_log->Line("TX", d, n);
              m_transport.SendFrame(d, n, LineExtras{});
          },
          std::move(hangUp), log) {}

void BareBlockLink::CheckCall() {
    const bool now = m_inCall();
    if (now != m_wasInCall) m_model.OnLinkChange();
    m_wasInCall = now;
}

void BareBlockLink::OnFrame(const uint8_t* frame, size_t len) {
    CheckCall();
    if (m_log) m_log->Line("RX", frame, len);
    m_model.OnMessage(frame, len);
}

void BareBlockLink::OnLineEvent(const std::string& what, const uint8_t* data, size_t len) {
    if (m_log) m_log->Line(what, data, len);
}

short BareBlockLink::RunOnce(int maxWaitMs, int extraFd) {
    int wait = maxWaitMs;
    const int due = m_model.DueInMs();
    // A waiting answer shortens the wait: with 1000 asked and an answer due in 40, poll gets 40. A
    // negative wait would block without limit, so it is replaced too.
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;
    pollfd fds[2] = {{m_transport.PollFd(), m_transport.PollEvents(), 0}, {extraFd, POLLIN, 0}};
    if (fds[0].fd < 0) fds[0].events = 0;
    ::poll(fds, extraFd >= 0 ? 2 : 1, wait);
    m_model.Poll();
    m_transport.Service(fds[0].revents, *this);
    // Service may have taken or ended a call, so the state is compared again before returning.
    CheckCall();
    return extraFd >= 0 ? fds[1].revents : 0;
}

}  // namespace tsim
