/*
 * Plays the telephone's end of a firmware download. The first byte of a message picks the branch
 * in OnMessage, which may change the phase, the flash or the version block and answers through
 * Reply. Frames are taken only after a confirmed request and a series of ACKs that step through
 * the erase. Answers leave at once or wait in one queue that Poll empties, so the owner must keep
 * calling Poll. Injected faults wait in a list until the point where each applies.
 */
#include "DownloadModel.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace tsim {

namespace {

enum : uint8_t {
    DOWNLOAD_REQ = 0x00,
    REJECT = 0x01,
    CONF = 0x02,
    GO = 0x03,
    FRAME = 0x04,
    ACK = 0x05,
    NAK = 0x06,
    END = 0x07,
    OK = 0x08,
    ERROR = 0x09,
    VERSION = 0x10,
    PROGRESS = 0x11,
    CHKS_REQ = 0x12,
    CHKS_RESP = 0x13,
    DISPLAY = 0x14,
    ERASE = 0x15,
    KEEPALIVE = 0xFF,
};

// Writes one length byte and then the text without a terminator; max must stay below 256 to fit
// that byte.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t max) {
    const size_t n = std::min(text.size(), max);
    out.push_back(uint8_t(n));
    out.insert(out.end(), text.begin(), text.begin() + long(n));
}

// Walks a version block (10 01 ...) and says whether it is well formed and
// exactly len bytes long.
bool WellFormedVersionBlock(const uint8_t* p, size_t len) {
    // i is the next unread byte. A text length that points past the end is caught by the following
    // length test before anything is read there. The shortest block, with four empty texts, has 5
    // + 3 + 2 + 1 + 5 = 16 bytes; the longest has 83.
    size_t i = 5;
    if (len < 5 || p[0] != VERSION || p[1] != 0x01 || p[4] > 1) return false;
    for (size_t max : {9u, 9u, 17u}) {
        if (i >= len || p[i] > max) return false;
        i += 1 + p[i];
    }
    if (i + 2 > len || p[i] != 0x01) return false;
    i += 2;
    if (i >= len || p[i] > 32) return false;
    i += 1 + p[i];
    return i + 5 == len && p[i] == 0x04;
}

}  // namespace

std::vector<uint8_t> BuildVersionBlock(const PhoneIdentity& id) {
    std::vector<uint8_t> b{VERSION, 0x01, id.phoneType, id.oemType, id.lcrSupport};
    PutText(b, id.serialNo, 9);
    PutText(b, id.version, 9);
    PutText(b, id.release, 17);
    b.push_back(0x01);
    b.push_back(id.country);
    PutText(b, id.oemString, 32);
    b.push_back(0x04);
    b.insert(b.end(), id.dbVersion.begin(), id.dbVersion.end());
    return b;
}

bool ParseDownloadFault(const std::string& text, DownloadFault* f) {
    std::istringstream in(text);
    std::string kind;
    in >> kind;
    // Built in a local copy, so *f stays untouched when the text is refused.
    DownloadFault out;
    int n = 0;
    if (kind == "drop-reply" || kind == "nak-frame") {
        out.kind = kind == "drop-reply" ? DownloadFault::DropReply : DownloadFault::NakFrame;
        if (in >> n) out.count = n;
    } else if (kind == "bad-checksum") {
        out.kind = DownloadFault::BadChecksum;
    } else if (kind == "reject") {
        out.kind = DownloadFault::Reject;
    } else if (kind == "error") {
        out.kind = DownloadFault::Error;
        if (!(in >> n) || n < 0 || n > 255) return false;
        out.code = uint8_t(n);
    } else if (kind == "drop-link") {
        out.kind = DownloadFault::DropLink;
        if (!(in >> n)) return false;
        out.count = n;
    } else if (kind == "late-ack") {
        out.kind = DownloadFault::LateAck;
        if (!(in >> n)) return false;
        out.ms = n;
    } else {
        return false;
    }
    // A count of 1 means the very next event, so 0 has no meaning and is refused.
    if (out.count < 1 || out.ms < 0) return false;
    *f = out;
    return true;
}

const char* DownloadFaultNames() {
    return "drop-reply [n], nak-frame [n], bad-checksum, reject, error <code>, drop-link <k>, late-ack <ms>";
}

DownloadModel::DownloadModel(Sender send, std::function<void()> disconnect, SimLog* log, Clock clock)
    : m_send(std::move(send)),
      m_disconnect(std::move(disconnect)),
      m_log(log),
      m_clock(std::move(clock)),
      m_flash(size_t(kBanks) * kBankSize, 0xFF) {
    // A steady clock, so that setting the system time cannot move the due times of waiting
    // answers.
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    SetIdentity(PhoneIdentity());
}

void DownloadModel::SetIdentity(const PhoneIdentity& id) {
    m_versionBlock = BuildVersionBlock(id);
}

