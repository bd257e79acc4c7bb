/*
 * Packs frames for a serial byte stream and recovers them from it. Scan is a three-state machine
 * whose state and partial frame outlast the call, so a frame may arrive in pieces. The caller
 * repeats Scan with the same pos until it returns 0.
 */
#include "FrameScanner.h"

size_t FrameEncode(const uint8_t* frame, size_t len, uint8_t* out) {
    size_t n = 0;
    out[n++] = BEG;
    for (size_t i = 0; i < len; ++i) {
        const uint8_t b = frame[i];
        // The frame 01 A5 becomes A5 01 F1 A5 D4.
        if (b == BEG || b == END || b == ESC) out[n++] = ESC;
        out[n++] = b;
    }
    out[n++] = END;
    return n;
}

FrameScanner::FrameScanner(size_t maxFrame, Listener* listener) : m_frame(maxFrame), m_listener(listener) {}

void FrameScanner::Reset() {
    m_len = 0;
    m_state = Hunting;
}

// Reports before clearing the length and leaves the state alone: after BegInFrame the scanner
// stays Inside.
void FrameScanner::Dropped(Drop why) {
    if (m_listener) m_listener->OnDrop(why, m_frame.data(), m_len);
    m_len = 0;
}

size_t FrameScanner::Scan(const uint8_t* data, size_t n, size_t& pos) {
    while (pos < n) {
        const uint8_t b = data[pos++];
        switch (m_state) {
            case Hunting:
                if (b == BEG) {
                    m_len = 0;
                    m_state = Inside;
                }
                break;
            case Inside:
                if (b == BEG) {
                    // A lost END: the frame so far is gone, but this BEG
                    // starts the next one, so one lost byte costs one frame.
                    Dropped(Drop::BegInFrame);
                } else if (b == END) {
                    m_state = Hunting;
                    // m_len is kept for the caller's frame; the next BEG clears it.
                    if (m_len > 0) return m_len;
                } else if (b == ESC) {
                    m_state = AfterEsc;
                } else if (m_len < m_frame.size()) {
                    m_frame[m_len++] = b;
                } else {
                    Dropped(Drop::TooLong);
                    m_state = Hunting;
                }
                break;
            case AfterEsc:
                // No test for special values here: after ESC even END is data.
                if (m_len < m_frame.size()) {
                    m_frame[m_len++] = b;
                    m_state = Inside;
                } else {
                    Dropped(Drop::TooLongEsc);
                    m_state = Hunting;
                }
                break;
        }
    }
    return 0;
}
