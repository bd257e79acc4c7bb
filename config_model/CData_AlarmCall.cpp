/*
 * Keeps one alarm call's setting, date and time, and moves them between the record, a file section
 * and a transfer block. MoveFile passes each value through a pair of text converters, and
 * MoveBlock runs received bytes through the same pairs, so both sources end in the same set of
 * values. In memory the year carries its century; outside it is an offset from 2000.
 */
#include "CData_AlarmCall.h"

#include <ctime>

#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"

namespace {
constexpr int CENTURY = 2000;
}

CData_AlarmCall::CData_AlarmCall() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time is not available, the date and time keep their in-class defaults, 1
    // January 2000, 00:00. Setting stays 0 in both cases.
    if (localtime_r(&now, &local)) {
        Minute = local.tm_min;
        Hour = local.tm_hour;
        Day = local.tm_mday;
        Month = local.tm_mon + 1;
        Year = local.tm_year + 1900;
        if (Year < CENTURY) Year = CENTURY;
    }
    SetName("AlarmCall");
}

CData_AlarmCall::~CData_AlarmCall() = default;

bool CData_AlarmCall::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_AlarmCall*>(&other);
    return o && CData::operator==(other) && Setting == o->Setting && Minute == o->Minute && Hour == o->Hour &&
           Day == o->Day && Month == o->Month && Year == o->Year;
}

int CData_AlarmCall::MoveFile(int direction, int) {
    using namespace filekeys;
    MoveInt(direction, m_strName, "Day", Day, DayToStr, StrToDay);
    MoveInt(direction, m_strName, "Hour", Hour, HourToStr, StrToHour);
    MoveInt(direction, m_strName, "Minute", Minute, MinuteToStr, StrToMinute);
    MoveInt(direction, m_strName, "Month", Month, MonthToStr, StrToMonth);
    // The converters work on the offset, so 2024 is handed over as 24; a value read back has the
    // century added again below.
    int year = Year - CENTURY;
    MoveInt(direction, m_strName, "Year", year, YearToStr, StrToYear);
    Year = year + CENTURY;
    MoveInt(direction, m_strName, "Setting", Setting, SettingToStr, StrToSetting);
    return 1;
}

int CData_AlarmCall::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // The bytes go into locals first, so a block that ends too early returns 0 and leaves
            // the date, time and setting as they were.
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, setting = 0;
            r.Byte(year), r.Byte(month), r.Byte(day), r.Byte(hour), r.Byte(minute), r.Byte(setting);
            if (!r.Result()) return 0;
            Year = year + CENTURY;
            Month = month;
            Day = day;
            Hour = hour;
            Minute = minute;
            // Undoes the exchange made when sending: 2 goes out as 3 and comes back as 2. It must
            // come before the refiling below, which works on the in-memory value.
            Setting = setting == 3 ? 2 : setting;
            // Received values are held to what the file would make of them.
            int year2 = Year - CENTURY;
            RefileValue(year2, YearToStr, StrToYear);
            Year = year2 + CENTURY;
            RefileValue(Month, MonthToStr, StrToMonth);
            RefileValue(Day, DayToStr, StrToDay);
            RefileValue(Hour, HourToStr, StrToHour);
            RefileValue(Minute, MinuteToStr, StrToMinute);
            RefileValue(Setting, SettingToStr, StrToSetting);
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            // The order of these six bytes must match the order in which the decode case reads
            // them.
            w.Byte(Year - CENTURY);
            w.Byte(Month);
            w.Byte(Day);
            w.Byte(Hour);
            w.Byte(Minute);
            w.Byte(Setting == 2 ? 3 : Setting);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}
