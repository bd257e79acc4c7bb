// The phone-book import from text files and the number conversion, without
// windows: parser lines and options in, entries out. The import dialogs and
// the phone-book page run these on the user's settings.
#pragma once

#include <string>
#include <vector>

#include "CParse.h"
#include "UserFile.h"

class CData_All;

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

// What an import left out, for its report.
struct ImportStats {
    int skippedLines = 0;       // lines with text (from the first line on) that gave no entry
    bool limitReached = false;  // lines with text were left after the maximum of entries
};

std::vector<ImportedDialName> ImportSimple(CParse& parse, const SimpleImportOptions& options,
                                           ImportStats* stats = nullptr);
std::vector<ImportedDialName> ImportExtended(CParse& parse, const ExtendedImportOptions& options,
                                             ImportStats* stats = nullptr);

// An import file as read: UTF-8 (with or without byte-order mark) or code page
// 1252, told apart by its bytes. Anything but a regular file is refused before
// it is opened for reading, and no more than MAX_BYTES are read.
struct ImportFile {
    static constexpr size_t MAX_BYTES = CParse::MAX_FILE_BYTES;
    plat::UserFileError error = plat::UserFileError::None;
    int sysError = 0;
    bool utf8 = false;
    std::string raw;   // the bytes, without byte-order mark
    std::string text;  // in code page 1252; characters it lacks are dropped
};
ImportFile ReadImportFile(const std::string& path);
ImportFile ImportFileFromBytes(std::string bytes);

// One import of a file: the entries, what was left out, and the characters of
// the names that the telephone's name set lacks (UTF-8, each once, in order).
struct ImportResult {
    std::vector<ImportedDialName> entries;
    ImportStats stats;
    std::string missingChars;
};
ImportResult RunImport(const ImportFile& file, const SimpleImportOptions& options);
ImportResult RunImport(const ImportFile& file, const ExtendedImportOptions& options);

// The number column (0-based) to propose for this file: the given one when a
// line from the first line on has text there, else the second column when
// lines have two columns (as the program's own export writes them), else the
// given one.
int ProposeNumberColumn(const ImportFile& file, int firstLine, int numberColumn);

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
