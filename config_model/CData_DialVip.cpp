#include "CData_DialVip.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileExRam.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

bool CData_DialVip::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_DialVip*>(&other);
    return o && CData::operator==(other) && Msn == o->Msn && Name == o->Name;
}

int CData_DialVip::MoveFile(int direction, int) {
    CData_FileExRam& file = CData::File();
    const std::string& section = GetSectionName();
    if (direction != MOVEFILE_READ) {
        file.PutString(section, "Msn", Msn);
        file.PutString(section, "Name", Name);
        return 1;
    }
    int index = m_nIndex;
    *this = CData_DialVip();
    SetIndex(index);
    char v[30];  // each key is read into a buffer of this size
    file.GetString(section, "Msn", "", v, sizeof v);
    StrToMsnExt(Msn, v);
    file.GetString(section, "Name", "", v, sizeof v);
    StrToName(Name, v);
    return 1;
}

int CData_DialVip::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            (void)(r.Text(Msn, MSN_MAX) && r.Text(Name, VIPNAME_MAX, CHARSET_NAME));
            RefileText(Msn, StrToMsnExt);
            RefileText(Name, StrToName);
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
