/*
 * Formats service numbers and link states for display. ServiceText and StateText write into the
 * caller's buffer and return it, so a call can be used directly as an argument.
 */
#include "LinkTexts.h"

#include <cstdio>

#include "LinkL2Frame.h"

namespace {

const char* const kServiceNames[16] = {"Invalid", "Configuration", "PhoneBook",  "Firmware", "Charge", "LCR",
                                       "TAPI",    "PabxInfo",      "DebugTrace", "Factory",  "Test",   "Version",
                                       "Melody",  "Dialer",        "Res_0E",     "Res_0F"};

}  // namespace

const char* ServiceName(unsigned service) {
    // Being unsigned, a negative number passed in becomes a large one and also gives nullptr.
    return service < 16 ? kServiceNames[service] : nullptr;
}

char* ServiceText(unsigned service, char* text, size_t capacity) {
    if (!text || capacity == 0) return text;
    // The longest results, such as "  1 Configuration" with 17 characters, fit into 30, so no text
    // is ever cut short.
    if (capacity < 30) {
        text[0] = '\0';
        return text;
    }
    if (const char* name = ServiceName(service))
        std::snprintf(text, capacity, "  %u %s", service, name);
    else
        std::snprintf(text, capacity, "  %u", service);
    return text;
}

char* StateText(int state, char* text, size_t capacity) {
    if (!text || capacity == 0) return text;
    if (capacity < 30) {
        text[0] = '\0';
        return text;
    }
    const char* name = LinkL2StateName(state);
    std::snprintf(text, capacity, "  %s", name ? name : "Unknown");
    return text;
}
