// The telephone on a USB stand-in device TVXUSB<n>: the link server's USB port
// opens it. Frames sent while no host has the device open are dropped. Unplug
// makes the device vanish, which fails the host's outstanding read; PlugIn
// brings it back. Unplugged, or closed by the host, the device takes every
// link of the telephone with it. Single thread.
#pragma once

#include <string>
#include <vector>

#include "PacketTransport.h"
#include "UsbDeviceServer.h"

namespace tsim {

class UsbTransport : public PacketTransport {
public:
    // Device 0..9; plugging in and out and the host's opens and closes are
    // written to log, when given.
    explicit UsbTransport(int deviceNumber, SimLog* log = nullptr);

    // Makes the device exist; false with Error() when it cannot be.
    bool PlugIn();
    // Closes the host's handle and removes the device; queued frames are lost.
    void Unplug();
    bool HostConnected() const { return m_device.hostConnected(); }
    int DeviceNumber() const { return m_device.deviceNumber(); }

    // "\\.\TVXUSB<n>", the name the link server opens.
    const std::string& DevicePath() const override { return m_name; }
    bool IsOpen() const override { return m_device.isPluggedIn(); }
    void SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) override;
    void Service(short revents, Receiver& receiver) override;

protected:
    const tvx_packet::PacketServer& Server() const override { return m_device.server(); }

private:
    tvx_usb::UsbDeviceServer m_device;
    std::string m_name;
    std::vector<uint8_t> m_in;
    bool m_down = false;  // unplugged or closed: the receiver is told at the next Service
};

}  // namespace tsim
