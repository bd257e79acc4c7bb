/*
 * Carries one programmable key between three forms: key lines in the configuration file, a
 * transfer block, and the texts shown for it in a list. KeyUse decides how the rest is read: the
 * file holds the fields of all kinds side by side, while a block carries just the fields of the
 * kind it names. Build() and DecodePayload() describe the same byte layout and must be changed
 * together, and both depend on the application properties for external ports and macro text. A
 * received block goes into a copy, is parsed, then passed through the file's conversions, and only
 * then replaces the key.
 */
#include "CData_Key.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_CharSet.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

namespace {

// These limits go to both the writing and the reading of a block's texts, so a change alters what
// is sent and what is accepted alike.
constexpr int DIALKEYMSN_MAX = 26;
constexpr int LINEKEYMSN_MAX = 4;
constexpr int MSNKEYMSN_MAX = 26;
constexpr int TEAM_MAX = 2;
constexpr int MSNINT_MAX = 4;
constexpr int AWSMSNEXT_MAX = 22;
constexpr int VMAILPIN_MAX = 23;
// Upper limit for the code count taken from a received macro block. It is larger than the 13 codes
// a key holds; DecodePayload() skips the surplus.
constexpr int MACRO_COUNT_MAX = 26;
// Port and B-channel travel as two BCD digits each.
constexpr int HOSTRA_MAX = 99;

// Selects the table of key ranges in GetText().
constexpr int PHONETYPE_KV605 = 19;

// The telephone type of the application's current configuration, -1 without one.
int CurrentPhoneType() {
    // Asked anew at each call, so labels follow a change of configuration. The -1 matches no
    // telephone type, which makes GetText() use its general table.
    const CData_All* current = CData_All::Current();
    return current ? current->m_Version.PhoneType : -1;
}

// The leading blank belongs to the result because callers append it straight to the kind's name: 3
// gives " [3]".
std::string MsnIdText(int id) {
    char text[24];
    std::snprintf(text, sizeof text, " [%01d]", id);
    return text;
}

}  // namespace

// The defaults matter beyond construction, because MoveFile() assigns a fresh key before reading.
// The macro image starts as an empty name followed by 0xFF codes, in step with MacroName and
// MacroCodes, so a file without a macro entry yields just that.
CData_Key::CData_Key() {
    SetName("Key");
    MacroStruct.fill(0);
    std::fill(MacroStruct.begin() + MACRONAME_MAX, MacroStruct.end(), 0xFF);
    MacroCodes.fill(0xFF);
}

// An object of another class compares unequal, since the cast then gives null. The macro image
// stays out because bytes behind its name's terminator may differ while name and codes are equal.
// A new filed field has to be added here as well.
bool CData_Key::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_Key*>(&other);
    return o && CData::operator==(other) && KeyUse == o->KeyUse && DialKeyUse == o->DialKeyUse &&
           AwsKeyUse == o->AwsKeyUse && DialKeyMsn == o->DialKeyMsn && LineKeyMsn == o->LineKeyMsn &&
           MsnKeyMsn == o->MsnKeyMsn && VariantKeyMsnTeam == o->VariantKeyMsnTeam &&
           LogOutKeyMsnTeam == o->LogOutKeyMsnTeam && AnnounceKeyMsnInt == o->AnnounceKeyMsnInt &&
           IntercomKeyMsnInt == o->IntercomKeyMsnInt && ChefKeyMsnInt == o->ChefKeyMsnInt &&
           SecKeyMsnInt == o->SecKeyMsnInt && AwsMsnExt == o->AwsMsnExt && VMailPin == o->VMailPin &&
           MacroName == o->MacroName && MacroCodes == o->MacroCodes && ExtKeyChannel == o->ExtKeyChannel &&
           MsnKeyMsnId == o->MsnKeyMsnId && AwsMsnId == o->AwsMsnId && VMailMsnId == o->VMailMsnId &&
           HosTraPort == o->HosTraPort && HosTraBChannel == o->HosTraBChannel;
}

