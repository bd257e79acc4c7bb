/*
 * Moves one VIP number and its name between the configuration file, transfer blocks and the list's
 * text. Received texts pass through the same converters as file texts. The index must be set
 * beforehand, as it selects the file section, is matched against received blocks and appears in
 * the label.
 */
#include "CData_DialVip.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ResourceLibrary.h"

bool CData_DialVip::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_DialVip*>(&other);
    return o && CData::operator==(other) && Msn == o->Msn && Name == o->Name;
}

int CData_DialVip::MoveFile(int direction, int) {
    if (direction == MOVEFILE_READ) {
        // The assignment below replaces the whole record; the index is restored before m_strName
        // is used as the section.
        int index = m_nIndex;
        *this = CData_DialVip();
        SetIndex(index);
    }
    filekeys::MoveText(direction, m_strName, "Msn", Msn, StrToMsnExt);
    filekeys::MoveText(direction, m_strName, "Name", Name, StrToName);
    return 1;
}

int CData_DialVip::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // Both texts are read before either member changes, so a block that ends within the
            // name does not leave a new number beside the old name.
            std::string msn, name;
            if (!r.Text(msn, MSN_MAX) || !r.Text(name, VIPNAME_MAX, CHARSET_NAME)) return 0;
            StrToMsnExt(Msn, msn);
            StrToName(Name, name);
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            w.Text(Msn, MSN_MAX);
            w.Text(Name, VIPNAME_MAX, CHARSET_NAME);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

std::string CData_DialVip::GetText(int column) const {
    switch (column) {
        case 0: {
            char text[24];
            // The label counts from 0, unlike the dial filter's: index 0 shows as "v0" or "k0".
            std::snprintf(text, sizeof text, AppData().m_bPropVipLabelK ? "k%01d" : "v%01d", m_nIndex);
            return text;
        }
        case 1:
            return Msn;
        case 2:
            return Name;
        default:
            return CData::GetText(column);
    }
}
