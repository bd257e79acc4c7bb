/*
 * Fills each row to its limit before opening the next, and holds the reading of the typed panel
 * count, which bounds its own input.
 */
#include "PanelLayout.h"

PanelTiling TilePanelPlaces(int clientWidth, int count, int width, int height) {
    PanelTiling t;
    t.height = height;
    int row = 0, column = 0, rowLimit = 0;
    bool newRow = false;
    for (int i = 0; i < count; ++i) {
        // A row always takes its first panel, also in a client area narrower than one.
        if (column > 0 && clientWidth - column * width < width) {
            ++row;
            t.places.push_back({0, row * height});
            t.height += height;
            rowLimit = column;
            column = 1;
            newRow = true;
        } else {
            t.places.push_back({column * width, row * height});
            // Only a column beyond the previous row's count widens the result. With width 300 in a
            // client area of 1000, five panels give rows of three and two, so width stays 900.
            if (column >= rowLimit) t.width += width;
            ++column;
        }
    }
    if (!newRow) t.height = height;
    return t;
}

int ReadPanelCount(const std::string& text) {
    // Two characters keep n at 99 or less, so it cannot overflow.
    const std::string s = text.substr(0, 2);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
    return negative ? -n : n;
}
