#include "TracePinMask.h"

namespace {
constexpr uint8_t kPinBlock = 0x18;
constexpr uint8_t kKindData = 0x01;
constexpr uint8_t kPinLen = 4;
constexpr uint8_t kService = 0x01;
constexpr uint8_t kEsc = 0xF1;  // on the serial line the next byte is data
constexpr int kChecksumBytes = 2;

// The digits of a PIN block at data[at], when one starts there; the end of
// the digits, or -1 when no block starts there.
int MaskBlockAt(const uint8_t* data, int len, int at, bool* mask) {
    if (at + 3 > len || data[at] != kPinBlock || data[at + 1] != kKindData || data[at + 2] > kPinLen) return -1;
    const int end = at + 3 + data[at + 2];
    for (int i = at + 3; i < end && i < len; ++i) mask[i] = true;
    return end;
}
}  // namespace

void TracePinMask(const uint8_t* data, int len, bool* mask) {
    if (!data || len < 3) return;
    if (len == 3 + data[2]) MaskBlockAt(data, len, 0, mask);
    // Frame: protocol byte, service, its complement, control code, block, and
    // the checksum, which is the digits' sum once the other bytes are known.
    // On the line a checksum byte may come escaped: the escape goes with it.
    for (int i = 0; i + 5 < len; ++i) {
        if (data[i] != kService || data[i + 1] != uint8_t(~kService)) continue;
        int at = MaskBlockAt(data, len, i + 3, mask);
        for (int k = 0; at >= 0 && k < kChecksumBytes && at < len; ++k) {
            if (data[at] == kEsc && at + 1 < len) mask[at++] = true;
            mask[at++] = true;
        }
    }
}
