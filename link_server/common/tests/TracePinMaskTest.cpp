// Which bytes of a traced run the hex dump hides as PIN digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TracePinMask.h"

namespace {

// Turns the mask into text, one character per input byte, so that a mismatch shows at a glance
// which byte was wrongly hidden or left readable.
std::string Masked(const std::vector<uint8_t>& data) {
    // TracePinMask only sets entries and never clears one, so the array must start all false; a
    // run given here may have at most 256 bytes.
    bool flags[256] = {};
    TracePinMask(data.data(), static_cast<int>(data.size()), flags);
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) out += flags[i] ? '*' : '.';
    return out;
}

// In the escaped case the service byte 01 with its complement FE stands at index 2, so the block
// starts at 5 and the digits fill 8 to 11. F1 F1 then counts as the first checksum byte and 01 as
// the second: seven stars, and the closing D4 stays visible.
TEST(TracePinMask, HidesTheDigitsOfThePinBlockWhereverItTravels) {
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        const char* mask;
    } cases[] = {
        {"the block", {0x18, 0x01, 0x04, '7', '3', '9', '1'}, "...****"},
        {"a shorter PIN", {0x18, 0x01, 0x02, '7', '3'}, "...**"},
        {"a longer run starting alike", {0x18, 0x01, 0x04, 1, 2, 3, 4, 5}, "........"},
        {"a request", {0x18, 0x00}, ".."},
        {"another block", {0x30, 0x01, 0x04, '7', '3', '9', '1'}, "......."},
        // The checksum f5 01 would give away the digits' sum.
        {"layer-2 frame, configuration service",
         {0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x04, '7', '3', '9', '1', 0xF5, 0x01},
         ".......******"},
        {"layer-2 frame, another service",
         {0x01, 0x03, 0xFC, 0x04, 0x18, 0x01, 0x04, '7', '3', '9', '1', 0x11, 0x22},
         "............."},
        {"line bytes",
         {0xA5, 0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x04, '7', '3', '9', '1', 0xF5, 0x01, 0xD4},
         "........******."},
        {"line bytes, checksum escaped",
         {0xA5, 0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x04, '4', '4', '4', '4', 0xF1, 0xF1, 0x01, 0xD4},
         "........*******."},
        {"a shorter PIN in a frame", {0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x02, '7', '3', 0x89, 0x01}, ".......****"},
        {"frame cut short", {0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x04, '7', '3'}, ".......**"},
        {"frame cut in the checksum",
         {0x01, 0x01, 0xFE, 0x04, 0x18, 0x01, 0x04, '7', '3', '9', '1', 0xF5},
         ".......*****"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Masked(c.data), c.mask);
    }
}

}  // namespace
