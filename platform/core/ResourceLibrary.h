// Resource libraries: bundles of a program's string table, dialog templates,
// menus, tool bars and bitmaps. Asked for by the Windows file name
// ("Volmer_A.dll"), the bundle "Volmer_A.rcc" is taken from the program's own
// directory (never the current directory) and mounted under a root of its own.
// Strings are held in the 8-bit character set (code page 1252). Used on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ResourceLibrary {
public:
    ResourceLibrary() = default;
    ~ResourceLibrary() { free(); }
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;

    // "Volmer_A.dll" -> "Volmer_A.rcc": a ".dll" extension (any case) is
    // replaced, the rest keeps its case. Empty for a name that is empty, holds
    // '/', '\' or NUL, or is nothing but the extension.
    static std::string bundleFileName(std::string_view windowsName);

    // Mounts the bundle (freeing the one held before) and reads its string table;
    // false when the name is refused, the bundle is missing or damaged, or its
    // string table cannot be read; errorText() then says why.
    bool load(std::string_view windowsName);
    void free();

    bool isLoaded() const { return !root_.empty(); }
    // The bundle's full path.
    const std::string& fileName() const { return fileName_; }
    const std::string& errorText() const { return error_; }
    // Where the bundle is mounted (":/tvxres/<n>"), for the user-interface
    // helpers that open its files through Qt; empty while not loaded.
    const std::string& root() const { return root_; }

    // The string of that number; empty when the table has none.
    std::string loadString(unsigned id) const;
    bool hasString(unsigned id) const;
    const std::map<unsigned, std::string>& strings() const { return strings_; }
    // A file of the bundle by its path inside it ("dialogs/100.ui",
    // "bitmaps/105.png"); false when there is none.
    bool readFile(std::string_view path, std::vector<uint8_t>& bytes) const;
    bool hasFile(std::string_view path) const;

    // Reads a string table: lines of number, TAB, text; "\n", "\t" and "\\" in
    // the text stand for line break, TAB and backslash; the text is UTF-8 and is
    // held in code page 1252. Empty lines and lines starting with '#' are
    // skipped. False (with a reason in error) for a line that does not parse or
    // a number given twice.
    static bool parseStringTable(std::string_view utf8, std::map<unsigned, std::string>& table, std::string& error);

private:
    std::string fileName_;
    std::string root_;
    std::string error_;
    std::map<unsigned, std::string> strings_;
};

// The program's current source of resources (the edition library at start, the
// macro editor's library while it runs); null when none. Not owned.
void setResourceSource(ResourceLibrary* library);
ResourceLibrary* resourceSource();
// The string of the current source; empty when there is no source or no string.
std::string loadResString(unsigned id);

}  // namespace plat