// One list of calls serves both directions, so each key name is paired with its field in a single
// place. All kinds are moved whatever KeyUse says, so the values of kinds not in use survive
// saving and loading.
int CData_Key::MoveFile(int direction, int) {
    using namespace filekeys;
    // Start from a fresh key: a missing MacroStruct, or the fields the file does
    // not hold for this edition, must not keep the previous configuration's values.
    if (direction == MOVEFILE_READ) {
        // The assignment also resets index and section name. SetIndex() restores both; without it
        // the lookups below would not go to this key's own section.
        int index = m_nIndex;
        *this = CData_Key();
        SetIndex(index);
    }
    const std::string& s = m_strName;
    // MoveText() calls a conversion with two arguments, so the lambda supplies the third, the
    // internal number length, from the application's properties.
    auto msnInt = [](std::string& str, std::string_view text) {
        return StrToMsnInt(str, text, AppData().m_nPropMsnIntLen);
    };
    // Two decimal digits are the most that ToBcd() can pack into one byte, hence the range 0 to
    // 99.
    auto portToStr = [](int& v, std::string& t) { return IntToStr(v, t, 0, HOSTRA_MAX); };
    auto strToPort = [](int& v, std::string_view t) { return StrToInt(v, t, 0, HOSTRA_MAX); };
    MoveInt(direction, s, "KeyUse", KeyUse, KeyUseToStr, StrToKeyUse);
    MoveInt(direction, s, "DialKeyUse", DialKeyUse, DialKeyUseToStr, StrToDialKeyUse);
    MoveInt(direction, s, "AwsKeyUse", AwsKeyUse, AwsKeyUseToStr, StrToAwsKeyUse);
    // Texts are written unchanged and converted only when read. The read buffer leaves room for 29
    // characters, enough for the longest number a block can deliver, 26.
    MoveText(direction, s, "DialKeyMsn", DialKeyMsn, StrToMsnExt);
    MoveText(direction, s, "LineKeyMsn", LineKeyMsn, msnInt);
    MoveText(direction, s, "MsnKeyMsn", MsnKeyMsn, StrToMsnPreCall);
    MoveText(direction, s, "VariantKeyMsnTeam", VariantKeyMsnTeam, StrToTeam);
    MoveText(direction, s, "LogOutKeyMsnTeam", LogOutKeyMsnTeam, StrToTeam);
    MoveText(direction, s, "AnnounceKeyMsnInt", AnnounceKeyMsnInt, msnInt);
    MoveText(direction, s, "IntercomKeyMsnInt", IntercomKeyMsnInt, msnInt);
    MoveText(direction, s, "ChefKeyMsnInt", ChefKeyMsnInt, msnInt);
    MoveText(direction, s, "SecKeyMsnInt", SecKeyMsnInt, msnInt);
    MoveText(direction, s, "AwsMsnExt", AwsMsnExt, StrToMsnAws);
    MoveText(direction, s, "VMailPin", VMailPin, StrToVMailPin);
    // Only one of the two forms is filed. After reading, the other one has its constructor
    // default, for example ExtKeyChannel 0x11 when ports are in use.
    if (AppData().m_bPropHostraPorts) {
        MoveInt(direction, s, "HosTraPort", HosTraPort, portToStr, strToPort);
        MoveInt(direction, s, "HosTraBChannel", HosTraBChannel, portToStr, strToPort);
    } else {
        MoveInt(direction, s, "ExtKeyChannel", ExtKeyChannel, ChannelToStr, StrToChannel);
    }
    MoveInt(direction, s, "MsnKeyMsnId", MsnKeyMsnId, MsnIdToStr, StrToMsnId);
    MoveInt(direction, s, "AwsMsnId", AwsMsnId, MsnIdToStr, StrToMsnId);
    MoveInt(direction, s, "VMailMsnId", VMailMsnId, MsnIdToStr, StrToMsnId);
    if (direction != MOVEFILE_READ) {
        // The image keeps what stood behind a shorter name's terminator.
        size_t n = std::min<size_t>(MacroName.size(), MACRONAME_MAX);
        // Only the name's own bytes are replaced: "LAB" written over "OFFICE" leaves L, A, B, 0,
        // C, E.
        std::memcpy(MacroStruct.data(), MacroName.data(), n);
        // A name of the full 20 bytes gets no terminator, as the codes begin directly behind it.
        if (n < MACRONAME_MAX) MacroStruct[n] = 0;
        std::copy(MacroCodes.begin(), MacroCodes.end(), MacroStruct.begin() + MACRONAME_MAX);
        CData::File().PutStruct(s, "MacroStruct", MacroStruct.data(), MACROSTRUCT_SIZE);
        // The results of the single writes are not passed on here; a failed write shows in the
        // result of the file's Close().
        return 1;
    }
    // When the entry is missing the image stays as the constructor filled it, and when the file
    // ends early the remaining bytes do. The lines below therefore need no check of the result.
    CData::File().GetStruct(s, "MacroStruct", MacroStruct.data(), MACROSTRUCT_SIZE);
    const char* name = reinterpret_cast<const char*>(MacroStruct.data());
    // The search for the terminator is bounded because a 20-byte name has none and would otherwise
    // run on into the codes.
    StrToName(MacroName, std::string_view(name, strnlen(name, MACRONAME_MAX)));
    std::copy(MacroStruct.begin() + MACRONAME_MAX, MacroStruct.end(), MacroCodes.begin());
    return 1;
}

