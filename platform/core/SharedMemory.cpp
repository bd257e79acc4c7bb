#include "SharedMemory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "Session.h"

namespace plat {

// Every holder of an object (creator and openers) keeps a shared flock on its
// descriptor. A creator that meets an existing name takes that as "still in use"
// unless it can lock the object exclusively: then nobody holds it and it is the
// leftover of a process that died before removing the name.

namespace {

bool validName(std::string_view name, std::string& systemName) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    systemName = sharedMemoryName(std::string(name));
    return !systemName.empty() && systemName.size() <= NAME_MAX;  // empty: no usable session
}

bool sameObject(int fd, const std::string& systemName) {
    int other = ::shm_open(systemName.c_str(), O_RDONLY, 0);
    if (other < 0) return false;
    struct stat a {
    }, b{};
    bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

enum class Leftover { Removed, InUse, Vanished, Error };

// The name exists: remove it when it is an abandoned object of this user.
Leftover removeLeftover(const std::string& systemName) {
    int fd = ::shm_open(systemName.c_str(), O_RDWR, 0);
    if (fd < 0) return errno == ENOENT ? Leftover::Vanished : Leftover::InUse;
    Leftover result = Leftover::InUse;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (!sameObject(fd, systemName))
            result = Leftover::Vanished;  // replaced meanwhile: look again
        else
            result = ::shm_unlink(systemName.c_str()) == 0 || errno == ENOENT ? Leftover::Removed : Leftover::Error;
    }
    ::close(fd);
    return result;
}

}  // namespace

const char* shmStatusText(ShmStatus status) {
    switch (status) {
        case ShmStatus::Ok:
            return "ok";
        case ShmStatus::AlreadyExists:
            return "already exists";
        case ShmStatus::NotFound:
            return "not found";
        case ShmStatus::InvalidName:
            return "invalid name";
        case ShmStatus::InvalidSize:
            return "invalid size";
        case ShmStatus::NotOwned:
            return "belongs to another user or is open to others";
        case ShmStatus::Failed:
            return "failed";
    }
    return "failed";
}

ShmStatus SharedMemory::fail(ShmStatus status, int err) {
    lastErrno_ = err;
    return status;
}

ShmStatus SharedMemory::create(std::string_view name, std::size_t size) {
    close();
    std::string systemName;
    if (!validName(name, systemName)) return fail(ShmStatus::InvalidName);
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<off_t>::max()))
        return fail(ShmStatus::InvalidSize);

    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) break;
        if (errno != EEXIST) return fail(ShmStatus::Failed, errno);
        switch (removeLeftover(systemName)) {
            case Leftover::InUse:
                return fail(ShmStatus::AlreadyExists, EEXIST);
            case Leftover::Error:
                return fail(ShmStatus::Failed, errno);
            case Leftover::Removed:
            case Leftover::Vanished:
                break;
        }
    }
    if (fd < 0) return fail(ShmStatus::AlreadyExists, EEXIST);

    // The umask may not widen the mode; fchmod makes it exactly 0600.
    if (::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_SH) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        int err = errno;
        ::shm_unlink(systemName.c_str());
        ::close(fd);
        return fail(ShmStatus::Failed, err);
    }
    fd_ = fd;
    creator_ = true;
    systemName_ = std::move(systemName);
    return fail(ShmStatus::Ok);
}

ShmStatus SharedMemory::open(std::string_view name) {
    close();
    std::string systemName;
    if (!validName(name, systemName)) return fail(ShmStatus::InvalidName);
    int fd = ::shm_open(systemName.c_str(), O_RDWR, 0);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) return fail(ShmStatus::NotFound, err);
        if (err == EACCES) return fail(ShmStatus::NotOwned, err);
        return fail(ShmStatus::Failed, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(ShmStatus::Failed, err);
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return fail(ShmStatus::NotOwned);
    }
    if (::flock(fd, LOCK_SH) != 0) {
        int err = errno;
        ::close(fd);
        return fail(ShmStatus::Failed, err);
    }
    fd_ = fd;
    creator_ = false;
    systemName_ = std::move(systemName);
    return fail(ShmStatus::Ok);
}

std::size_t SharedMemory::objectSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::size_t>(st.st_size);
}

ShmStatus SharedMemory::map(std::size_t size) {
    unmap();
    if (fd_ < 0) return fail(ShmStatus::Failed, EBADF);
    if (size == 0) return fail(ShmStatus::InvalidSize);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return fail(ShmStatus::Failed, errno);
    if (st.st_size < 0 || size > static_cast<std::size_t>(st.st_size)) return fail(ShmStatus::InvalidSize);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return fail(ShmStatus::Failed, errno);
    view_ = p;
    viewSize_ = size;
    return fail(ShmStatus::Ok);
}

void SharedMemory::unmap() {
    if (view_) ::munmap(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

void SharedMemory::close() {
    unmap();
    if (fd_ < 0) return;
    // The last holder, creator or not, removes the name (while it still names
    // this object): as long as anyone holds the object its name stays, so it
    // cannot be created anew under that holder. Trying for the exclusive lock
    // gives up this side's shared one, which closing does anyway.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && sameObject(fd_, systemName_)) ::shm_unlink(systemName_.c_str());
    ::close(fd_);
    fd_ = -1;
    creator_ = false;
    systemName_.clear();
}

}  // namespace plat
