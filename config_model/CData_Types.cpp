/*
 * Converts record values to texts and back by repairing whatever does not fit. Texts pass a
 * character filter and then a length check, numbers are read in 64 bits and then held to a range,
 * and keywords are searched in constant tables. Three macros stamp out the families of functions,
 * binding a name to its filter and lengths, its range, or its table and default. A repaired result
 * is in place before 0 is returned, so a caller that ignores the result still holds a value within
 * the limits. No state is kept between calls, but the OEM type conversions ask which build is
 * running each time.
 */
#include "CData_Types.h"

#include <charconv>
#include <cstring>

#include "CData_CharSet.h"
#include "CData_Edition.h"
#include "Trace.h"

namespace {

// Joins the function name, "()" and the reason, which is why the reasons below begin with a blank:
// "StrToTeam() Invalid length!".
void Repaired(const char* fn, const char* reason) {
    TraceLine("CData_Types", std::string(fn) + "()" + reason);
}

constexpr const char* kChar = " Invalid char!";
constexpr const char* kLength = " Invalid length!";
constexpr const char* kRange = " Invalid range!";
constexpr const char* kString = " Invalid string!";
constexpr const char* kValue = " Invalid value!";

// Copies the characters that keep accepts, in order, and returns 0 with one trace however many
// were dropped. The output is emptied before the input is read, so text must not be a view of str
// itself.
template <typename Keep>
int Filter(const char* fn, std::string& str, std::string_view text, Keep keep) {
    str.clear();
    bool dropped = false;
    for (char c : text) {
        // Bytes above 127 are negative where char is signed; the cast hands the test the code page
        // value 128 to 255 instead.
        if (keep(static_cast<unsigned char>(c)))
            str += c;
        else
            dropped = true;
    }
    if (!dropped) return 1;
    Repaired(fn, kChar);
    return 0;
}

// A zero byte is ruled out before the set is asked, so a name never holds an embedded end of text.
bool IsNameChar(unsigned char c) {
    return c != 0 && CData_CharSet::IsAllowedChar(c, CHARSET_NAME);
}

enum class TooLong { Cut, Empty };

// The filter's result, or the length repair.
int Limit(const char* fn, std::string& str, int filtered, size_t minLen, size_t maxLen, TooLong how) {
    // Lengths are measured after filtering, so dropped characters do not count: StrToParkCode
    // turns "1a2" into "12", which fits its limit of 2, and the 0 returned comes from the filter
    // alone. "1234" is cut to "12" and gives 0 from here.
    if (str.size() > maxLen) {
        if (how == TooLong::Cut)
            str.resize(maxLen);
        else
            str.clear();
        Repaired(fn, kLength);
        return 0;
    }
    // Text that is too short cannot be mended, so it is emptied; with a minimum of 0 this branch
    // is never taken.
    if (str.size() < minLen) {
        str.clear();
        Repaired(fn, kLength);
        return 0;
    }
    return filtered;
}

// Decimal reading without the locale: C blanks, a sign, digits up to the first
// non-digit; saturates in 64 bits.
int64_t ReadDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // One sign at most is taken. In "+-5" the second sign is a non-digit, so reading stops there
    // and the number is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int d = text[i] - '0';
        // The test comes before the multiplication because signed overflow is undefined. Once n
        // has reached INT64_MAX, further digits leave it there, and negating that value still fits
        // in 64 bits.
        n = n > (INT64_MAX - d) / 10 ? INT64_MAX : n * 10 + d;
    }
    return negative ? -n : n;
}

