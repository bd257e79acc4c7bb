/*
 * Turns the lines of a text file into phone-book entries and changes the numbers of an existing
 * phone book. ImportFileFromBytes settles the encoding, and Run then walks the same records twice:
 * over the code page 1252 text for entries and statistics, and over the raw bytes for the
 * characters that the names lose. The walkers know only lines, columns and tokens; a take callback
 * decides whether a record counts, which lets both passes share them. ReplaceDialNames puts the
 * entries into the configuration as a separate step, so an import by itself leaves the phone book
 * as it was.
 */
#include "DialNameImport.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <algorithm>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_CharSet.h"
#include "CData_Types.h"
#include "CParse.h"
#include "Cp1252.h"

namespace {

const char* Set4(bool extended) {
    return extended ? " ," : "";
}

// Adds the entry when name and number are not empty after conversion.
bool AddEntry(std::vector<ImportedDialName>& out, const std::string& prefix, const std::string& name,
              const std::string& number) {
    ImportedDialName entry;
    StrToName(entry.Name, name);
    std::string digits;
    // The number is converted alone first, so a record whose number leaves nothing is refused even
    // when the prefix would have filled the field.
    StrToMsnExt(digits, number);
    if (entry.Name.empty() || digits.empty()) return false;
    StrToMsnExt(entry.MsnExt, prefix + number);
    out.push_back(std::move(entry));
    return true;
}

int Limit(int maxEntries) {
    // A negative maximum becomes 0, and no setting can ask for more entries than CAPACITY.
    return std::clamp(maxEntries, 0, int(CData_AllDialName::CAPACITY));
}

}  // namespace

CParse MakeImportParser(const std::string& path, bool extended) {
    return CParse(path, CData_CharSet::GetCharTable(CHARSET_NAME), "\t", Set4(extended), "\r");
}

CParse MakeImportParserFromBytes(std::string bytes, bool extended) {
    // Bytes marks the string as file contents; a bare string is taken as a path, as in
    // MakeImportParser.
    return CParse(CParse::Bytes{std::move(bytes)}, CData_CharSet::GetCharTable(CHARSET_NAME), "\t", Set4(extended),
                  "\r");
}

