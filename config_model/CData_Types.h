// Conversions between a record's values and their texts (configuration file and
// user entries), with the telephone's limits: character class, length, range,
// keyword list. Nothing is refused: each function returns 1 for valid input and
// 0 after repairing it (cut, emptied, low bound, default), tracing the reason
// under "CData_Types". Texts are byte strings of code page 1252. Numbers are read
// and written without regard to the locale; reading saturates instead of
// overflowing. Free functions without state; any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Character filters: keep the allowed characters in order, drop the others.
int StrToNumStr(std::string& str, std::string_view text);   // IsDigit
int StrToMsnStr(std::string& str, std::string_view text);   // IsDialDigit
int StrToNameStr(std::string& str, std::string_view text);  // the name set
// At most four digits and one comma, and no comma as the first input character.
int StrToPayMultStr(std::string& str, std::string_view text);

// Length-limited texts: filter, then length (too long: cut, unless stated).
int StrToMsnExt(std::string& str, std::string_view text);  // dial digits, 0..26
// Dial digits, empty or 1..msnIntLen (the edition property m_nPropMsnIntLen);
// a wrong length empties the text.
int StrToMsnInt(std::string& str, std::string_view text, int msnIntLen);
int StrToMsnPreCall(std::string& str, std::string_view text);            // dial digits, 0..23
int StrToMsnAws(std::string& str, std::string_view text);                // dial digits, 0..22
int StrToVMailPin(std::string& str, std::string_view text);              // dial digits, 0..23
int StrToDialPre(std::string& str, std::string_view text);               // dial digits, 0..4
int StrToCallDeflectionNumber(std::string& str, std::string_view text);  // dial digits, 0..26
int StrToTeam(std::string& str, std::string_view text);                  // digits, exactly 0 or 2, else emptied
int StrToParkCode(std::string& str, std::string_view text);              // digits, 0..2
int StrToSmsServiceNo(std::string& str, std::string_view text);          // digits, 0..26
int StrToSerialNo(std::string& str, std::string_view text);              // digits, 0..9
int StrToName(std::string& str, std::string_view text);                  // name set, 0..20
int StrToTxt(std::string& str, std::string_view text);                   // name set, 0..8
int StrToPayStr(std::string& str, std::string_view text);                // name set, 0..6
int StrToVersion(std::string& str, std::string_view text);               // name set, 0..9
int StrToRelease(std::string& str, std::string_view text);               // name set, 0..17
int StrToOemString(std::string& str, std::string_view text);             // name set, 0..32
int StrToUnitName(std::string& str, std::string_view text);              // name set, 1..20; empty is an error
int StrToPayMult(std::string& str, std::string_view text);               // charge multiplier, 0..5

// Records write their text fields through this: buffer := str; returns 1.
int StrToBuf(const std::string& str, std::string& buffer);

// Ranged integers. ToStr: a value outside [low, high] becomes low (in the record
// too) and low's text is written. StrTo: leading blanks and a sign, digits up to
// the first non-digit (none: 0); outside [low, high] stores low.
int IntToStr(int& value, std::string& text, int low, int high);
int StrToInt(int& value, std::string_view text, int low, int high);
// Unsigned: the text is the signed decimal of the 32 bits (4294967295 is "-1"),
// and reading takes the 32-bit pattern of the number read.
int UIntToStr(uint32_t& value, std::string& text, uint32_t low, uint32_t high);
int StrToUInt(uint32_t& value, std::string_view text, uint32_t low, uint32_t high);

