// The link request a client sends to the server window as WM_COPYDATA: 540
// bytes, little-endian, built and taken apart byte by byte (no struct is sent
// as it lies in memory). hWnd and lParam are 32-bit values on every platform.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

struct LinkRequest {
    static constexpr std::size_t SIZE = 540;
    static constexpr std::size_t TEXT_SIZE = 261;  // 260 characters and the terminator

    static constexpr std::uint8_t CONNECT = 1;
    static constexpr std::uint8_t DISCONNECT = 2;
    static constexpr std::uint8_t LISTEN = 5;

    // bFlags (the byte after bCmd, 0 in older clients' requests): FLAG_DEADLINE
    // says that wDeadline (the two spare bytes at 534) holds the time after
    // which the sender no longer waits for the answer.
    static constexpr std::uint8_t FLAG_DEADLINE = 0x01;
    // wDeadline counts steady-clock time (the same in every process of the
    // machine) in units of DEADLINE_UNIT_MS, modulo 65536: requests up to
    // about half that span late are told from fresh ones.
    static constexpr unsigned DEADLINE_UNIT_MS = 64;

    std::uint8_t bCmd = 0;
    std::uint8_t bFlags = 0;
    std::uint16_t wDeadline = 0;
    std::uint8_t bService = 0;
    std::uint8_t bCom = 0;
    std::uint32_t lParam = 0;  // posted back with every notification of the link
    std::uint32_t hWnd = 0;    // the window that receives the notifications
    char szApp[TEXT_SIZE] = {};
    char szParam[TEXT_SIZE] = {};
    std::int32_t iParam = 0;

    // Texts are copied up to 260 characters and always terminated.
    void SetApp(const char* text);
    void SetParam(const char* text);

    // Marks the request as of no use after t.
    void SetDeadline(std::chrono::steady_clock::time_point t);
    // True when the request carries a deadline and now is in its unit or later;
    // a request without one is never past.
    bool PastDeadline(std::chrono::steady_clock::time_point now) const;

    std::array<std::uint8_t, SIZE> Serialize() const;
    // False (and *out untouched) unless exactly SIZE bytes are given. The two
    // texts are taken up to 260 characters, terminated whatever the bytes hold.
    static bool Parse(const void* data, std::size_t length, LinkRequest* out);
};
