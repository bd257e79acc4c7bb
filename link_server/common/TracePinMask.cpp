#include "TracePinMask.h"

namespace {
constexpr uint8_t kPinBlock = 0x18;
constexpr uint8_t kKindData = 0x01;
constexpr uint8_t kPinLen = 4;
constexpr uint8_t kService = 0x01;

// The digits of a PIN block at data[at], when one starts there.
void MaskBlockAt(const uint8_t* data, int len, int at, bool* mask) {
    if (at + 3 > len || data[at] != kPinBlock || data[at + 1] != kKindData || data[at + 2] > kPinLen) return;
    for (int i = at + 3; i < at + 3 + data[at + 2] && i < len; ++i) mask[i] = true;
}
}  // namespace

void TracePinMask(const uint8_t* data, int len, bool* mask) {
    if (!data || len < 3) return;
    if (len == 3 + data[2]) MaskBlockAt(data, len, 0, mask);
    // Frame: protocol byte, service, its complement, control code, block.
    for (int i = 0; i + 5 < len; ++i)
        if (data[i] == kService && data[i + 1] == uint8_t(~kService)) MaskBlockAt(data, len, i + 3, mask);
}