int PabxTypeToStr(int& value, std::string& text);  // 0..9
int StrToPabxType(int& value, std::string_view text);
int DialLenToStr(int& value, std::string& text);  // 0..9
int StrToDialLen(int& value, std::string_view text);
int LcrRepeatToStr(int& value, std::string& text);  // 0..9
int StrToLcrRepeat(int& value, std::string_view text);
int LoudToStr(int& value, std::string& text);  // 0..6
int StrToLoud(int& value, std::string_view text);
int LoudHandToStr(int& value, std::string& text);  // 0..3
int StrToLoudHand(int& value, std::string_view text);
int MelodyToStr(int& value, std::string& text);  // 0..19
int StrToMelody(int& value, std::string_view text);
int MelodyExtToStr(int& value, std::string& text);  // 0..21
int StrToMelodyExt(int& value, std::string_view text);
int MsnGoToStr(int& value, std::string& text);  // 0..10
int StrToMsnGo(int& value, std::string_view text);
int MsnIdToStr(int& value, std::string& text);  // 0..6
int StrToMsnId(int& value, std::string_view text);
int ChannelToStr(int& value, std::string& text);  // both nibbles 1..6; repaired to 17 (0x11)
int StrToChannel(int& value, std::string_view text);
int TaxLimitToStr(int& value, std::string& text);  // 0..9999
int StrToTaxLimit(int& value, std::string_view text);
int DayToStr(int& value, std::string& text);  // 1..31
int StrToDay(int& value, std::string_view text);
int HourToStr(int& value, std::string& text);  // 0..23
int StrToHour(int& value, std::string_view text);
int MinuteToStr(int& value, std::string& text);  // 0..59
int StrToMinute(int& value, std::string_view text);
int MonthToStr(int& value, std::string& text);  // 1..12
int StrToMonth(int& value, std::string_view text);
int YearToStr(int& value, std::string& text);  // 0..99
int StrToYear(int& value, std::string_view text);
int SettingToStr(int& value, std::string& text);  // 0..2
int StrToSetting(int& value, std::string_view text);
int SpeechQualityToStr(int& value, std::string& text);  // 0..2
int StrToSpeechQuality(int& value, std::string_view text);
int CallsTillCalldefelctionToStr(int& value, std::string& text);  // 0..13
int StrToCallsTillCalldefelction(int& value, std::string_view text);
int AnnouncementToStr(int& value, std::string& text);  // 0..10
int StrToAnnouncement(int& value, std::string_view text);
int MaxMessageTimeToStr(int& value, std::string& text);  // 1..4
int StrToCallsMaxMessageTime(int& value, std::string_view text);
int TimeTypeToStr(int& value, std::string& text);  // 0 none, 1..9 the time windows
int StrToTimeType(int& value, std::string_view text);
int OperationModeToStr(int& value, std::string& text);  // 1..4
int StrToOperationMode(int& value, std::string_view text);
int ActivationTimeToStr(int& value, std::string& text);  // 0..9
int StrToCallsActivationTime(int& value, std::string_view text);

// Full unsigned range: never repaired.
int PayCounterToStr(uint32_t& value, std::string& text);
int StrToPayCounter(uint32_t& value, std::string_view text);
int DbVersionToStr(uint32_t& value, std::string& text);
int StrToDbVersion(uint32_t& value, std::string_view text);

// "On" for 1, "Off" for anything else; always 1.
int BoolToStr(int value, std::string& text);
// Exactly "On" or "Off"; anything else gives 0 and result 0.
int StrToBool(int& value, std::string_view text);

// Keyword enumerations (case-sensitive). StrTo: an unknown keyword stores the
// default code. ToStr: an unknown code writes the default keyword and leaves the
// value as it is.
int StrToPhoneType(int& value, std::string_view text);  // default KV600 (16)
int PhoneTypeToStr(int value, std::string& text);
int StrToOemType(int& value, std::string_view text);  // default ZARNU (0); the phone-book build knows codes 0..4 only
int OemTypeToStr(int value, std::string& text);
int StrToCountry(int& value, std::string_view text);  // default NON (0)
int CountryToStr(int value, std::string& text);
// True when the code has a keyword (OemType: of this build); nothing traced,
// for dialogs that offer only valid codes.
bool IsOemTypeCode(int value);
bool IsCountryCode(int value);
int StrToDispLan(int& value, std::string_view text);  // default NON (0)
int DispLanToStr(int value, std::string& text);
int StrToKeyUse(int& value, std::string_view text);  // default DIAL (1)
int KeyUseToStr(int value, std::string& text);
int StrToDialKeyUse(int& value, std::string_view text);  // default MSN (1)
int DialKeyUseToStr(int value, std::string& text);
int StrToAwsKeyUse(int& value, std::string_view text);  // default DELAY (2)
int AwsKeyUseToStr(int value, std::string& text);
int StrToDialFilterUse(int& value, std::string_view text);  // default NON (0)
int DialFilterUseToStr(int value, std::string& text);
int StrToSilence(int& value, std::string_view text);  // default OFF (0)
int SilenceToStr(int value, std::string& text);
int StrToLcrMode(int& value, std::string_view text);  // default DEFAULT_CARRIER (1)
int LcrModeToStr(int value, std::string& text);
int StrToDispCall(int& value, std::string_view text);  // default NUMBER_CHARGE (0)
int DispCallToStr(int value, std::string& text);
int StrToDispCharge(int& value, std::string_view text);  // default CHARGE_ELSE_TIME (1)
int DispChargeToStr(int value, std::string& text);

// A version text as a number with three implied decimals: "2.5" 2500, "2.02"
// 2020, "V2.1b" 2100, "" 0. Saturates at the largest int (result 0).
int VersionToNumber(int& number, std::string_view text);

// Charge multiplier text ("1,25") to mantissa (all its digits, at most 16383)
// and decimal exponent (characters after the comma, at most 3).
int PayMultToMantExp(int& mantissa, int& exponent, std::string_view text);
// The reverse: 125, 2 gives "1,25"; 5, 3 gives "0,005". Clamped as above.
int MantExpToPayMult(int mantissa, int exponent, std::string& text);
