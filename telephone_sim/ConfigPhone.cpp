/*
 * Plays the telephone's side of a configuration transfer. SelectProfile fills m_data with
 * recognisable records, and OnBlock then takes the received blocks one by one. It applies the
 * faults armed by SetFault and leaves the real work to Answer, which finds the record through
 * Lookup and encodes it for a request or decodes into it for a data block. Save and Load move the
 * same m_data to and from a file.
 */
#include "ConfigPhone.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CAppData.h"
#include "CData_Types.h"

namespace tsim {

namespace {
// OEM type code -> the edition firm whose program this telephone is made for.
const char* OemName(int oemType) {
    switch (oemType) {
        case 4:
            return "GRIMOLA";
        case 6:
            return "JARDENO";
        case 7:
            return "OSKAPIR";
        // Every other code, 0 included, gets this name.
        default:
            return "ZARNU";
    }
}

// Turns a phase name or a hexadecimal number into a block id, so "key" and "80" both give 0x80.
// The result is -1 for anything else, which no received byte can equal.
int PhaseId(const std::string& phase) {
    static const struct {
        const char* name;
        int id;
    } kPhases[] = {{"version", 0x10}, {"count", 0x20},      {"basic", 0x30},  {"pin", 0x18},
                   {"msnpara", 0x60}, {"dialfilter", 0x61}, {"vip", 0x62},    {"key", 0x80},
                   {"alarm", 0x63},   {"answer", 0xA0},     {"entries", 0x21}};
    for (const auto& p : kPhases)
        if (phase == p.name) return p.id;
    char* end = nullptr;
    const long v = std::strtol(phase.c_str(), &end, 16);
    // The test for an empty text is needed because strtol stops at once there and *end is then 0
    // as well.
    return !phase.empty() && *end == 0 && v >= 0 && v <= 0xFF ? int(v) : -1;
}

// The answering machine's info-text block, which only the telephone sends: the
// fields in the order the record decodes them.
int BuildInfoText(const CData_AnsMaschInfoText& t, std::span<uint8_t> buffer) {
    CBlockWriter w(buffer);
    w.Header(CData_AnsMaschInfoText::BLOCK_ID, BLOCK_KIND_DATA);
    for (int a : t.Announce) w.Byte(a);
    w.Byte(t.EndText);
    w.Byte(t.FullAbText);
    for (int i : t.InfoText) w.Byte(i);
    // The length of the block. The caller takes 0 as a failure.
    return w.Result();
}

// Distinct contents, so that a receive shows which record came from where.
void FillConfiguration(CData_All& d, int entries) {
    CData_AllCfg& c = d.m_AllCfg;
    c.m_Basic.DialPre = "0";
    c.m_Basic.ParkCode = "77";
    c.m_Basic.LoudBox = 5;
    c.m_Basic.DialLen = 3;
    c.m_Basic.PayMult = "0,12";
    c.m_AnsMaschInfoText.Announce[1] = 1;
    c.m_AnsMaschInfoText.InfoText[2] = 1;
    for (int i = 0; i < CData_AllCfg::MSNPARAS; ++i) {
        c.m_MsnPara[i].Msn = std::to_string(4711000 + i);
        c.m_MsnPara[i].Loud = i % 7;
    }
    for (int i = 0; i < CData_AllCfg::DIALFILTERS; ++i) c.m_DialFilter[i].Msn = std::to_string(190 + i);
    for (int i = 0; i < CData_AllCfg::DIALVIPS; ++i) {
        c.m_DialVip[i].Msn = std::to_string(55500 + i);
        c.m_DialVip[i].Name = "Vip " + std::to_string(i);
    }
    for (int i = 0; i < CData_AllCfg::KEYS; ++i) c.m_Key[i].DialKeyMsn = std::to_string(300 + i);
    for (int i = 0; i < CData_AllCfg::ALARMCALLS; ++i) {
        c.m_AlarmCall[i].Hour = 6 + i;
        c.m_AlarmCall[i].Minute = 15;
    }
    // Stops at the capacity of the phone book, however many entries are asked for.
    for (int i = 0; i < entries && i < int(CData_AllDialName::CAPACITY); ++i) {
        auto* e = new CData_DialName;
        // The index is set before Insert, as requests later find the entry by it. Entry 5 becomes
        // "Teilnehmer 005" with number 30100185 and loudness 5.
        e->SetIndex(i);
        char name[24];
        std::snprintf(name, sizeof name, "Teilnehmer %03d", i);
        e->Name = name;
        e->MsnExt = std::to_string(30100000 + i * 37);
        e->Loud = i % 7;
        // The list owns the entry once Insert succeeds. After a refusal it still belongs to this
        // function.
        if (!d.m_AllDialName.Lst().Insert(e)) delete e;
    }
}
}  // namespace

const std::vector<ConfigProfile>& ConfigProfiles() {
    // The third value is the code OemName reads, so the 4 in the last row selects GRIMOLA.
    static const std::vector<ConfigProfile> kProfiles = {
        {"k600-150", 0, 0, "GER", "1.50", 0, "K600 1.50: six basic blocks, 14 keys, no gated blocks"},
        {"k610-200", 1, 0, "GER", "2.00", 0, "K610 2.00: unit name, alarm calls, answering machine"},
        {"kv610-210", 17, 0, "GER", "2.10", 0, "KV610 2.10: unit name and SMS service number"},
        {"k600-r900", 0, 0, "GER", "1.50", 1, "K600 1.50 with an R900: 62 keys"},
        {"kv600-200-grimola", 16, 4, "GER", "2.00", 0, "KV600 2.00 of the edition firm GRIMOLA"},
    };
    return kProfiles;
}

ConfigPhone::ConfigPhone() {
    SelectProfile("k600-150");
}

// Replaces all records with those of the named profile. Armed reply faults and the counters stay
// as they are, but a type, oem or version set through SetFault is overwritten, as it lives in
// m_data.
bool ConfigPhone::SelectProfile(const std::string& name, int phoneBookEntries, bool setProperties) {
    const ConfigProfile* profile = nullptr;
    for (const auto& p : ConfigProfiles())
        if (name == p.name) profile = &p;
    // An unknown name returns before anything has changed.
    if (!profile) return false;
    // These values go to the program's shared application data, not to the telephone. With false
    // only the telephone changes.
    if (setProperties) {
        CAppData& app = AppData();
        app.m_strOem = OemName(profile->oemType);
        app.m_strCountry = profile->country;
        VersionToNumber(app.m_nVersion, profile->version);
        app.DerivatToProperties(profile->phoneType);
    }
    m_data = CData_All();
    // Empties the book explicitly, so that the new entries start from an empty list.
    m_data.m_AllDialName.Lst().DeleteFrom(0);
    CData_Version& v = m_data.m_Version;
    v.PhoneType = profile->phoneType;
    v.OemType = profile->oemType;
    StrToCountry(v.Country, profile->country);
    v.Version = profile->version;
    v.Release = "01.02.03";
    v.SerialNo = "12345678";
    v.OemString = "Systemtelefon";
    m_data.m_AllCfg.m_Basic.R900 = profile->r900;
    FillConfiguration(m_data, phoneBookEntries);
    // Counted after filling, because the capacity or a refused insert can leave fewer entries than
    // were asked for.
    m_data.m_AllDialName.m_DialNameBasic.Count = int(m_data.m_AllDialName.GetCount());
    m_profile = name;
    return true;
}

// Takes a word and an optional argument, such as "nak 3" or "hangup-at key". False means an
// unknown word or an unsuitable argument, and nothing is changed then.
bool ConfigPhone::SetFault(const std::string& text) {
    std::istringstream in(text);
    std::string what, arg;
    in >> what;
    const bool hasArg = bool(in >> arg);
    char* end = nullptr;
    // Without an argument the value is 1, so a plain "nak" refuses one block.
    const long value = hasArg ? std::strtol(arg.c_str(), &end, 10) : 1;
    const bool number = !hasArg || (!arg.empty() && *end == 0 && value >= INT_MIN && value <= INT_MAX);
    // A text that is no number becomes -1, which fails the range checks of drop-reply and nak.
    const int n = number ? int(value) : -1;
    if (what == "drop-reply" && n > 0) {
        m_dropIn = n;
    } else if (what == "nak" && n >= 0) {
        m_nakCount = n;
    } else if (what == "wrong-length") {
        m_wrongLength = true;
    } else if (what == "reject-pin") {
        m_rejectPin = true;
    } else if (what == "hangup-at" && hasArg && PhaseId(arg) >= 0) {
        m_hangupId = PhaseId(arg);
    } else if (what == "type" && hasArg && number) {
        m_data.m_Version.PhoneType = n;
    } else if (what == "oem" && hasArg && number) {
        m_data.m_Version.OemType = n;
    } else if (what == "version" && hasArg) {
        m_data.m_Version.Version = arg;
    } else if (what == "clear") {
        // Disarms the reply faults only. Type, oem and version were written into the records and
        // keep their values.
        m_dropIn = m_nakCount = 0;
        m_wrongLength = m_rejectPin = false;
        m_hangupId = -1;
    } else {
        return false;
    }
    return true;
}

// Finds the record for a block id and, where there are several, for the index. Null means that the
// telephone does not know the block, which Answer turns into a refusal. The pointer leads into
// m_data, so decoding through it changes the telephone at once.
CData* ConfigPhone::Lookup(uint8_t id, int index, int& part) {
    CData_AllCfg& c = m_data.m_AllCfg;
    part = 0;
    auto element = [&](auto& array) -> CData* {
        for (auto& r : array)
            if (uint8_t(r.GetIndex()) == uint8_t(index)) return &r;
        return nullptr;
    };
    // The basic record is spread over several blocks, and part tells MoveBlock which of them is
    // meant. For all other records it stays 0.
    for (int p = 0; p < int(std::size(CData_Basic::BLOCK_IDS)); ++p) {
        if (CData_Basic::BLOCK_IDS[p] == id) {
            part = p;
            return &c.m_Basic;
        }
    }
    switch (id) {
        case CData_Version::BLOCK_ID:
            return &m_data.m_Version;
        case CData_DialNameBasic::BLOCK_ID:
            return &m_data.m_AllDialName.m_DialNameBasic;
        case CData_MsnPara::BLOCK_ID:
            return element(c.m_MsnPara);
        case CData_DialFilter::BLOCK_ID:
            return element(c.m_DialFilter);
        case CData_DialVip::BLOCK_ID:
            return element(c.m_DialVip);
        case CData_Key::BLOCK_ID:
            return element(c.m_Key);
        case CData_AlarmCall::BLOCK_ID:
            return element(c.m_AlarmCall);
        case CData_AnswerMaschine::BLOCK_ID:
            return &c.m_AnswerMaschine;
        case CData_AnsMaschPerMsn::BLOCK_ID:
            return element(c.m_AnsMaschPerMsn);
        case CData_AnsMaschTimeType::BLOCK_ID:
            return element(c.m_AnsMaschTimeType);
        case CData_AnsMaschInfoText::BLOCK_ID:
            return &c.m_AnsMaschInfoText;
        default:
            return nullptr;
    }
}

ConfigPhone::Reply ConfigPhone::Nak() {
    // Armed and genuine refusals are both counted, as both come through here. The last byte is
    // what differs from the positive reply 00 01.
    ++m_count.naks;
    return {Reply::Send, {0x00, 0x00}};
}

// Handles one received block and says what goes back. The faults act in a fixed order: hang up,
// refuse, spoil the length, drop.
ConfigPhone::Reply ConfigPhone::OnBlock(const uint8_t* data, size_t len) {
    // Recorded before any fault acts, so the list also holds blocks that were refused or never
    // answered.
    m_received.emplace_back(data, data + len);
    if (len >= 1 && int(data[0]) == m_hangupId) {
        // Disarmed first, so the same block gets through after a reconnection.
        m_hangupId = -1;
        return {Reply::Disconnect, {}};
    }
    Reply r;
    if (m_nakCount > 0) {
        // The block does not reach Answer, so an armed refusal leaves the records untouched.
        --m_nakCount;
        r = Nak();
    } else {
        r = Answer(data, len);
    }
    if (r.kind == Reply::Send && m_wrongLength) {
        m_wrongLength = false;
        // One byte too many makes the length wrong. It works on a refusal too, which then has
        // three bytes.
        r.block.push_back(0x00);
    }
    // Only replies count down. With 2 the first reply goes out (2 to 1) and the second is dropped
    // (1 to 0). Answer has already run by then, so a data block has taken effect although the
    // sender hears nothing.
    if (r.kind == Reply::Send && m_dropIn > 0 && --m_dropIn == 0) {
        ++m_count.dropped;
        return {Reply::None, {}};
    }
    return r;
}

ConfigPhone::Reply ConfigPhone::Answer(const uint8_t* data, size_t len) {
    // A block needs at least its id and its kind.
    if (len < 2) return Nak();
    std::vector<uint8_t> block(data, data + len);  // the records decode from a buffer of their own
    const uint8_t id = data[0];
    const uint8_t kind = data[1];
    // The PIN is only compared and never stored, so it is dealt with before the search for a
    // record.
    if (id == CData_Basic::BLOCK_ID_PIN && kind == BLOCK_KIND_DATA) {
        ++m_count.dataBlocks;
        CBlockReader reader(std::span<const uint8_t>(data, len));
        std::string pin;
        // The reader must end exactly at the block's length, so extra bytes after the PIN are
        // refused.
        const bool ok = reader.Header(id) && reader.Text(pin, CData_Basic::PIN_LEN) && reader.Result() == int(len);
        if (!ok || m_rejectPin || pin != m_pin) return Nak();
        return {Reply::Send, {0x00, 0x01}};
    }
    // Blocks of records that exist only once may have no third byte; the 0 is not used for them.
    const int index = len >= 3 ? data[2] : 0;
    std::vector<uint8_t> out(BLOCK_SIZE);
    if (id == CData_DialName::BLOCK_ID) {
        CData_AllDialName& book = m_data.m_AllDialName;
        if (kind == BLOCK_KIND_REQUEST && len == 3) {
            ++m_count.requests;
            CData_DialName empty;
            empty.SetIndex(index);
            // A free index is not an error: the reply is an empty entry that carries the index
            // asked for.
            CData* entry = book.Lst().Find(index);
            const int n = (entry ? entry : &empty)->MoveBlock(DATADIR_DATA, out, 0);
            // The buffer has the full block size and is cut to the bytes written. If none were,
            // the reply is a refusal.
            out.resize(size_t(n));
            return n ? Reply{Reply::Send, out} : Nak();
        }
        if (kind == BLOCK_KIND_DATA && len >= 3) {
            ++m_count.dataBlocks;
            auto* entry = new CData_DialName;
            entry->SetIndex(index);
            // Decoding must use up the whole block before the entry goes into the list. If either
            // step fails, the entry still belongs to this function.
            if (entry->MoveBlock(DATADIR_DECODE, block, 0) != int(len) || !book.Lst().Insert(entry)) {
                delete entry;
                return Nak();
            }
            return {Reply::Send, {0x00, 0x01}};
        }
        return Nak();
    }
    int part = 0;
    CData* record = Lookup(id, index, part);
    if (!record) return Nak();
    if (kind == BLOCK_KIND_REQUEST) {
        ++m_count.requests;
        // The count is renewed on each request, because entries received since then have changed
        // the list.
        if (id == CData_DialNameBasic::BLOCK_ID)
            m_data.m_AllDialName.m_DialNameBasic.Count = int(m_data.m_AllDialName.GetCount());
        const int n = id == CData_AnsMaschInfoText::BLOCK_ID ? BuildInfoText(m_data.m_AllCfg.m_AnsMaschInfoText, out)
                                                             : record->MoveBlock(DATADIR_DATA, out, part);
        out.resize(size_t(n));
        return n ? Reply{Reply::Send, out} : Nak();
    }
    if (kind != BLOCK_KIND_DATA) return Nak();
    ++m_count.dataBlocks;
    // A block that is longer or shorter than its record is refused.
    if (record->MoveBlock(DATADIR_DECODE, block, part) != int(len)) return Nak();
    // A new phone book starts with its count.
    if (id == CData_DialNameBasic::BLOCK_ID) m_data.m_AllDialName.Lst().DeleteFrom(0);
    return {Reply::Send, {0x00, 0x01}};
}

bool ConfigPhone::Save(const std::string& path) {
    // The file name is set on the class, not on m_data, and has to be in place before MoveFile
    // runs.
    if (!CData::SetFileName(path.c_str())) return false;
    return m_data.MoveFile(MOVEFILE_WRITE, 0) == 1;
}

bool ConfigPhone::Load(const std::string& path) {
    if (!CData::SetFileName(path.c_str())) return false;
    // Reads into a separate object, so a failed read leaves the telephone's records as they were.
    CData_All loaded;
    if (loaded.MoveFile(MOVEFILE_READ, 0) != 1) return false;
    m_data = loaded;
    return true;
}

}  // namespace tsim
