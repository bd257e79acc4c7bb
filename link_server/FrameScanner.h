// Byte stuffing of layer-2 frames on a serial line: BEG, the frame bytes with
// ESC before each special byte, END. FrameScanner recovers frames from the
// received bytes; it keeps its state between calls, owns its frame buffer and
// is used by one thread. No I/O, no tracing: callers trace what it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t BEG = 0xA5;  // start of a frame
constexpr uint8_t ESC = 0xF1;  // the next byte is data, whatever its value
constexpr uint8_t END = 0xD4;  // end of a frame

// Line bytes needed for a frame of n bytes at most.
constexpr size_t StuffedSize(size_t n) {
    return 2 * n + 2;
}

// Stuffs the frame into out, which holds at least StuffedSize(len) bytes;
// returns the stuffed length.
size_t FrameEncode(const uint8_t* frame, size_t len, uint8_t* out);

class FrameScanner {
public:
    enum State { Hunting = 0, Inside = 1, AfterEsc = 2 };

    // Why a frame being collected was dropped.
    enum class Drop {
        BegInFrame,  // BEG without ESC inside a frame; that BEG starts the next frame
        TooLong,     // more than maxFrame bytes
        TooLongEsc,  // more than maxFrame bytes, the last one escaped
    };

    // Told of every dropped frame with the bytes collected so far.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnDrop(Drop why, const uint8_t* frame, size_t len) = 0;
    };

    explicit FrameScanner(size_t maxFrame, Listener* listener = nullptr);

    // Consumes data[pos..n) until a non-empty frame is complete. Returns its
    // length (the frame is in Frame() until the next call) with pos just after
    // its END, or 0 with pos == n when the bytes ran out mid-frame or between
    // frames. Empty frames (BEG END) are skipped.
    size_t Scan(const uint8_t* data, size_t n, size_t& pos);

    const uint8_t* Frame() const { return m_frame.data(); }
    size_t MaxFrame() const { return m_frame.size(); }
    State GetState() const { return m_state; }
    // Back to hunting for BEG; the frame so far is forgotten.
    void Reset();

private:
    void Dropped(Drop why);

    std::vector<uint8_t> m_frame;
    size_t m_len = 0;
    State m_state = Hunting;
    Listener* m_listener;
};
