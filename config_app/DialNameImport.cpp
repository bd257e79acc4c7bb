/*
 * Turns lines of a text file into phone-book entries, and rewrites numbers already in the phone
 * book. A parser made here is handed to ImportSimple or ImportExtended, which pass each candidate
 * through AddEntry and return a plain list; ReplaceDialNames then puts that list into the
 * configuration. The imports do not touch the phone book, so a caller can drop their result.
 * ConvertNumbers is a separate path that applies ConvertNumber to the stored entries.
 */
#include "DialNameImport.h"

#include <algorithm>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_CharSet.h"
#include "CData_Types.h"
#include "CParse.h"

namespace {

// Blank and comma are given to the parser only for the extended import, which picks single tokens
// within a column; ImportSimple reads just token 0.
const char* Set4(bool extended) {
    return extended ? " ," : "";
}

// Adds the entry when name and number are not empty after conversion.
bool AddEntry(std::vector<ImportedDialName>& out, const std::string& prefix, const std::string& name,
              const std::string& number) {
    ImportedDialName entry;
    StrToName(entry.Name, name);
    // The number is tested without the prefix. Otherwise a prefix "0" would turn a line with no
    // number into an entry with the number "0".
    std::string digits;
    StrToMsnExt(digits, number);
    if (entry.Name.empty() || digits.empty()) return false;
    StrToMsnExt(entry.MsnExt, prefix + number);
    out.push_back(std::move(entry));
    return true;
}

int Limit(int maxEntries) {
    // A negative maximum becomes 0, and the import loops then read no line at all.
    return std::clamp(maxEntries, 0, int(CData_AllDialName::CAPACITY));
}

}  // namespace

CParse MakeImportParser(const std::string& path, bool extended) {
    return CParse(path, CData_CharSet::GetCharTable(CHARSET_NAME), "\t", Set4(extended), "\r");
}

CParse MakeImportParserFromBytes(std::string bytes, bool extended) {
    return CParse(CParse::Bytes{std::move(bytes)}, CData_CharSet::GetCharTable(CHARSET_NAME), "\t", Set4(extended),
                  "\r");
}

std::vector<ImportedDialName> ImportSimple(CParse& parse, const SimpleImportOptions& o) {
    std::vector<ImportedDialName> out;
    const int limit = Limit(o.maxEntries);
    for (int line = 0; int(out.size()) < limit; ++line) {
        // Lines before firstLine are read too, since the parser moves only by NextLine. The end is
        // tested after the line is used, so the last line is not lost.
        const int more = parse.NextLine();
        if (line >= o.firstLine)
            AddEntry(out, o.prefix, parse.GetToken(o.nameColumn, 0), parse.GetToken(o.numberColumn, 0));
        if (!more) break;
    }
    return out;
}

std::vector<ImportedDialName> ImportExtended(CParse& parse, const ExtendedImportOptions& o) {
    std::vector<ImportedDialName> out;
    const int limit = Limit(o.maxEntries);
    const int R = o.columnsPerRecord;
    for (int line = 0; int(out.size()) < limit; ++line) {
        const int more = parse.NextLine();
        if (line >= o.firstLine) {
            std::string number;
            std::string parts[4];
            const int columns = parse.GetColumns();
            // One line can hold several records, so the limit is tested here as well as in the
            // outer loop.
            for (int n = 0; n < columns && int(out.size()) < limit; ++n) {
                // e is the position within the record. With three columns per record, columns 0 to
                // 2 form the first record and column 3 is position 0 of the second.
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
                // The last column closes a record even when it is short: with seven columns and R
                // = 3, column 6 ends a third record that has only position 0.
                if ((R > 0 && e == R - 1) || n == columns - 1) {
                    std::string name = parts[0];
                    for (int k = 1; k < 4; ++k) {
                        // Empty parts add no blank: "Ann", "", "Lee" gives "Ann Lee".
                        if (parts[k].empty()) continue;
                        if (!name.empty()) name += ' ';
                        name += parts[k];
                    }
                    AddEntry(out, o.prefix, name, number);
                }
            }
        }
        if (!more) break;
    }
    return out;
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
        // A refused entry still belongs to this function and is deleted; the entries inserted so
        // far stay and are sorted.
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
            // Both bounds are exclusive: with the defaults 2 and 6, numbers of three to five
            // characters get the prefix.
            if (c.longerThan < n && n < c.shorterThan) {
                std::string joined;
                StrToMsnStr(joined, c.prefix + number);
                if (joined.size() > size_t(CData_DialName::MSNEXT_MAX)) return number;
                return joined;
            }
            break;
        case CONVERT_STRIP_PREFIX:
            // A number equal to the prefix is left alone, as nothing would remain of it.
            if (n > L && number.compare(0, size_t(L), c.prefix) == 0) return number.substr(size_t(L));
            break;
        case CONVERT_CUT:
            // At least one character must remain behind the cut. With the defaults "0123" becomes
            // "123", while "12" is too short to be cut.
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
    // The list keeps the position of this walk itself, so the loop body must not start another one
    // on it.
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
