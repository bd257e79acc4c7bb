/*
 * Checks a queue of byte blocks in named shared memory from both ends and against the raw bytes of
 * the mapping. The server object creates the mapping with non-zero sizes and writes; a client
 * opens the same name with sizes 0, 0, takes the sizes from the header and reads. Both ends share
 * the header's filled count and two indices: Write raises the count and moves the write index,
 * Read lowers it and moves the read index. Tests that need the bytes map them once more through
 * plat::SharedMemory, to compare, damage or hand-write them.
 */
#include "CQueue_MMFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SharedMemory.h"
#include "TempSession.h"
#include "TraceMarks.h"

namespace {

// The shared-memory namespace is the user's: names carry the process id so
// that parallel tests never meet.
std::string UniqueName(const char* tag) {
    // Keeps names apart within one process, so a test that builds several queues with the same tag
    // never reopens an earlier name.
    static int counter = 0;
    return std::string("Q_") + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Offsets are in bytes and the word is in the machine's own byte order. memcpy puts no alignment
// demand on base + offset; the caller keeps offset + 4 inside the mapping.
uint32_t Word(const void* base, size_t offset) {
    uint32_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, 4);
    return v;
}

void SetWord(void* base, size_t offset, uint32_t v) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &v, 4);
}

// Byte i is seed + 7 * i modulo 256: Pattern(3, 250) gives 250, 1, 8. As 7 is odd, no value
// repeats within 256 bytes, so a shifted or swapped byte shows up in a comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// A server queue, a client queue on the same mapping and a raw view of it for
// looking at or damaging the bytes, as another process could.
struct QueuePair {
    static constexpr unsigned kDataLen = 16;
    static constexpr unsigned kBlocks = 4;

    // The order matters: the server creates the mapping before the client and the raw view can
    // open it by name, and && stops at the first failure. The result goes into ok because ASSERT
    // macros cannot be used in a constructor; a test must check ok before it touches bytes().
    explicit QueuePair(unsigned dataLen = kDataLen, unsigned blocks = kBlocks) : dataLen(dataLen), blocks(blocks) {
        name = UniqueName("Pair");
        ok = server.Open(name.c_str(), dataLen, blocks) == 1 && client.Open(name.c_str(), 0, 0) == 1 &&
             raw.open(name) == plat::ShmStatus::Ok && raw.map(raw.objectSize()) == plat::ShmStatus::Ok;
    }
    unsigned char* bytes() { return static_cast<unsigned char*>(raw.data()); }
    // The header takes 288 bytes. A block is a magic word, a length word, dataLen payload bytes
    // and a closing magic word, hence dataLen + 12. With dataLen 16, block 1 starts at 288 + 28 =
    // 316.
    size_t blockOffset(unsigned i) const { return 288 + i * (dataLen + 12); }

    unsigned dataLen, blocks;
    std::string name;
    // Members are destroyed in reverse order, so the raw view and the client go before the server
    // that created the mapping.
    CQueue_MMFile server, client;
    plat::SharedMemory raw;
    bool ok = false;
};

}  // namespace

