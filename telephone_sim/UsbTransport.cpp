#include "UsbTransport.h"

#include <poll.h>

namespace tsim {

using tvx_usb::UsbDeviceServer;
using Result = UsbDeviceServer::Result;

UsbTransport::UsbTransport(int deviceNumber, SimLog* log)
    : PacketTransport(log), m_device(deviceNumber), m_name(UsbDeviceServer::DeviceName(deviceNumber)) {}

bool UsbTransport::PlugIn() {
    if (m_device.isPluggedIn()) return true;
    if (!m_device.plugIn()) {
        m_error = m_device.errorText();
        return false;
    }
    Note("usb: " + m_name + " plugged in");
    return true;
}

void UsbTransport::Unplug() {
    if (!m_device.isPluggedIn()) return;
    // Asked before unplug() ends the connection. There is no receiver here, so m_down keeps the
    // news for the next Service call.
    const bool hadHost = m_device.hostConnected();
    m_device.unplug();
    m_out.clear();
    m_down = m_down || hadHost;
    Note("usb: " + m_name + " unplugged");
}

void UsbTransport::SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) {
    if (!extras.garbageBefore.empty() || extras.pieces > 1) Note("usb: line extras do not apply to whole frames");
    PacketTransport::SendFrame(frame, len, extras);
}

void UsbTransport::Service(short revents, Receiver& receiver) {
    if (m_down) {
        m_down = false;
        receiver.OnLineDown();
    }
    if (!m_device.isPluggedIn()) return;
    if (!m_device.hostConnected()) {
        // A host that opened the device is taken before anything is sent.
        if (m_device.acceptHost(0) == Result::Ok) {
            Note("usb: host opened " + m_name);
            revents = POLLIN;  // it may have written before it was taken
        } else {
            DropQueued(receiver, "usb: no host, frames dropped");
            return;
        }
    }
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        // Every frame that waits, so that a close comes after the frames before it.
        for (;;) {
            const Result r = m_device.receiveFrame(m_in, 0);
            if (r == Result::Ok) {
                receiver.OnFrame(m_in.data(), m_in.size());
                continue;
            }
            if (r == Result::Disconnected) {
                m_out.clear();
                Note("usb: host closed " + m_name);
                receiver.OnLineDown();
            } else if (r == Result::Error) {
                receiver.OnLineEvent("usb: " + m_device.errorText(), nullptr, 0);
            }
            break;
        }
    }
    while (m_device.hostConnected() && !m_out.empty()) {
        const std::vector<uint8_t>& f = m_out.front();
        const Result r = m_device.sendFrame(f.data(), f.size(), 0);
        if (r == Result::Timeout) break;  // the host's socket is full; later
        if (r == Result::Disconnected) {
            m_out.clear();
            Note("usb: host closed " + m_name);
            receiver.OnLineDown();
            break;
        }
        if (r != Result::Ok) receiver.OnLineEvent("usb: frame not sent", f.data(), f.size());
        m_out.pop_front();
    }
}

}  // namespace tsim
