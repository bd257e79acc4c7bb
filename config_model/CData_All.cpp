/*
 * Joins the version record, the configuration part and the phone book, and directs file transfer,
 * edition limits, presets and block lookup to them. The edition flags in AppData() decide which
 * parts are filed, sorted, checked or preset; a part outside the edition is passed over. MoveFile,
 * MoveFileKavlin and MoveFilePabx work on the shared File() object, whose path has to be set
 * before they are called. Received blocks reach their record through ObjInd_From_BlockInd.
 */
#include "CData_All.h"

#include <filesystem>
#include <iterator>

#include "CAppData.h"
#include "CData_FileExRam.h"
#include "CData_Types.h"
#include "ProfileFile.h"
#include "Trace.h"

namespace {
constexpr const char* TAG = "CData_All";
constexpr int PHONETYPE_KV605 = 19;
constexpr int DIALKEYUSE_DTMF = 2;
// The service presets fill seven keys from here, indexes 7 to 13, which are the last ones a
// telephone with KEYS_BASE (14) keys has.
constexpr int PRESET_FIRST_KEY = 7;  // the key labelled 1a
constexpr size_t PARTNER_BUFFER = 100;

// Numbers of the edition firm's services that a new document proposes. They are
// the edition firm's own values, kept here as its configuration; the numbers
// below stand in until the edition firm supplies them. The DTMF strings are the
// mailbox's remote commands: PIN and "*" play, "9" deletes, "3" moves on.
constexpr const char* GVOXBOX_NUMBER = "0800330000";
struct Preset {
    const char* name;
    const char* number;
};
constexpr Preset GVOXBOX_PRESETS[] = {
    {"G-Vox-Box anw\xE4hlen", GVOXBOX_NUMBER},
    {"Nachricht abh\xF6ren", "5907*"},
    {"Nachricht l\xF6schen", "9"},
    {"n\344chste Nachricht", "3"},
};
constexpr Preset SERVICE_PRESETS[] = {
    {"Auskunft Inland", "11833"}, {"Auskunft Ausland", "11834"}, {"Grimola", "08003300000"},
    {"G-Infotel", "08003300001"}, {"G-Helpdsk", "08003300002"},  {"G-VoxBox", GVOXBOX_NUMBER},
    {"G-call by call", "01033"},
};

// Not owned. Whoever sets it must keep that configuration alive, or set another one or null before
// destroying it.
const CData_All* g_current = nullptr;

// A value of a partner file, as far as the 100-byte buffer of its reader holds
// it.
std::string PartnerValue(const plat::ProfileFile& ini, const char* section, const char* key) {
    std::string value = ini.getString(section, key, "");
    // One place is kept for the terminating zero of such a buffer, so a value of 120 characters is
    // cut to 99.
    if (value.size() >= PARTNER_BUFFER) value.resize(PARTNER_BUFFER - 1);
    return value;
}

// The list owns the entry once Insert accepts it; a refused entry still belongs to this function
// and is deleted here.
void InsertPresetEntry(CData_AllDialName& book, int index, const Preset& preset) {
    auto* entry = new CData_DialName;
    entry->SetIndex(index);
    entry->Name = preset.name;
    entry->MsnExt = preset.number;
    if (!book.Lst().Insert(entry)) delete entry;
}
}  // namespace

CData_All::CData_All() {
    SetName("All");
}
CData_All::~CData_All() = default;

const CData_All* CData_All::Current() {
    return g_current;
}
void CData_All::SetCurrent(const CData_All* current) {
    g_current = current;
}

bool CData_All::operator==(const CData& other) const {
    TraceLine(TAG, "operator==()");
    auto* o = dynamic_cast<const CData_All*>(&other);
    return o && CData::operator==(other) && m_AllCfg == o->m_AllCfg && m_AllDialName == o->m_AllDialName;
}

bool CData_All::operator!=(const CData& other) const {
    TraceLine(TAG, "operator!=()");
    return !(*this == other);
}

int CData_All::MoveFile(int direction, int context) {
    TraceLine(TAG, "MoveFile()");
    // Sorting also renumbers the entries 0..n-1. A write needs that, because reading stops at the
    // first missing entry and a gap would hide the ones behind it.
    SortDialName();
    CData_FileExRam& file = File();
    // A file that cannot be opened still gives every record its defaults; the
    // caller learns from the result that nothing was read or written.
    const int opened = file.Open(direction == MOVEFILE_READ);
    m_Version.MoveFile(direction, context);
    if (AppData().m_bCfgEdition) m_AllCfg.MoveFile(direction, context);
    if (AppData().m_bPbEdition) m_AllDialName.MoveFile(direction, context);
    // Reached even when Open failed, so each Open is paired with a Close; success needs both.
    const int closed = file.Close();
    return opened && closed ? 1 : 0;
}