TEST(CQueue_MMFile, LayoutOfHeaderAndBlocks) {
    plat::testing::TempSession session;
    QueuePair q(120, 32);
    ASSERT_TRUE(q.ok);
    // 288 + 32 * (120 + 12) = 4512.
    EXPECT_EQ(q.raw.objectSize(), 4512u);
    const unsigned char* m = q.bytes();
    // The header words in order are magic, filled count, write index, read index, dataLen and
    // block count; the name follows at offset 24 with its terminating zero.
    EXPECT_EQ(Word(m, 0), 0x66999966u);
    EXPECT_EQ(Word(m, 4), 0u);
    EXPECT_EQ(Word(m, 8), 0u);
    EXPECT_EQ(Word(m, 12), 0u);
    EXPECT_EQ(Word(m, 16), 120u);
    EXPECT_EQ(Word(m, 20), 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(m + 24), q.name.c_str());

    const uint8_t data[] = {0x01, 0x02, 0x03};
    // Three bytes go into a payload area of 120. The closing magic is still expected at 296 + 120
    // = 416, not right behind the data, so a block's place and size do not depend on how much it
    // carries.
    ASSERT_EQ(q.server.Write(data, 3), 3u);
    EXPECT_EQ(Word(m, 4), 1u);  // filled
    EXPECT_EQ(Word(m, 8), 1u);  // write index
    EXPECT_EQ(Word(m, 288), 0x55AAAA55u);
    EXPECT_EQ(Word(m, 292), 3u);
    EXPECT_EQ(std::memcmp(m + 296, data, 3), 0);
    EXPECT_EQ(Word(m, 296 + 120), 0x76543210u);  // at the end of the payload area

    uint8_t buf[120];
    ASSERT_EQ(q.client.Read(buf, sizeof buf), 3u);
    EXPECT_EQ(Word(m, 4), 0u);
    EXPECT_EQ(Word(m, 12), 1u);  // read index
}

TEST(CQueue_MMFile, FillsToBlockCountThenRefusesAndDeliversInOrder) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    QueuePair q;
    ASSERT_TRUE(q.ok);
    // Lengths 1, 2, 3, 4 with a different seed each, so a block delivered out of order fails on
    // its length and on its content.
    for (unsigned i = 0; i < q.blocks; ++i) {
        auto block = Pattern(1 + i, static_cast<uint8_t>(i));
        ASSERT_EQ(q.server.Write(block.data(), static_cast<unsigned>(block.size())), block.size());
    }
    // All four blocks can be filled. The write index has then come round to the read index, as in
    // an empty ring, so the filled count is what tells full from empty.
    const uint8_t extra = 0xEE;
    EXPECT_EQ(q.server.Write(&extra, 1), 0u);
    EXPECT_TRUE(trace.has("CQueue_MMFile: Write() Queue full!\r\n"));
    EXPECT_TRUE(trace.has("CQueue_MMFile: Write(" + q.name + ").\r\n"));

    uint8_t buf[QueuePair::kDataLen];
    for (unsigned i = 0; i < q.blocks; ++i) {
        ASSERT_EQ(q.client.Read(buf, sizeof buf), 1 + i);
        auto expected = Pattern(1 + i, static_cast<uint8_t>(i));
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + 1 + i), expected);
    }
    // Drops the lines of the opening, the refused write and the reads, so that the next check sees
    // the empty read alone.
    trace.clear();
    EXPECT_EQ(q.client.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(trace.text(), "");  // an empty queue is no failure
}

TEST(CQueue_MMFile, IndicesWrapAndEveryByteValueSurvives) {
    plat::testing::TempSession session;
    // Payloads of 256 bytes hold each byte value once, zero included, so data handled as a string
    // or changed on the way would be noticed.
    QueuePair q(256, 3);
    ASSERT_TRUE(q.ok);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    uint8_t buf[256];
    // Keep two blocks in the ring so that writer and reader wrap at different times.
    ASSERT_EQ(q.server.Write(all.data(), 256), 256u);
    // Each round writes one block and reads the one written a round earlier. Round 3 writes 253
    // bytes and moves the write index to 5 % 3 = 2, then reads the 254 bytes of round 2 and moves
    // the read index to 4 % 3 = 1.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(q.server.Write(all.data() + round, 256 - round), 256u - round);
        ASSERT_EQ(Word(q.bytes(), 8), (round + 2) % 3u);
        unsigned n = q.client.Read(buf, sizeof buf);
        ASSERT_EQ(Word(q.bytes(), 12), (round + 1) % 3u);
        // Round 0 reads the block written before the loop, round 1 the full-length block of round
        // 0. The source offset follows from the length: 254 bytes read means the data began at
        // all[256 - 254], that is all[2].
        const unsigned expectedLen = round == 0 ? 256u : 256u - (round - 1);
        ASSERT_EQ(n, expectedLen);
        EXPECT_EQ(std::memcmp(buf, all.data() + (256 - n), n), 0);
    }
}

