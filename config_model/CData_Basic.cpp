/*
 * Files the telephone's general settings under one section and splits them over several blocks for
 * the line. MoveBlock checks the part number and hands it to Build or Decode; Decode fills a copy
 * through DecodePayload, passes it through CheckReceived and assigns it only if the whole block
 * was readable. Build and DecodePayload mirror each other field by field, including the optional
 * bytes that depend on properties in AppData, so a change to one needs the same change in the
 * other. The PIN takes a path of its own and is only ever built.
 */
#include "CData_Basic.h"

#include <iterator>

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"
#include "Trace.h"

namespace {

constexpr const char* TAG = "CData_Basic";

// Display-language code and the resource string that names it.
struct LanguageName {
    int code;
    int stringId;
};
// Codes have gaps and string numbers do not follow them: code 10 uses 365 while code 11 uses 359.
// The string number therefore has to be looked up and cannot be calculated.
constexpr LanguageName LANGUAGE_NAMES[] = {
    {1, 352},  {2, 353},  {3, 354},  {5, 355},  {6, 356},  {7, 357},  {8, 358},  {10, 365},
    {11, 359}, {14, 360}, {16, 361}, {18, 366}, {20, 362}, {21, 363}, {22, 364},
};

}  // namespace

// The resource strings and AppData are read on every construction, so both must be ready before
// the first object is made. MoveFile also constructs one whenever it reads.
CData_Basic::CData_Basic() {
    SetName("Basic");
    PayMult = plat::loadResString(330);
    PayStr = plat::loadResString(331);
    StrToDispLan(DisplayLanguage, AppData().m_strDispLan);
    // The edition firms' SMS service-centre numbers are not known here: empty
    // until the user or the telephone fills it in.
}

// Since the PIN is left out, two records that differ only there compare equal. A new setting has
// to be added here by hand or its changes go unnoticed.
bool CData_Basic::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_Basic*>(&other);
    return o && CData::operator==(other) && DialFilterUse == o->DialFilterUse && Silence == o->Silence &&
           LcrMode == o->LcrMode && DispCall == o->DispCall && DispCharge == o->DispCharge && DialPre == o->DialPre &&
           DialPreInt == o->DialPreInt && PayMult == o->PayMult && PayStr == o->PayStr && ParkCode == o->ParkCode &&
           UnitName == o->UnitName && DirectCall == o->DirectCall && LoudBox == o->LoudBox && LoudHand == o->LoudHand &&
           LoudKnock == o->LoudKnock && LoudAlarmCall == o->LoudAlarmCall && LoudSilence == o->LoudSilence &&
           LcrRepeat == o->LcrRepeat && PabxType == o->PabxType && DialLen == o->DialLen &&
           PayCounter == o->PayCounter && R900 == o->R900 && AutoExt == o->AutoExt && ToneKnock == o->ToneKnock &&
           ToneError == o->ToneError && ToneQuit == o->ToneQuit && DispNumberOut == o->DispNumberOut &&
           DispNumberIn == o->DispNumberIn && DispNumberListLed == o->DispNumberListLed &&
           LetterLarge == o->LetterLarge && HeadSet == o->HeadSet && Lcr == o->Lcr &&
           PabxAtLowPower == o->PabxAtLowPower && FreeSpeakSilence == o->FreeSpeakSilence &&
           DisplayLanguage == o->DisplayLanguage && SmsServiceNo == o->SmsServiceNo && ToneFlag == o->ToneFlag;
}

