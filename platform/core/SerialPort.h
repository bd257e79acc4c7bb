// Serial ports: COM1..COM9 mapped to device paths through the platform's own
// Ports.conf (section "Ports", COM1=/dev/ttyS0 ...), and a raw 8N1 line on a
// non-blocking descriptor that the caller polls. One SerialPort object owns
// one open device; it is used by one thread.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// "$XDG_CONFIG_HOME/Tavrix/Ports.conf", else "$HOME/.config/Tavrix/Ports.conf".
std::string serialPortsFile();

// Device path of "COM1".."COM9" (case-insensitive): the Ports.conf entry (a
// relative one taken from Ports.conf's folder), else /dev/ttyS0../dev/ttyS8.
// Empty for any other name. A Ports.conf that is not a regular file is not
// read; *note then says so.
std::string serialDevicePath(const std::string& name, std::string* note = nullptr);

// Writes COMn=path into Ports.conf (n 1..9), keeping the other entries; false
// also when Ports.conf is there but not a regular file.
bool setSerialDevicePath(int com, const std::string& path);

// Line settings: raw 8N1, receiver on, modem-control lines not waited for.
// rtsHandshake and ctsOutFlow are one kernel flag here (CRTSCTS): the line
// gets it when ctsOutFlow is asked for; RTS alone is then just held on.
struct SerialLine {
    uint32_t baud = 57600;
    bool ctsOutFlow = false;
};

// termios of a line (HUPCL set); false for baud 0. A rate without a speed
// constant gets B38400 here: SerialPort::setLine sets its exact rate.
bool makeTermios(const SerialLine& line, termios* t);

class SerialPort {
public:
    enum ModemLine : unsigned { DSR = 1u << 0, CTS = 1u << 1, DCD = 1u << 2, RI = 1u << 3 };

    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device exclusively (a second opener, in this or another
    // program, is refused as busy). On failure *why tells the reason in words
    // ("no such device", "permission denied", "busy", ...).
    bool open(const std::string& path, std::string* why);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Sets the line at any rate the device takes (refused with the reason
    // otherwise); DTR on, RTS on unless the kernel handshakes it.
    bool setLine(const SerialLine& line, std::string* why);

    // The modem-status lines (ModemLine bits); false when they cannot be read.
    // A pseudo-terminal has none and counts as a null-modem cable to a live
    // peer: DSR and CTS on.
    bool modemLines(unsigned* lines, std::string* why) const;
    // The device has modem lines of its own (not a pseudo-terminal).
    bool hasModemLines() const;
    bool isPseudoTerminal() const { return m_pseudo; }

    // Bytes read (0 when none are waiting), -1 on an error or a hang-up
    // (the line is gone).
    long read(void* buf, size_t size);
    // Bytes taken by the driver (0 when it takes none now), -1 on an error.
    long write(const void* data, size_t size);
    // True once a read or write found the line hung up or failed.
    bool isGone() const { return m_bGone; }

    // True while bytes handed to the driver have not yet left the line (its
    // output queue, or the transmitter itself where the device tells).
    bool outputPending() const;
    // Throws away what is waiting in both directions.
    void purge();
    // Drops DTR and RTS and closes.
    void close();

private:
    int m_fd = -1;
    bool m_bGone = false;
    bool m_pseudo = false;
};

}  // namespace plat
