// One-way queue of data blocks in a named shared-memory mapping: a header and a
// ring of fixed-size blocks. One side creates it (the server), the other opens
// it by name and takes the sizes from the header; one writer and one reader,
// each on one thread of its own process. The mapping is written by the other
// process, so everything read from it is checked before use.
#pragma once

#include <cstdint>

#include "SharedMemory.h"

class CQueue_MMFile {
public:
    static constexpr uint32_t QUEUE_MAGIC = 0x66999966;
    static constexpr uint32_t BLOCK_MAGIC = 0x55AAAA55;
    static constexpr uint32_t CHECKSUM_MAGIC = 0x76543210;
    static constexpr unsigned int HEADER_SIZE = 288;    // QueueHeader
    static constexpr unsigned int BLOCK_OVERHEAD = 12;  // magic, length, checksum magic
    static constexpr unsigned int MAX_NAME = 260;

    CQueue_MMFile();
    ~CQueue_MMFile();
    CQueue_MMFile(const CQueue_MMFile&) = delete;
    CQueue_MMFile& operator=(const CQueue_MMFile&) = delete;

    // uiDataLen and uiBlocks both non-zero create the mapping; otherwise the
    // existing mapping is opened. 1 or 0.
    int Open(const char* pszName, unsigned int uiDataLen, unsigned int uiBlocks);
    // The length written, or 0.
    unsigned int Write(const void* pbData, unsigned int uiDataLen);
    // The length of the block copied into pbBuffer, or 0.
    unsigned int Read(void* pbBuffer, unsigned int uiBufferSize);
    int Close();

private:
    int MappingCreate();
    int MappingOpen();
    int MappingClose();
    int Reset();
    unsigned char* Block(uint32_t index) const;

    char m_szName[MAX_NAME + 1];
    unsigned int m_uiSize;  // mapping size in bytes
    int m_bCreated;
    plat::SharedMemory m_hMapping;
    unsigned char* m_pView;
    // The sizes this side checked at Open; the header's copies may change under us.
    uint32_t m_uiDataLen;
    uint32_t m_uiBlocks;
};
