// The test program's side of the fake client library: the fake's exports hand
// every call to the peer that FakeTavrix_Peer() of the test program returns.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct FakeTavrixPeer {
    int loads = 0;
    int unloads = 0;
    std::vector<std::string> calls;  // "OpenEx com service connect", "OpenEx2 ...", "Close", ...
    int32_t openResult = 0;
    uint32_t messageId = 0xC123;
    uint32_t handle = 0x4242;
    // Whether a write is taken whole.
    bool writeFails = false;
    // Every block written; the test answers through rx.
    std::function<void(const std::vector<uint8_t>&)> onWrite;
    std::deque<std::vector<uint8_t>> rx;
};

extern "C" FakeTavrixPeer* FakeTavrix_Peer();
