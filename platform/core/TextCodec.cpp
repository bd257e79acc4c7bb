#include "TextCodec.h"

#include <QString>

namespace plat {

namespace {

// Code points of the bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString cp1252ToQString(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        out += QChar((c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : char16_t(c));
    }
    return out;
}

std::string qStringToCp1252(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // one character outside the code page
            out += '?';
            continue;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        int b = -1;
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == u) b = 0x80 + k;
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

}  // namespace plat