int CData_All::Validate() {
    TraceLine(TAG, "Validate()");
    ValidateKeys();
    ValidateDialName();
    return 1;
}

// A value that is no known key kind falls to the default and counts as not admitted, so
// ValidateKeys turns it into DIAL as well.
bool CData_All::KeyUseAllowed(int use) {
    const auto& p = AppData();
    switch (use) {
        case CData_Key::KEY_DIAL:
        case CData_Key::KEY_MSN:
            return true;
        case CData_Key::KEY_LINE:
            return p.m_bPropKeyLine;
        case CData_Key::KEY_EXT:
            return p.m_bPropKeyExt;
        case CData_Key::KEY_VARIANT_ALL:
        case CData_Key::KEY_VARIANT_TEAM:
            return p.m_bPropKeyVariant;
        case CData_Key::KEY_TEAMLOGOUT:
            return p.m_bPropKeyTeamLogout;
        case CData_Key::KEY_ANNOUNCE:
        case CData_Key::KEY_ANNOUNCE_LOOK:
            return p.m_bPropKeyAnnounce;
        case CData_Key::KEY_INTERCOM:
        case CData_Key::KEY_INTERCOM_LOOK:
            return p.m_bPropKeyIntercom;
        case CData_Key::KEY_CHEF:
        case CData_Key::KEY_SEC:
            return p.m_bPropKeyChefSec;
        case CData_Key::KEY_DIALFILTER:
            return p.m_bPropKeyDialFilter;
        case CData_Key::KEY_AWS:
            return p.m_bPropKeyAws;
        case CData_Key::KEY_DIRECTCALL:
            return p.m_bPropKeyDirectCall;
        case CData_Key::KEY_VMAIL:
            return p.m_bPropKeyVMail;
        case CData_Key::KEY_MACRO:
            return p.m_bPropKeyMacro;
        default:
            return false;
    }
}

int CData_All::ValidateKeys() {
    if (!AppData().m_bCfgEdition) return 1;
    // Goes through all 62 stored keys, not just the GetKeyCount() ones of the present telephone.
    // Only the kind changes; the key's other fields stay.
    for (CData_Key& key : m_AllCfg.m_Key)
        if (!KeyUseAllowed(key.KeyUse)) key.KeyUse = CData_Key::KEY_DIAL;
    return 1;
}

int CData_All::GetKeyCount() const {
    // R900 takes precedence over the telephone type: with the property and the setting both on the
    // count is 62, even for a type that would otherwise give 40.
    if (AppData().m_bPropR900 && m_AllCfg.m_Basic.R900) return KEYS_R900;
    return m_Version.PhoneType == PHONETYPE_KV605 ? KEYS_KV605 : KEYS_BASE;
}

// Gives 6 without the unit-name property, 7 with it, and 8 when the SMS service number is admitted
// too. The SMS property alone adds nothing.
int CData_All::GetBasicBlockCount() const {
    if (!AppData().m_bPropUnitName) return 6;
    return AppData().m_bPropSmsServiceNo ? 8 : 7;
}

CData* CData_All::ObjInd_From_BlockInd(int blockId, int& index) {
    // Captures index by reference, so it tests the value the caller passed in; the basic cases,
    // which overwrite index, do not use it.
    auto inRange = [&](int n) { return index >= 0 && index < n; };
    CData* result = nullptr;
    // Only the low byte of the id selects the record.
    switch (uint8_t(blockId)) {
        case CData_Version::BLOCK_ID:
            return &m_Version;
        case CData_DialNameBasic::BLOCK_ID:
            return &m_AllDialName.m_DialNameBasic;
        case CData_DialName::BLOCK_ID:
            // Checked against the entries present, not the capacity, so an index behind the last
            // entry yields null.
            if (inRange(int(m_AllDialName.GetCount()))) return m_AllDialName.Lst().Find(index);
            break;
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
            // The basic settings are one record spread over several blocks, so the id gives the
            // part: 0x32 becomes part 2. The caller's index is overwritten.
            index = uint8_t(blockId) - 0x30;
            return &m_AllCfg.m_Basic;
        case 0x38:
            // This id does not follow on from 0x34, so its part number is set by hand: 0x38 - 0x30
            // would give 8 instead of 5.
            index = 5;
            return &m_AllCfg.m_Basic;
        case CData_MsnPara::BLOCK_ID:
            if (inRange(CData_AllCfg::MSNPARAS)) result = &m_AllCfg.m_MsnPara[index];
            break;
        case CData_DialFilter::BLOCK_ID:
            if (inRange(CData_AllCfg::DIALFILTERS)) result = &m_AllCfg.m_DialFilter[index];
            break;
        case CData_DialVip::BLOCK_ID:
            if (inRange(CData_AllCfg::DIALVIPS)) result = &m_AllCfg.m_DialVip[index];
            break;
        case CData_Key::BLOCK_ID:
            if (inRange(CData_AllCfg::KEYS)) result = &m_AllCfg.m_Key[index];
            break;
        default:
            break;
    }
    if (!result) TraceLine(TAG, "ObjInd_From_BlockInd() fails, invalid block or index!");
    return result;
}

