// The configuration side of the simulated telephone (services 1 and 2): it
// holds one telephone's whole configuration and phone book, answers every
// request with the record's data block, stores every data block sent to it
// and acknowledges it, checks the PIN of block 0x18, and can file what it
// holds. The block layouts are the records' own. Faults can be set to test
// the peer's repeats and failures. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CData_All.h"

namespace tsim {

struct ConfigProfile {
    const char* name;
    int phoneType;
    int oemType;
    const char* country;
    const char* version;
    int r900;
    const char* about;
};
// "k600-150", "k610-200", "kv610-210", "k600-r900", ...
const std::vector<ConfigProfile>& ConfigProfiles();

class ConfigPhone {
public:
    struct Reply {
        enum Kind { Send, None, Disconnect } kind = None;
        std::vector<uint8_t> block;
    };

    ConfigPhone();

    // A fresh configuration of that telephone, with entries in its phone book;
    // false for an unknown name. With setProperties the program's edition
    // properties follow the telephone, so the records lay out their blocks as
    // this telephone does (the simulated telephone as a program of its own).
    bool SelectProfile(const std::string& name, int phoneBookEntries = 5, bool setProperties = false);
    const std::string& Profile() const { return m_profile; }
    CData_All& Data() { return m_data; }
    const std::string& Pin() const { return m_pin; }

    // The answer to one block received on the configuration or phone-book service.
    Reply OnBlock(const uint8_t* data, size_t len);

    // "drop-reply K" (the K-th reply from now is not sent), "nak K" (the next K
    // blocks are answered with a negative acknowledgement), "wrong-length" (the
    // next reply carries one byte too many), "reject-pin", "hangup-at PHASE"
    // (instead of answering the first block of the phase: version, count,
    // basic, pin, msnpara, dialfilter, vip, key, alarm, answer, entries, or a
    // block id in hex), "type N", "oem N", "version TEXT" (what the version
    // block says), "clear". False for anything else.
    bool SetFault(const std::string& text);

    // Files what it holds (the shared configuration file object) / reads it back.
    bool Save(const std::string& path);
    bool Load(const std::string& path);

    struct Counters {
        unsigned requests = 0, dataBlocks = 0, naks = 0, dropped = 0;
    };
    const Counters& Count() const { return m_count; }
    // Every block received, in order.
    const std::vector<std::vector<uint8_t>>& Received() const { return m_received; }

private:
    CData* Lookup(uint8_t id, int index, int& part);
    Reply Answer(const uint8_t* data, size_t len);
    Reply Nak();

    CData_All m_data;
    std::string m_profile;
    std::string m_pin = "7391";
    Counters m_count;
    std::vector<std::vector<uint8_t>> m_received;
    int m_dropIn = 0;  // the reply that many from now is dropped (1: the next)
    int m_nakCount = 0;
    bool m_wrongLength = false;
    bool m_rejectPin = false;
    int m_hangupId = -1;
};

}  // namespace tsim
