// The telephone's serial line on a pseudo-terminal: the link server opens the
// slave end (DevicePath); this side holds the master. Frames are byte-stuffed,
// and both directions are paced at the baud rate (a byte takes 10 bit times),
// so that a slow line behaves like one. Single thread.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FrameScanner.h"
#include "SimTransport.h"

namespace tsim {

class PtyLine : public SimTransport, private FrameScanner::Listener {
public:
    // baud 0: no pacing. maxFrame: the largest frame accepted from the line.
    explicit PtyLine(uint32_t baud, size_t maxFrame = 4096 + 6);
    ~PtyLine() override;

    // Why the pseudo-terminal could not be made, when !IsOpen().
    const std::string& Error() const { return m_error; }

    const std::string& DevicePath() const override { return m_slavePath; }
    bool IsOpen() const override { return m_master >= 0; }
    void SendFrame(const uint8_t* frame, size_t len, const LineExtras& extras) override;
    bool Sending() const override { return !m_out.empty(); }
    int PollFd() const override { return m_master; }
    short PollEvents() const override;
    int64_t DueInUs() const override;
    void Service(short revents, Receiver& receiver) override;

    // Raw bytes straight onto the line (paced like frames).
    void SendRaw(const std::vector<uint8_t>& bytes, int pauseBeforeMs = 0);

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t off = 0;
        int64_t pauseUs = 0;
        int64_t queuedUs = 0;
        bool started = false;
    };
    void OnDrop(FrameScanner::Drop why, const uint8_t* frame, size_t len) override;
    void Transmit(int64_t now);
    void ReceiveBytes(int64_t now, Receiver& receiver);

    int m_master = -1;
    int m_slaveKeep = -1;  // keeps the line up while no server has it open
    std::string m_slavePath;
    std::string m_error;
    int64_t m_byteUs = 0;     // 0: unpaced
    int64_t m_txFree = 0;     // when the next byte out starts on the wire
    int64_t m_rxFree = 0;     // when the next byte in may be taken
    bool m_rxDrained = true;  // everything that came in has been taken
    std::deque<Chunk> m_out;
    FrameScanner m_scanner;
    Receiver* m_receiver = nullptr;  // during Service
};

}  // namespace tsim
