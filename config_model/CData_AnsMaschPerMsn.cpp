/*
 * Holds one answering-machine record with its modes, announcements and time programme, and moves
 * it between file, transfer block and list display. MoveFile handles the week programme for every
 * record, while MoveBlock transfers it only for the first three. A received block is read into a
 * copy, passed through RefileReceived and then assigned, so a failed decode changes nothing.
 * GetText turns the stored codes into the texts of the list columns.
 */
#include "CData_AnsMaschPerMsn.h"

#include <cstdio>

#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

namespace {
constexpr int STR_ACTIVE = 3104;
constexpr int STR_INACTIVE = 3105;
constexpr int STR_MAXMESSAGETIME_1 = 3106;  // .. 3109 for 1..4
constexpr int STR_ACTIVATIONTIME_0 = 3110;  // .. 3119 for 0..9
// Decides the length of the block in both directions, because MoveBlock reads and writes the week
// fields under the same test.
constexpr int WEEK_RECORDS = 3;             // records 0..2 carry the week programme
}  // namespace

CData_AnsMaschPerMsn::CData_AnsMaschPerMsn() {
    // Each record loads its own copies of these texts once, so they stay as they were at
    // construction. The active/inactive text is loaded afresh on each GetText call.
    for (int i = 0; i < 4; ++i) m_strMaxMessageTime[i] = plat::loadResString(STR_MAXMESSAGETIME_1 + i);
    for (int i = 0; i < 10; ++i) m_strActivationTime[i] = plat::loadResString(STR_ACTIVATIONTIME_0 + i);
    SetName("AnsMaschPerMsn");
}

CData_AnsMaschPerMsn::~CData_AnsMaschPerMsn() = default;

// The loaded display texts are left out, as they are no part of the settings. The week fields
// count for every record, even one whose block does not carry them.
bool CData_AnsMaschPerMsn::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_AnsMaschPerMsn*>(&other);
    if (!o || !CData::operator==(other)) return false;
    for (int d = 0; d < WEEKDAYS; ++d) {
        if (TimeTypeWeekAnnounce[d] != o->TimeTypeWeekAnnounce[d] ||
            TimeTypeWeek_TimeType1[d] != o->TimeTypeWeek_TimeType1[d] ||
            TimeTypeWeek_TimeType2[d] != o->TimeTypeWeek_TimeType2[d])
            return false;
    }
    return Timing == o->Timing && TimingWeek == o->TimingWeek && Active == o->Active &&
           MinorAnnouncement == o->MinorAnnouncement && MainAnnouncement == o->MainAnnouncement &&
           MaxMessageTime == o->MaxMessageTime && MainOperationMode == o->MainOperationMode &&
           MinorOperationMode == o->MinorOperationMode && ActivationTime == o->ActivationTime &&
           TimeTypeDay == o->TimeTypeDay;
}

int CData_AnsMaschPerMsn::MoveFile(int direction, int) {
    using namespace filekeys;
    // The record's name is the section, so the index must be set before filing.
    const std::string& s = m_strName;
    MoveInt(direction, s, "Active", Active, BoolToStr, StrToBool);
    MoveInt(direction, s, "ActivationTime", ActivationTime, ActivationTimeToStr, StrToCallsActivationTime);
    MoveInt(direction, s, "MainOperationMode", MainOperationMode, OperationModeToStr, StrToOperationMode);
    MoveInt(direction, s, "MaxMessageTime", MaxMessageTime, MaxMessageTimeToStr, StrToCallsMaxMessageTime);
    MoveInt(direction, s, "MainAnnouncement", MainAnnouncement, AnnouncementToStr, StrToAnnouncement);
    MoveInt(direction, s, "MinorAnnouncement", MinorAnnouncement, AnnouncementToStr, StrToAnnouncement);
    MoveInt(direction, s, "Timing", Timing, BoolToStr, StrToBool);
    MoveInt(direction, s, "TimeTypeDay", TimeTypeDay, TimeTypeToStr, StrToTimeType);
    MoveInt(direction, s, "TimingWeek", TimingWeek, BoolToStr, StrToBool);
    MoveInt(direction, s, "MinorOperationMode", MinorOperationMode, OperationModeToStr, StrToOperationMode);
    char key[40];
    for (int d = 0; d < WEEKDAYS; ++d) {
        // Days are numbered from 1 in the keys: d = 0 is filed under TimeTypeWeekAnnounce_1. The
        // same buffer is reused for the three keys of a day, so each must be formatted right
        // before its MoveInt.
        std::snprintf(key, sizeof key, "TimeTypeWeekAnnounce_%d", d + 1);
        MoveInt(direction, s, key, TimeTypeWeekAnnounce[d], AnnouncementToStr, StrToAnnouncement);
        std::snprintf(key, sizeof key, "TimeTypeWeek_TimeType1_%d", d + 1);
        MoveInt(direction, s, key, TimeTypeWeek_TimeType1[d], TimeTypeToStr, StrToTimeType);
        std::snprintf(key, sizeof key, "TimeTypeWeek_TimeType2_%d", d + 1);
        MoveInt(direction, s, key, TimeTypeWeek_TimeType2[d], TimeTypeToStr, StrToTimeType);
    }
    return 1;
}

