// Texts of the server window's link list: service and link state as shown in
// its cells, each with two blanks in front.
#pragma once

#include <cstddef>

// "Invalid", "Configuration", ... "Res_0F" for 0..15; nullptr above.
const char* ServiceName(unsigned service);

// "  %d %s" of a service below 16, "  %d" of any other; empty text when the
// capacity is below 30. Returns text.
char* ServiceText(unsigned service, char* text, size_t capacity);
// "  " and the state's display name, "  Unknown" for other values; empty text
// when the capacity is below 30. Returns text.
char* StateText(int state, char* text, size_t capacity);
