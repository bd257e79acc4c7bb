// How the simulated telephone's frames travel: a line of bytes (a serial line
// on a pseudo-terminal, with byte stuffing) or whole frames (a USB or ISDN
// stand-in). The telephone polls the transport's descriptor and calls Service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsim {

// Line-level tricks for one outgoing frame; transports of whole frames ignore them.
struct LineExtras {
    std::vector<uint8_t> garbageBefore;  // sent before the frame's BEG
    int pieces = 1;                      // the line bytes go out in this many parts ...
    int pauseMs = 20;                    // ... with this pause between them
};

class SimTransport {
public:
    class Receiver {
    public:
        virtual ~Receiver() = default;
        // One whole frame received (de-stuffed on a byte line).
        virtual void OnFrame(const uint8_t* frame, size_t len) = 0;
        // Something the line did that is worth logging (bytes dropped, ...).
        virtual void OnLineEvent(const std::string& what, const uint8_t* data, size_t len) = 0;
        // The connection under every link went away (a USB device unplugged or
        // closed by the host): no link survives it.
        virtual void OnLineDown() {}
    };

    virtual ~SimTransport() = default;

    // What a link server opens to reach this telephone.
    virtual const std::string& DevicePath() const = 0;
    virtual bool IsOpen() const = 0;

    // Queues one frame for sending; it goes out during later Service calls.
    virtual void SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) = 0;
    // True while queued bytes have not all gone out.
    virtual bool Sending() const = 0;

    // Descriptor and events to poll for, and the longest wait in µs before
    // Service must run again (-1 for no limit).
    virtual int PollFd() const = 0;
    virtual short PollEvents() const = 0;
    virtual int64_t DueInUs() const = 0;
    // Reads and writes what is due and hands every complete frame to receiver.
    virtual void Service(short revents, Receiver& receiver) = 0;
};

}  // namespace tsim
