/*
 * Passes blocks from one process to another through a shared-memory ring, with a count of filled
 * blocks as the only signal between the two sides. Open either lays down a fresh header or adopts
 * the sizes of an existing one, after which Write and Read work on that view until Close. Write
 * fills a block and then raises the count; Read copies a block out and then lowers it. Each side
 * advances its own index, so no lock is taken. Failures come back as 0 with a trace line, and a
 * failed Open leaves the object ready for another Open.
 */
#include "CQueue_MMFile.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

#include "Trace.h"

static_assert(std::endian::native == std::endian::little, "the queue layout is little-endian");
// An atomic that needs a lock would keep that lock in each process's own memory, where it could
// not hold off the other process.
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free, "counters shared between processes must be lock-free");

namespace {

constexpr const char* kTag = "CQueue_MMFile";

// QueueHeader word offsets.
constexpr unsigned int kOffMagic = 0;
constexpr unsigned int kOffFilled = 4;
constexpr unsigned int kOffWrite = 8;
constexpr unsigned int kOffRead = 12;
constexpr unsigned int kOffDataLen = 16;
constexpr unsigned int kOffBlocks = 20;
// The name is the last header field: 24 + 260 characters + the terminator = 285 bytes, which fits
// the 288 of HEADER_SIZE.
constexpr unsigned int kOffName = 24;
// QueueBlock word offsets.
constexpr unsigned int kOffBlockMagic = 0;
constexpr unsigned int kOffBlockLen = 4;
constexpr unsigned int kOffPayload = 8;

void Trace(const char* text) {
    TraceLine(kTag, text);
}

// "<what>(<name>)." without allocating.
void TraceNamed(const char* what, const char* name) {
    if (!TraceIsOn()) return;
    char line[16 + CQueue_MMFile::MAX_NAME + 4];
    std::snprintf(line, sizeof line, "%s(%s).", what, name);
    Trace(line);
}

uint32_t* Word(unsigned char* base, unsigned int offset) {
    return reinterpret_cast<uint32_t*>(base + offset);
}

// Words of the mapping are read once into locals: the other process may change
// them at any time, so a value is checked and then used, never read twice.
uint32_t Load(unsigned char* base, unsigned int offset, std::memory_order order = std::memory_order_relaxed) {
    return std::atomic_ref<uint32_t>(*Word(base, offset)).load(order);
}

// Relaxed order is enough here, because the release and acquire on the filled count order the
// block contents between the processes.
void Store(unsigned char* base, unsigned int offset, uint32_t value) {
    std::atomic_ref<uint32_t>(*Word(base, offset)).store(value, std::memory_order_relaxed);
}

// 288 + blocks * (dataLen + 12), or 0 when it does not fit the 32-bit size.
unsigned int MappingSize(uint32_t dataLen, uint32_t blocks) {
    uint64_t size = CQueue_MMFile::HEADER_SIZE +
                    static_cast<uint64_t>(blocks) * (static_cast<uint64_t>(dataLen) + CQueue_MMFile::BLOCK_OVERHEAD);
    return size > UINT32_MAX ? 0 : static_cast<unsigned int>(size);
}

}  // namespace

CQueue_MMFile::CQueue_MMFile()
    : m_szName{}, m_uiSize(0), m_bCreated(0), m_pView(nullptr), m_uiDataLen(0), m_uiBlocks(0) {
    Trace("Constructor().");
}

CQueue_MMFile::~CQueue_MMFile() {
    Trace("Destructor().");
    Close();
}

// Uses the sizes kept at Open, not those in the header, so a later header change cannot move a
// block. The index must be below m_uiBlocks. With 100 data bytes per block, block 2 starts at 288
// + 2 * 112 = 512.
unsigned char* CQueue_MMFile::Block(uint32_t index) const {
    return m_pView + HEADER_SIZE + static_cast<size_t>(index) * (m_uiDataLen + BLOCK_OVERHEAD);
}