std::string Decimal(int64_t v) {
    // The longest 64-bit number takes 20 characters with its sign. to_chars writes no end zero, so
    // the string is built from the end pointer it returns.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Codes have gaps and need not be in order, so the tables are searched by comparison and never
// indexed by code.
struct Keyword {
    int code;
    const char* text;
};

// Only the first usable entries are searched, which lets a build hide the tail of a table. The
// comparison is exact, with no trimming and no change of case.
template <size_t N>
int KeywordFromStr(const char* fn, int& value, std::string_view text, const Keyword (&table)[N], int def,
                   size_t usable = N) {
    for (size_t i = 0; i < usable && i < N; ++i) {
        if (text == table[i].text) {
            value = table[i].code;
            return 1;
        }
    }
    value = def;
    Repaired(fn, kString);
    return 0;
}

template <size_t N>
int KeywordToStr(const char* fn, int value, std::string& text, const Keyword (&table)[N], int def, size_t usable = N) {
    for (size_t i = 0; i < usable && i < N; ++i) {
        if (table[i].code == value) {
            text = table[i].text;
            return 1;
        }
    }
    // The default's text is looked up in the whole table, not just the usable part. The default
    // has to be a code of the table, otherwise the text written would be empty.
    const char* defText = "";
    for (size_t i = 0; i < N; ++i)
        if (table[i].code == def) defText = table[i].text;
    text = defText;
    Repaired(fn, kValue);
    return 0;
}

constexpr Keyword kPhoneType[] = {{0, "K600"},   {1, "K610"},   {2, "K620"},   {16, "KV600"},
                                  {17, "KV610"}, {18, "KV620"}, {19, "KV605"}, {20, "KV590"}};
constexpr Keyword kOemType[] = {{0, "ZARNU"},   {1, "LUMBA"},  {2, "DUMESKA"}, {3, "BORVANIS"},
                                {4, "GRIMOLA"}, {5, "HOSTRA"}, {6, "JARDENO"}, {7, "OSKAPIR"}};
// This is a count of leading entries, so the order of kOemType matters: an entry inserted among
// the first five would push GRIMOLA out of the phone-book build.
constexpr size_t kOemTypePhoneBook = 5;  // ZARNU .. GRIMOLA
constexpr Keyword kCountry[] = {{0, "NON"}, {1, "GER"}, {2, "DUT"},  {3, "UK"},    {5, "ITA"},  {6, "DAN"},
                                {7, "SPA"}, {8, "SW"},  {10, "FRA"}, {11, "PORT"}, {14, "TCH"}, {18, "GER_G"}};
constexpr Keyword kDispLan[] = {{0, "NON"},  {1, "GER"},  {2, "DUT"},  {3, "UK"},    {5, "ITA"},  {6, "DAN"},
                                {7, "SPA"},  {8, "SW"},   {10, "FRA"}, {11, "PORT"}, {14, "TCH"}, {18, "GER_G"},
                                {16, "NOR"}, {20, "ISL"}, {21, "POL"}, {22, "HUN"}};
// Used for writing, with one keyword per code. A key read as "DIALKEY" gets code 1 from the table
// below and is written back as "DIAL".
constexpr Keyword kKeyUse[] = {
    {1, "DIAL"},           {2, "LINE"},       {3, "EXT"},      {4, "MSN"},           {5, "VARIANT_ALL"},
    {6, "VARIANT_TEAM"},   {7, "TEAMLOGOUT"}, {8, "ANNOUNCE"}, {9, "ANNOUNCE_LOOK"}, {10, "INTERCOM"},
    {11, "INTERCOM_LOOK"}, {12, "CHEF"},      {13, "SEC"},     {14, "DIALFILTER"},   {15, "AWS"},
    {16, "DIRECTCALL"},    {17, "VMAIL"},     {18, "MACRO"},
};
// Older keywords that reading still accepts.
constexpr Keyword kKeyUseRead[] = {
    {1, "DIAL"},           {2, "LINE"},       {3, "EXT"},      {4, "MSN"},           {5, "VARIANT_ALL"},
    {6, "VARIANT_TEAM"},   {7, "TEAMLOGOUT"}, {8, "ANNOUNCE"}, {9, "ANNOUNCE_LOOK"}, {10, "INTERCOM"},
    {11, "INTERCOM_LOOK"}, {12, "CHEF"},      {13, "SEC"},     {14, "DIALFILTER"},   {15, "AWS"},
    {16, "DIRECTCALL"},    {17, "VMAIL"},     {18, "MACRO"},   {1, "DIALKEY"},       {2, "LINEKEY"},
    {3, "EXTKEY"},         {4, "MSNKEY"},
};
constexpr Keyword kDialKeyUse[] = {{1, "MSN"}, {2, "DTMF"}, {3, "KEYPAD"}};
constexpr Keyword kAwsKeyUse[] = {{1, "FIX"}, {2, "DELAY"}, {3, "BUSY"}};
constexpr Keyword kDialFilterUse[] = {{0, "NON"}, {1, "BLOCKANDFREE"}, {2, "BLOCKALLEXPECTFREE"}};
constexpr Keyword kSilence[] = {{0, "OFF"}, {1, "ON"}, {2, "OFF_EXCEPTNOTICE"}};
constexpr Keyword kLcrMode[] = {{1, "DEFAULT_CARRIER"}, {2, "NEXT_CARRIER"}, {4, "REPEAT_CARRIER"}};
constexpr Keyword kDispCall[] = {{0, "NUMBER_CHARGE"}, {1, "NUMBER_TIME"}, {2, "NUMBER"}, {3, "DATE_TIME"}};
constexpr Keyword kDispCharge[] = {{1, "CHARGE_ELSE_TIME"}, {2, "TIME"}, {3, "CHARGE"}};

// The nibbles are masked out of v, so the range test is needed as well: 273 (0x111) would
// otherwise pass as 1 and 1. 17 (0x11) and 102 (0x66) are the lowest and highest valid values; 23
// (0x17) fails on its low nibble.
bool IsChannel(int v) {
    int lo = v & 0x0F, hi = (v >> 4) & 0x0F;
    return v >= 0 && v <= 255 && lo >= 1 && lo <= 6 && hi >= 1 && hi <= 6;
}

// 0x3FFF is 16383, the largest number that 14 bits hold.
constexpr int kMantMax = 0x3FFF;
constexpr int kExpMax = 3;

// Holds a charge multiplier's mantissa and exponent to what the telephone takes;
// traces and gives 0 when either was too large.
template <class Int>
int LimitMantExp(Int& mantissa, Int& exponent) {
    // Only the upper limits are tested here; MantExpToPayMult removes negative values before it
    // calls. Both tests run, so one call can trace both reasons.
    int result = 1;
    if (mantissa > kMantMax) {
        mantissa = kMantMax;
        TraceLine("CData_Types", "PayMultToMantExp() Mantisse too large!");
        result = 0;
    }
    if (exponent > kExpMax) {
        exponent = kExpMax;
        TraceLine("CData_Types", "PayMultToMantExp() Exponent too large!");
        result = 0;
    }
    return result;
}

}  // namespace

