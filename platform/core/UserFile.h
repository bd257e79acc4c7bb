// The one way a program reads a file the user names: anything that is not a
// regular file (a FIFO, a directory, a device) is refused before a byte is
// read, the open never blocks, and no more than the format's limit is read.
// The caller reads into a new object and replaces the old one only on
// success. Any thread may call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

enum class UserFileError {
    None,
    NotFound,    // no such file
    NoAccess,    // permission denied
    NotRegular,  // a directory, FIFO, socket or device
    TooLarge,    // more than the limit
    Locked,      // another program holds a lock on it (only with lockShared)
    Unreadable,  // any other failure of open or read
};

struct UserFileOptions {
    size_t maxBytes = 16u << 20;
    // Take a shared lock without waiting, as a reader beside a writer that
    // locks the file exclusively.
    bool lockShared = false;
};

// Reads the whole file into *data (cleared first). *sysError gets errno of
// the failing call where there is one.
UserFileError readUserFile(const std::string& path, std::string* data, const UserFileOptions& options = {},
                           int* sysError = nullptr);

// Refuses what readUserFile would refuse before reading: a missing file, no
// access, not a regular file, over the limit. For callers that hand the path
// to a reader of their own.
UserFileError checkUserFile(const std::string& path, size_t maxBytes = 16u << 20, int* sysError = nullptr);

// Writes data to a temporary file beside path and renames it over path, so a
// failed write (a full disk) leaves the old file whole. Through a symbolic link
// the link's target is replaced; the old file's mode is kept. A path that names
// something other than a regular file is refused (EISDIR or EINVAL). false
// with errno of the failing call in *sysError.
bool writeUserFile(const std::string& path, std::string_view data, int* sysError = nullptr);

// A short English name of the error, for traces.
const char* userFileErrorName(UserFileError e);

}  // namespace plat