TEST(CQueue_MMFile, WriteRefusesWhatItCannotCarry) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    QueuePair q;
    ASSERT_TRUE(q.ok);
    // One byte longer than a block can hold, so that the dataLen + 1 case points at 17 real bytes
    // and is refused for its length alone.
    std::vector<uint8_t> big(QueuePair::kDataLen + 1, 0x5A);
    struct Case {
        const char* what;
        const void* data;
        unsigned len;
        unsigned result;
        // The trace line a refusal must leave; null means the write is accepted.
        const char* line;
    };
    const Case cases[] = {
        {"exactly dataLen", big.data(), QueuePair::kDataLen, QueuePair::kDataLen, nullptr},
        {"dataLen + 1", big.data(), QueuePair::kDataLen + 1, 0, "Write() invalid uiDataLen!"},
        {"zero length", big.data(), 0, 0, "Write() invalid uiDataLen!"},
        {"no data", nullptr, 4, 0, "Write() pbData NULL-Pointer!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        EXPECT_EQ(q.server.Write(c.data, c.len), c.result);
        if (c.line) {
            EXPECT_TRUE(trace.has(std::string("CQueue_MMFile: ") + c.line + "\r\n")) << trace.text();
        }
    }
    EXPECT_EQ(Word(q.bytes(), 4), 1u);  // only the valid block went in

    // A queue never opened has no mapping to look at, so both directions must refuse before they
    // use one. The content of buf plays no part.
    CQueue_MMFile closed;
    uint8_t buf[4];
    trace.clear();
    EXPECT_EQ(closed.Write(buf, 1), 0u);
    EXPECT_EQ(closed.Read(buf, 4), 0u);
    EXPECT_TRUE(trace.has("Write() Not opened!"));
    EXPECT_TRUE(trace.has("Read() Not opened!"));
}

// A block is never cut to fit. A buffer of 9 for a block of 10 gets nothing, and neither does a
// null buffer; the filled count stays 1 and a later Read with exactly 10 bytes still gets the
// whole block.
TEST(CQueue_MMFile, SmallReaderBufferLeavesBlockForLaterRead) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    QueuePair q;
    ASSERT_TRUE(q.ok);
    auto block = Pattern(10, 3);
    ASSERT_EQ(q.server.Write(block.data(), 10), 10u);
    uint8_t buf[16];
    EXPECT_EQ(q.client.Read(buf, 9), 0u);
    EXPECT_TRUE(trace.has("CQueue_MMFile: Read() uiDataLen to small!\r\n"));
    EXPECT_EQ(q.client.Read(nullptr, 16), 0u);
    EXPECT_EQ(Word(q.bytes(), 4), 1u);
    ASSERT_EQ(q.client.Read(buf, 10), 10u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 10), block);
}

