// Checks for what a telephone sent: after a block is decoded, a received value
// or text is made what the configuration file would make of it, through the
// record field's own pair of conversions (CData_Types). So no character outside
// a text's set, no CR or LF, reaches a file, and no value outside its range
// reaches a page that uses it as a list or slider position. Repairs are traced
// by the conversions.
#pragma once

#include <string>

#include "CData_Types.h"

// value := what reading the text that toStr writes for it gives.
template <class ToStr, class StrTo>
void RefileValue(int& value, ToStr toStr, StrTo strTo) {
    std::string text;
    toStr(value, text);
    strTo(value, text);
}

// value := value when it lies in [low, high], else low.
inline void RefileRange(int& value, int low, int high) {
    std::string text;
    IntToStr(value, text, low, high);
    StrToInt(value, text, low, high);
}

// str := the received text through the field's reading conversion.
template <class StrTo>
void RefileText(std::string& str, StrTo strTo) {
    const std::string received = str;
    strTo(str, received);
}
