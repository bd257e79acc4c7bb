/*
 * Checks the texts made for service and state numbers, including numbers without a name and
 * buffers that are too small, by running two tables through one shared buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "LinkTexts.h"

TEST(LinkTexts, ServiceAndStateCells) {
    char buf[64];
    // The rows with capacity 29 and 30 pin the limit: the text needs only 18 bytes with its
    // terminator, yet 29 gives an empty string and 30 the whole text.
    const struct {
        unsigned service;
        size_t capacity;
        const char* expected;
    } services[] = {
        {0, 64, "  0 Invalid"},
        {1, 64, "  1 Configuration"},
        {3, 64, "  3 Firmware"},
        {15, 64, "  15 Res_0F"},
        {16, 64, "  16"},
        {255, 64, "  255"},
        {1, 29, ""},
        {1, 30, "  1 Configuration"},
    };
    for (const auto& c : services) {
        SCOPED_TRACE(c.service);
        EXPECT_STREQ(ServiceText(c.service, buf, c.capacity), c.expected);
    }
    const struct {
        int state;
        size_t capacity;
        const char* expected;
    } states[] = {
        {0, 64, "  Idle"},      {1, 64, "  Opened"},        {2, 64, "  Connecting"},
        {3, 64, "  Connected"}, {4, 64, "  Disconnecting"}, {5, 64, "  ConnectColl"},
        {6, 64, "  Unknown"},   {-1, 64, "  Unknown"},      {3, 10, ""},
    };
    for (const auto& c : states) {
        SCOPED_TRACE(c.state);
        EXPECT_STREQ(StateText(c.state, buf, c.capacity), c.expected);
    }
    EXPECT_STREQ(ServiceName(2), "PhoneBook");
    EXPECT_EQ(ServiceName(16), nullptr);
}
