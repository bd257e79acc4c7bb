// The download model on a link: as the firmware service (3) of the layer-2
// link on a pseudo-terminal or the USB stand-in, or on the bare blocks of a
// call on the ISDN stand-in, where every block is one download message.
// Single thread.
#pragma once

#include <memory>

#include "DownloadModel.h"
#include "SimTransport.h"
#include "Telephone.h"

namespace tsim {

constexpr uint8_t kFirmwareService = 3;

class DownloadService : public ServiceHandler {
public:
    explicit DownloadService(SimLog* log = nullptr);
    DownloadModel& Model() { return m_model; }

    void OnConnect(ServiceChannel& ch) override;
    void OnData(ServiceChannel& ch, const uint8_t* data, size_t len) override;
    void OnDisconnect(ServiceChannel& ch) override;

private:
    ServiceChannel* m_channel = nullptr;
    DownloadModel m_model;
};

// The model on a transport of whole blocks without the layer-2 link.
class BareBlockLink : private SimTransport::Receiver {
public:
    BareBlockLink(SimTransport& transport, std::function<void()> hangUp, std::function<bool()> inCall,
                  SimLog* log = nullptr);
    DownloadModel& Model() { return m_model; }

    // Like Telephone::RunOnce: waits at most maxWaitMs for the transport (and
    // extraFd when >= 0, whose revents it returns), then does what is due.
    short RunOnce(int maxWaitMs, int extraFd = -1);

private:
    void OnFrame(const uint8_t* frame, size_t len) override;
    void OnLineEvent(const std::string& what, const uint8_t* data, size_t len) override;
    void CheckCall();

    SimTransport& m_transport;
    std::function<bool()> m_inCall;
    SimLog* m_log;
    bool m_wasInCall = false;
    DownloadModel m_model;
};

}  // namespace tsim
