/*
 * Compares one time window, files it and moves it over the line as a header followed by four
 * bytes. The file and the block carry the same four integers, and received bytes pass through the
 * file's own conversions before they are stored. The object's name selects the file section and
 * its index goes into the block header, so both must be set before a move.
 */
#include "CData_AnsMaschTimeType.h"

#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"

CData_AnsMaschTimeType::CData_AnsMaschTimeType() {
    SetName("AnsMaschTimeType");
}
CData_AnsMaschTimeType::~CData_AnsMaschTimeType() = default;

// A record of another type makes the cast null and so compares unequal.
bool CData_AnsMaschTimeType::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_AnsMaschTimeType*>(&other);
    return o && CData::operator==(other) && StartHour == o->StartHour && StartMinute == o->StartMinute &&
           EndHour == o->EndHour && EndMinute == o->EndMinute;
}

int CData_AnsMaschTimeType::MoveFile(int direction, int) {
    using namespace filekeys;
    MoveInt(direction, m_strName, "StartHour", StartHour, HourToStr, StrToHour);
    MoveInt(direction, m_strName, "StartMinute", StartMinute, MinuteToStr, StrToMinute);
    MoveInt(direction, m_strName, "EndHour", EndHour, HourToStr, StrToHour);
    MoveInt(direction, m_strName, "EndMinute", EndMinute, MinuteToStr, StrToMinute);
    return 1;
}

int CData_AnsMaschTimeType::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // Reading into a copy keeps this window whole: a block with three of the four bytes
            // changes nothing.
            CData_AnsMaschTimeType in(*this);
            // The byte order here must match the one written under DATADIR_DATA.
            r.Byte(in.StartHour), r.Byte(in.StartMinute), r.Byte(in.EndHour), r.Byte(in.EndMinute);
            if (!r.Result()) return 0;
            // Received values are held to what the file would make of them.
            RefileValue(in.StartHour, HourToStr, StrToHour);
            RefileValue(in.StartMinute, MinuteToStr, StrToMinute);
            RefileValue(in.EndHour, HourToStr, StrToHour);
            RefileValue(in.EndMinute, MinuteToStr, StrToMinute);
            *this = in;
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            w.Byte(StartHour);
            w.Byte(StartMinute);
            w.Byte(EndHour);
            w.Byte(EndMinute);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}
