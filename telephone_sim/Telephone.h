// The simulated telephone's side of the layer-2 link: connect confirm on a
// connect request, its own connect request, disconnect, and data frames per
// service handed to a handler. Faults can be injected on request. Runs on one
// thread: RunOnce polls the transport and does what is due.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "SimLog.h"
#include "SimTransport.h"

namespace tsim {

// What a service handler may do on its service.
class ServiceChannel {
public:
    virtual ~ServiceChannel() = default;
    virtual uint8_t Service() const = 0;
    // Sends one data frame; false when the service is not connected or len is 0.
    virtual bool Send(const uint8_t* data, size_t len) = 0;
    // Ends the link from the telephone's side.
    virtual void Disconnect() = 0;
};

// One service of the telephone (configuration, firmware, ...).
class ServiceHandler {
public:
    virtual ~ServiceHandler() = default;
    virtual void OnConnect(ServiceChannel&) {}
    virtual void OnData(ServiceChannel& ch, const uint8_t* data, size_t len) = 0;
    virtual void OnDisconnect(ServiceChannel&) {}
};

// Sends every block back as it came.
class EchoHandler : public ServiceHandler {
public:
    void OnData(ServiceChannel& ch, const uint8_t* data, size_t len) override { ch.Send(data, len); }
};

struct Fault {
    enum Kind {
        DropTx,           // the next `count` frames the telephone sends are not sent
        DropRx,           // the next `count` frames received are ignored
        CorruptByte,      // the first data byte, else CTRL, of the next frame sent is changed
        CorruptChecksum,  // the checksum of the next frame sent is wrong
        Silent,           // everything received during `ms` is ignored
        Late,             // the next frame sent goes out `ms` late (later ones keep their order)
        Split,            // the next frame's line bytes go out in `count` parts, `ms` apart
        Garbage,          // `bytes` go out on the line before the next frame
    };
    Kind kind = DropTx;
    int count = 1;
    int ms = 0;
    std::vector<uint8_t> bytes;
};

// "drop-tx [n]", "drop-rx [n]", "corrupt-byte", "corrupt-checksum", "silent <ms>",
// "late <ms>", "split [parts] [ms]", "garbage [hex bytes]". False for anything else.
bool ParseFault(const std::string& text, Fault* fault);

class Telephone : private SimTransport::Receiver {
public:
    enum class LinkState { Idle, Calling, Connected };

    Telephone(SimTransport& transport, SimLog& log);
    ~Telephone() override;
    Telephone(const Telephone&) = delete;
    Telephone& operator=(const Telephone&) = delete;

    // The handler of a service 1..15 (owned); none leaves data of that service unanswered.
    void SetHandler(uint8_t service, std::unique_ptr<ServiceHandler> handler);
    // Every service 1..15 gets an echo handler.
    void EchoAll();

    // The telephone's own connect request (for a link that listens).
    void Connect(uint8_t service);
    void Disconnect(uint8_t service);
    bool SendData(uint8_t service, const uint8_t* data, size_t len);
    LinkState State(uint8_t service) const;

    void Inject(const Fault& fault);
    // Disarms every fault that has not struck yet; frames already held back
    // (late) still go out.
    void ClearFaults();

    // Waits at most maxWaitMs (0: not at all) for the line, then does what is
    // due. With extraFd >= 0 that descriptor is polled for input too; returns
    // its revents.
    short RunOnce(int maxWaitMs, int extraFd = -1);
    // True while frames wait to go out (late ones included).
    bool Busy() const;

    // Counters since start.
    struct Counters {
        unsigned rxFrames = 0, rxBad = 0, rxIgnored = 0, txFrames = 0, txDropped = 0;
    };
    const Counters& Count() const { return m_count; }

private:
    class Channel;
    struct Delayed {
        int64_t dueUs;
        std::vector<uint8_t> frame;
        LineExtras extras;
    };

    void OnFrame(const uint8_t* frame, size_t len) override;
    void OnLineEvent(const std::string& what, const uint8_t* data, size_t len) override;
    void OnLineDown() override;
    void SendCtrl(uint8_t service, uint8_t ctrl, const uint8_t* data = nullptr, size_t len = 0);
    void Emit(std::vector<uint8_t> frame);
    void FlushDelayed(int64_t now);
    Channel& Ch(uint8_t service);

    SimTransport& m_transport;
    SimLog& m_log;
    std::array<LinkState, 16> m_state{};
    std::array<std::unique_ptr<ServiceHandler>, 16> m_handler;
    std::array<std::unique_ptr<Channel>, 16> m_channel;
    std::deque<Fault> m_txFaults;  // one-shot faults for the next frames sent
    int m_dropRx = 0;
    int64_t m_silentUntil = 0;
    std::deque<Delayed> m_delayed;
    Counters m_count;
};

}  // namespace tsim
