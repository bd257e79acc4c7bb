/*
 * Converts a link request to and from its fixed 540-byte form and handles its deadline. A sender
 * fills the fields, may call SetDeadline, and sends what Serialize returns; the receiver calls
 * Parse and then PastDeadline to skip a request nobody waits for. Both directions use the same
 * offsets, so a change to one of them changes the format for sender and receiver alike.
 */
#include "LinkRequest.h"

#include <cstring>

namespace {

constexpr std::size_t OFF_CMD = 0;
constexpr std::size_t OFF_FLAGS = 1;
constexpr std::size_t OFF_SERVICE = 2;
constexpr std::size_t OFF_COM = 3;
constexpr std::size_t OFF_LPARAM = 4;
constexpr std::size_t OFF_HWND = 8;
constexpr std::size_t OFF_APP = 12;
// Each text takes 261 bytes: 12 + 261 = 273, and 273 + 261 = 534, where the two spare bytes begin.
constexpr std::size_t OFF_PARAM = 273;
constexpr std::size_t OFF_DEADLINE = 534;
constexpr std::size_t OFF_IPARAM = 536;

// Keeps the low 16 bits of the unit count, which wraps after 65536 * 64 ms, about 70 minutes.
std::uint16_t DeadlineUnits(std::chrono::steady_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(ms) / LinkRequest::DEADLINE_UNIT_MS);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    // The cast comes before the shift because a byte promoted to int could be shifted into the
    // sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

void CopyText(char (&to)[LinkRequest::TEXT_SIZE], const char* from, std::size_t max) {
    std::size_t n = 0;
    if (from)
        while (n < max && n < LinkRequest::TEXT_SIZE - 1 && from[n]) ++n;
    std::memcpy(to, from ? from : "", n);
    // Clears the whole tail, not just one terminator, because Serialize copies all 260 characters
    // and would otherwise send remains of a longer earlier text.
    std::memset(to + n, 0, LinkRequest::TEXT_SIZE - n);
}

}  // namespace

void LinkRequest::SetApp(const char* text) {
    CopyText(szApp, text, TEXT_SIZE - 1);
}

void LinkRequest::SetParam(const char* text) {
    CopyText(szParam, text, TEXT_SIZE - 1);
}

void LinkRequest::SetDeadline(std::chrono::steady_clock::time_point t) {
    bFlags |= FLAG_DEADLINE;
    wDeadline = DeadlineUnits(t);
}

bool LinkRequest::PastDeadline(std::chrono::steady_clock::time_point now) const {
    if (!(bFlags & FLAG_DEADLINE)) return false;
    // The unit of the deadline counts as past: a request accepted in time was
    // taken before the sender gave up.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(DeadlineUnits(now) - wDeadline)) >= 0;
}

std::array<std::uint8_t, LinkRequest::SIZE> LinkRequest::Serialize() const {
    std::array<std::uint8_t, SIZE> out{};  // the spare bytes are zero unless a deadline is set
    out[OFF_CMD] = bCmd;
    out[OFF_FLAGS] = bFlags;
    out[OFF_SERVICE] = bService;
    out[OFF_COM] = bCom;
    Put32(&out[OFF_LPARAM], lParam);
    Put32(&out[OFF_HWND], hWnd);
    std::memcpy(&out[OFF_APP], szApp, TEXT_SIZE - 1);  // the terminator byte stays 0
    std::memcpy(&out[OFF_PARAM], szParam, TEXT_SIZE - 1);
    if (bFlags & FLAG_DEADLINE) {
        out[OFF_DEADLINE] = static_cast<std::uint8_t>(wDeadline);
        out[OFF_DEADLINE + 1] = static_cast<std::uint8_t>(wDeadline >> 8);
    }
    Put32(&out[OFF_IPARAM], static_cast<std::uint32_t>(iParam));
    return out;
}

bool LinkRequest::Parse(const void* data, std::size_t length, LinkRequest* out) {
    if (!data || !out || length != SIZE) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Filled separately so that *out changes only on success. Only the length is checked; an
    // unknown bCmd is passed on as it came.
    LinkRequest r;
    r.bCmd = p[OFF_CMD];
    r.bFlags = p[OFF_FLAGS];
    // Without the flag the spare bytes may hold anything: they mean nothing then.
    if (r.bFlags & FLAG_DEADLINE)
        r.wDeadline = static_cast<std::uint16_t>(p[OFF_DEADLINE] | (p[OFF_DEADLINE + 1] << 8));
    r.bService = p[OFF_SERVICE];
    r.bCom = p[OFF_COM];
    r.lParam = Get32(p + OFF_LPARAM);
    r.hWnd = Get32(p + OFF_HWND);
    // memchr-bounded: the texts need not be terminated in what arrived.
    char app[TEXT_SIZE] = {};
    char param[TEXT_SIZE] = {};
    std::memcpy(app, p + OFF_APP, TEXT_SIZE - 1);
    std::memcpy(param, p + OFF_PARAM, TEXT_SIZE - 1);
    // The zeroed last byte of the local copy ends the text, and SetApp also clears whatever
    // followed an earlier terminator.
    r.SetApp(app);
    r.SetParam(param);
    r.iParam = static_cast<std::int32_t>(Get32(p + OFF_IPARAM));
    *out = r;
    return true;
}
