// Libraries loaded by their Windows file name ("Tavrix.Dll" is libTavrix.so),
// looked for in the program's own directory first, then in the system's library
// path, never in the current directory. One object holds one loaded library.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// "Tavrix.Dll" -> "libTavrix.so": a ".dll" extension (any case) is dropped, the
// rest keeps its case. Empty for a name that is empty, holds '/', '\' or NUL,
// or is nothing but the extension.
std::string libraryFileName(std::string_view windowsName);

// The directory of the running program (/proc/self/exe), empty when unknown.
const std::string& programDirectory();

class Library {
public:
    Library() = default;
    ~Library() { free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the library (freeing the one held before); false when the name is
    // refused or no such library loads; errorText() then says why.
    bool load(std::string_view windowsName);
    // The export of that name, or nullptr.
    void* resolve(const char* exportName) const;
    template <class F>
    F resolveAs(const char* exportName) const {
        return reinterpret_cast<F>(resolve(exportName));
    }
    void free();

    bool isLoaded() const { return handle_ != nullptr; }
    // The file that was loaded: a full path from the program's directory, or the
    // bare file name as the system's library path found it.
    const std::string& fileName() const { return fileName_; }
    const std::string& errorText() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string fileName_;
    std::string error_;
};

}  // namespace plat
