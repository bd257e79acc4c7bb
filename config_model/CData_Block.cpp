/*
 * Reads and writes the telephone's blocks through a position that moves forward field by field.
 * Each access first checks the space left, and a failure sets a flag that nothing here clears, so
 * callers can run many accesses and ask for the result once. The free functions at the end build
 * requests and build or recognise acknowledgements.
 */
#include "CData_Block.h"

#include <algorithm>
#include <cstring>

#include "CData_CharSet.h"

// Running out of data sets both flags; a wrong header or an unexpected value sets only m_failed,
// which keeps the two cases apart.
bool CBlockReader::Need(int n) {
    if (n < 0 || Remaining() < n) {
        m_missing = m_failed = true;
        return false;
    }
    return true;
}

bool CBlockReader::Header(uint8_t id, int index) {
    int n = index == BLOCK_NO_INDEX ? 2 : 3;
    // The size is tested first so the bytes after it can be read. The index is cut to eight bits
    // as in the writer, so 255 matches 0xFF.
    if (int(m_block.size()) < n || m_block[0] != id || m_block[1] != BLOCK_KIND_DATA ||
        (n == 3 && m_block[2] != uint8_t(index))) {
        m_failed = true;
        return false;
    }
    m_pos = n;
    return true;
}

bool CBlockReader::Byte(int& out) {
    if (!Need(1)) return false;
    out = m_block[m_pos++];
    return true;
}

bool CBlockReader::Byte(uint8_t& out) {
    if (!Need(1)) return false;
    out = m_block[m_pos++];
    return true;
}

bool CBlockReader::Expect(uint8_t v) {
    if (!Need(1)) return false;
    if (m_block[m_pos] != v) {
        m_failed = true;
        return false;
    }
    ++m_pos;
    return true;
}

bool CBlockReader::U32(uint32_t& out) {
    if (!Need(4)) return false;
    const uint8_t* p = m_block.data() + m_pos;
    // Most significant byte first: 00 00 01 02 gives 258. Widening before the shift keeps a high
    // first byte out of the sign bit of an int.
    out = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    m_pos += 4;
    return true;
}

bool CBlockReader::Bytes(uint8_t* out, int n) {
    if (!Need(n)) return false;
    if (n > 0) std::memcpy(out, m_block.data() + m_pos, size_t(n));
    m_pos += n;
    return true;
}

bool CBlockReader::Skip(int n) {
    if (!Need(n)) return false;
    m_pos += n;
    return true;
}

bool CBlockReader::Text(std::string& out, int maxLen, int set) {
    if (!Need(1)) return false;
    // A length above maxLen is cut to it, and only the bytes taken are consumed. The result is at
    // most 255, so it fits the local array.
    int len = std::min<int>(m_block[m_pos], std::max(maxLen, 0));
    if (!Need(1 + len)) return false;
    uint8_t bytes[256];
    std::memcpy(bytes, m_block.data() + m_pos + 1, size_t(len));
    if (set != BLOCK_UNTRANSLATED) CData_CharSet::FromPhone(bytes, len, set);
    memcpycstr(out, bytes, len);
    m_pos += 1 + len;
    return true;
}

bool CBlockReader::SkipText(int maxLen) {
    if (!Need(1)) return false;
    int len = std::min<int>(m_block[m_pos], std::max(maxLen, 0));
    return Skip(1 + len);
}

bool CBlockWriter::Room(int n) {
    // Once a write fails, later ones are refused too, even if they would fit, so no block with a
    // gap arises.
    if (m_overflow || n < 0 || int(m_buf.size()) - m_pos < n) {
        m_overflow = true;
        return false;
    }
    return true;
}

void CBlockWriter::Header(uint8_t id, uint8_t kind, int index) {
    Byte(id);
    Byte(kind);
    if (index != BLOCK_NO_INDEX) Byte(index);
}

void CBlockWriter::Byte(int v) {
    if (!Room(1)) return;
    m_buf[m_pos++] = uint8_t(v);
}

void CBlockWriter::U32(uint32_t v) {
    if (!Room(4)) return;
    for (int shift = 24; shift >= 0; shift -= 8) m_buf[m_pos++] = uint8_t(v >> shift);
}

void CBlockWriter::Bytes(const uint8_t* p, int n) {
    if (!Room(n)) return;
    if (n > 0) std::memcpy(m_buf.data() + m_pos, p, size_t(n));
    m_pos += n;
}

void CBlockWriter::Text(const std::string& text, int maxLen, int set) {
    // The length must fit its single byte, hence the cap at 255 whatever maxLen says.
    int len = int(std::min<size_t>(text.size(), size_t(std::clamp(maxLen, 0, 255))));
    if (!Room(1 + len)) return;
    m_buf[m_pos] = uint8_t(len);
    uint8_t* p = m_buf.data() + m_pos + 1;
    std::memcpy(p, text.data(), size_t(len));
    // Translates in place inside the buffer, leaving the caller's text untouched.
    if (set != BLOCK_UNTRANSLATED) CData_CharSet::ToPhone(p, len, set);
    m_pos += 1 + len;
}

int BlockBuildRequest(std::span<uint8_t> buffer, uint8_t id, int index) {
    CBlockWriter w(buffer);
    w.Header(id, BLOCK_KIND_REQUEST, index);
    return w.Result();
}

int BlockBuildAck(std::span<uint8_t> buffer, int part) {
    CBlockWriter w(buffer);
    w.Byte(0x00);
    // Only the lowest bit of part counts: 3 sends 1, and 2 sends 0.
    w.Byte((part & 1) ? 1 : 0);
    return w.Result();
}

int BlockCheckAck(std::span<const uint8_t> block) {
    // Accepts only 00 01 at the start and returns the two bytes used; 00 00 gives 0.
    return block.size() >= 2 && block[0] == 0x00 && block[1] == 0x01 ? 2 : 0;
}
