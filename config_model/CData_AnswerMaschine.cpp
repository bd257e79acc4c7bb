/*
 * Compares, files and transfers the answering machine's main settings. MoveFile passes each
 * setting through a pair of text conversions, and MoveBlock reuses those conversions on received
 * values, so both routes accept the same ranges. A received block is read into a copy, checked as
 * a whole and only then assigned. The decode and data branches list the fields in one shared
 * order, which has to be changed in both together.
 */
#include "CData_AnswerMaschine.h"

#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"

CData_AnswerMaschine::CData_AnswerMaschine() {
    SetName("AnswerMaschine");
}
CData_AnswerMaschine::~CData_AnswerMaschine() = default;

// The cast yields null for any other record type, which then counts as different. A setting left
// out here could change without the comparison showing it.
bool CData_AnswerMaschine::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_AnswerMaschine*>(&other);
    return o && CData::operator==(other) && Active == o->Active && Listen == o->Listen && SortMsn == o->SortMsn &&
           RemoteProgramming == o->RemoteProgramming && SpeechQuality == o->SpeechQuality &&
           CallDeflection == o->CallDeflection && CallsTillCalldefelction == o->CallsTillCalldefelction &&
           MessageOnCalldeflection == o->MessageOnCalldeflection && MessageOnFullAM == o->MessageOnFullAM &&
           CallDeflectionNumber == o->CallDeflectionNumber;
}

// Each key is handled by one call for both directions, so reading and writing cannot drift apart
// in key name or conversion.
int CData_AnswerMaschine::MoveFile(int direction, int) {
    using namespace filekeys;
    MoveInt(direction, m_strName, "Active", Active, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "Listen", Listen, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "RemoteProgramming", RemoteProgramming, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "CallDeflection", CallDeflection, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "MessageOnCalldeflection", MessageOnCalldeflection, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "MessageOnFullAM", MessageOnFullAM, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "SortMsn", SortMsn, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "SpeechQuality", SpeechQuality, SpeechQualityToStr, StrToSpeechQuality);
    MoveInt(direction, m_strName, "CallsTillCalldefelction", CallsTillCalldefelction, CallsTillCalldefelctionToStr,
            StrToCallsTillCalldefelction);
    MoveText(direction, m_strName, "CallDeflectionNumber", CallDeflectionNumber, StrToCallDeflectionNumber);
    return 1;
}

int CData_AnswerMaschine::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            if (!r.Header(BLOCK_ID)) return 0;
            // The copy starts with the present values, and a short block is dropped with it.
            CData_AnswerMaschine in(*this);
            int calls = 0;
            r.Byte(in.Active), r.Byte(in.Listen), r.Byte(in.RemoteProgramming), r.Byte(in.SpeechQuality);
            r.Byte(in.CallDeflection), r.Byte(in.SortMsn), r.Byte(calls), r.Byte(in.MessageOnCalldeflection);
            r.Byte(in.MessageOnFullAM);
            // Reads a length byte and then at most 26 digits, the same limit the writer uses.
            r.Text(in.CallDeflectionNumber, CALLDEFLECTIONNUMBER_MAX);
            if (!r.Result()) return 0;
            // The line carries the count plus one, so a received 6 means 5. This must come before
            // the conversion below, which expects the field's own range; a received 0 becomes -1
            // and is left to that conversion.
            in.CallsTillCalldefelction = calls - 1;
            // Received values are held to what the file would make of them.
            for (int* flag : {&in.Active, &in.Listen, &in.RemoteProgramming, &in.CallDeflection, &in.SortMsn,
                              &in.MessageOnCalldeflection, &in.MessageOnFullAM})
                RefileValue(*flag, BoolToStr, StrToBool);
            RefileValue(in.SpeechQuality, SpeechQualityToStr, StrToSpeechQuality);
            RefileValue(in.CallsTillCalldefelction, CallsTillCalldefelctionToStr, StrToCallsTillCalldefelction);
            RefileText(in.CallDeflectionNumber, StrToCallDeflectionNumber);
            *this = in;
            return r.Result();
        }
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA);
            w.Byte(Active);
            w.Byte(Listen);
            w.Byte(RemoteProgramming);
            w.Byte(SpeechQuality);
            w.Byte(CallDeflection);
            w.Byte(SortMsn);
            // The opposite of the subtraction when decoding: 0 is sent as 1 and 13 as 14.
            w.Byte(CallsTillCalldefelction + 1);
            w.Byte(MessageOnCalldeflection);
            w.Byte(MessageOnFullAM);
            w.Text(CallDeflectionNumber, CALLDEFLECTIONNUMBER_MAX);
            return w.Result();
        }
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}
