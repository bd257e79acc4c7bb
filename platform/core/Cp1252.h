// Conversion between the PC's 8-bit character set (code page 1252), in which the
// programs keep every text, and Unicode: UTF-8 for the user interface, code points
// for the Qt side (TextCodec.h). Plain tables, no locale, no Qt; any thread may call.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Every byte has a character: the five codes that the code page leaves unassigned
// (81, 8D, 8F, 90, 9D) map to the control characters of the same number, so that
// any byte string survives a round trip.
char32_t Cp1252ToCodePoint(unsigned char c);

// The byte of a code point, or -1 when the code page has none.
int Cp1252FromCodePoint(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);

// Characters without a code in the code page, and malformed UTF-8 sequences,
// become the replacement byte.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// True when every character of the UTF-8 text has a code in the code page.
bool Utf8FitsCp1252(std::string_view text);

// Lower case of one character of the code page (A-Z, the accented capitals C0-DE
// except D7, and S, Z, OE, Y with their marks).
unsigned char Cp1252ToLower(unsigned char c);
std::string Cp1252ToLower(std::string_view text);

}  // namespace plat
