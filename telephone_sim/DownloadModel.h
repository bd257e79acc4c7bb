// The simulated telephone's firmware side: its identity (the version block it
// answers to a version request), a flash of 32 banks of 32768 bytes, and the
// answers to every download message. Independent of any transport: messages
// come in through OnMessage, answers go out through the sender, and delayed
// answers leave in Poll. Fault knobs make it misbehave once, as a telephone on
// a bad line would. Single thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SimLog.h"

namespace tsim {

// The telephone's identity, as its version block carries it.
struct PhoneIdentity {
    uint8_t phoneType = 0;
    uint8_t oemType = 0;
    uint8_t lcrSupport = 0;
    std::string serialNo = "123456789";
    std::string version = "V2.00";
    std::string release = "01.02.03 R1";
    uint8_t country = 1;
    std::string oemString = "Zarnu K600";
    std::array<uint8_t, 4> dbVersion{0, 0, 0, 1};
};

// 10 01 and the fields; texts cut to 9, 9, 17 and 32 bytes.
std::vector<uint8_t> BuildVersionBlock(const PhoneIdentity& id);

struct DownloadFault {
    enum Kind {
        DropReply,    // the count-th answer from now is not sent
        NakFrame,     // the count-th data frame from now is answered NAK and not written
        BadChecksum,  // the next checksum answer is wrong (once)
        Reject,       // the next download request is refused
        Error,        // the next message is answered with ERROR and the code
        DropLink,     // the link ends after the count-th data frame from now (not answered)
        LateAck,      // the next frame's ACK goes out ms late
    };
    Kind kind = DropReply;
    int count = 1;
    int ms = 0;
    uint8_t code = 0;
};

// "drop-reply [n]", "nak-frame [n]", "bad-checksum", "reject", "error <code>",
// "drop-link <k>", "late-ack <ms>". False for anything else.
bool ParseDownloadFault(const std::string& text, DownloadFault* fault);
// The names ParseDownloadFault knows, for help texts.
const char* DownloadFaultNames();

class DownloadModel {
public:
    static constexpr int kBanks = 32;
    static constexpr int kBankSize = 32768;
    static constexpr int kFrameSize = 116;

    using Sender = std::function<void(const uint8_t* data, size_t len)>;
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    // Answers go to send; disconnect ends the link from the telephone's side.
    // log may be null. Without a clock the steady clock is used.
    DownloadModel(Sender send, std::function<void()> disconnect, SimLog* log = nullptr, Clock clock = {});

    // One block from the program.
    void OnMessage(const uint8_t* data, size_t len);
    // The link came up or went away: the download in progress is forgotten
    // (flash and identity stay).
    void OnLinkChange();
    // Sends the delayed answers that are due.
    void Poll();
    // Milliseconds until the next delayed answer, -1 for none.
    int DueInMs() const;

    void Inject(const DownloadFault& fault) { m_faults.push_back(fault); }

    void SetIdentity(const PhoneIdentity& id);
    // The version block the telephone answers (the last version write's once one came).
    const std::vector<uint8_t>& VersionBlock() const { return m_versionBlock; }
    void SetEraseSteps(int n) { m_eraseSteps = n; }

    const std::vector<uint8_t>& Flash() const { return m_flash; }
    // The 16-bit sum of a bank's bytes, as the checksum answer carries it.
    uint16_t BankChecksum(int bank) const;
    // Writes the 32 banks (1 MB) to a file; false when it cannot.
    bool SaveFlash(const std::string& path) const;

    // What happened, for tests and the log.
    struct Counters {
        unsigned requests = 0, framesWritten = 0, framesRepeated = 0, naks = 0, checksums = 0, erases = 0,
                 versionWrites = 0, completed = 0;
    };
    const Counters& Count() const { return m_count; }
    const std::string& DisplayText() const { return m_display; }
    // Called after every completed download (END answered OK).
    std::function<void()> onCompleted;

private:
    enum class Phase { Idle, Confirmed, Erasing, Receiving };

    void Reply(std::vector<uint8_t> bytes, int delayMs = 0);
    void Nak();
    bool TakeFault(DownloadFault::Kind kind, DownloadFault* out = nullptr);
    bool CountDown(DownloadFault::Kind kind);
    void OnRequest(const uint8_t* data, size_t len);
    void OnAck();
    void OnFrame(const uint8_t* data, size_t len);
    void OnVersionWrite(const uint8_t* data, size_t len);
    void Erase(int firstBank, int banks);

    Sender m_send;
    std::function<void()> m_disconnect;
    SimLog* m_log;
    Clock m_clock;

    std::vector<uint8_t> m_versionBlock;
    std::vector<uint8_t> m_flash;
    Phase m_phase = Phase::Idle;
    int m_eraseSteps = 4;
    int m_eraseDone = 0;
    std::array<int, kBanks> m_nextFrame{};  // where the next frame of each bank goes
    int m_lastBank = -1;
    int m_lastSequence = -1;
    std::string m_display;

    std::deque<DownloadFault> m_faults;
    struct Delayed {
        int64_t due;
        std::vector<uint8_t> bytes;
    };
    std::deque<Delayed> m_delayed;
    Counters m_count;
};

}  // namespace tsim
