/*
 * Keeps the announced number of phone-book entries and moves it to and from the file and a
 * three-byte block of id, kind and count. The record exists once, so no index takes part in the
 * block.
 */
#include "CData_DialNameBasic.h"

#include "CData_FileKeys.h"
#include "CData_Types.h"

namespace {
constexpr int COUNT_MAX = 250;
}

CData_DialNameBasic::CData_DialNameBasic() {
    SetName("DialNameBasic");
}
CData_DialNameBasic::~CData_DialNameBasic() = default;

bool CData_DialNameBasic::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_DialNameBasic*>(&other);
    return o && CData::operator==(other) && Count == o->Count;
}

int CData_DialNameBasic::MoveFile(int direction, int) {
    // The lambdas bind the bounds 0 and 250 to both conversions, because MoveInt hands its
    // converters just the value and the text.
    filekeys::MoveInt(
        direction, m_strName, "Count", Count, [](int& v, std::string& t) { return IntToStr(v, t, 0, COUNT_MAX); },
        [](int& v, std::string_view t) { return StrToInt(v, t, 0, COUNT_MAX); });
    return 1;
}

int CData_DialNameBasic::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            // The local keeps Count unchanged when the header differs or the count byte is
            // missing.
            int count = 0;
            if (!r.Header(BLOCK_ID) || !r.Byte(count)) return 0;
            Count = count;
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA);
            w.Byte(Count);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}
