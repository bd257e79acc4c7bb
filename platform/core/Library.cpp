/*
 * Maps a Windows library name to a Linux shared-object name and loads it with the dynamic loader.
 * load() builds the name, prefers a file beside the running program, and otherwise hands dlopen
 * the bare name; resolve() looks symbols up in the handle that load() stored. load() releases the
 * library held before it tries the new one, so after a failed load the object holds none.
 */
#include "Library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace plat {

std::string libraryFileName(std::string_view windowsName) {
    // The view is given its length of 3 because a plain literal would end at the NUL, and a NUL
    // inside the name would then go unnoticed.
    if (windowsName.empty() || windowsName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return {};
    std::string_view base = windowsName;
    if (base.size() >= 4) {
        std::string_view ext = base.substr(base.size() - 4);
        bool isDll = ext[0] == '.';
        for (size_t i = 1; i < 4 && isDll; ++i)
            isDll = std::tolower(static_cast<unsigned char>(ext[i])) == "dll"[i - 1];
        if (isDll) base.remove_suffix(4);
    }
    if (base.empty()) return {};
    return "lib" + std::string(base) + ".so";
}

const std::string& programDirectory() {
    static const std::string dir = [] {
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return std::string();
        std::string path(buf, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        // The root directory keeps its slash: "/app" gives "/", while "/opt/x/app" gives "/opt/x".
        return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    }();
    return dir;
}

bool Library::load(std::string_view windowsName) {
    free();
    error_.clear();
    std::string file = libraryFileName(windowsName);
    if (file.empty()) {
        error_ = "invalid library name \"" + std::string(windowsName) + "\"";
        return false;
    }
    // The program's directory by full path; otherwise a bare name, which the
    // dynamic loader looks up in the system's library path only.
    std::string candidate;
    const std::string& dir = programDirectory();
    struct stat st {};
    if (!dir.empty()) {
        std::string local = (dir == "/" ? std::string() : dir) + "/" + file;
        if (::stat(local.c_str(), &st) == 0) candidate = local;
    }
    if (candidate.empty()) candidate = file;
    handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, and assigning null to a std::string is undefined, hence the
        // fallback text.
        const char* why = ::dlerror();
        error_ = why ? why : ("cannot load " + candidate);
        return false;
    }
    fileName_ = candidate;
    return true;
}

void* Library::resolve(const char* exportName) const {
    if (!handle_ || !exportName || !*exportName) return nullptr;
    return ::dlsym(handle_, exportName);
}

void Library::free() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    fileName_.clear();
}

}  // namespace plat
