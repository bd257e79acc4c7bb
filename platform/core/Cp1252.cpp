/*
 * Converts text between code page 1252 and UTF-8 one character at a time, with the code point as
 * the step between. Decoding looks a byte up and appends its UTF-8 form; encoding reads one
 * sequence and searches for its byte, with -1 marking whatever cannot be converted. Only the bytes
 * 80 to 9F need the table. Lower-casing works on the bytes directly.
 */
#include "Cp1252.h"

#include <cstdint>

namespace plat {

namespace {

// Code points of the bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough because the code points come from Cp1252ToCodePoint(), whose values stay
// below 0x10000. Byte 80 gives U+20AC and so E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns -1 for a malformed
// sequence (overlong forms, surrogates and values above U+10FFFF included).
int64_t NextCodePoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    int extra;
    char32_t cp;
    // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so they are
    // refused as lead bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return -1;
        unsigned char d = static_cast<unsigned char>(text[i]);
        // The offending byte is not consumed, so the next call starts with it: C3 41 gives one
        // error and then 'A'.
        if ((d & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (d & 0x3F);
        ++i;
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return -1;
    if (cp >= 0xD800 && cp <= 0xDFFF) return -1;
    return cp;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : char32_t(c);
}

int Cp1252FromCodePoint(char32_t cp) {
    // Code points 80 to 9F go through the table instead: U+0081 is found there, U+0080 is not and
    // gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    // Each round consumes at least one byte and writes exactly one, so the result is never longer
    // than the input.
    for (size_t i = 0; i < text.size();) {
        int64_t cp = NextCodePoint(text, i);
        int b = cp < 0 ? -1 : Cp1252FromCodePoint(char32_t(cp));
        out += b < 0 ? replacement : char(b);
    }
    return out;
}

bool Utf8FitsCp1252(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        int64_t cp = NextCodePoint(text, i);
        if (cp < 0 || Cp1252FromCodePoint(char32_t(cp)) < 0) return false;
    }
    return true;
}

unsigned char Cp1252ToLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    // D7 is the multiplication sign; adding 0x20 would turn it into F7, the division sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    switch (c) {
        case 0x8A:
            return 0x9A;  // S caron
        case 0x8C:
            return 0x9C;  // OE
        case 0x8E:
            return 0x9E;  // Z caron
        case 0x9F:
            return 0xFF;  // Y diaeresis
        default:
            return c;
    }
}

std::string Cp1252ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(Cp1252ToLower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace plat