int StrToNumStr(std::string& str, std::string_view text) {
    return Filter("StrToNumStr", str, text, [](unsigned char c) { return IsDigit(c); });
}

int StrToMsnStr(std::string& str, std::string_view text) {
    return Filter("StrToMsnStr", str, text, [](unsigned char c) { return IsDialDigit(c); });
}

int StrToNameStr(std::string& str, std::string_view text) {
    return Filter("StrToNameStr", str, text, IsNameChar);
}

// Digits are counted apart from the comma, so "1,2345" becomes "1,234" with result 0. The comma
// test uses the position in the input: ",5" loses its comma and leaves "5".
int StrToPayMultStr(std::string& str, std::string_view text) {
    str.clear();
    bool dropped = false, comma = false;
    int digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsDigit(c) && digits < 4) {
            str += c;
            ++digits;
        } else if (c == ',' && !comma && i > 0) {
            str += c;
            comma = true;
        } else {
            dropped = true;
        }
    }
    if (!dropped) return 1;
    Repaired("StrToPayMultStr", kChar);
    return 0;
}

// #Fn passes the function's own name to the length trace, while a dropped character is traced
// under the name of the filter.
#define CDATA_TYPES_TEXT(Fn, FilterFn, MinLen, MaxLen, How)    \
    int Fn(std::string& str, std::string_view text) {          \
        int filtered = FilterFn(str, text);                    \
        return Limit(#Fn, str, filtered, MinLen, MaxLen, How); \
    }
// The columns are function, filter, shortest and longest length in bytes, and the repair for
// excess length. StrToUnitName alone has a minimum of 1. The 5 of StrToPayMult is exactly the four
// digits and one comma its filter lets through.
CDATA_TYPES_TEXT(StrToMsnExt, StrToMsnStr, 0, 26, TooLong::Cut)
CDATA_TYPES_TEXT(StrToMsnPreCall, StrToMsnStr, 0, 23, TooLong::Cut)
CDATA_TYPES_TEXT(StrToMsnAws, StrToMsnStr, 0, 22, TooLong::Cut)
CDATA_TYPES_TEXT(StrToVMailPin, StrToMsnStr, 0, 23, TooLong::Cut)
CDATA_TYPES_TEXT(StrToDialPre, StrToMsnStr, 0, 4, TooLong::Cut)
CDATA_TYPES_TEXT(StrToCallDeflectionNumber, StrToMsnStr, 0, 26, TooLong::Cut)
CDATA_TYPES_TEXT(StrToParkCode, StrToNumStr, 0, 2, TooLong::Cut)
CDATA_TYPES_TEXT(StrToSmsServiceNo, StrToNumStr, 0, 26, TooLong::Cut)
CDATA_TYPES_TEXT(StrToSerialNo, StrToNumStr, 0, 9, TooLong::Cut)
CDATA_TYPES_TEXT(StrToName, StrToNameStr, 0, 20, TooLong::Cut)
CDATA_TYPES_TEXT(StrToTxt, StrToNameStr, 0, 8, TooLong::Cut)
CDATA_TYPES_TEXT(StrToPayStr, StrToNameStr, 0, 6, TooLong::Cut)
CDATA_TYPES_TEXT(StrToVersion, StrToNameStr, 0, 9, TooLong::Cut)
CDATA_TYPES_TEXT(StrToRelease, StrToNameStr, 0, 17, TooLong::Cut)
CDATA_TYPES_TEXT(StrToOemString, StrToNameStr, 0, 32, TooLong::Cut)
CDATA_TYPES_TEXT(StrToUnitName, StrToNameStr, 1, 20, TooLong::Cut)
CDATA_TYPES_TEXT(StrToPayMult, StrToPayMultStr, 0, 5, TooLong::Cut)
#undef CDATA_TYPES_TEXT

int StrToMsnInt(std::string& str, std::string_view text, int msnIntLen) {
    int filtered = StrToMsnStr(str, text);
    // A limit below 1 is caught before the cast, since a negative int would become a huge size_t
    // and admit any length. With a limit of 2, "123" is emptied rather than cut to a different
    // number.
    if (!str.empty() && (msnIntLen < 1 || str.size() > size_t(msnIntLen))) {
        str.clear();
        Repaired("StrToMsnInt", kLength);
        return 0;
    }
    return filtered;
}

int StrToTeam(std::string& str, std::string_view text) {
    int filtered = StrToNumStr(str, text);
    // "5" is emptied, not padded to "05". "0a5" filters to "05", which is kept, but the result is
    // still 0 for the dropped letter.
    if (str.size() != 0 && str.size() != 2) {
        str.clear();
        Repaired("StrToTeam", kLength);
        return 0;
    }
    return filtered;
}

int StrToBuf(const std::string& str, std::string& buffer) {
    buffer = str;
    return 1;
}

int IntToStr(int& value, std::string& text, int low, int high) {
    if (value < low || value > high) {
        value = low;
        text = Decimal(low);
        Repaired("IntToStr", kRange);
        return 0;
    }
    text = Decimal(value);
    return 1;
}

int StrToInt(int& value, std::string_view text, int low, int high) {
    int64_t n = ReadDecimal(text);
    // The comparison is made in 64 bits before narrowing, so 4294967297 is out of range instead of
    // wrapping to 1. Text without digits reads as 0, which is valid where the range includes 0 and
    // otherwise stores low.
    if (n < low || n > high) {
        value = low;
        Repaired("StrToInt", kRange);
        return 0;
    }
    value = int(n);
    return 1;
}

int UIntToStr(uint32_t& value, std::string& text, uint32_t low, uint32_t high) {
    int result = 1;
    if (value < low || value > high) {
        value = low;
        Repaired("IntToStr", kRange);
        result = 0;
    }
    // The cast to signed gives values from 2147483648 upwards a minus sign in the text; StrToUInt
    // turns "-1" back into 4294967295, so the pair round-trips.
    text = Decimal(static_cast<int32_t>(value));
    return result;
}

int StrToUInt(uint32_t& value, std::string_view text, uint32_t low, uint32_t high) {
    // Beyond 32 bits the number saturates at the ends of the texts this writes
    // (INT32_MIN) and of the unsigned range.
    int64_t n = ReadDecimal(text);
    // Clamping comes before the cast, which would otherwise keep just the low 32 bits: 4294967296
    // would read as 0, but is held at 4294967295.
    if (n > int64_t(UINT32_MAX)) n = UINT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    uint32_t u = static_cast<uint32_t>(n);
    if (u < low || u > high) {
        value = low;
        Repaired("StrToInt", kRange);
        return 0;
    }
    value = u;
    return 1;
}

// value is a reference, so ToStr also corrects the caller's field: LoudToStr with 9 stores 0 and
// writes "0". A repair is traced twice, first by the general function and then under the specific
// name, which tells which field was meant.
#define CDATA_TYPES_RANGED(ToStr, StrTo, Low, High)     \
    int ToStr(int& value, std::string& text) {          \
        if (IntToStr(value, text, Low, High)) return 1; \
        Repaired(#ToStr, kRange);                       \
        return 0;                                       \
    }                                                   \
    int StrTo(int& value, std::string_view text) {      \
        if (StrToInt(value, text, Low, High)) return 1; \
        Repaired(#StrTo, kRange);                       \
        return 0;                                       \
    }
// The numbers are the lowest and highest valid values. The lowest is also the repair value, so
// StrToDay of "0" or "40" stores 1.
CDATA_TYPES_RANGED(PabxTypeToStr, StrToPabxType, 0, 9)
CDATA_TYPES_RANGED(DialLenToStr, StrToDialLen, 0, 9)
CDATA_TYPES_RANGED(LcrRepeatToStr, StrToLcrRepeat, 0, 9)
CDATA_TYPES_RANGED(LoudToStr, StrToLoud, 0, 6)
CDATA_TYPES_RANGED(LoudHandToStr, StrToLoudHand, 0, 3)
CDATA_TYPES_RANGED(MelodyToStr, StrToMelody, 0, 19)
CDATA_TYPES_RANGED(MelodyExtToStr, StrToMelodyExt, 0, 21)
CDATA_TYPES_RANGED(MsnGoToStr, StrToMsnGo, 0, 10)
CDATA_TYPES_RANGED(MsnIdToStr, StrToMsnId, 0, 6)
CDATA_TYPES_RANGED(TaxLimitToStr, StrToTaxLimit, 0, 9999)
CDATA_TYPES_RANGED(DayToStr, StrToDay, 1, 31)
CDATA_TYPES_RANGED(HourToStr, StrToHour, 0, 23)
CDATA_TYPES_RANGED(MinuteToStr, StrToMinute, 0, 59)
CDATA_TYPES_RANGED(MonthToStr, StrToMonth, 1, 12)
CDATA_TYPES_RANGED(YearToStr, StrToYear, 0, 99)
CDATA_TYPES_RANGED(SettingToStr, StrToSetting, 0, 2)
CDATA_TYPES_RANGED(SpeechQualityToStr, StrToSpeechQuality, 0, 2)
CDATA_TYPES_RANGED(CallsTillCalldefelctionToStr, StrToCallsTillCalldefelction, 0, 13)
CDATA_TYPES_RANGED(AnnouncementToStr, StrToAnnouncement, 0, 10)
CDATA_TYPES_RANGED(MaxMessageTimeToStr, StrToCallsMaxMessageTime, 1, 4)
CDATA_TYPES_RANGED(TimeTypeToStr, StrToTimeType, 0, 9)
CDATA_TYPES_RANGED(OperationModeToStr, StrToOperationMode, 1, 4)
CDATA_TYPES_RANGED(ActivationTimeToStr, StrToCallsActivationTime, 0, 9)
#undef CDATA_TYPES_RANGED

int ChannelToStr(int& value, std::string& text) {
    if (IsChannel(value)) {
        text = Decimal(value);
        return 1;
    }
    value = 0x11;
    text = Decimal(value);
    Repaired("ChannelToStr", kRange);
    return 0;
}

int StrToChannel(int& value, std::string_view text) {
    // StrToInt has to run first because it fills value for IsChannel. The text is decimal, so "34"
    // is 0x22 and valid, while "0x11" reads as 0 and is repaired to 17.
    if (StrToInt(value, text, 0, 255) && IsChannel(value)) return 1;
    value = 0x11;
    Repaired("StrToChannel", kRange);
    return 0;
}

int PayCounterToStr(uint32_t& value, std::string& text) {
    return UIntToStr(value, text, 0, UINT32_MAX);
}
int StrToPayCounter(uint32_t& value, std::string_view text) {
    return StrToUInt(value, text, 0, UINT32_MAX);
}
int DbVersionToStr(uint32_t& value, std::string& text) {
    return UIntToStr(value, text, 0, UINT32_MAX);
}
int StrToDbVersion(uint32_t& value, std::string_view text) {
    return StrToUInt(value, text, 0, UINT32_MAX);
}

int BoolToStr(int value, std::string& text) {
    text = value == 1 ? "On" : "Off";
    return 1;
}

int StrToBool(int& value, std::string_view text) {
    if (text == "On") {
        value = 1;
        return 1;
    }
    value = 0;
    if (text == "Off") return 1;
    Repaired("StrToBool", kString);
    return 0;
}

namespace {

// A silent counterpart to KeywordToStr for callers that are only asking, so that probing a code
// leaves no repair trace.
template <size_t N>
bool HasCode(int value, const Keyword (&table)[N], size_t usable = N) {
    for (size_t i = 0; i < usable && i < N; ++i)
        if (table[i].code == value) return true;
    return false;
}

}  // namespace

// Table must be the array itself, since its size is deduced from the type, and Def must be one of
// its codes. ToStr takes value by copy, so an unknown code stays in the record although the
// default's keyword is written.
#define CDATA_TYPES_ENUM(Name, Table, Def)                             \
    int StrTo##Name(int& value, std::string_view text) {               \
        return KeywordFromStr("StrTo" #Name, value, text, Table, Def); \
    }                                                                  \
    int Name##ToStr(int value, std::string& text) {                    \
        return KeywordToStr(#Name "ToStr", value, text, Table, Def);   \
    }
CDATA_TYPES_ENUM(PhoneType, kPhoneType, 16)
CDATA_TYPES_ENUM(Country, kCountry, 0)
CDATA_TYPES_ENUM(DispLan, kDispLan, 0)
CDATA_TYPES_ENUM(DialKeyUse, kDialKeyUse, 1)
CDATA_TYPES_ENUM(AwsKeyUse, kAwsKeyUse, 2)
CDATA_TYPES_ENUM(DialFilterUse, kDialFilterUse, 0)
CDATA_TYPES_ENUM(Silence, kSilence, 0)
CDATA_TYPES_ENUM(LcrMode, kLcrMode, 1)
CDATA_TYPES_ENUM(DispCall, kDispCall, 0)
CDATA_TYPES_ENUM(DispCharge, kDispCharge, 1)
#undef CDATA_TYPES_ENUM

int StrToKeyUse(int& value, std::string_view text) {
    return KeywordFromStr("StrToKeyUse", value, text, kKeyUseRead, 1);
}
int KeyUseToStr(int value, std::string& text) {
    return KeywordToStr("KeyUseToStr", value, text, kKeyUse, 1);
}

int StrToOemType(int& value, std::string_view text) {
    // In the phone-book build "HOSTRA" counts as unknown and stores 0. IsOemTypeCode and
    // OemTypeToStr use the same limit; the three must agree, or a code offered as valid would not
    // be written under its own keyword.
    size_t usable = IsPhoneBookBuild() ? kOemTypePhoneBook : std::size(kOemType);
    return KeywordFromStr("StrToOemType", value, text, kOemType, 0, usable);
}

bool IsOemTypeCode(int value) {
    return HasCode(value, kOemType, IsPhoneBookBuild() ? kOemTypePhoneBook : std::size(kOemType));
}

bool IsCountryCode(int value) {
    return HasCode(value, kCountry);
}

int OemTypeToStr(int value, std::string& text) {
    size_t usable = IsPhoneBookBuild() ? kOemTypePhoneBook : std::size(kOemType);
    return KeywordToStr("OemTypeToStr", value, text, kOemType, 0, usable);
}

int VersionToNumber(int& number, std::string_view text) {
    int64_t n = 0;
    // States: 0 looks for the first digit, 1 reads the whole part, 2 looks for the first decimal,
    // 3 reads decimals, 4 ignores the rest. "V2.1b" skips V, takes 2, leaves state 1 at the point,
    // takes 1 and stops at b.
    int state = 0, decimals = 0;
    auto add = [&n](int d) { n = n > (INT64_MAX - d) / 10 ? INT64_MAX : n * 10 + d; };
    for (char c : text) {
        bool digit = c >= '0' && c <= '9';
        switch (state) {
            case 0:
                if (digit) {
                    add(c - '0');
                    state = 1;
                }
                break;
            case 1:
                if (digit)
                    add(c - '0');
                else
                    state = 2;
                break;
            case 2:
                if (digit) {
                    add(c - '0');
                    decimals = 1;
                    state = 3;
                }
                break;
            case 3:
                // A fourth decimal and later ones are dropped without rounding: "1.23456" gives
                // 1234.
                if (!digit)
                    state = 4;
                else if (decimals < 3) {
                    add(c - '0');
                    ++decimals;
                }
                break;
            default:
                break;
        }
    }
    // Pads to three decimals so that versions compare as plain numbers: "2.5" has one decimal and
    // goes from 25 to 2500, above "2.02" at 2020. A text without decimals is padded too, "2" to
    // 2000.
    for (; decimals < 3; ++decimals) n = n > INT64_MAX / 10 ? INT64_MAX : n * 10;
    if (n > INT32_MAX) {
        number = INT32_MAX;
        Repaired("VersionToNumber", kValue);
        return 0;
    }
    number = int(n);
    return 1;
}

int PayMultToMantExp(int& mantissa, int& exponent, std::string_view text) {
    int64_t m = 0;
    int64_t e = 0;
    bool comma = false;
    for (char c : text) {
        // Counting comes before the comma is recognised, so the comma itself is not counted:
        // "1,25" gives mantissa 125 and exponent 2.
        if (comma) ++e;
        if (c >= '0' && c <= '9')
            m = m > (INT64_MAX - (c - '0')) / 10 ? INT64_MAX : m * 10 + (c - '0');
        else if (c == ',' && !comma)
            comma = true;
    }
    // Limits are applied to the 64-bit values, so the casts below cannot lose digits: "20000"
    // becomes 16383 with result 0.
    const int result = LimitMantExp(m, e);
    mantissa = int(m);
    exponent = int(e);
    return result;
}

int MantExpToPayMult(int mantissa, int exponent, std::string& text) {
    int result = 1;
    // Negative values go first, because the padding below counts characters and a minus sign would
    // be taken for a digit.
    if (mantissa < 0 || exponent < 0) {
        if (mantissa < 0) mantissa = 0;
        if (exponent < 0) exponent = 0;
        Repaired("MantExpToPayMult", kValue);
        result = 0;
    }
    if (!LimitMantExp(mantissa, exponent)) result = 0;
    text = Decimal(mantissa);
    if (exponent > 0) {
        // Zeros are added until one digit stands before the comma: for 5 and 3 the text grows to
        // "0005" and the comma goes in at position 1, giving "0,005". 125 and 2 needs no padding
        // and gives "1,25".
        if (text.size() < size_t(exponent) + 1) text.insert(0, size_t(exponent) + 1 - text.size(), '0');
        text.insert(text.size() - size_t(exponent), 1, ',');
    }
    return result;
}