// Decoding reads the buffer, the other two directions fill it. A request carries no fields, just
// the block number and this key's index.
int CData_Key::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE:
            return Decode(buffer);
        case DATADIR_DATA:
            return Build(buffer);
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

// Writes header, kind, two bytes whose meaning depends on the kind, and then a counted text or the
// macro codes. A kind outside 1 to 18 ends the block after the kind byte, and DecodePayload()
// stops at the same place.
int CData_Key::Build(std::span<uint8_t> buffer) const {
    CBlockWriter w(buffer);
    w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
    w.Byte(KeyUse);
    if (KeyUse < KEY_DIAL || KeyUse > KEY_MACRO) return w.Result();
    // Bytes 4 and 5, then the number text whose length byte is byte 6.
    auto fields = [&](int b4, int b5, const std::string& text, int maxLen) {
        w.Byte(b4);
        w.Byte(b5);
        w.Text(text, maxLen);
    };
    // Passed with length 0 by kinds that have no text, so byte 6 is still written and the layout
    // stays the same.
    static const std::string none;
    switch (KeyUse) {
        case KEY_DIAL:
            fields(DialKeyUse, 0, DialKeyMsn, DIALKEYMSN_MAX);
            break;
        case KEY_LINE:
            fields(0, 0, LineKeyMsn, LINEKEYMSN_MAX);
            break;
        case KEY_EXT:
            // With external ports, each number takes a byte of its own: port 12 and channel 3 go
            // out as 0x12 and 0x03. Otherwise one byte holds both, port in the high nibble, and
            // the next is 0.
            if (AppData().m_bPropHostraPorts)
                fields(ToBcd(HosTraPort), ToBcd(HosTraBChannel), none, 0);
            else
                fields(ExtKeyChannel, 0, none, 0);
            break;
        case KEY_MSN:
            fields(MsnKeyMsnId, 0, MsnKeyMsn, MSNKEYMSN_MAX);
            break;
        case KEY_VARIANT_TEAM:
            fields(0, 0, VariantKeyMsnTeam, TEAM_MAX);
            break;
        // The identifier in byte 4 travels only this way; MoveFile() does not file it, so after
        // reading a file it is back at 1.
        case KEY_TEAMLOGOUT:
            fields(LogOutKeyMsnId, 0, LogOutKeyMsnTeam, TEAM_MAX);
            break;
        case KEY_ANNOUNCE:
            fields(0, 0, AnnounceKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_INTERCOM:
            fields(0, 0, IntercomKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_CHEF:
            fields(0, 0, ChefKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_SEC:
            fields(0, 0, SecKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_AWS:
            fields(AwsMsnId, AwsKeyUse, AwsMsnExt, AWSMSNEXT_MAX);
            break;
        case KEY_VMAIL:
            fields(VMailMsnId, 0, VMailPin, VMAILPIN_MAX);
            break;
        // Byte 6 counts codes here, not characters. All 13 are sent, including those still at
        // 0xFF.
        case KEY_MACRO:
            w.Byte(0);
            w.Byte(0);
            w.Byte(MACRO_CODES);
            w.Bytes(MacroCodes.data(), MACRO_CODES);
            break;
        default:  // the kinds without a value
            fields(0, 0, none, 0);
            break;
    }
    // This property lengthens the block of every valid kind, not only the macro's: other kinds
    // send a single zero, which the receiver skips as an empty text. Both sides need the same
    // setting.
    if (AppData().m_bPropMacroText) {
        if (KeyUse == KEY_MACRO)
            w.Text(MacroName, MACRONAME_MAX, CHARSET_NAME);
        else
            w.Byte(0);
    }
    return w.Result();
}

// Returns 0 and changes nothing when the header does not fit this key or the payload fails to
// read.
int CData_Key::Decode(std::span<const uint8_t> block) {
    CBlockReader r(block);
    if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
    // Into a copy: a block that fails leaves the key as it was.
    CData_Key in(*this);
    // DecodePayload() has no result of its own; a failed read is seen through the reader's
    // Result().
    in.DecodePayload(r);
    if (!r.Result()) return 0;
    // Runs on the copy, so the key never holds unconverted values. Fields of other kinds were
    // copied from the key and therefore keep their old contents.
    in.CheckReceived();
    *this = in;
    return r.Result();
}

// Consumes the bytes in the order Build() writes them. The && chains stop at the first read that
// fails, so nothing behind it is taken from a wrong position.
void CData_Key::DecodePayload(CBlockReader& r) {
    if (!r.Byte(KeyUse) || KeyUse < KEY_DIAL || KeyUse > KEY_MACRO) return;
    bool ok = true;
    switch (KeyUse) {
        case KEY_DIAL:
            ok = r.Byte(DialKeyUse) && r.Skip(1) && r.Text(DialKeyMsn, DIALKEYMSN_MAX);
            // Any other value becomes 1, because KindText() adds this number to a resource number.
            // CheckReceived() relies on this line and does not look at the field again.
            if (DialKeyUse < 1 || DialKeyUse > 3) DialKeyUse = 1;
            break;
        case KEY_LINE:
            ok = r.Skip(2) && r.Text(LineKeyMsn, LINEKEYMSN_MAX);
            break;
        case KEY_EXT:
            if (AppData().m_bPropHostraPorts) {
                // Read into temporaries so that both numbers are set only when all three bytes
                // were there. A nibble above 9 can give more than 99, for instance 0xFF gives 165;
                // CheckReceived() applies the range afterwards.
                uint8_t port = 0, channel = 0;
                ok = r.Byte(port) && r.Byte(channel) && r.Skip(1);
                if (ok) HosTraPort = FromBcd(port), HosTraBChannel = FromBcd(channel);
            } else {
                ok = r.Byte(ExtKeyChannel) && r.Skip(2);
            }
            break;
        case KEY_MSN:
            ok = r.Byte(MsnKeyMsnId) && r.Skip(1) && r.Text(MsnKeyMsn, MSNKEYMSN_MAX);
            break;
        case KEY_VARIANT_TEAM:
            ok = r.Skip(2) && r.Text(VariantKeyMsnTeam, TEAM_MAX);
            break;
        case KEY_TEAMLOGOUT:
            ok = r.Byte(LogOutKeyMsnId) && r.Skip(1) && r.Text(LogOutKeyMsnTeam, TEAM_MAX);
            break;
        case KEY_ANNOUNCE:
            ok = r.Skip(2) && r.Text(AnnounceKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_INTERCOM:
            ok = r.Skip(2) && r.Text(IntercomKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_CHEF:
            ok = r.Skip(2) && r.Text(ChefKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_SEC:
            ok = r.Skip(2) && r.Text(SecKeyMsnInt, MSNINT_MAX);
            break;
        case KEY_AWS:
            ok = r.Byte(AwsMsnId) && r.Byte(AwsKeyUse) && r.Text(AwsMsnExt, AWSMSNEXT_MAX);
            break;
        case KEY_VMAIL:
            ok = r.Byte(VMailMsnId) && r.Skip(1) && r.Text(VMailPin, VMAILPIN_MAX);
            break;
        case KEY_MACRO: {
            int count = 0;
            ok = r.Skip(2) && r.Byte(count);
            if (!ok) break;
            // A count of 20 stores 13 codes and skips 7; a count of 40 is first cut to 26, so 13
            // are stored and 13 skipped. With a count of 5, codes 6 to 13 keep their earlier
            // values. Skipping the surplus places the reader at the macro name.
            count = std::min(count, MACRO_COUNT_MAX);
            int stored = std::min(count, MACRO_CODES);
            ok = r.Bytes(MacroCodes.data(), stored) && r.Skip(count - stored);
            break;
        }
        default:
            // Two unused bytes and the zero length that Build() writes for these kinds.
            ok = r.Skip(3);
            break;  // the kinds without a value
    }
    // The extra text follows directly on the kind's data, so it is read only when that data was
    // complete.
    if (ok && AppData().m_bPropMacroText) {
        if (KeyUse == KEY_MACRO)
            r.Text(MacroName, MACRONAME_MAX, CHARSET_NAME);
        else
            r.SkipText(MACRONAME_MAX);
    }
}

// Applies the conversions that MoveFile() uses for reading, so values from a block meet the same
// rules as values from the file. A field added to DecodePayload() needs its check here too.
void CData_Key::CheckReceived() {
    auto msnInt = [](std::string& str, std::string_view text) {
        return StrToMsnInt(str, text, AppData().m_nPropMsnIntLen);
    };
    // Only the fields of the kind received; the key dialog selects list entries
    // and radio buttons by the values.
    switch (KeyUse) {
        case KEY_DIAL:
            RefileText(DialKeyMsn, StrToMsnExt);
            break;
        case KEY_LINE:
            RefileText(LineKeyMsn, msnInt);
            break;
        case KEY_EXT:
            if (AppData().m_bPropHostraPorts) {
                RefileRange(HosTraPort, 0, HOSTRA_MAX);
                RefileRange(HosTraBChannel, 0, HOSTRA_MAX);
            } else {
                RefileValue(ExtKeyChannel, ChannelToStr, StrToChannel);
            }
            break;
        case KEY_MSN:
            RefileValue(MsnKeyMsnId, MsnIdToStr, StrToMsnId);
            RefileText(MsnKeyMsn, StrToMsnPreCall);
            break;
        case KEY_VARIANT_TEAM:
            RefileText(VariantKeyMsnTeam, StrToTeam);
            break;
        case KEY_TEAMLOGOUT:
            RefileValue(LogOutKeyMsnId, MsnIdToStr, StrToMsnId);
            RefileText(LogOutKeyMsnTeam, StrToTeam);
            break;
        case KEY_ANNOUNCE:
            RefileText(AnnounceKeyMsnInt, msnInt);
            break;
        case KEY_INTERCOM:
            RefileText(IntercomKeyMsnInt, msnInt);
            break;
        case KEY_CHEF:
            RefileText(ChefKeyMsnInt, msnInt);
            break;
        case KEY_SEC:
            RefileText(SecKeyMsnInt, msnInt);
            break;
        case KEY_AWS:
            RefileValue(AwsMsnId, MsnIdToStr, StrToMsnId);
            RefileValue(AwsKeyUse, AwsKeyUseToStr, StrToAwsKeyUse);
            RefileText(AwsMsnExt, StrToMsnAws);
            break;
        case KEY_VMAIL:
            RefileValue(VMailMsnId, MsnIdToStr, StrToMsnId);
            RefileText(VMailPin, StrToVMailPin);
            break;
        // Only the name is converted; the codes are raw bytes and stay as received.
        case KEY_MACRO:
            RefileText(MacroName, StrToName);
            break;
    }
}

std::string CData_Key::GetText(int column) const {
    switch (column) {
        // Index 45 shows the effect of the table: for the KV605 it lies in the third range, 45 -
        // 40 + 1, and gives "R6"; otherwise in the fourth, 45 - 38 + 1, and gives "R8a".
        case 0: {
            // Four ranges: the keys, their second level, the module's keys and their
            // second level.
            static constexpr int KV605_STARTS[] = {0, 20, 40, 64, 88};
            static constexpr int OTHER_STARTS[] = {0, 7, 14, 38, 62};
            const int* starts = CurrentPhoneType() == PHONETYPE_KV605 ? KV605_STARTS : OTHER_STARTS;
            // The search ends at range 3 at the latest, so any index from the fourth start onwards
            // is numbered within the fourth range.
            int range = 0;
            while (range < 3 && m_nIndex >= starts[range + 1]) ++range;
            char text[32];
            // The module's ranges, 2 and 3, get the "R"; the second levels, 1 and 3, get the "a".
            std::snprintf(text, sizeof text, "%s%d%s", range >= 2 ? "R" : "", m_nIndex - starts[range] + 1,
                          range % 2 ? "a" : "");
            return text;
        }
        case 1:
            return KindText();
        case 2:
            return ValueText();
        default:
            return CData::GetText(column);
    }
}

// A kind without a case, or a sub-kind outside 1 to 3, falls out of the switch to the base class's
// text, so no resource number is formed from a value out of range.
std::string CData_Key::KindText() const {
    switch (KeyUse) {
        case KEY_DIAL:
            if (DialKeyUse < 1 || DialKeyUse > 3) break;
            // DialKeyUse 1 to 3 selects the resources 240 to 242.
            return plat::loadResString(220) + " " + plat::loadResString(239 + DialKeyUse);
        case KEY_LINE:
            return plat::loadResString(221);
        case KEY_EXT:
            return plat::loadResString(222);
        case KEY_MSN:
            return plat::loadResString(223) + MsnIdText(MsnKeyMsnId);
        case KEY_VARIANT_ALL:
            return plat::loadResString(224);
        case KEY_VARIANT_TEAM:
            return plat::loadResString(225);
        case KEY_TEAMLOGOUT:
            return plat::loadResString(226);
        case KEY_ANNOUNCE:
            return plat::loadResString(230);
        case KEY_ANNOUNCE_LOOK:
            return plat::loadResString(231);
        case KEY_INTERCOM:
            return plat::loadResString(228);
        case KEY_INTERCOM_LOOK:
            return plat::loadResString(229);
        case KEY_CHEF:
            return plat::loadResString(232);
        case KEY_SEC:
            return plat::loadResString(233);
        case KEY_DIALFILTER:
            return plat::loadResString(234);
        case KEY_AWS:
            if (AwsKeyUse < 1 || AwsKeyUse > 3) break;
            // AwsKeyUse 1 to 3 selects the resources 245 to 247, placed behind the bracketed
            // identifier.
            return plat::loadResString(235) + MsnIdText(AwsMsnId) + " " + plat::loadResString(244 + AwsKeyUse);
        case KEY_DIRECTCALL:
            return plat::loadResString(236);
        case KEY_VMAIL:
            return plat::loadResString(237) + MsnIdText(VMailMsnId);
        case KEY_MACRO:
            return plat::loadResString(238);
    }
    return CData::GetText(1);
}

std::string CData_Key::ValueText() const {
    char text[32];
    switch (KeyUse) {
        case KEY_DIAL:
            return DialKeyMsn;
        case KEY_LINE:
            return LineKeyMsn;
        case KEY_EXT:
            // Ports are shown as decimal numbers, such as "12/3". The packed channel is split into
            // its nibbles and shown in hexadecimal, so 0x2A reads "2/a".
            if (AppData().m_bPropHostraPorts)
                std::snprintf(text, sizeof text, "%d/%d", HosTraPort, HosTraBChannel);
            else
                std::snprintf(text, sizeof text, "%01x/%01x", (ExtKeyChannel >> 4) & 0x0F, ExtKeyChannel & 0x0F);
            return text;
        case KEY_MSN:
            return MsnKeyMsn;
        case KEY_VARIANT_ALL:
            return plat::loadResString(243);
        case KEY_VARIANT_TEAM:
            // An empty team shows the same text as the kind for all teams.
            return VariantKeyMsnTeam.empty() ? plat::loadResString(243) : VariantKeyMsnTeam;
        case KEY_TEAMLOGOUT:
            return LogOutKeyMsnTeam.empty() ? plat::loadResString(243) : LogOutKeyMsnTeam;
        case KEY_ANNOUNCE:
            return AnnounceKeyMsnInt;
        case KEY_INTERCOM:
            return IntercomKeyMsnInt;
        case KEY_CHEF:
            return ChefKeyMsnInt;
        case KEY_SEC:
            return SecKeyMsnInt;
        case KEY_ANNOUNCE_LOOK:
        case KEY_INTERCOM_LOOK:
            return plat::loadResString(244);
        case KEY_AWS:
            return AwsMsnExt;
        case KEY_VMAIL:
            return VMailPin;
        case KEY_MACRO:
            return MacroName;
        // Kinds that have a name but no value, such as KEY_DIALFILTER and KEY_DIRECTCALL, leave
        // the column empty.
        default:
            return {};
    }
}
