/*
 * Converts text between code page 1252 bytes and QString one unit at a time, with Cp1252.h looked
 * up in both directions.
 */
#include "TextCodec.h"

#include <QString>

#include "Cp1252.h"

namespace plat {

QString cp1252ToQString(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (char ch : bytes) out += QChar(char16_t(Cp1252ToCodePoint(static_cast<unsigned char>(ch))));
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
        // An unpaired surrogate half also reaches this lookup as a unit of its own; a negative
        // answer means no byte.
        int b = Cp1252FromCodePoint(u);
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

}  // namespace plat