// Waiting answers are cleared because they belong to the old link and must not reach the next one.
// m_nextFrame may stay, since frames need a new request first and its first ACK erases every bank.
void DownloadModel::OnLinkChange() {
    m_phase = Phase::Idle;
    m_lastBank = m_lastSequence = -1;
    m_delayed.clear();
}

// Uses up the oldest fault of this kind; further ones of the same kind stay for later events.
bool DownloadModel::TakeFault(DownloadFault::Kind kind, DownloadFault* out) {
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const auto& f) { return f.kind == kind; });
    if (it == m_faults.end()) return false;
    if (out) *out = *it;
    m_faults.erase(it);
    return true;
}

// Each call counts as one event for the oldest fault of this kind. With count 3, two calls return
// false and the third removes the fault and returns true.
bool DownloadModel::CountDown(DownloadFault::Kind kind) {
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const auto& f) { return f.kind == kind; });
    if (it == m_faults.end() || --it->count > 0) return false;
    m_faults.erase(it);
    return true;
}

void DownloadModel::Reply(std::vector<uint8_t> bytes, int delayMs) {
    // Counted when the answer is made, not when it leaves, so a delayed answer counts here too.
    if (CountDown(DownloadFault::DropReply)) {
        if (m_log) m_log->Line("DWL answer dropped (fault)", bytes.data(), bytes.size());
        return;
    }
    if (delayMs > 0 || !m_delayed.empty()) {
        // While one answer waits, later ones queue behind it to keep their order. If an answer is
        // due at 1500 and another without delay comes at 1200, the second also gets 1500.
        int64_t due = m_clock() + delayMs;
        if (!m_delayed.empty()) due = std::max(due, m_delayed.back().due);
        m_delayed.push_back({due, std::move(bytes)});
        return;
    }
    m_send(bytes.data(), bytes.size());
}

void DownloadModel::Poll() {
    const int64_t now = m_clock();
    while (!m_delayed.empty() && m_delayed.front().due <= now) {
        // The bytes are moved out first, because pop_front destroys the entry that holds them.
        const std::vector<uint8_t> bytes = std::move(m_delayed.front().bytes);
        m_delayed.pop_front();
        m_send(bytes.data(), bytes.size());
    }
}

int DownloadModel::DueInMs() const {
    if (m_delayed.empty()) return -1;
    return int(std::max<int64_t>(0, m_delayed.front().due - m_clock()));
}

void DownloadModel::Nak() {
    ++m_count.naks;
    Reply({NAK});
}

uint16_t DownloadModel::BankChecksum(int bank) const {
    if (bank < 0 || bank >= kBanks) return 0;
    // The sum fits in 32 bits and is cut to 16 at the end. An erased bank gives 32768 * 255 =
    // 8355840, which leaves 0x8000.
    unsigned sum = 0;
    const uint8_t* p = m_flash.data() + size_t(bank) * kBankSize;
    for (int i = 0; i < kBankSize; ++i) sum += p[i];
    return uint16_t(sum);
}

bool DownloadModel::SaveFlash(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_flash.data()), std::streamsize(m_flash.size()));
    // Flushing before the test brings out write errors that the stream's buffer would still hide;
    // a failed open also ends up here as false.
    return bool(out.flush());
}

void DownloadModel::Erase(int firstBank, int banks) {
    std::fill_n(m_flash.begin() + long(firstBank) * kBankSize, size_t(banks) * kBankSize, 0xFF);
    for (int b = firstBank; b < firstBank + banks; ++b) m_nextFrame[size_t(b)] = 0;
    // Without this, a first frame after the erase that has the same bank and sequence as the last
    // one would pass for a repeat and not be written.
    m_lastBank = m_lastSequence = -1;
}

void DownloadModel::OnMessage(const uint8_t* data, size_t len) {
    if (len == 0) {
        if (m_log) m_log->Line("DWL empty block ignored");
        return;
    }
    const uint8_t code = data[0];
    // Tested before the error fault, so that a keep-alive does not use it up.
    if (code == KEEPALIVE && len == 1) return;
    DownloadFault f;
    if (TakeFault(DownloadFault::Error, &f)) {
        Reply({ERROR, f.code});
        return;
    }
    switch (code) {
        case VERSION:
            if (len == 2 && data[1] == 0x00)
                Reply(m_versionBlock);
            else if (len >= 2 && data[1] == 0x01)
                OnVersionWrite(data, len);
            else
                Nak();
            return;
        case DOWNLOAD_REQ:
            OnRequest(data, len);
            return;
        case ACK:
            if (len == 1) OnAck();
            return;
        case FRAME:
            OnFrame(data, len);
            return;
        case DISPLAY:
            if (len < 2 || len != size_t(data[1]) + 2) return Nak();
            m_display.assign(data + 2, data + len);
            Reply({ACK});
            return;
        case CHKS_REQ: {
            if (len != 2 || data[1] >= kBanks) return Nak();
            ++m_count.checksums;
            uint16_t sum = BankChecksum(data[1]);
            if (TakeFault(DownloadFault::BadChecksum)) sum = uint16_t(sum + 1);
            Reply({CHKS_RESP, uint8_t(sum >> 8), uint8_t(sum)});
            return;
        }
        case ERASE:
            // The byte names a pair of banks: 5 erases banks 10 and 11, and 15 is the highest
            // allowed.
            if (len != 2 || data[1] >= kBanks / 2 || m_phase != Phase::Receiving) return Nak();
            ++m_count.erases;
            Erase(2 * data[1], 2);
            Reply({GO});
            return;
        case END:
            if (len != 1) return Nak();
            // Leaving the receiving phase makes further frames and erases get a NAK until a new
            // request has been confirmed and acknowledged.
            m_phase = Phase::Idle;
            ++m_count.completed;
            Reply({OK});
            if (m_log) m_log->Line("DWL download complete");
            if (onCompleted) onCompleted();
            return;
        default:
            Nak();
    }
}