int CData_AnsMaschPerMsn::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    // True for indexes 0 to 2. Index 255 and the other records use the short block of eight
    // values.
    const bool week = m_nIndex >= 0 && m_nIndex < WEEK_RECORDS;
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
            // For a record without a week programme in its block, the copy is also what preserves
            // the week fields it already has.
            CData_AnsMaschPerMsn in(*this);
            r.Byte(in.Active), r.Byte(in.ActivationTime), r.Byte(in.MainOperationMode), r.Byte(in.MaxMessageTime);
            r.Byte(in.MainAnnouncement), r.Byte(in.MinorAnnouncement), r.Byte(in.Timing), r.Byte(in.TimeTypeDay);
            // The week part adds two single values and three per day. Reading it for a short block
            // would run past its end and make the decode fail.
            if (week) {
                r.Byte(in.TimingWeek), r.Byte(in.MinorOperationMode);
                for (int d = 0; d < WEEKDAYS; ++d) {
                    r.Byte(in.TimeTypeWeekAnnounce[d]);
                    r.Byte(in.TimeTypeWeek_TimeType1[d]);
                    r.Byte(in.TimeTypeWeek_TimeType2[d]);
                }
            }
            // Must precede the refiling and the assignment, so that values from an incomplete
            // block are dropped with the copy.
            if (!r.Result()) return 0;
            in.RefileReceived();
            *this = in;
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            // The same eight values in the same order as the decode case reads them; a change to
            // one side has to be made on the other.
            for (int v : {Active, ActivationTime, MainOperationMode, MaxMessageTime, MainAnnouncement,
                          MinorAnnouncement, Timing, TimeTypeDay})
                w.Byte(v);
            if (week) {
                w.Byte(TimingWeek);
                w.Byte(MinorOperationMode);
                for (int d = 0; d < WEEKDAYS; ++d) {
                    // The three values of a day travel together, day after day, not one whole
                    // array after another.
                    w.Byte(TimeTypeWeekAnnounce[d]);
                    w.Byte(TimeTypeWeek_TimeType1[d]);
                    w.Byte(TimeTypeWeek_TimeType2[d]);
                }
            }
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

// Each field uses the converter pair that MoveFile uses for it, so the record is the same whether
// it stays in memory or goes through a file. A field given another pair in MoveFile needs the same
// change here.
void CData_AnsMaschPerMsn::RefileReceived() {
    for (int* flag : {&Active, &Timing, &TimingWeek}) RefileValue(*flag, BoolToStr, StrToBool);
    RefileValue(ActivationTime, ActivationTimeToStr, StrToCallsActivationTime);
    RefileValue(MaxMessageTime, MaxMessageTimeToStr, StrToCallsMaxMessageTime);
    RefileValue(MainOperationMode, OperationModeToStr, StrToOperationMode);
    RefileValue(MinorOperationMode, OperationModeToStr, StrToOperationMode);
    RefileValue(MainAnnouncement, AnnouncementToStr, StrToAnnouncement);
    RefileValue(MinorAnnouncement, AnnouncementToStr, StrToAnnouncement);
    RefileValue(TimeTypeDay, TimeTypeToStr, StrToTimeType);
    // Runs for every record, including those without a week part in their block; there it works on
    // the values kept from before.
    for (int d = 0; d < WEEKDAYS; ++d) {
        RefileValue(TimeTypeWeekAnnounce[d], AnnouncementToStr, StrToAnnouncement);
        RefileValue(TimeTypeWeek_TimeType1[d], TimeTypeToStr, StrToTimeType);
        RefileValue(TimeTypeWeek_TimeType2[d], TimeTypeToStr, StrToTimeType);
    }
}

// n is the list column: 0 the record's number, 1 active or not, 2 the activation time, 3 the
// longest message time. Other columns are left to the base class.
std::string CData_AnsMaschPerMsn::GetText(int n) const {
    switch (n) {
        case 0: {
            // Shown numbers count from 1, so indexes 0 to 9 appear as 1 to 10. The record with
            // index 255 comes after them and is shown as 11 instead of 256.
            if (m_nIndex == 255) return "11";
            char text[16];
            std::snprintf(text, sizeof text, "%01d", m_nIndex + 1);
            return text;
        }
        case 1:
            return plat::loadResString(Active ? STR_ACTIVE : STR_INACTIVE);
        // Values received from the telephone are not range-checked on the way in.
        case 2:
            // The code is used directly as array index, so one outside 0 to 9 gives an empty text
            // instead of reading beyond the array.
            return ActivationTime >= 0 && ActivationTime < 10 ? m_strActivationTime[ActivationTime] : "";
        case 3:
            // These codes start at 1, so code 4 takes element 3, the last one. Code 0 has no text
            // and gives an empty one.
            return MaxMessageTime >= 1 && MaxMessageTime <= 4 ? m_strMaxMessageTime[MaxMessageTime - 1] : "";
        default:
            return CData::GetText(n);
    }
}
