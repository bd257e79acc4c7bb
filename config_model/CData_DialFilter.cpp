#include "CData_DialFilter.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_FileExRam.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

bool CData_DialFilter::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_DialFilter*>(&other);
    return o && CData::operator==(other) && Msn == o->Msn;
}

int CData_DialFilter::MoveFile(int direction, int) {
    CData_FileExRam& file = CData::File();
    const std::string& section = GetSectionName();
    if (direction != MOVEFILE_READ) {
        file.PutString(section, "Msn", Msn);
        return 1;
    }
    int index = m_nIndex;
    *this = CData_DialFilter();
    SetIndex(index);
    char v[30];  // each key is read into a buffer of this size
    file.GetString(section, "Msn", "", v, sizeof v);
    StrToMsnExt(Msn, v);
    return 1;
}

int CData_DialFilter::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            r.Text(Msn, MSN_MAX);
            RefileText(Msn, StrToMsnExt);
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
            std::snprintf(number, sizeof number, "%01d", first ? m_nIndex + 1 : m_nIndex - 6);
            return plat::loadResString(first ? 270 : 271) + number;
        }
        case 1:
            return Msn;
        default:
            return CData::GetText(column);
    }
}
