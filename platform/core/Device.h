// Devices opened by their Windows device name ("\\.\TVXUSB3"). A device is a
// SOCK_SEQPACKET socket of that name in the session directory, served by the
// device's driver stand-in (one frame per packet); its peer must be this user.
// Any thread may call ioControl, also two at once (one reading, one writing);
// close() may come from any thread and ends calls in progress first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

// Control codes of the frame devices: write one frame, read one frame.
constexpr uint32_t kDeviceWriteFrame = 0x0022A044;
constexpr uint32_t kDeviceReadFrame = 0x00226048;

enum class DeviceStatus {
    Ok,
    NotFound,         // open: no device of that name, or nobody serves it
    InvalidName,      // open: not "\\.\" followed by letters, digits or '_'
    NotOwned,         // open: the device is served by another user
    NotOpen,          // the device is closed, or closing
    InvalidFunction,  // a control code the device does not know
    Timeout,          // nothing completed within the wait; nothing was sent or taken
    Cancelled,        // close() ended the call
    Disconnected,     // the device went away (unplugged)
    TooLarge,         // read: the frame was larger than the output buffer and is dropped
                      // (bytesReturned holds its length); write: larger than a packet may be
    Failed,           // any other failure of the system
};

const char* deviceStatusText(DeviceStatus status);

// "<session directory>/TVXUSB3" for "\\.\TVXUSB3"; empty for a name that is refused
// or while the session directory is unusable.
std::string devicePath(std::string_view windowsName);

// For both ends of a device socket, after a read that gave 0 bytes: true when
// the other end has closed, false when an empty frame arrived.
bool deviceSocketClosed(int fd);

class Device {
public:
    static constexpr int kWaitForever = -1;

    Device() = default;
    ~Device() { close(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceStatus open(std::string_view windowsName);

    // Write frame: sends in[0, inLen) as one frame; *bytesReturned = inLen.
    // Read frame: waits for one frame and copies it into out; *bytesReturned is
    // its length (0 for an empty frame). timeoutMs bounds the wait (kWaitForever:
    // until done or closed).
    DeviceStatus ioControl(uint32_t code, const void* in, std::size_t inLen, void* out, std::size_t outLen,
                           std::size_t* bytesReturned, int timeoutMs);

    // Ends calls in progress (Cancelled), waits until they have returned, closes.
    void close();
    bool isOpen() const;

private:
    DeviceStatus writeFrame(int fd, int wake, const void* in, std::size_t inLen, int timeoutMs);
    DeviceStatus readFrame(int fd, int wake, void* out, std::size_t outLen, std::size_t* bytes, int timeoutMs);

    mutable std::mutex lock_;
    std::condition_variable idle_;
    int fd_ = -1;
    int wakeFd_ = -1;  // eventfd, signalled by close()
    int busy_ = 0;     // calls in progress
    bool closing_ = false;
};

}  // namespace plat
