// Reading and writing one record's keys in the shared configuration file, with
// the conversions of CData_Types: every key is read with a 30-byte buffer and the
// default "", so a missing key gives what its conversion makes of an empty text.
#pragma once

#include <string>

#include "CData.h"
#include "CData_FileExRam.h"

namespace filekeys {

constexpr size_t READ_BUFFER = 30;

inline std::string Read(const std::string& section, const char* key) {
    char buf[READ_BUFFER];
    CData::File().GetString(section, key, "", buf, sizeof buf);
    return buf;
}

inline void Write(const std::string& section, const char* key, const std::string& value) {
    CData::File().PutString(section, key, value);
}

// An integer field (signed or unsigned) through its pair of conversions.
template <class Value, class ToStr, class StrTo>
void MoveInt(int direction, const std::string& section, const char* key, Value& value, ToStr toStr, StrTo strTo) {
    if (direction == MOVEFILE_READ) {
        strTo(value, Read(section, key));
    } else {
        std::string text;
        toStr(value, text);
        Write(section, key, text);
    }
}

// A text field: written as it stands, read through its conversion.
template <class StrTo>
void MoveText(int direction, const std::string& section, const char* key, std::string& value, StrTo strTo) {
    if (direction == MOVEFILE_READ) {
        strTo(value, Read(section, key));
    } else {
        Write(section, key, value);
    }
}

}  // namespace filekeys
