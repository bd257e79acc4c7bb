// The serving side of one USB device TVXUSB<n> (n 0..9): what the telephone
// does at the other end of the host's device handle. plugIn() makes the device
// exist, acceptHost() takes the host's open, frames go both ways one per
// packet, unplug() makes it vanish (the host's outstanding read fails).
// One thread at a time per object; the descriptors can be watched by an event loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PacketServer.h"

namespace tvx_usb {

class UsbDeviceServer {
public:
    enum class Result {
        Ok,
        Timeout,       // nothing happened within the wait
        NoHost,        // no host has the device open
        Disconnected,  // the host closed the device
        Error,         // see errorText()
    };

    static constexpr int kFirstDevice = 0;
    static constexpr int kLastDevice = 9;

    explicit UsbDeviceServer(int deviceNumber);
    ~UsbDeviceServer();
    UsbDeviceServer(const UsbDeviceServer&) = delete;
    UsbDeviceServer& operator=(const UsbDeviceServer&) = delete;

    // "\\.\TVXUSB<n>", the name the host opens.
    static std::string DeviceName(int deviceNumber);

    // Creates the device; false when the number is out of range, another live
    // server has the device, or the system refuses (errorText()). A socket file
    // left by a server that died is replaced.
    bool plugIn();
    // Closes the host's connection and the device; the name vanishes.
    void unplug();
    bool isPluggedIn() const { return server_.isListening(); }

    // Waits up to timeoutMs (-1: for ever) for the host to open the device. A host
    // of another user is turned away. A host already connected is kept: Ok.
    Result acceptHost(int timeoutMs);
    bool hostConnected() const { return server_.connected(); }
    // Closes the host's connection only; the device stays plugged in.
    void dropHost();

    // One transfer to the host (its next read gets exactly these bytes; an empty
    // frame is allowed).
    Result sendFrame(const void* frame, std::size_t length, int timeoutMs);
    // One frame the host wrote. Ok with the frame; Disconnected when the host closed.
    Result receiveFrame(std::vector<uint8_t>& frame, int timeoutMs);

    int deviceNumber() const { return number_; }
    int listenFd() const { return server_.listenFd(); }
    int hostFd() const { return server_.peerFd(); }
    const tvx_packet::PacketServer& server() const { return server_; }
    const std::string& errorText() const { return error_; }

private:
    Result fail(const std::string& what);
    Result result(tvx_packet::PacketServer::Result r);

    int number_;
    std::string socketPath_;
    std::string lockPath_;
    int lockFd_ = -1;
    tvx_packet::PacketServer server_;
    std::string error_;
};

}  // namespace tvx_usb
