// Named shared memory of this user's session: one object per name, created by
// one side and opened by others. The name lives while any side holds the
// object; the last one to close removes it.
// Names are plain ("Tavrix_Link_C02_S01_Rx") and live in the user's namespace
// (sharedMemoryName). One object may be used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

enum class ShmStatus {
    Ok,
    AlreadyExists,  // create: the name is held by a live object
    NotFound,       // open: no object of that name
    InvalidName,    // empty, too long, or holding '/' or NUL
    InvalidSize,    // create with 0; map with 0 or more than the object holds
    NotOwned,       // open: the object belongs to another user or is open to others
    Failed,         // any other failure of the system (errno in lastErrno())
};

const char* shmStatusText(ShmStatus status);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates a new object of size bytes (zeroed), mode 0600. A name that a live
    // object still holds gives AlreadyExists; a leftover of a process that died
    // without removing it (nobody holds it any more) is replaced.
    ShmStatus create(std::string_view name, std::size_t size);
    // Opens the existing object of that name, read and write.
    ShmStatus open(std::string_view name);

    // Maps a view of the first size bytes, read and write. Refused (InvalidSize)
    // when the object is smaller than size, so a view is never shorter than asked.
    // Only one view at a time: a second map replaces the first.
    ShmStatus map(std::size_t size);
    void unmap();

    // Unmaps and closes; the last holder of the object also removes the name.
    // A view that another process holds stays valid. Safe to call when closed.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    bool isCreator() const { return creator_; }
    void* data() const { return view_; }
    std::size_t mappedSize() const { return viewSize_; }
    // Size of the object as the system reports it now; 0 when closed.
    std::size_t objectSize() const;
    // errno of the last Failed status.
    int lastErrno() const { return lastErrno_; }

private:
    ShmStatus fail(ShmStatus status, int err = 0);

    int fd_ = -1;
    bool creator_ = false;
    std::string systemName_;
    void* view_ = nullptr;
    std::size_t viewSize_ = 0;
    int lastErrno_ = 0;
};

}  // namespace plat