namespace {

bool HasText(const CParse& parse) {
    for (int c = 0; c < parse.GetColumns(); ++c)
        if (parse.GetTokens(c) > 0) return true;
    return false;
}

// After the maximum of entries: whether lines with text are left.
void CheckRest(CParse& parse, int more, ImportStats* stats) {
    if (!stats) return;
    // more is the result of the last NextLine, so 0 means that nothing is left to read. One line
    // with text settles the question, and the rest stays unread.
    while (more) {
        more = parse.NextLine();
        if (HasText(parse)) {
            stats->limitReached = true;
            return;
        }
    }
}

// Walks the records of the simple import; take (name, number) tells whether
// the record became an entry.
template <class Take>
void WalkSimple(CParse& parse, const SimpleImportOptions& o, ImportStats* stats, Take take) {
    const int limit = Limit(o.maxEntries);
    int taken = 0;
    // Stays 1 when the limit is 0 and the loop never runs, so that CheckRest still looks at the
    // file.
    int more = 1;
    for (int line = 0; taken < limit; ++line) {
        more = parse.NextLine();
        if (line >= o.firstLine) {
            if (take(parse.GetToken(o.nameColumn, 0), parse.GetToken(o.numberColumn, 0)))
                ++taken;
            else if (stats && HasText(parse))
                ++stats->skippedLines;
        }
        // Tested only after the line was used, because the line for which NextLine returns 0 can
        // still hold a record.
        if (!more) break;
    }
    if (taken >= limit) CheckRest(parse, more, stats);
}

// One line can hold several records side by side: with 3 columns a record, column 4 is position 1
// of the second record. number and parts collect the current record until its last column, where
// take gets them.
template <class Take>
void WalkExtended(CParse& parse, const ExtendedImportOptions& o, ImportStats* stats, Take take) {
    const int limit = Limit(o.maxEntries);
    const int R = o.columnsPerRecord;
    int taken = 0;
    int more = 1;
    for (int line = 0; taken < limit; ++line) {
        more = parse.NextLine();
        if (line >= o.firstLine) {
            const int before = taken;
            std::string number;
            std::string parts[4];
            const int columns = parse.GetColumns();
            for (int n = 0; n < columns && taken < limit; ++n) {
                // Position within the record. 0 columns a record means the whole line, and the
                // test also keeps the modulo from dividing by zero.
                const int e = R > 0 ? n % R : n;
                if (e == 0) {
                    number.clear();
                    for (auto& part : parts) part.clear();
                }
                for (int t = 0; t < parse.GetTokens(n); ++t) {
                    if (e == o.numberColumn && t == o.numberToken) number = parse.GetToken(n, t);
                    for (int k = 0; k < 4; ++k)
                        if (e == o.nameColumn[k] && t == o.nameToken[k]) parts[k] = parse.GetToken(n, t);
                }
                // A record also ends with its line, so 7 columns at 3 a record give a third record
                // with only its first position filled.
                if ((R > 0 && e == R - 1) || n == columns - 1) {
                    std::string name = parts[0];
                    for (int k = 1; k < 4; ++k) {
                        // Empty parts leave no double blank: "A", "", "B", "" become "A B".
                        if (parts[k].empty()) continue;
                        if (!name.empty()) name += ' ';
                        name += parts[k];
                    }
                    if (take(name, number)) ++taken;
                }
            }
            // Counted once a line, and only when none of its records was taken.
            if (taken == before && stats && HasText(parse)) ++stats->skippedLines;
        }
        if (!more) break;
    }
    if (taken >= limit) CheckRest(parse, more, stats);
}

// Every byte from the blank up as a token character: the names as the file
// holds them, before the name set filters them.
const char* RawTokenSet() {
    // Static, so that the pointer handed out stays valid. TAB and CR lie below 0x20 and stay out
    // of the set, while all bytes of a multi-byte UTF-8 character are in it, so none is torn
    // apart.
    static const std::string set = [] {
        std::string s;
        for (int c = 0x20; c <= 0xFF; ++c) s.push_back(char(c));
        return s;
    }();
    return set.c_str();
}

std::u32string CodePoints(const std::string& text, bool utf8) {
    std::u32string out;
    if (utf8) {
        // Undecodable bytes become U+FFFD here, which Run leaves out of its list.
        const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        for (char32_t cp : s.toUcs4()) out.push_back(cp);
    } else {
        for (unsigned char c : text) out.push_back(plat::Cp1252ToCodePoint(c));
    }
    return out;
}

std::string Utf8Of(char32_t cp) {
    const QString s = QString::fromUcs4(&cp, 1);
    return s.toUtf8().toStdString();
}

// Whether the import takes a record with this raw name and number.
bool WouldTake(const std::u32string& name, const std::u32string& number) {
    auto any = [](const std::u32string& text, auto allowed) {
        for (char32_t cp : text) {
            const int b = plat::Cp1252FromCodePoint(cp);
            if (b >= 0 && allowed(b)) return true;
        }
        return false;
    };
    // Has to agree with AddEntry, which wants a name and a number that are not empty after
    // conversion. If the answers differed, the raw walk would count other records than the first
    // walk and reach the limit at another place.
    return any(name, [](int b) { return CData_CharSet::IsAllowedChar(uint8_t(b), CHARSET_NAME) != 0; }) &&
           any(number, [](int b) { return IsDialDigit(b) != 0; });
}

template <class Options, class Walk>
ImportResult Run(const ImportFile& file, const Options& o, bool extended, Walk walk) {
    ImportResult result;
    CParse parse = MakeImportParserFromBytes(file.text, extended);
    walk(parse, o, &result.stats, [&](const std::string& name, const std::string& number) {
        return AddEntry(result.entries, o.prefix, name, number);
    });
    // The same records once more from the bytes as they stand, for the
    // characters that the names lose.
    CParse raw(CParse::Bytes{file.raw}, RawTokenSet(), "\t", Set4(extended), "\r");
    // No statistics this time, since the first walk has already counted the lines.
    walk(raw, o, nullptr, [&](const std::string& name, const std::string& number) {
        const std::u32string cps = CodePoints(name, file.utf8);
        const bool taken = WouldTake(cps, CodePoints(number, file.utf8));
        if (taken)
            for (char32_t cp : cps) {
                const int b = plat::Cp1252FromCodePoint(cp);
                // A character outside code page 1252 gives a negative b and is reported, as is one
                // inside it that the name set lacks. U+FFFD stands for broken bytes, not for a
                // character worth reporting.
                if (cp == 0xFFFD || (b >= 0 && CData_CharSet::IsAllowedChar(uint8_t(b), CHARSET_NAME))) continue;
                const std::string text = Utf8Of(cp);
                // A whole UTF-8 sequence cannot match in the middle of another character, so find
                // is enough to keep each one single: two names with "Ł" report it once.
                if (result.missingChars.find(text) == std::string::npos) result.missingChars += text;
            }
        return taken;
    });
    return result;
}

}  // namespace

std::vector<ImportedDialName> ImportSimple(CParse& parse, const SimpleImportOptions& o, ImportStats* stats) {
    std::vector<ImportedDialName> out;
    WalkSimple(parse, o, stats, [&](const std::string& name, const std::string& number) {
        return AddEntry(out, o.prefix, name, number);
    });
    return out;
}

std::vector<ImportedDialName> ImportExtended(CParse& parse, const ExtendedImportOptions& o, ImportStats* stats) {
    std::vector<ImportedDialName> out;
    WalkExtended(parse, o, stats, [&](const std::string& name, const std::string& number) {
        return AddEntry(out, o.prefix, name, number);
    });
    return out;
}