// Damage done to the mapping by the other process is refused and read past
// nowhere; the damaged block stays where it is.
TEST(CQueue_MMFile, DamagedBlocksAndIndicesAreRefused) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    struct Case {
        const char* what;
        // Runs after one valid four-byte write, so block 0 is filled, the write index is 1 and the
        // read index 0.
        std::function<void(QueuePair&)> damage;
        const char* line;
        // Tells which call meets the damage: the write index matters to Write, the other fields to
        // Read.
        bool onWrite;
    };
    // Offsets within a block are 0 for the magic, 4 for the length and 8 + dataLen for the closing
    // magic. A read index equal to blocks is the first one out of range, as 0 to 3 are valid. The
    // huge length catches a check done after adding in 32 bits: 0xFFFFFFF0 + 296 wraps to 280 and
    // would look small.
    const Case cases[] = {
        {"block magic", [](QueuePair& q) { SetWord(q.bytes(), q.blockOffset(0), 0x12345678); },
         "Read() invalid magic of block!", false},
        {"block length 0", [](QueuePair& q) { SetWord(q.bytes(), q.blockOffset(0) + 4, 0); },
         "Read() invalid block length!", false},
        {"block length above dataLen", [](QueuePair& q) { SetWord(q.bytes(), q.blockOffset(0) + 4, q.dataLen + 1); },
         "Read() invalid block length!", false},
        {"huge block length", [](QueuePair& q) { SetWord(q.bytes(), q.blockOffset(0) + 4, 0xFFFFFFF0u); },
         "Read() invalid block length!", false},
        {"checksum magic", [](QueuePair& q) { SetWord(q.bytes(), q.blockOffset(0) + 8 + q.dataLen, 0); },
         "Read() invalid checksum magic!", false},
        {"read index", [](QueuePair& q) { SetWord(q.bytes(), 12, q.blocks); }, "Read() invalid read index!", false},
        {"write index", [](QueuePair& q) { SetWord(q.bytes(), 8, 0x7FFFFFFF); }, "Write() invalid write index!", true},
        {"header sizes grown", [](QueuePair& q) { SetWord(q.bytes(), 16, 100000); }, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        // A new pair for each case, so damage never carries over into the next one.
        QueuePair q;
        ASSERT_TRUE(q.ok);
        const uint8_t data[4] = {1, 2, 3, 4};
        ASSERT_EQ(q.server.Write(data, 4), 4u);
        c.damage(q);
        // Larger than dataLen, so a damaged length of 17 would fit the buffer and has to be
        // refused by the length check, not as a buffer too small.
        uint8_t buf[64];
        if (c.onWrite) {
            EXPECT_EQ(q.server.Write(data, 4), 0u);
            EXPECT_EQ(Word(q.bytes(), 4), 1u);
        } else if (c.line) {
            EXPECT_EQ(q.client.Read(buf, sizeof buf), 0u);
            EXPECT_EQ(q.client.Read(buf, sizeof buf), 0u);  // met again: the block stays
            EXPECT_EQ(Word(q.bytes(), 4), 1u);
        } else {
            // Sizes were taken at open: a header changed later changes nothing.
            EXPECT_EQ(q.client.Read(buf, sizeof buf), 4u);
        }
        if (c.line) {
            EXPECT_TRUE(trace.has(std::string("CQueue_MMFile: ") + c.line + "\r\n")) << trace.text();
        }
    }
}

// A header that another process wrote by hand: opened only when its sizes are
// sound and the mapping is as large as they say.
TEST(CQueue_MMFile, ClientRefusesBadHeader) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    struct Case {
        const char* what;
        uint32_t magic, dataLen, blocks;
        size_t objectSize;
        const char* line;
    };
    // A sound object has 288 + 2 * (16 + 12) = 344 bytes, and one byte less is refused. In the
    // overflow case 0xFFFFFFF8 + 12 wraps to 4 in 32 bits; it must be refused as a bad header, not
    // as a mapping that fails.
    const Case cases[] = {
        {"sound", 0x66999966, 16, 2, 288 + 2 * 28, nullptr},
        {"wrong magic", 0x12345678, 16, 2, 288 + 2 * 28, "Open() invalid queue header!"},
        {"dataLen 0", 0x66999966, 0, 2, 288 + 2 * 28, "Open() invalid queue header!"},
        {"blocks 0", 0x66999966, 16, 0, 288 + 2 * 28, "Open() invalid queue header!"},
        {"size overflows", 0x66999966, 0xFFFFFFF8u, 0x10000, 4096, "Open() invalid queue header!"},
        {"mapping smaller than header says", 0x66999966, 16, 2, 288 + 2 * 28 - 1, "MappingOpen() MapViewOfFile fails!"},
        {"mapping smaller than a header", 0x66999966, 16, 2, 100, "MappingOpen() MapViewOfFile fails!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        const std::string name = UniqueName("Hand");
        plat::SharedMemory shm;
        ASSERT_EQ(shm.create(name, c.objectSize), plat::ShmStatus::Ok);
        ASSERT_EQ(shm.map(c.objectSize), plat::ShmStatus::Ok);
        // The last of the three words ends at byte 24, so a smaller object must not be written to.
        if (c.objectSize >= 24) {
            SetWord(shm.data(), 0, c.magic);
            SetWord(shm.data(), 16, c.dataLen);
            SetWord(shm.data(), 20, c.blocks);
        }
        CQueue_MMFile client;
        // The sizes 0, 0 ask for an existing queue. A case without a trace line is the one
        // expected to open.
        EXPECT_EQ(client.Open(name.c_str(), 0, 0), c.line ? 0 : 1);
        if (c.line) {
            EXPECT_TRUE(trace.has(std::string("CQueue_MMFile: ") + c.line + "\r\n")) << trace.text();
            uint8_t buf[16];
            EXPECT_EQ(client.Read(buf, sizeof buf), 0u);  // left closed
            EXPECT_TRUE(trace.has("Read() Not opened!"));
        }
    }
}

