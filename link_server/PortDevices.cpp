#include <cstdio>

#include "CFile_IOFrame.h"
#include "CFile_IOUSB.h"
#include "CFile_IO_S0.h"
#include "PortDevice.h"
#include "Trace.h"

namespace {

class SerialPortDevice : public PortDevice {
public:
    int Open(const PortOpen& p) override {
        return m_port.Open(p.name.c_str(), p.maxFrame, p.txCount, p.baud, p.rtsCtsFlow, p.dsrCheck, p.ctsCheck);
    }
    int TxSpace() override { return m_port.TxSpace(); }
    unsigned Write(const uint8_t* frame, unsigned len) override { return m_port.Write(frame, len); }
    unsigned Read(uint8_t* buffer, unsigned size) override { return m_port.Read(buffer, size); }
    int Present() override { return m_port.IsOpen() && !m_port.IsGone(); }
    int Drained() override { return m_port.Drained(); }
    int WaitFd(bool* writable) override {
        *writable = m_port.TxWaiting();
        return Present() ? m_port.Fd() : -1;
    }

private:
    CFile_IOFrame m_port;
};

class S0PortDevice : public PortDevice {
public:
    int Open(const PortOpen& p) override { return m_port.Open(p.name.c_str(), p.param.c_str(), p.iParam); }
    int TxSpace() override { return 1; }
    unsigned Write(const uint8_t* frame, unsigned len) override { return m_port.Write(frame, len); }
    unsigned Read(uint8_t* buffer, unsigned size) override { return m_port.Read(buffer, size); }
    int Present() override { return m_port.IsOpen(); }
    // What the service manager still carries is not known here.
    int Drained() override { return 0; }

private:
    CFile_IO_S0 m_port;
};

class UsbPortDevice : public PortDevice {
public:
    int Open(const PortOpen& p) override {
        // Set before Open so that the callback is in place by the time the port can receive.
        // WaitFd keeps the base's -1 here, so this callback is how received data gets noticed.
        m_port.SetWake(p.wake);
        return m_port.Open(p.name.c_str());
    }
    int TxSpace() override { return m_port.TxSpace(); }
    unsigned Write(const uint8_t* frame, unsigned len) override { return m_port.Write(frame, len); }
    unsigned Read(uint8_t* buffer, unsigned size) override { return m_port.Read(buffer, size); }
    int Present() override { return m_port.IsPresent(); }

private:
    CFile_IOUSB m_port;
};

// A port kind whose device class is not part of this build: it never opens.
class AbsentPortDevice : public PortDevice {
public:
    int Open(const PortOpen& p) override {
        TraceLine("PortDevice", "Open(" + p.name + ") no device of this kind in this build!");
        return 0;
    }
    int TxSpace() override { return 0; }
    unsigned Write(const uint8_t*, unsigned) override { return 0; }
    unsigned Read(uint8_t*, unsigned) override { return 0; }
};

class BuiltInPortDevices : public PortDeviceFactory {
public:
    // The port number is not needed: the name given to Open selects the port. The caller owns the
    // new, still closed device; PortKind::None gives null.
    std::unique_ptr<PortDevice> Create(PortKind kind, unsigned) override {
        switch (kind) {
            case PortKind::Serial:
                return std::make_unique<SerialPortDevice>();
            case PortKind::Usb:
                return std::make_unique<UsbPortDevice>();
            case PortKind::S0:
                return std::make_unique<S0PortDevice>();
            case PortKind::None:
                break;
        }
        return nullptr;
    }
};

}  // namespace

PortDeviceFactory& DefaultPortDevices() {
    // Built on the first call and kept until exit; callers share it and must not delete it.
    static BuiltInPortDevices devices;
    return devices;
}
