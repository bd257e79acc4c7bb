// The phone-book import from text files and the number conversion, without
// windows: parser lines and options in, entries out. The import dialogs and
// the phone-book page run these on the user's settings.
#pragma once

#include <string>
#include <vector>

class CData_All;
class CParse;

struct ImportedDialName {
    std::string Name;
    std::string MsnExt;
    bool operator==(const ImportedDialName&) const = default;
};

// Positions are 0-based; a negative column or token matches nothing.
struct ImportCommonOptions {
    std::string prefix;
    int firstLine = 0;
    int maxEntries = 250;
    int numberColumn = 2;
};

struct SimpleImportOptions : ImportCommonOptions {
    int nameColumn = 0;
};

struct ExtendedImportOptions : ImportCommonOptions {
    int numberToken = 0;
    int nameColumn[4] = {0, 0, 0, 0};
    int nameToken[4] = {0, 1, 2, 3};
    int columnsPerRecord = 0;  // 0: the whole line is one record
};

// The parser's character sets for the two imports: the telephone's name set
// as token characters, TAB between columns, CR at the line end.
CParse MakeImportParser(const std::string& path, bool extended);
CParse MakeImportParserFromBytes(std::string bytes, bool extended);

std::vector<ImportedDialName> ImportSimple(CParse& parse, const SimpleImportOptions& options);
std::vector<ImportedDialName> ImportExtended(CParse& parse, const ExtendedImportOptions& options);

// Replaces the phone book with the entries (defaults for the other fields) and
// sorts it. Nothing happens in an edition without a phone book.
void ReplaceDialNames(CData_All& data, const std::vector<ImportedDialName>& entries);

enum : int {
    CONVERT_ADD_PREFIX = 0,
    CONVERT_STRIP_PREFIX = 1,
    CONVERT_CUT = 2,
};

struct NumberConversion {
    int mode = CONVERT_ADD_PREFIX;
    std::string prefix;
    int cut = 1;
    int longerThan = 2;
    int shorterThan = 6;
};

// The converted number. A number that would become empty or longer than the
// number field stays as it is.
std::string ConvertNumber(const std::string& number, const NumberConversion& conversion);
// Converts every number of the phone book; the number of entries changed.
int ConvertNumbers(CData_All& data, const NumberConversion& conversion);