TEST(CQueue_MMFile, OpenFailures) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    const std::string name = UniqueName("Open");

    CQueue_MMFile client;
    // Nobody has created the name yet. The same client object is opened again further down, which
    // shows that a failed Open leaves it usable.
    EXPECT_EQ(client.Open(name.c_str(), 0, 0), 0);
    EXPECT_TRUE(trace.has("CQueue_MMFile: MappingOpen() OpenFileMapping fails!\r\n"));
    EXPECT_FALSE(trace.has("CQueue_MMFile: Close(")) << "a failed Open is no Close";

    CQueue_MMFile server;
    ASSERT_EQ(server.Open(name.c_str(), 8, 2), 1);
    trace.clear();
    // Refused because the object already holds a queue, whatever the name; the next block tries
    // the same name from a second object.
    EXPECT_EQ(server.Open(name.c_str(), 8, 2), 0);
    EXPECT_TRUE(trace.has("CQueue_MMFile: Open() fails, already created or opened!\r\n"));

    trace.clear();
    CQueue_MMFile second;
    EXPECT_EQ(second.Open(name.c_str(), 8, 2), 0);
    EXPECT_TRUE(trace.has("CQueue_MMFile: MappingCreate() CreateFileMapping fails, already exists!.\r\n"));
    EXPECT_FALSE(trace.has("CQueue_MMFile: Close("));
    // The failed create left the first queue alone.
    ASSERT_EQ(client.Open(name.c_str(), 0, 0), 1);
    // The write goes through the first server, whose mapping the refused create must not have
    // closed or reset.
    const uint8_t b = 7;
    EXPECT_EQ(server.Write(&b, 1), 1u);

    struct Case {
        const char* what;
        std::string name;
        unsigned dataLen, blocks;
        const char* line;
    };
    // The third case needs (0xFFFFFF00 + 12) * 0x100 + 288 bytes, a number of 40 bits, so the size
    // must be computed in more than 32.
    const Case cases[] = {
        {"no name", "", 8, 2, "Open() invalid or too long name!"},
        {"261 characters", std::string(261, 'x'), 8, 2, "Open() invalid or too long name!"},
        {"size above 32 bits", UniqueName("Big"), 0xFFFFFF00u, 0x100, "Open() invalid queue size!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        CQueue_MMFile q;
        EXPECT_EQ(q.Open(c.name.c_str(), c.dataLen, c.blocks), 0);
        EXPECT_TRUE(trace.has(std::string("CQueue_MMFile: ") + c.line + "\r\n")) << trace.text();
    }
    trace.clear();
    CQueue_MMFile none;
    EXPECT_EQ(none.Open(nullptr, 8, 2), 0);
    EXPECT_TRUE(trace.has("Open() invalid or too long name!"));
}