int CData_Basic::MoveFile(int direction, int) {
    using namespace filekeys;
    // Nothing of a previously read or received configuration stays behind, not
    // even the fields the file does not hold.
    if (direction == MOVEFILE_READ) *this = CData_Basic();
    // Taken after the reset above; the reference names the member itself, so it shows the name the
    // fresh record brought along.
    const std::string& s = m_strName;
    MoveInt(direction, s, "DialFilterUse", DialFilterUse, DialFilterUseToStr, StrToDialFilterUse);
    MoveInt(direction, s, "Silence", Silence, SilenceToStr, StrToSilence);
    MoveInt(direction, s, "LcrMode", LcrMode, LcrModeToStr, StrToLcrMode);
    MoveInt(direction, s, "DispCall", DispCall, DispCallToStr, StrToDispCall);
    MoveInt(direction, s, "DispCharge", DispCharge, DispChargeToStr, StrToDispCharge);
    MoveText(direction, s, "DialPre", DialPre, StrToDialPre);
    // Shares its conversion with DialPre, so both prefixes follow the same rules.
    MoveText(direction, s, "DialPreInt", DialPreInt, StrToDialPre);
    MoveText(direction, s, "PayMult", PayMult, StrToPayMult);
    MoveText(direction, s, "PayStr", PayStr, StrToPayStr);
    MoveText(direction, s, "ParkCode", ParkCode, StrToParkCode);
    MoveText(direction, s, "UnitName", UnitName, StrToUnitName);
    // Uses the conversion for an MSN or extension, as CheckReceived does for the received number.
    MoveText(direction, s, "DirectCall", DirectCall, StrToMsnExt);
    MoveInt(direction, s, "LoudBox", LoudBox, LoudToStr, StrToLoud);
    MoveInt(direction, s, "LoudHand", LoudHand, LoudHandToStr, StrToLoudHand);
    MoveInt(direction, s, "LoudKnock", LoudKnock, LoudToStr, StrToLoud);
    MoveInt(direction, s, "LoudAlarmCall", LoudAlarmCall, LoudToStr, StrToLoud);
    MoveInt(direction, s, "LoudSilence", LoudSilence, LoudToStr, StrToLoud);
    MoveInt(direction, s, "LcrRepeat", LcrRepeat, LcrRepeatToStr, StrToLcrRepeat);
    MoveInt(direction, s, "PabxType", PabxType, PabxTypeToStr, StrToPabxType);
    MoveInt(direction, s, "DialLen", DialLen, DialLenToStr, StrToDialLen);
    MoveInt(direction, s, "PayCounter", PayCounter, PayCounterToStr, StrToPayCounter);
    MoveInt(direction, s, "R900", R900, BoolToStr, StrToBool);
    MoveInt(direction, s, "AutoExt", AutoExt, BoolToStr, StrToBool);
    // The general integer conversions take their limits as arguments, so these lambdas fix them at
    // 0..2, the range CheckReceived applies to the same field.
    MoveInt(
        direction, s, "ToneKnock", ToneKnock, [](int& v, std::string& t) { return IntToStr(v, t, 0, 2); },
        [](int& v, std::string_view t) { return StrToInt(v, t, 0, 2); });
    MoveInt(direction, s, "ToneError", ToneError, BoolToStr, StrToBool);
    MoveInt(direction, s, "ToneQuit", ToneQuit, BoolToStr, StrToBool);
    MoveInt(direction, s, "DispNumberOut", DispNumberOut, BoolToStr, StrToBool);
    MoveInt(direction, s, "DispNumberIn", DispNumberIn, BoolToStr, StrToBool);
    MoveInt(direction, s, "DispNumberListLed", DispNumberListLed, BoolToStr, StrToBool);
    MoveInt(direction, s, "LetterLarge", LetterLarge, BoolToStr, StrToBool);
    MoveInt(direction, s, "HeadSet", HeadSet, BoolToStr, StrToBool);
    MoveInt(direction, s, "Lcr", Lcr, BoolToStr, StrToBool);
    MoveInt(direction, s, "PabxAtLowPower", PabxAtLowPower, BoolToStr, StrToBool);
    MoveInt(direction, s, "FreeSpeakSilence", FreeSpeakSilence, BoolToStr, StrToBool);
    MoveInt(direction, s, "DisplayLanguage", DisplayLanguage, DispLanToStr, StrToDispLan);
    MoveText(direction, s, "SmsServiceNo", SmsServiceNo, StrToSmsServiceNo);
    return 1;
}

// Searches the table from the start; a code in one of its gaps, such as 4 or 9, gives an empty
// string.
std::string CData_Basic::GetText(int n) const {
    for (const auto& l : LANGUAGE_NAMES)
        if (l.code == n) return plat::loadResString(l.stringId);
    return {};
}

int CData_Basic::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    TraceLine(TAG, "MoveBlock()");
    if (part == PART_UNITNAME) TraceLine(TAG, "UNIT NAME");
    if (part == PART_SMS) TraceLine(TAG, "SMS ServiceNo");
    // Must come before the range check, because 256 lies far beyond the eight entries of BLOCK_IDS
    // and would be refused there. Decoding and requesting a PIN go to the base class, so a
    // received block never overwrites it here.
    if (part == PART_PIN) {
        if (DataDir != DATADIR_DATA) return CData::MoveBlock(DataDir, buffer, part);
        CBlockWriter w(buffer);
        w.Header(BLOCK_ID_PIN, BLOCK_KIND_DATA);
        // After the two header bytes come a length byte and at most four characters.
        w.Text(PIN, PIN_LEN);
        return w.Result();
    }
    // Build, Decode and the request all index BLOCK_IDS with part and do not check it again, so
    // this line keeps them within 0..7.
    if (part < 0 || part >= int(std::size(BLOCK_IDS))) return 0;
    switch (DataDir) {
        case DATADIR_DECODE:
            return Decode(buffer, part);
        case DATADIR_DATA:
            return Build(buffer, part);
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_IDS[part]);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