int CQueue_MMFile::Open(const char* pszName, unsigned int uiDataLen, unsigned int uiBlocks) {
    Trace("Open().");
    // Returns without Reset, so a second Open leaves the queue already open untouched.
    if (m_pView || m_hMapping.isOpen()) {
        Trace("Open() fails, already created or opened!");
        return 0;
    }
    if (!pszName || !*pszName || std::strlen(pszName) > MAX_NAME) {
        Trace("Open() invalid or too long name!");
        return 0;
    }
    std::memcpy(m_szName, pszName, std::strlen(pszName) + 1);
    // A zero in either size selects opening, even if the other one is set.
    m_bCreated = uiDataLen != 0 && uiBlocks != 0;

    if (m_bCreated) {
        m_uiSize = MappingSize(uiDataLen, uiBlocks);
        if (m_uiSize == 0) {
            Trace("Open() invalid queue size!");
            return Reset();
        }
        if (!MappingCreate()) {
            return Reset();
        }
        // Zeroes the filled count and both indexes, so the queue starts empty at block 0. The
        // blocks themselves need no clearing, since Read looks at none while the count is 0.
        std::memset(m_pView, 0, HEADER_SIZE);
        Store(m_pView, kOffMagic, QUEUE_MAGIC);
        Store(m_pView, kOffDataLen, uiDataLen);
        Store(m_pView, kOffBlocks, uiBlocks);
        std::memcpy(m_pView + kOffName, m_szName, std::strlen(m_szName) + 1);
        m_uiDataLen = uiDataLen;
        m_uiBlocks = uiBlocks;
        return 1;
    }

    // The full size is not known yet, so the first view covers only the header. Sizes of 100 bytes
    // and 4 blocks found there give 288 + 4 * 112 = 736 bytes for the second view.
    m_uiSize = HEADER_SIZE;
    if (!MappingOpen()) {
        return Reset();
    }
    const uint32_t magic = Load(m_pView, kOffMagic);
    const uint32_t dataLen = Load(m_pView, kOffDataLen);
    const uint32_t blocks = Load(m_pView, kOffBlocks);
    const unsigned int size = MappingSize(dataLen, blocks);
    if (magic != QUEUE_MAGIC || dataLen == 0 || blocks == 0 || size == 0) {
        Trace("Open() invalid queue header!");
        return Reset();
    }
    MappingClose();
    m_uiSize = size;
    if (!MappingOpen()) {
        return Reset();
    }
    // The object behind the name may have been replaced between the two views.
    if (Load(m_pView, kOffMagic) != QUEUE_MAGIC || Load(m_pView, kOffDataLen) != dataLen ||
        Load(m_pView, kOffBlocks) != blocks) {
        Trace("Open() invalid queue header!");
        return Reset();
    }
    m_uiDataLen = dataLen;
    m_uiBlocks = blocks;
    return 1;
}

int CQueue_MMFile::MappingCreate() {
    Trace("MappingCreate()");
    plat::ShmStatus status = m_hMapping.create(m_szName, m_uiSize);
    // An existing mapping under this name is refused rather than joined, so Open never wipes the
    // header of a queue in use.
    if (status == plat::ShmStatus::AlreadyExists) {
        Trace("MappingCreate() CreateFileMapping fails, already exists!.");
        MappingClose();
        return 0;
    }
    if (status != plat::ShmStatus::Ok) {
        Trace("MappingCreate() CreateFileMapping fails!");
        return 0;
    }
    if (m_hMapping.map(m_uiSize) != plat::ShmStatus::Ok) {
        Trace("MappingCreate() MapViewOfFile fails!");
        MappingClose();
        return 0;
    }
    m_pView = static_cast<unsigned char*>(m_hMapping.data());
    return 1;
}

int CQueue_MMFile::MappingOpen() {
    Trace("MappingOpen()");
    if (m_hMapping.open(m_szName) != plat::ShmStatus::Ok) {
        Trace("MappingOpen() OpenFileMapping fails!");
        return 0;
    }
    // A mapping smaller than asked is refused here, so no view is shorter than m_uiSize.
    if (m_hMapping.map(m_uiSize) != plat::ShmStatus::Ok) {
        Trace("MappingOpen() MapViewOfFile fails!");
        MappingClose();
        return 0;
    }
    m_pView = static_cast<unsigned char*>(m_hMapping.data());
    return 1;
}

// Keeps m_szName and the sizes, because Open still needs the name to map the same object a second
// time; Reset is what clears them.
int CQueue_MMFile::MappingClose() {
    Trace("MappingClose()");
    m_pView = nullptr;
    m_hMapping.close();
    return 1;
}

