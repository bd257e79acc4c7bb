/*
 * Carries one phone-book entry between three file layouts, its transfer block and the columns of a
 * list. The index comes first: it forms the section name in each layout and is checked against a
 * received block. Decoding fills a copy, passes its values through the file's converters and then
 * replaces the entry, so block and file lead to the same values. The MSN column also looks into
 * the current configuration for the number behind MsnGo.
 */
#include "CData_DialName.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_CharSet.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

namespace {
constexpr int STR_MELODY_0 = 280;
constexpr int STR_MELODY_1 = 281;
constexpr int STR_MSNGO_NONE = 282;
constexpr int STR_MSN = 284;
constexpr int MSN_SETS = 10;
constexpr unsigned LAYOUT_OFFSET_BASE = 0x23000000;
}  // namespace

CData_DialName::CData_DialName() {
    SetName("DialName");
}
CData_DialName::~CData_DialName() = default;

bool CData_DialName::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_DialName*>(&other);
    return o && CData::operator==(other) && Loud == o->Loud && MelodyExt == o->MelodyExt && MsnGo == o->MsnGo &&
           Name == o->Name && MsnExt == o->MsnExt;
}

CData* CData_DialName::NewDeepCopy() const {
    return new CData_DialName(*this);
}

int CData_DialName::MoveFile(int direction, int layout) {
    using namespace filekeys;
    char section[40];
    switch (layout) {
        case DIALNAME_LAYOUT_CURRENT: {
            const std::string& s = m_strName;
            if (direction == MOVEFILE_READ) {
                // The first key decides whether the section counts as present. Nothing has been
                // assigned yet, so a return of 0 leaves the entry as it was; a key with an empty
                // value still counts as found.
                char probe[READ_BUFFER];
                if (!File().GetString(s, "MelodyExt", "", probe, sizeof probe)) return 0;
            }
            MoveInt(direction, s, "MelodyExt", MelodyExt, MelodyExtToStr, StrToMelodyExt);
            MoveInt(direction, s, "Loud", Loud, LoudToStr, StrToLoud);
            MoveText(direction, s, "Name", Name, StrToName);
            MoveText(direction, s, "MsnExt", MsnExt, StrToMsnExt);
            // The file's version decides about MsnGo here, while blocks and the list go by
            // m_bPropMsnGo. Below 2000 the member is neither read nor written and keeps its value.
            if (AppData().m_nVersion >= 2000) MoveInt(direction, s, "MsnGo", MsnGo, MsnGoToStr, StrToMsnGo);
            return 1;
        }
        case DIALNAME_LAYOUT_NUMBERED: {
            if (direction != MOVEFILE_READ) return 0;
            // This layout counts from 1: index 0 is read from "DialName_1".
            std::snprintf(section, sizeof section, "DialName_%d", m_nIndex + 1);
            char probe[READ_BUFFER];
            if (!File().GetString(section, "MelodyExt", "", probe, sizeof probe)) return 0;
            StrToMelodyExt(MelodyExt, probe);
            StrToLoud(Loud, Read(section, "Loud"));
            StrToName(Name, Read(section, "Name"));
            StrToMsnExt(MsnExt, Read(section, "Msn"));
            return 1;
        }
        case DIALNAME_LAYOUT_OFFSET: {
            if (direction != MOVEFILE_READ) return 0;
            // Index 5 gives "DialName_23000005". Melody and volume are not read from this layout
            // and stay as they are.
            std::snprintf(section, sizeof section, "DialName_%08X", unsigned(m_nIndex) + LAYOUT_OFFSET_BASE);
            char probe[READ_BUFFER];
            if (!File().GetString(section, "sName", "", probe, sizeof probe)) return 0;
            StrToName(Name, probe);
            StrToMsnExt(MsnExt, Read(section, "sMsnExt"));
            return 1;
        }
        default:
            return 0;
    }
}

int CData_DialName::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // Fields go into a copy so that a block that breaks off halfway cannot leave a
            // half-changed entry.
            CData_DialName in(*this);
            // The single results may be ignored because the reader remembers a missing field, and
            // Result() below then answers 0.
            r.Byte(in.MelodyExt), r.Byte(in.Loud);
            // The MsnGo byte lies between volume and name when the property is set. Reading and
            // building must use the same condition, or the name's length byte would be taken from
            // the wrong place.
            if (AppData().m_bPropMsnGo) r.Byte(in.MsnGo);
            r.Text(in.Name, NAMELEN_MAX, CHARSET_NAME);
            r.Text(in.MsnExt, MSNEXT_MAX);
            if (!r.Result()) return 0;
            // Received values are held to what the file would make of them.
            RefileValue(in.MelodyExt, MelodyExtToStr, StrToMelodyExt);
            RefileValue(in.Loud, LoudToStr, StrToLoud);
            if (AppData().m_bPropMsnGo) RefileValue(in.MsnGo, MsnGoToStr, StrToMsnGo);
            RefileText(in.Name, StrToName);
            RefileText(in.MsnExt, StrToMsnExt);
            *this = in;
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            w.Byte(MelodyExt);
            w.Byte(Loud);
            if (AppData().m_bPropMsnGo) w.Byte(MsnGo);
            w.Text(Name, NAMELEN_MAX, CHARSET_NAME);
            w.Text(MsnExt, MSNEXT_MAX);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        case DATADIR_SHORTREQ:
            // The short request carries neither kind nor index, so room for one byte is enough.
            if (buffer.empty()) return 0;
            buffer[0] = SHORT_REQUEST;
            return 1;
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

std::string CData_DialName::GetText(int n) const {
    char text[64];
    switch (n) {
        case 0:
            return Name;
        case 1:
            return MsnExt;
        case 2:
            std::snprintf(text, sizeof text, "%01d", Loud);
            return text;
        case 3:
            if (MelodyExt == 0) return plat::loadResString(STR_MELODY_0);
            if (MelodyExt == 1) return plat::loadResString(STR_MELODY_1);
            // The first two values have names of their own and numbering starts after them: 2
            // shows as "1", 21 as "20".
            std::snprintf(text, sizeof text, "%01d", MelodyExt - 1);
            return text;
        case 4: {
            if (!AppData().m_bPropMsnGo) return "";
            if (MsnGo == 0) return plat::loadResString(STR_MSNGO_NONE);
            // MsnGo counts from 1 and the parameter sets from 0, so MsnGo 1 asks for set 0. With
            // MsnGo 12, k is 11 and the text ends in "-12".
            const int k = MsnGo - 1;
            // A received MsnGo is not range-checked: beyond the ten sets it names
            // no MSN and shows like one without a number.
            const CData_All* cfg = CData_All::Current();
            std::string msn = cfg && k >= 0 && k < MSN_SETS ? cfg->GetMsn(k) : std::string();
            if (msn.empty()) {
                std::snprintf(text, sizeof text, "-%d", MsnGo);
                return plat::loadResString(STR_MSN) + text;
            }
            // A non-empty msn can only have come from cfg with k in range, so neither needs
            // another check here.
            return cfg->GetMsnText(k) + " (" + msn + ")";
        }
        default:
            return CData::GetText(n);
    }
}
