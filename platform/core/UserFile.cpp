/*
 * Reads and writes whole files whose path may turn out to be a FIFO, a device or a directory.
 * Checking and reading both go through openChecked, which hands back a descriptor only for a
 * regular file within the size limit; the reader collects the content in a local buffer and passes
 * it on only when complete. Writing fills a temporary file beside the target and renames it over
 * the old one, so another reader sees either the old content or the new.
 */
#include "UserFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace plat {

namespace {

// ENOTDIR means that a parent in the path is no folder, so the file cannot exist there; it counts
// as not found.
UserFileError fromErrno(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
            return UserFileError::NotFound;
        case EACCES:
        case EPERM:
            return UserFileError::NoAccess;
        case EISDIR:
            return UserFileError::NotRegular;
        default:
            return UserFileError::Unreadable;
    }
}

// Opens without blocking (a FIFO without writer would block a plain open) and
// checks the kind and size of what was opened.
int openChecked(const std::string& path, size_t maxBytes, UserFileError* err, int* sysError) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (sysError) *sysError = errno;
        *err = fromErrno(errno);
        return -1;
    }
    // Asks the open descriptor, not the path: what is checked is what will be read, even if the
    // name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (sysError) *sysError = errno;
        *err = UserFileError::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        *err = UserFileError::NotRegular;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        *err = UserFileError::TooLarge;
    } else {
        *err = UserFileError::None;
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

// The answer holds only for this moment; readUserFile repeats the checks on its own descriptor.
UserFileError checkUserFile(const std::string& path, size_t maxBytes, int* sysError) {
    UserFileError err = UserFileError::None;
    const int fd = openChecked(path, maxBytes, &err, sysError);
    if (fd >= 0) ::close(fd);
    return err;
}

UserFileError readUserFile(const std::string& path, std::string* data, const UserFileOptions& options, int* sysError) {
    data->clear();
    UserFileError err = UserFileError::None;
    const int fd = openChecked(path, options.maxBytes, &err, sysError);
    if (fd < 0) return err;
    // Does not wait for the holder of an exclusive lock. The shared lock ends when the descriptor
    // is closed.
    if (options.lockShared && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (sysError) *sysError = errno;
        ::close(fd);
        return errno == EWOULDBLOCK ? UserFileError::Locked : UserFileError::Unreadable;
    }
    // A regular file does not block; the file may still grow while it is read,
    // so the limit is checked on what arrives, not only on the size seen.
    std::string buf;
    char chunk[65536];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            if (sysError) *sysError = errno;
            ::close(fd);
            return fromErrno(errno) == UserFileError::NotRegular ? UserFileError::NotRegular
                                                                 : UserFileError::Unreadable;
        }
        if (r == 0) break;
        // Tested before appending, so buf never exceeds the limit: with maxBytes 100000, chunks of
        // 65536 and 40000 bytes end at the second.
        if (buf.size() + static_cast<size_t>(r) > options.maxBytes) {
            ::close(fd);
            return UserFileError::TooLarge;
        }
        buf.append(chunk, static_cast<size_t>(r));
    }
    ::close(fd);
    *data = std::move(buf);
    return UserFileError::None;
}

bool writeUserFile(const std::string& path, std::string_view data, int* sysError) {
    auto fail = [sysError](int e) {
        if (sysError) *sysError = e;
        return false;
    };
    std::string target = path;
    // rename would replace a symbolic link itself; with the link resolved, the file it points to
    // is replaced and the link stays.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        ::free(real);
    }
    // An existing file passes its permission bits on; a new one gets 0666 less the umask, so 0644
    // for umask 022.
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (!S_ISREG(st.st_mode)) return fail(EINVAL);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "/a/b.conf" gives "/a/.b.conf.XXXXXX", a bare "b.conf" gives "./.b.conf.XXXXXX". It stays in
    // the target's folder because rename cannot cross file systems.
    std::string temp = dir + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    int err = 0;
    // mkostemp creates the file with mode 0600, whatever mode was worked out above.
    if (::fchmod(fd, mode) != 0) err = errno;
    for (size_t done = 0; !err && done < data.size();) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // A write may take only part of the data. A return of 0 counts as a full disk, since
        // retrying could loop forever.
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // The data goes to disk before the name changes; otherwise a crash could leave the target name
    // on an incomplete file.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    return true;
}

const char* userFileErrorName(UserFileError e) {
    switch (e) {
        case UserFileError::None:
            return "ok";
        case UserFileError::NotFound:
            return "no such file";
        case UserFileError::NoAccess:
            return "permission denied";
        case UserFileError::NotRegular:
            return "not a regular file";
        case UserFileError::TooLarge:
            return "too large";
        case UserFileError::Locked:
            return "locked by another program";
        case UserFileError::Unreadable:
            return "cannot be read";
    }
    // Reached only for a value outside the enumeration.
    return "cannot be read";
}

}  // namespace plat