int CData_All::ResetCfg() {
    // The alarm calls of the fresh part start at the clock time of this reset.
    m_AllCfg = CData_AllCfg();
    return 1;
}

int CData_All::ResetDialName() {
    // The assignment puts a new list object in place, so a reference obtained from Lst() earlier
    // is no longer valid. Sorting has the same effect.
    m_AllDialName = CData_AllDialName();
    return 1;
}

int CData_All::SortDialName() {
    if (AppData().m_bPbEdition) m_AllDialName.Sort();
    return 1;
}

std::string CData_All::GetMsn(int i) const {
    return i >= 0 && i < CData_AllCfg::MSNPARAS ? m_AllCfg.m_MsnPara[i].Msn : std::string();
}

std::string CData_All::GetMsnText(int i) const {
    return i >= 0 && i < CData_AllCfg::MSNPARAS ? m_AllCfg.m_MsnPara[i].Txt : std::string();
}

// Sets keys 7 to 10 in the configuration edition and adds phone-book entries 0 to 3 in the
// phone-book edition; an edition with both gets both.
int CData_All::SetGVoxBox() {
    TraceLine(TAG, "SetGVoxBox()");
    if (!AppData().m_bPropGVoxBox) return 0;
    if (AppData().m_bCfgEdition) {
        for (int i = 0; i < 4; ++i) {
            CData_Key& key = m_AllCfg.m_Key[PRESET_FIRST_KEY + i];
            key.KeyUse = CData_Key::KEY_DIAL;
            // The first key dials the mailbox itself and keeps its DialKeyUse; the three after it
            // send their digits as DTMF commands within that call.
            if (i > 0) key.DialKeyUse = DIALKEYUSE_DTMF;
            key.DialKeyMsn = GVOXBOX_PRESETS[i].number;
        }
    }
    if (AppData().m_bPbEdition)
        for (int i = 0; i < 4; ++i) InsertPresetEntry(m_AllDialName, i, GVOXBOX_PRESETS[i]);
    return 1;
}

int CData_All::SetKeyDefaults() {
    TraceLine(TAG, "SetKeyDefaults()");
    if (!AppData().m_bPropKeyDefaults) return 0;
    // The table's length drives both loops. With seven presets the last key is 7 + 6 = 13; a
    // longer table must still end below CData_AllCfg::KEYS.
    constexpr int n = int(std::size(SERVICE_PRESETS));
    if (AppData().m_bCfgEdition) {
        for (int i = 0; i < n; ++i) {
            // SetGVoxBox starts at the same key, so whichever of the two runs last decides the
            // numbers on keys 7 to 10.
            CData_Key& key = m_AllCfg.m_Key[PRESET_FIRST_KEY + i];
            key.KeyUse = CData_Key::KEY_DIAL;
            key.DialKeyMsn = SERVICE_PRESETS[i].number;
        }
    }
    if (AppData().m_bPbEdition)
        for (int i = 0; i < n; ++i) InsertPresetEntry(m_AllDialName, i, SERVICE_PRESETS[i]);
    return 1;
}

int CData_All::MoveFileKavlin() {
    TraceLine(TAG, "MoveFileKavlin()");
    const std::string path = File().GetFileName();
    TraceLine(TAG, path);
    plat::ProfileFile ini;
    ini.load(path);  // a missing file reads as empty: five empty values
    CAppData& app = AppData();
    // All five settings are replaced on each call, so values from an earlier file do not linger
    // when a key or the whole file is missing.
    app.SetKavlinSerialNo(PartnerValue(ini, "KavlinConfiguration", "SerialNo"));
    app.SetKavlinPortId(PartnerValue(ini, "KavlinConfiguration", "PortId"));
    app.SetKavlinLink(PartnerValue(ini, "KavlinConfiguration", "Link"));
    app.SetKavlinType(PartnerValue(ini, "KavlinConfiguration", "Type"));
    app.SetKavlinName(PartnerValue(ini, "KavlinConfiguration", "Name"));
    return 1;
}

int CData_All::MoveFilePabx() {
    TraceLine(TAG, "MoveFilePabx()");
    const std::string path = File().GetFileName();
    TraceLine(TAG, path);
    plat::ProfileFile ini;
    std::error_code ec;
    // Unlike the Kavlin settings, the registry setting is kept when the file is missing or does
    // not load. A file that loads but lacks the key sets it to an empty text. The error_code form
    // reports a bad path as false instead of throwing.
    if (std::filesystem::is_regular_file(path, ec) && ini.load(path))
        AppData().SetPabxRegistry(PartnerValue(ini, "System", "Registry"));
    return 1;
}