// Appends the fields of one part in line order. The writer remembers an overflow, so single writes
// need no check and the result is asked for once at the end.
int CData_Basic::Build(std::span<uint8_t> buffer, int part) const {
    CBlockWriter w(buffer);
    w.Header(BLOCK_IDS[part], BLOCK_KIND_DATA);
    switch (part) {
        case PART_SWITCHES:
            for (int v : {AutoExt, PabxAtLowPower, FreeSpeakSilence, R900, DialFilterUse, DialLen}) w.Byte(v);
            break;
        case PART_TONES:
            for (int v : {ToneKnock, ToneError, ToneQuit, ToneFlag, Silence, LoudBox, LoudHand, LoudKnock, LoudSilence})
                w.Byte(v);
            // Sent only when the telephone has this property. DecodePayload tests the same flag;
            // if the two disagreed, the block would be a byte longer or shorter than expected.
            if (AppData().m_bPropLoudAlarmCall) w.Byte(LoudAlarmCall);
            break;
        case PART_LCR:
            w.Byte(Lcr);
            // Two settings share a byte, mode in the high four bits and repeat in the low four:
            // mode 2 with repeat 4 gives 0x24. The masks keep either from spilling into the other.
            w.Byte((LcrMode & 0x0F) << 4 | (LcrRepeat & 0x0F));
            break;
        case PART_LETTERS:
            for (int v : {LetterLarge, HeadSet, PabxType}) w.Byte(v);
            break;
        case PART_DISPLAY:
            for (int v : {DispNumberOut, DispNumberIn, DispCall, DispCharge, DispNumberListLed}) w.Byte(v);
            if (AppData().m_bPropDispLan) w.Byte(DisplayLanguage);
            break;
        case PART_CHARGES: {
            int mantissa = 0, exponent = 0;
            // The multiplier is kept as text but travels as a number with an exponent, so it is
            // converted here and turned back by MantExpToPayMult.
            PayMultToMantExp(mantissa, exponent, PayMult.c_str());
            // High byte first; Byte keeps only the low eight bits, so a mantissa of 1234 (0x04D2)
            // goes out as 0x04 and 0xD2.
            w.Byte(mantissa >> 8);
            w.Byte(mantissa);
            w.Byte(exponent);
            w.Text(PayStr, PAYSTR_MAX, CHARSET_NAME);
            w.Text(ParkCode, PARKCODE_MAX);
            w.Text(DialPre, DIALPRE_MAX);
            w.Text(DialPreInt, DIALPRE_MAX);
            w.Text(DirectCall, DIRECTCALL_MAX);
            // Length of the counter that follows, four bytes; the decoder looks at it to tell
            // whether a counter is present.
            w.Byte(0x04);
            w.U32(PayCounter);
            break;
        }
        case PART_UNITNAME:
            w.Text(UnitName, UNITNAME_MAX, CHARSET_NAME);
            break;
        case PART_SMS:
            w.Text(SmsServiceNo, SMSSERVICENO_MAX);
            break;
    }
    return w.Result();
}

// Relies on MoveBlock having checked part. A block with another id or kind is refused before
// anything is copied.
int CData_Basic::Decode(std::span<const uint8_t> block, int part) {
    CBlockReader r(block);
    if (!r.Header(BLOCK_IDS[part])) return 0;
    // Into a copy: a block that fails leaves the record as it was.
    CData_Basic in(*this);
    // Passes the block as well as the reader, because the charges part has to look at a byte
    // without consuming it.
    in.DecodePayload(r, block, part);
    if (!r.Result()) return 0;
    // Runs on the copy, so unchecked values never reach the live record.
    in.CheckReceived(part);
    *this = in;
    return r.Result();
}

