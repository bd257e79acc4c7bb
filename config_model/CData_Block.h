// The frame shared by every transfer block: block id, kind (0x00 request, 0x01
// data), the index byte for records that live in arrays, then the payload.
// CBlockReader decodes from exactly the bytes received: a field beyond them reads
// as missing and leaves its destination untouched, never as stale buffer
// content. CBlockWriter never writes past its buffer and clips texts to their
// field's maximum. Plain values, no state beyond the cursor; one thread each.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr int BLOCK_SIZE = 256;  // the transfer layer's block buffer

enum : uint8_t {
    BLOCK_KIND_REQUEST = 0x00,
    BLOCK_KIND_DATA = 0x01,
};

// DataDir values of CData::MoveBlock.
enum : int {
    DATADIR_DECODE = 0,    // store a received data block into the record
    DATADIR_DATA = 1,      // build the data block
    DATADIR_REQUEST = 2,   // build the request block
    DATADIR_SHORTREQ = 3,  // the single byte 0x20 (phone-book entry only)
    DATADIR_ACK = 4,       // build an acknowledgement: 0x00, part odd ? 1 : 0
    DATADIR_CHECKACK = 5,  // check for the positive acknowledgement 0x00 0x01
};

constexpr int BLOCK_NO_INDEX = -1;      // the record exists once: no index byte
constexpr int BLOCK_UNTRANSLATED = -1;  // a text copied without character translation

class CBlockReader {
public:
    explicit CBlockReader(std::span<const uint8_t> block) : m_block(block) {}

    // Checks id, kind 0x01 and, unless index is BLOCK_NO_INDEX, that the index
    // byte equals the low byte of index. False when any of them differs or is missing.
    bool Header(uint8_t id, int index = BLOCK_NO_INDEX);
    // One byte, zero-extended.
    bool Byte(int& out);
    bool Byte(uint8_t& out);
    // The next byte must equal v (a length marker such as 0x01 or 0x04).
    bool Expect(uint8_t v);
    // Four bytes, most significant first.
    bool U32(uint32_t& out);
    // n bytes copied as they are.
    bool Bytes(uint8_t* out, int n);
    bool Skip(int n);
    // A length byte clipped to maxLen, then that many bytes, translated back with
    // FromPhone of the set unless set is BLOCK_UNTRANSLATED, stored with memcpycstr
    // (a zero byte ends the text). The next field follows the copied bytes.
    bool Text(std::string& out, int maxLen, int set = BLOCK_UNTRANSLATED);
    // Skips a text field: its length byte clipped to maxLen and that many bytes.
    bool SkipText(int maxLen);

    int Consumed() const { return m_pos; }
    int Remaining() const { return int(m_block.size()) - m_pos; }
    // Some field lay beyond the received bytes.
    bool Missing() const { return m_missing; }
    // What MoveBlock answers: the bytes consumed, or 0 when a field was missing
    // or did not match.
    int Result() const { return m_failed ? 0 : m_pos; }
    // Marks the block as malformed (a record's own check failed).
    void Fail() { m_failed = true; }

private:
    bool Need(int n);

    std::span<const uint8_t> m_block;
    int m_pos = 0;
    bool m_missing = false;
    bool m_failed = false;
};

class CBlockWriter {
public:
    explicit CBlockWriter(std::span<uint8_t> buffer) : m_buf(buffer) {}

    // id, kind and the index byte unless index is BLOCK_NO_INDEX.
    void Header(uint8_t id, uint8_t kind, int index = BLOCK_NO_INDEX);
    // The low byte of v.
    void Byte(int v);
    // Four bytes, most significant first.
    void U32(uint32_t v);
    void Bytes(const uint8_t* p, int n);
    // Length byte and at most maxLen bytes of the text, translated with ToPhone of
    // the set unless set is BLOCK_UNTRANSLATED. The text itself is not changed.
    void Text(const std::string& text, int maxLen, int set = BLOCK_UNTRANSLATED);

    int Length() const { return m_pos; }
    // The block's length, or 0 when it did not fit into the buffer.
    int Result() const { return m_overflow ? 0 : m_pos; }

private:
    bool Room(int n);

    std::span<uint8_t> m_buf;
    int m_pos = 0;
    bool m_overflow = false;
};

// Whole blocks of the frame.
// The request: id, 0x00, the index byte if any. Returns 2 or 3, 0 when it does not fit.
int BlockBuildRequest(std::span<uint8_t> buffer, uint8_t id, int index = BLOCK_NO_INDEX);
// The acknowledgement: 0x00, then 1 for an odd part and 0 for an even one. Returns 2.
int BlockBuildAck(std::span<uint8_t> buffer, int part);
// 2 when the block is the positive acknowledgement 0x00 0x01, else 0.
int BlockCheckAck(std::span<const uint8_t> block);
