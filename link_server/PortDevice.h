// The link table's view of a port device: one object per open port, carrying
// whole layer-2 frames. The serial, USB and S0 classes each plug in through an
// adapter, so the table treats every port alike; a test hands in devices of
// its own through a PortDeviceFactory. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Everything any port kind takes when it is opened; each uses its part.
struct PortOpen {
    std::string name;       // "COM2", "\\.\TVXUSB0", "\\.\TVXS00"
    unsigned maxFrame = 0;  // largest frame either way (serial)
    unsigned txCount = 0;   // transmit entries (serial)
    uint32_t baud = 0;      // serial line settings
    int rtsCtsFlow = 0;
    int dsrCheck = 0;
    int ctsCheck = 0;
    std::string param;  // dial parameter (S0)
    int32_t iParam = 0;
    // Called, from any thread, when a device that has no descriptor to wait on
    // has received something or has gone (the USB receive thread).
    std::function<void()> wake;
};

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // 1 open, 0 failed (the device traces why).
    virtual int Open(const PortOpen& p) = 0;
    // Non-zero while the device can take a frame now.
    virtual int TxSpace() = 0;
    // The byte count written, 0 when nothing was written.
    virtual unsigned Write(const uint8_t* frame, unsigned len) = 0;
    // The length of the next received frame copied, 0 when none.
    virtual unsigned Read(uint8_t* buffer, unsigned size) = 0;
    // 0 once the device has gone by itself (an S0 call that the far end ended,
    // a line that hung up, a USB device whose receiving failed), so that the
    // table can end the port's links with a notification.
    virtual int Present() { return 1; }
    // 1 once every frame written has left the device (its port may close
    // without cutting one off); a device that cannot tell answers 0 and is
    // given the full close delay.
    virtual int Drained() { return 1; }
    // The descriptor whose readiness means work for the scan pass, -1 for
    // none; *writable: it is also waited on for room to send.
    virtual int WaitFd(bool* writable) {
        *writable = false;
        return -1;
    }
};

// Port kinds by port number: 1..9 serial, 10..19 USB, 20 S0.
enum class PortKind { None, Serial, Usb, S0 };

// Builds the device object of a port (not yet opened); null when it cannot be built.
class PortDeviceFactory {
public:
    virtual ~PortDeviceFactory() = default;
    virtual std::unique_ptr<PortDevice> Create(PortKind kind, unsigned port) = 0;
};

// The devices of this build: the serial port class for COM1..COM9, the USB
// port class for ports 10..19 and the S0 call for port 20 (with the request's
// dial parameter and iParam).
PortDeviceFactory& DefaultPortDevices();
