// The telephone's character sets: set 1, the name set, used by every record, and
// set 0, the smaller text set. Membership, translation between PC codes (code
// page 1252) and telephone codes, the telephone's alphabetical order, and the
// digit predicates. The tables are built once and then only read; any thread may call.
#pragma once

#include <cstdint>
#include <string>

enum : int {
    CHARSET_TEXT = 0,  // set 0
    CHARSET_NAME = 1,  // set 1
};

// Any set number other than 0 means the name set.
class CData_CharSet {
public:
    // The set's characters in table order, zero-terminated (128 or 84 characters;
    // "/" stands twice).
    static const char* GetCharTable(int set);
    // 1 when the character stands in the set's table, else 0.
    static int IsAllowedChar(unsigned char c, int set);
    // Translate count bytes in place; bytes without a pair stay as they are.
    static void ToPhone(uint8_t* bytes, int count, int set);
    static void FromPhone(uint8_t* bytes, int count, int set);
    static void ToPhone(std::string& text, int set);
    static void FromPhone(std::string& text, int set);
    // 0 equal, 1 first sorts after second, -1 otherwise. Characters outside the
    // set sort after every character of the set and among themselves by their code,
    // so the order is a strict weak ordering over all texts.
    static int CollateCompare(const char* first, const char* second, int set);
    static int CollateCompare(const std::string& first, const std::string& second, int set) {
        return CollateCompare(first.c_str(), second.c_str(), set);
    }
};

// Longest byte count that memcpycstr takes over.
constexpr int MEMCPYCSTR_MAX = 101;

// Sets str to the length bytes (a zero byte among them ends the text there) when
// 0 <= length <= 101; otherwise leaves str unchanged and traces
// "memcpycstr() to large data!" under "CData_CharSet". Returns 1 when str was set.
int memcpycstr(std::string& str, const void* bytes, int length);

// "0".."9". All three take the low byte of their argument.
int IsDigit(int c);
// "0".."9", "#", "*".
int IsDialDigit(int c);
// "0".."9", ",".
int IsDigitOrComma(int c);