void DownloadModel::OnRequest(const uint8_t* data, size_t len) {
    // 00, N, N banks, 04, four database-version bytes.
    const size_t n = len >= 2 ? data[1] : 0;
    // The length is settled before data[2 + n] is read. Two banks make 2 + 2 + 1 + 4 = 9 bytes,
    // which is n + 7. The bank numbers are only range-checked, not stored.
    if (len < 7 || len != n + 7 || data[2 + n] != 0x04 ||
        std::any_of(data + 2, data + 2 + n, [](uint8_t b) { return b >= kBanks; }))
        return Nak();
    ++m_count.requests;
    if (TakeFault(DownloadFault::Reject)) {
        Reply({REJECT});
        return;
    }
    m_phase = Phase::Confirmed;
    Reply({CONF});
}

// The peer's ACKs drive the erase. With 4 steps the first ACK brings PROGRESS 4, the next four
// bring PROGRESS 1 to 4, and the sixth brings GO. In the other phases an ACK gets no answer.
void DownloadModel::OnAck() {
    if (m_phase == Phase::Confirmed) {
        // The whole flash is erased in steps; the first step says how many follow.
        Erase(0, kBanks);
        m_phase = Phase::Erasing;
        m_eraseDone = 0;
        Reply({PROGRESS, uint8_t(m_eraseSteps)});
    } else if (m_phase == Phase::Erasing) {
        if (m_eraseDone < m_eraseSteps) {
            ++m_eraseDone;
            Reply({PROGRESS, uint8_t(m_eraseDone)});
        } else {
            m_phase = Phase::Receiving;
            Reply({GO});
        }
    }
}

void DownloadModel::OnFrame(const uint8_t* data, size_t len) {
    // A malformed or untimely frame is refused before the fault counters, so only valid frames
    // count towards drop-link and nak-frame.
    if (m_phase != Phase::Receiving || len < 4 || len != size_t(data[3]) + 4 || data[3] > kFrameSize ||
        data[1] >= kBanks)
        return Nak();
    if (CountDown(DownloadFault::DropLink)) {
        if (m_log) m_log->Line("DWL link dropped (fault)");
        m_disconnect();
        return;
    }
    // The last bank and sequence are left alone here, so the peer's repeat is taken as a new frame
    // and written.
    if (CountDown(DownloadFault::NakFrame)) return Nak();
    const int bank = data[1], sequence = data[2];
    DownloadFault late;
    const int delay = TakeFault(DownloadFault::LateAck, &late) ? late.ms : 0;
    if (bank == m_lastBank && sequence == m_lastSequence) {
        ++m_count.framesRepeated;  // its first sending was written; the ACK was lost
        Reply({ACK}, delay);
        return;
    }
    // The position comes from the number of frames already written to the bank; the sequence byte
    // only serves to detect repeats. A short frame still takes a whole 116-byte slot. After 282
    // full frames the offset is 32712, so the next frame may carry at most 56 bytes.
    const size_t offset = size_t(m_nextFrame[size_t(bank)]) * kFrameSize;
    if (offset + data[3] > size_t(kBankSize)) return Nak();
    // Flash programming only clears bits; a frame written without an erase shows.
    uint8_t* p = m_flash.data() + size_t(bank) * kBankSize + offset;
    for (size_t i = 0; i < data[3]; ++i) p[i] &= data[4 + i];
    ++m_nextFrame[size_t(bank)];
    m_lastBank = bank;
    m_lastSequence = sequence;
    ++m_count.framesWritten;
    Reply({ACK}, delay);
}

void DownloadModel::OnVersionWrite(const uint8_t* data, size_t len) {
    if (!WellFormedVersionBlock(data, len)) return Nak();
    ++m_count.versionWrites;
    // Kept byte for byte, so the next version request returns exactly what was written.
    m_versionBlock.assign(data, data + len);
    Reply({ACK});
}

}  // namespace tsim