// Closes the mapping and forgets the name; 0, so that a failed Open ends with
// it (a failed Open traces its reason, not a Close).
int CQueue_MMFile::Reset() {
    if (m_pView || m_hMapping.isOpen()) MappingClose();
    m_szName[0] = 0;
    m_uiSize = 0;
    m_bCreated = 0;
    m_uiDataLen = 0;
    m_uiBlocks = 0;
    return 0;
}

int CQueue_MMFile::Close() {
    // Must come before Reset, which empties the name being traced.
    TraceNamed("Close", m_szName);
    Reset();
    return 1;
}

unsigned int CQueue_MMFile::Write(const void* pbData, unsigned int uiDataLen) {
    TraceNamed("Write", m_szName);
    if (!m_pView) {
        Trace("Write() Not opened!");
        return 0;
    }
    std::atomic_ref<uint32_t> filled(*Word(m_pView, kOffFilled));
    // Acquire: the reader has finished copying a block before we may reuse it.
    if (filled.load(std::memory_order_acquire) >= m_uiBlocks) {
        Trace("Write() Queue full!");
        return 0;
    }
    if (!pbData) {
        Trace("Write() pbData NULL-Pointer!");
        return 0;
    }
    // A length of 0 is refused because 0 is the failure result, and Read rejects such a block as
    // well.
    if (uiDataLen == 0 || uiDataLen > m_uiDataLen) {
        Trace("Write() invalid uiDataLen!");
        return 0;
    }
    const uint32_t index = Load(m_pView, kOffWrite);
    if (index >= m_uiBlocks) {
        Trace("Write() invalid write index!");
        return 0;
    }
    unsigned char* block = Block(index);
    Store(block, kOffBlockMagic, BLOCK_MAGIC);
    Store(block, kOffBlockLen, uiDataLen);
    std::memcpy(block + kOffPayload, pbData, uiDataLen);
    // The end mark sits behind the full payload room, not behind the data: with 100-byte blocks it
    // is at offset 108 even for a 10-byte message. Read looks for it at the same place.
    Store(block, kOffPayload + m_uiDataLen, CHECKSUM_MAGIC);
    // Release: the block is complete before the reader can see it.
    filled.fetch_add(1, std::memory_order_release);
    // Wraps to 0 after the last block: with 4 blocks the index runs 0, 1, 2, 3, 0. Storing it
    // after the count is harmless, as Read goes by its own index.
    Store(m_pView, kOffWrite, index + 1 == m_uiBlocks ? 0 : index + 1);
    return uiDataLen;
}

unsigned int CQueue_MMFile::Read(void* pbBuffer, unsigned int uiBufferSize) {
    if (!m_pView) {
        Trace("Read() Not opened!");
        return 0;
    }
    std::atomic_ref<uint32_t> filled(*Word(m_pView, kOffFilled));
    // An empty queue is the normal case when polling, so it is not traced.
    if (filled.load(std::memory_order_acquire) == 0) return 0;
    if (!pbBuffer) return 0;
    const uint32_t index = Load(m_pView, kOffRead);
    if (index >= m_uiBlocks) {
        Trace("Read() invalid read index!");
        return 0;
    }
    unsigned char* block = Block(index);
    if (Load(block, kOffBlockMagic) != BLOCK_MAGIC) {
        Trace("Read() invalid magic of block!");
        return 0;
    }
    const uint32_t length = Load(block, kOffBlockLen);
    if (length == 0 || length > m_uiDataLen) {
        Trace("Read() invalid block length!");
        return 0;
    }
    // The block stays in the queue with count and index unchanged, so a later call with a larger
    // buffer still gets it.
    if (length > uiBufferSize) {
        Trace("Read() uiDataLen to small!");
        return 0;
    }
    std::memcpy(pbBuffer, block + kOffPayload, length);
    // Checked after the copy, so the caller's buffer may have been overwritten even when the
    // result is 0.
    if (Load(block, kOffPayload + m_uiDataLen) != CHECKSUM_MAGIC) {
        Trace("Read() invalid checksum magic!");
        return 0;
    }
    // Release: the copy is complete before the writer may reuse the block.
    filled.fetch_sub(1, std::memory_order_release);
    Store(m_pView, kOffRead, index + 1 == m_uiBlocks ? 0 : index + 1);
    return length;
}
