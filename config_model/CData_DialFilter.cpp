/*
 * Moves one filter number between the configuration file, transfer blocks and the list's text.
 * File and block input both pass through StrToMsnExt, so Msn follows the same rules whichever way
 * it came. SetIndex has to run first: the index names the file section and must match the index
 * byte of a received block.
 */
#include "CData_DialFilter.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ResourceLibrary.h"

bool CData_DialFilter::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_DialFilter*>(&other);
    return o && CData::operator==(other) && Msn == o->Msn;
}

int CData_DialFilter::MoveFile(int direction, int) {
    if (direction == MOVEFILE_READ) {
        // The assignment replaces the whole record, so the index is saved and set again before
        // m_strName serves as the section.
        int index = m_nIndex;
        *this = CData_DialFilter();
        SetIndex(index);
    }
    filekeys::MoveText(direction, m_strName, "Msn", Msn, StrToMsnExt);
    return 1;
}

int CData_DialFilter::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // Msn is assigned after the field was read, so a short block leaves it unchanged.
            std::string msn;
            if (!r.Text(msn, MSN_MAX)) return 0;
            StrToMsnExt(Msn, msn);  // as the file would read it
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            w.Text(Msn, MSN_MAX);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

std::string CData_DialFilter::GetText(int column) const {
    switch (column) {
        case 0: {
            // Two groups of seven, each numbered 1 to 7.
            bool first = m_nIndex < 7;
            char number[16];
            // Index 6 shows as 7 in the first group, index 7 as 7 - 6 = 1 in the second.
            std::snprintf(number, sizeof number, "%01d", first ? m_nIndex + 1 : m_nIndex - 6);
            return plat::loadResString(first ? 270 : 271) + number;
        }
        case 1:
            return Msn;
        default:
            return CData::GetText(column);
    }
}