TEST(CQueue_MMFile, TracesLifeAndClosesOnDestruction) {
    plat::testing::TempSession session;
    tvx::testing::TraceMarks trace;
    const std::string name = UniqueName("Life");
    {
        // Lives in its own scope so that the destructor has run, and left its lines, before the
        // trace is read.
        CQueue_MMFile q;
        ASSERT_EQ(q.Open(name.c_str(), 8, 2), 1);
    }
    const std::string t = trace.text();
    // Looks for each line anywhere in the text; the order of the lines is not checked.
    for (const char* line : {"Constructor().", "Open().", "MappingCreate()", "Destructor().", "MappingClose()"})
        EXPECT_NE(t.find(std::string("CQueue_MMFile: ") + line + "\r\n"), std::string::npos) << line;
    EXPECT_NE(t.find("CQueue_MMFile: Close(" + name + ").\r\n"), std::string::npos);
    // The name went with its creator: a new queue of that name can be created.
    CQueue_MMFile again;
    EXPECT_EQ(again.Open(name.c_str(), 8, 2), 1);
}

TEST(CQueue_MMFile, ClientReadsBlocksQueuedBeforeServerClosed) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Late");
    // Declared outside the server's scope so that it outlives the server. Its own mapping keeps
    // the bytes alive after the creator has closed.
    CQueue_MMFile client;
    {
        CQueue_MMFile server;
        ASSERT_EQ(server.Open(name.c_str(), 8, 4), 1);
        ASSERT_EQ(client.Open(name.c_str(), 0, 0), 1);
        // The length leaves out the terminating zero, so the reader builds its strings from the
        // returned length.
        ASSERT_EQ(server.Write("abc", 3), 3u);
        ASSERT_EQ(server.Write("defgh", 5), 5u);
        EXPECT_EQ(server.Close(), 1);
    }
    char buf[8];
    ASSERT_EQ(client.Read(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_EQ(client.Read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "defgh");
    EXPECT_EQ(client.Read(buf, sizeof buf), 0u);
}

// Writer and reader in two processes: every block arrives once, in order,
// complete, also while the ring runs full.
TEST(CQueue_MMFile, TwoProcessesWriteAndRead) {
    plat::testing::TempSession session;
    const std::string name = UniqueName("Fork");
    // Block i has 1 + i % 120 bytes, which covers every length up to dataLen, and seed i % 256.
    // Length and seed repeat together only after 3840 blocks, so a lost, doubled or swapped block
    // does not match what the reader expects.
    constexpr int kCount = 20000;
    CQueue_MMFile server;
    // Opened before the fork, so the child finds the name at once and need not wait for it.
    ASSERT_EQ(server.Open(name.c_str(), 120, 4), 1);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so the destructors of the inherited server and session do
    // not run in it. Its exit code tells the parent what went wrong: 2 for a failed open, 3 for a
    // block of wrong length or content.
    if (pid == 0) {
        CQueue_MMFile client;
        if (client.Open(name.c_str(), 0, 0) != 1) ::_exit(2);
        uint8_t buf[120];
        for (int i = 0; i < kCount;) {
            unsigned n = client.Read(buf, sizeof buf);
            // Zero means the ring is empty at the moment. i stays as it is, so the same block is
            // expected on the next try.
            if (n == 0) {
                ::sched_yield();
                continue;
            }
            auto expected = Pattern(1 + i % 120, static_cast<uint8_t>(i));
            if (n != expected.size() || std::memcmp(buf, expected.data(), n) != 0) ::_exit(3);
            ++i;
        }
        ::_exit(0);
    }
    for (int i = 0; i < kCount;) {
        auto block = Pattern(1 + i % 120, static_cast<uint8_t>(i));
        // The lengths are all valid, so 0 means a full ring here. The same block is built and
        // offered again until it fits, which keeps the order.
        if (server.Write(block.data(), static_cast<unsigned>(block.size())) == 0) {
            ::sched_yield();
            continue;
        }
        ++i;
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // False when a signal ended the child; the exit code has a meaning only if this holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