ImportFile ImportFileFromBytes(std::string bytes) {
    ImportFile f;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        f.utf8 = true;
        bytes.erase(0, 3);
    } else if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        // A "ü" stored as C3 BC decodes and makes the file UTF-8, while a lone FC is an error and
        // makes it code page 1252. Pure ASCII does not get here and keeps utf8 false, which gives
        // the same text.
        f.utf8 = !decoder.hasError();
    }
    // text below is made from f.raw and not from bytes, which has been moved from.
    f.raw = std::move(bytes);
    // A character the code page lacks becomes a byte the parser ignores.
    f.text = f.utf8 ? plat::Utf8ToCp1252(f.raw, '\x01') : f.raw;
    return f;
}

ImportFile ReadImportFile(const std::string& path) {
    std::string bytes;
    plat::UserFileOptions options;
    options.maxBytes = ImportFile::MAX_BYTES;
    int sysError = 0;
    const plat::UserFileError error = plat::readUserFile(path, &bytes, options, &sysError);
    if (error != plat::UserFileError::None) {
        // raw and text stay empty on failure, so a caller has to look at error to tell this from
        // an empty file.
        ImportFile f;
        f.error = error;
        f.sysError = sysError;
        return f;
    }
    return ImportFileFromBytes(std::move(bytes));
}

ImportResult RunImport(const ImportFile& file, const SimpleImportOptions& o) {
    // The generic lambda stands in for the template, because Run calls it with two different take
    // types.
    return Run(file, o, false, [](auto&&... a) { WalkSimple(a...); });
}

ImportResult RunImport(const ImportFile& file, const ExtendedImportOptions& o) {
    return Run(file, o, true, [](auto&&... a) { WalkExtended(a...); });
}

int ProposeNumberColumn(const ImportFile& file, int firstLine, int numberColumn) {
    CParse parse = MakeImportParserFromBytes(file.text, false);
    bool twoColumns = false;
    // With the default column 2, a file of name and number has no text there but some in column 1,
    // so 1 is proposed. Lines before firstLine, such as a heading, do not count.
    for (int line = 0;; ++line) {
        const int more = parse.NextLine();
        if (line >= firstLine) {
            if (parse.GetTokens(numberColumn) > 0) return numberColumn;
            twoColumns = twoColumns || parse.GetTokens(1) > 0;
        }
        if (!more) break;
    }
    return twoColumns ? 1 : numberColumn;
}

void ReplaceDialNames(CData_All& data, const std::vector<ImportedDialName>& entries) {
    if (!AppData().m_bPbEdition) return;
    CData_LstData& lst = data.m_AllDialName.Lst();
    lst.DeleteFrom(0);
    int index = 0;
    for (const auto& imported : entries) {
        auto* entry = new CData_DialName;
        entry->SetIndex(index++);
        entry->Name = imported.Name;
        entry->MsnExt = imported.MsnExt;
        // The list owns the entry once Insert succeeds. When it refuses, the entry must be deleted
        // here; those already inserted stay, and the remaining ones are dropped.
        if (!lst.Insert(entry)) {
            delete entry;
            break;
        }
    }
    data.SortDialName();
}

std::string ConvertNumber(const std::string& number, const NumberConversion& c) {
    const int n = int(number.size());
    const int L = int(c.prefix.size());
    switch (c.mode) {
        case CONVERT_ADD_PREFIX:
            // Both bounds are exclusive: with the defaults 2 and 6, numbers of 3 to 5 characters
            // get the prefix, so "123" with "0" becomes "0123".
            if (c.longerThan < n && n < c.shorterThan) {
                std::string joined;
                StrToMsnStr(joined, c.prefix + number);
                if (joined.size() > size_t(CData_DialName::MSNEXT_MAX)) return number;
                return joined;
            }
            break;
        case CONVERT_STRIP_PREFIX:
            // A number equal to the prefix stays, since stripping would leave nothing.
            if (n > L && number.compare(0, size_t(L), c.prefix) == 0) return number.substr(size_t(L));
            break;
        case CONVERT_CUT:
            // cut is checked before substr, which throws beyond the end and would see a negative
            // value as a huge one. With the defaults, "0123" becomes "123" and "12" stays.
            if (n > c.longerThan && n > c.cut && c.cut >= 0) {
                std::string cut;
                StrToMsnExt(cut, number.substr(size_t(c.cut)));
                if (!cut.empty()) return cut;
            }
            break;
        default:
            break;
    }
    return number;
}

int ConvertNumbers(CData_All& data, const NumberConversion& conversion) {
    int changed = 0;
    CData_LstData& lst = data.m_AllDialName.Lst();
    // The list itself keeps the position of the walk, so nothing in the loop may start another
    // walk over it.
    for (CData* p = lst.GetFirst(); p; p = lst.GetNext()) {
        auto* entry = dynamic_cast<CData_DialName*>(p);
        if (!entry) continue;
        std::string converted = ConvertNumber(entry->MsnExt, conversion);
        if (converted != entry->MsnExt) {
            entry->MsnExt = std::move(converted);
            ++changed;
        }
    }
    return changed;
}
