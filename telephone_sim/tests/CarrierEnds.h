// Both ends of one port for the tests, for each way a telephone is reached: the
// simulated telephone's transport and the link server's port device that opens
// it (COM2 on a pseudo-terminal at 57600 baud, or port 13 on USB device 3).
// Create it after the test's TempSession, since the USB device lives there.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "LinkL2Frame.h"
#include "PortDevice.h"
#include "PtyLine.h"
#include "SerialPort.h"
#include "UsbTransport.h"

namespace tsim::testing {

enum class Carrier { Serial, Usb };

inline std::string CarrierName(const ::testing::TestParamInfo<Carrier>& info) {
    return info.param == Carrier::Serial ? "Serial" : "Usb";
}
inline void PrintTo(Carrier c, std::ostream* os) {
    *os << (c == Carrier::Serial ? "Serial" : "Usb");
}

class CarrierEnds {
public:
    static constexpr unsigned kSerialPort = 2, kUsbPort = 13;

    explicit CarrierEnds(Carrier c) {
        if (c == Carrier::Serial)
            m_pty = std::make_unique<PtyLine>(57600);
        else
            m_usb = std::make_unique<UsbTransport>(kUsbPort - 10);
    }

    SimTransport& Transport() { return m_pty ? static_cast<SimTransport&>(*m_pty) : *m_usb; }
    UsbTransport* Usb() { return m_usb.get(); }
    unsigned Port() const { return m_pty ? kSerialPort : kUsbPort; }
    // The port's device name as the link table forms it.
    std::string DeviceName() const {
        return m_pty ? "COM2" : tvx_usb::UsbDeviceServer::DeviceName(static_cast<int>(kUsbPort) - 10);
    }

    // Brings the telephone's end up and opens the server's end on it, as the
    // link table does; maxFrame is the largest frame either way.
    ::testing::AssertionResult Open(unsigned maxFrame) {
        if (m_pty && !m_pty->IsOpen()) return ::testing::AssertionFailure() << m_pty->Error();
        if (m_pty && !plat::setSerialDevicePath(kSerialPort, m_pty->DevicePath()))
            return ::testing::AssertionFailure() << "Ports.conf not written";
        if (m_usb && !m_usb->PlugIn()) return ::testing::AssertionFailure() << m_usb->Error();
        m_device = DefaultPortDevices().Create(m_pty ? PortKind::Serial : PortKind::Usb, Port());
        if (!m_device) return ::testing::AssertionFailure() << "no port device";
        PortOpen p;
        p.name = DeviceName();
        p.maxFrame = maxFrame;
        p.txCount = 4;
        p.baud = 57600;
        p.rtsCtsFlow = 1;
        if (m_device->Open(p) != 1) return ::testing::AssertionFailure() << "cannot open " << p.name;
        return ::testing::AssertionSuccess();
    }
    PortDevice& Device() { return *m_device; }
    bool HasDevice() const { return m_device != nullptr; }
    // Closes the server's end (the link table destroys the device).
    void CloseDevice() { m_device.reset(); }

private:
    std::unique_ptr<PtyLine> m_pty;
    std::unique_ptr<UsbTransport> m_usb;
    std::unique_ptr<PortDevice> m_device;
};

}  // namespace tsim::testing
