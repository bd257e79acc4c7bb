// Conversion between the 8-bit character set in which the programs keep their
// texts (code page 1252) and Qt's strings, for the platform's settings and
// resource modules, on the table of Cp1252.h. Every byte has a character (the five unassigned codes map to
// the control characters of the same number), so byte strings survive a round
// trip; characters without a code become '?'. Any thread may call.
#pragma once

#include <string>
#include <string_view>

class QString;

namespace plat {

QString cp1252ToQString(std::string_view bytes);
std::string qStringToCp1252(const QString& text);

}  // namespace plat
