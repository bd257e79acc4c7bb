/*
 * Paces a pseudo-terminal against the clock instead of sleeping. SendFrame encodes a frame and
 * queues it as chunks; Service first reads what may have arrived, then Transmit writes as many
 * bytes as the elapsed time allows. Received bytes pass through the scanner, which yields whole
 * frames for the receiver and reports dropped ones through OnDrop. PollEvents and DueInUs use the
 * same two times, m_txFree and m_rxFree, so the caller wakes when a byte is due and does not spin
 * in between.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "SerialPort.h"
#include "SimClock.h"

namespace tsim {

PtyLine::PtyLine(uint32_t baud, size_t maxFrame) : m_scanner(maxFrame, this) {
    // Rounded up, so the line is never faster than its baud rate: 57600 gives 174 µs, not 173.6.
    if (baud) m_byteUs = (10 * 1000000LL + baud - 1) / baud;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        // errno becomes text before close can change it; m_master = -1 then makes IsOpen() false.
        m_error = std::string("pseudo-terminal: ") + std::strerror(errno);
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
        return;
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = std::string("ptsname: ") + std::strerror(errno);
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = name;
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw from the start: no echo, no translation, also before a server sets the line.
    termios t{};
    plat::SerialLine line;
    line.baud = baud ? baud : 57600;
    if (m_slaveKeep >= 0 && plat::makeTermios(line, &t)) ::tcsetattr(m_slaveKeep, TCSANOW, &t);
}

PtyLine::~PtyLine() {
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_master >= 0) ::close(m_master);
}

void PtyLine::SendRaw(const std::vector<uint8_t>& bytes, int pauseBeforeMs) {
    if (bytes.empty()) return;
    Chunk c;
    c.bytes = bytes;
    c.pauseUs = pauseBeforeMs * 1000LL;
    c.queuedUs = NowUs();
    m_out.push_back(std::move(c));
}

void PtyLine::SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) {
    SendRaw(extras.garbageBefore);
    std::vector<uint8_t> line(StuffedSize(len));
    line.resize(FrameEncode(frame, len, line.data()));
    const size_t pieces = std::clamp<size_t>(extras.pieces, 1, line.size());
    // Rounding up can give fewer parts than asked: 10 bytes in 3 parts go as 4, 4, 2, but 5 bytes
    // in 4 parts go as 2, 2, 1.
    const size_t step = (line.size() + pieces - 1) / pieces;
    for (size_t off = 0; off < line.size(); off += step) {
        const size_t n = std::min(step, line.size() - off);
        SendRaw(std::vector<uint8_t>(line.begin() + off, line.begin() + off + n), off ? extras.pauseMs : 0);
    }
}

short PtyLine::PollEvents() const {
    short ev = 0;
    if (m_rxFree <= NowUs()) ev |= POLLIN;
    // A chunk not yet started asks for no POLLOUT; DueInUs returns 0 for it, so Service runs at
    // once and Transmit starts it.
    if (!m_out.empty() && m_out.front().started && m_txFree + m_byteUs <= NowUs()) ev |= POLLOUT;
    return ev;
}

int64_t PtyLine::DueInUs() const {
    const int64_t now = NowUs();
    int64_t due = -1;
    auto consider = [&](int64_t at) {
        const int64_t d = std::max<int64_t>(0, at - now);
        if (due < 0 || d < due) due = d;
    };
    if (m_rxFree > now) consider(m_rxFree);
    if (!m_out.empty()) consider(m_out.front().started ? m_txFree + m_byteUs : now);
    return due;
}

void PtyLine::Transmit(int64_t now) {
    while (!m_out.empty()) {
        Chunk& c = m_out.front();
        if (!c.started) {
            // Bytes queued while the line was busy follow without a gap.
            m_txFree = std::max(m_txFree, c.queuedUs) + c.pauseUs;
            c.started = true;
        }
        // A byte reaches the far end once its whole time on the wire is over.
        if (m_txFree + m_byteUs > now) return;
        size_t allowed = c.bytes.size() - c.off;
        // At least 1 after the check above. With 174 µs per byte and 600 µs gone, 3 bytes may go;
        // m_txFree then moves on by 522 µs, not to now, so the other 78 µs count towards the next
        // byte.
        if (m_byteUs) allowed = std::min<size_t>(allowed, (now - m_txFree) / m_byteUs);
        const ssize_t n = ::write(m_master, c.bytes.data() + c.off, allowed);
        if (n <= 0) return;  // the line is full (or gone); try again later
        c.off += static_cast<size_t>(n);
        m_txFree += n * m_byteUs;
        if (c.off == c.bytes.size()) m_out.pop_front();
    }
}

void PtyLine::ReceiveBytes(int64_t now, Receiver& receiver) {
    if (m_rxFree > now) return;
    size_t allowed = 4096;
    if (m_byteUs) {
        // Bytes that find the line idle arrived just now: the first is whole
        // one byte time later. m_rxFree is when the next byte is whole.
        if (m_rxDrained) {
            m_rxDrained = false;
            m_rxFree = now + m_byteUs;
            return;
        }
        // The byte due at m_rxFree, plus one for each byte time since: 400 µs late at 174 µs per
        // byte allows 3.
        allowed = std::min<size_t>(allowed, 1 + (now - m_rxFree) / m_byteUs);
    }
    uint8_t buf[4096];
    const ssize_t n = ::read(m_master, buf, allowed);
    if (n <= 0) {  // nothing, or no server holds the line (EIO)
        m_rxDrained = true;
        return;
    }
    if (m_byteUs) m_rxFree += n * m_byteUs;
    int waiting = 0;
    // Once the input is empty, the next byte must wait its own byte time again; a failed query
    // counts as empty.
    if (::ioctl(m_master, FIONREAD, &waiting) != 0 || waiting == 0) m_rxDrained = true;
    // OnDrop is called from within the scan and has no receiver argument, so it finds the receiver
    // here.
    m_receiver = &receiver;
    size_t pos = 0;
    while (pos < static_cast<size_t>(n)) {
        const size_t len = m_scanner.Scan(buf, static_cast<size_t>(n), pos);
        if (len) receiver.OnFrame(m_scanner.Frame(), len);
    }
    m_receiver = nullptr;
}

void PtyLine::OnDrop(FrameScanner::Drop why, const uint8_t* frame, size_t len) {
    if (!m_receiver) return;
    m_receiver->OnLineEvent(
        why == FrameScanner::Drop::BegInFrame ? "line: BEG inside a frame, dropped" : "line: frame too long, dropped",
        frame, std::min<size_t>(len, 64));
}

void PtyLine::Service(short revents, Receiver& receiver) {
    if (m_master < 0) return;
    const int64_t now = NowUs();
    if (revents & POLLIN) ReceiveBytes(now, receiver);
    // Runs whatever revents says, because sending follows the clock; the descriptor is
    // non-blocking, so a full line just ends the attempt.
    Transmit(now);
}

}  // namespace tsim
