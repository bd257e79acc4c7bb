// What the test program window_peer and the window tests agree on.
#pragma once

#include <string>

#include "Message.h"

namespace plat::testing {

constexpr unsigned kPeerAdd = WM_USER + 1;   // sent: answers wParam + lParam
constexpr unsigned kPeerEcho = WM_USER + 2;  // posted: posts kPeerEchoed(own hwnd, lParam) to wParam
constexpr unsigned kPeerEchoed = WM_USER + 3;
constexpr const char* kPeerHang = "hang";  // copy data that keeps the handler busy for 2 s

// The answer to a WM_COPYDATA: shows that dwData, every byte and the sender arrived.
inline LResult copyDataAnswer(std::uintptr_t dwData, const std::string& bytes, Hwnd sender) {
    std::uint64_t sum = 0;  // unsigned: wraps without fault
    for (unsigned char c : bytes) sum = sum * 31 + c;
    sum = sum * 7 + dwData * 1000003u + sender % 9973u + 1;
    return static_cast<LResult>(sum >> 1);
}

}  // namespace plat::testing
