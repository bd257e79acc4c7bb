// Window handles, message parameters and the message ids the programs use.
// The numeric values of the ids are the usual ones of the desktop platform, so
// that records and traces carry familiar numbers.
#pragma once

#include <cstdint>

namespace plat {

// A window of the user's session: process id in the high 22 bits, the
// process's window number (1..1023) in the low 10 bits; 0 names no window.
using Hwnd = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

constexpr unsigned kHwndNumberBits = 10;
constexpr std::uint32_t kHwndNumberMask = (1u << kHwndNumberBits) - 1;

constexpr Hwnd makeHwnd(std::uint32_t pid, std::uint32_t number) {
    return (pid << kHwndNumberBits) | (number & kHwndNumberMask);
}
constexpr std::uint32_t hwndProcessId(Hwnd hwnd) {
    return hwnd >> kHwndNumberBits;
}
constexpr std::uint32_t hwndNumber(Hwnd hwnd) {
    return hwnd & kHwndNumberMask;
}

constexpr unsigned WM_MOVE = 0x0003;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_COMMNOTIFY = 0x0044;
constexpr unsigned WM_COPYDATA = 0x004A;
constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;

// Registered messages (registerWindowMessage) lie in this range.
constexpr unsigned kRegisteredMessageFirst = 0xC000;
constexpr unsigned kRegisteredMessageLast = 0xFFFF;

// The data of a WM_COPYDATA message: lParam points at one of these and wParam
// is the sending window. Across processes the cbData bytes at lpData travel
// with the message; the receiver's lpData is valid only during its handler.
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    void* lpData = nullptr;
};

}  // namespace plat