// Reads one part in the order Build writes it. The chained reads stop at the first one that fails;
// the reader keeps that failure, so leaving early is enough for Decode to drop the whole copy.
void CData_Basic::DecodePayload(CBlockReader& r, std::span<const uint8_t> block, int part) {
    switch (part) {
        case PART_SWITCHES:
            (void)(r.Byte(AutoExt) && r.Byte(PabxAtLowPower) && r.Byte(FreeSpeakSilence) && r.Byte(R900) &&
                   r.Byte(DialFilterUse) && r.Byte(DialLen));
            break;
        case PART_TONES:
            // The property is tested last, so the optional byte is read only after the nine fixed
            // ones. Without the property LoudAlarmCall keeps its earlier value; with it, a block
            // lacking the byte fails as a whole.
            if (r.Byte(ToneKnock) && r.Byte(ToneError) && r.Byte(ToneQuit) && r.Byte(ToneFlag) && r.Byte(Silence) &&
                r.Byte(LoudBox) && r.Byte(LoudHand) && r.Byte(LoudKnock) && r.Byte(LoudSilence) &&
                AppData().m_bPropLoudAlarmCall)
                r.Byte(LoudAlarmCall);
            break;
        case PART_LCR: {
            int both = 0;
            if (r.Byte(Lcr) && r.Byte(both)) {
                // Undoes the packing in Build: 0x24 gives repeat 4 and mode 2.
                LcrRepeat = both & 0x0F;
                LcrMode = both >> 4;
            }
            break;
        }
        case PART_LETTERS:
            (void)(r.Byte(LetterLarge) && r.Byte(HeadSet) && r.Byte(PabxType));
            break;
        case PART_DISPLAY:
            if (r.Byte(DispNumberOut) && r.Byte(DispNumberIn) && r.Byte(DispCall) && r.Byte(DispCharge) &&
                r.Byte(DispNumberListLed) && AppData().m_bPropDispLan)
                r.Byte(DisplayLanguage);
            break;
        case PART_CHARGES: {
            int high = 0, low = 0, exponent = 0;
            if (!r.Byte(high) || !r.Byte(low) || !r.Byte(exponent)) break;
            // Puts the two bytes together again, 0x04 and 0xD2 giving 1234, before the text is
            // made.
            MantExpToPayMult(high << 8 | low, exponent, PayMult);
            if (!r.Text(PayStr, PAYSTR_MAX, CHARSET_NAME) || !r.Text(ParkCode, PARKCODE_MAX) ||
                !r.Text(DialPre, DIALPRE_MAX) || !r.Text(DialPreInt, DIALPRE_MAX) ||
                !r.Text(DirectCall, DIRECTCALL_MAX))
                break;
            // An older telephone ends the block after DirectCall: no counter.
            if (r.Remaining() == 0 || block[size_t(r.Consumed())] < 4) {
                // Set explicitly because the copy still holds the previous counter.
                PayCounter = 0;
                break;
            }
            (void)(r.Skip(1) && r.U32(PayCounter));
            break;
        }
        case PART_UNITNAME:
            r.Text(UnitName, UNITNAME_MAX, CHARSET_NAME);
            break;
        case PART_SMS:
            r.Text(SmsServiceNo, SMSSERVICENO_MAX);
            break;
    }
}

// Handles only the fields the given part has just delivered; the others were checked when they
// arrived or came from the file.
void CData_Basic::CheckReceived(int part) {
    switch (part) {
        case PART_SWITCHES:
            RefileValue(DialFilterUse, DialFilterUseToStr, StrToDialFilterUse);
            RefileValue(DialLen, DialLenToStr, StrToDialLen);
            break;
        case PART_TONES:
            RefileRange(ToneKnock, 0, 2);
            RefileValue(Silence, SilenceToStr, StrToSilence);
            // These three share one conversion, while LoudHand has its own and is handled apart.
            for (int* loud : {&LoudBox, &LoudKnock, &LoudSilence}) RefileValue(*loud, LoudToStr, StrToLoud);
            // Same condition as the read: without the property this block did not bring the value.
            if (AppData().m_bPropLoudAlarmCall) RefileValue(LoudAlarmCall, LoudToStr, StrToLoud);
            RefileValue(LoudHand, LoudHandToStr, StrToLoudHand);
            break;
        case PART_LCR:
            RefileValue(LcrRepeat, LcrRepeatToStr, StrToLcrRepeat);
            break;
        case PART_LETTERS:
            RefileValue(PabxType, PabxTypeToStr, StrToPabxType);
            break;
        case PART_DISPLAY:
            RefileValue(DispCall, DispCallToStr, StrToDispCall);
            RefileValue(DispCharge, DispChargeToStr, StrToDispCharge);
            break;
        case PART_CHARGES:
            // PayMult needs no entry here, as its text was made from numbers and not received as
            // characters.
            RefileText(PayStr, StrToPayStr);
            RefileText(ParkCode, StrToParkCode);
            RefileText(DialPre, StrToDialPre);
            RefileText(DialPreInt, StrToDialPre);
            RefileText(DirectCall, StrToMsnExt);
            break;
        case PART_UNITNAME:
            RefileText(UnitName, StrToUnitName);
            break;
        case PART_SMS:
            RefileText(SmsServiceNo, StrToSmsServiceNo);
            break;
    }
}
