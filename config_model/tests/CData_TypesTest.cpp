/*
 * Runs tables of good and bad inputs through the functions that turn configuration texts into
 * values and values back into texts. The converters leave a usable result even for bad input and
 * report with 1 or 0 whether the input was accepted or had to be repaired. Outputs are often
 * preset to a stale or impossible value, so a result that was not written is noticed. Two tests
 * change state of the whole process, the phone-book build switch and the locale, and must restore
 * it before they end. The last test checks that repairs leave trace lines and valid input leaves
 * none.
 */
#include "CData_Types.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <string>

#include "CData_Edition.h"
#include "TraceCapture.h"

namespace {

using TextFn = std::function<int(std::string&, std::string_view)>;

// The function is held as a std::function, so plain functions and the lambdas below fit into the
// same table.
struct TextCase {
    const char* name;
    TextFn fn;
    std::string in;
    std::string out;
    int result;
};

}  // namespace

TEST(CData_Types, TextFiltersAndLengths) {
    // The length limit of an internal number is an argument, not a fixed value. The lambdas bind
    // it to 2 and 4 to give the table its two-argument form.
    const auto msnInt2 = [](std::string& s, std::string_view t) { return StrToMsnInt(s, t, 2); };
    const auto msnInt4 = [](std::string& s, std::string_view t) { return StrToMsnInt(s, t, 4); };
    // Overlong texts are handled in two ways. Dial numbers and names lose their tail, but teams
    // and internal numbers are emptied, because "123" cut to "12" would be a different valid
    // number. Empty input is accepted except for the unit name. In a multiplier a comma counts
    // only behind a digit and only once, so "1,2,5" becomes "1,25", while the dot in "1.25" is
    // dropped and leaves "125".
    const TextCase cases[] = {
        {"dial digits filtered", StrToMsnExt, "0211 555-12", "021155512", 0},
        {"dial digits valid", StrToMsnExt, "*31#0211", "*31#0211", 1},
        {"dial digits cut at 26", StrToMsnExt, std::string(30, '1'), std::string(26, '1'), 0},
        {"empty is valid", StrToMsnExt, "", "", 1},
        {"digits only", StrToNumStr, "1#2*3a", "123", 0},
        {"serial cut at 9", StrToSerialNo, "1234567890", "123456789", 0},
        {"park code", StrToParkCode, "55", "55", 1},
        {"park code cut", StrToParkCode, "555", "55", 0},
        {"dial prefix cut at 4", StrToDialPre, "01234", "0123", 0},
        {"pre-call 23", StrToMsnPreCall, std::string(24, '9'), std::string(23, '9'), 0},
        {"aws 22", StrToMsnAws, std::string(22, '9'), std::string(22, '9'), 1},
        {"vmail pin 23", StrToVMailPin, std::string(24, '9'), std::string(23, '9'), 0},
        {"deflection 26", StrToCallDeflectionNumber, std::string(26, '9'), std::string(26, '9'), 1},
        {"sms 26", StrToSmsServiceNo, "0172-1234", "01721234", 0},
        {"team of three digits emptied", StrToTeam, "123", "", 0},
        {"team of two", StrToTeam, "12", "12", 1},
        {"team of one emptied", StrToTeam, "1", "", 0},
        {"team empty", StrToTeam, "", "", 1},
        {"internal number too long emptied", msnInt2, "123", "", 0},
        {"internal number", msnInt2, "12", "12", 1},
        {"internal number with a longer edition limit", msnInt4, "1234", "1234", 1},
        {"internal number filtered", msnInt2, "1a", "1", 0},
        {"name set keeps umlauts and blanks", StrToName, "M\xFCller Hans", "M\xFCller Hans", 1},
        {"name drops tab", StrToName, "A\tB", "AB", 0},
        {"name cut at 20", StrToName, std::string(21, 'a'), std::string(20, 'a'), 0},
        {"txt cut at 8", StrToTxt, "Buero 123", "Buero 12", 0},
        {"pay str 6", StrToPayStr, "EUR", "EUR", 1},
        {"version 9", StrToVersion, "V2.10", "V2.10", 1},
        {"release 17", StrToRelease, std::string(18, 'R'), std::string(17, 'R'), 0},
        {"oem string 32", StrToOemString, std::string(33, 'O'), std::string(32, 'O'), 0},
        {"unit name empty is an error", StrToUnitName, "", "", 0},
        {"unit name", StrToUnitName, "Zentrale", "Zentrale", 1},
        {"unit name of dropped characters only", StrToUnitName, "\t\t", "", 0},
        {"pay mult leading comma dropped", StrToPayMultStr, ",25", "25", 0},
        {"pay mult second comma dropped", StrToPayMultStr, "1,2,5", "1,25", 0},
        {"pay mult four digits", StrToPayMultStr, "123456", "1234", 0},
        {"pay mult valid", StrToPayMultStr, "0,12", "0,12", 1},
        {"pay mult member", StrToPayMult, "1,25", "1,25", 1},
        {"pay mult member repairs", StrToPayMult, "1.25", "125", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content must be gone afterwards, also in the cases that end with an empty text.
        std::string s = "stale";
        EXPECT_EQ(c.fn(s, c.in), c.result);
        EXPECT_EQ(s, c.out);
    }
}

TEST(CData_Types, RangedIntegers) {
    using StrTo = int (*)(int&, std::string_view);
    struct Case {
        const char* name;
        StrTo fn;
        const char* text;
        int value;
        int result;
    };
    // A value out of range becomes the lowest valid one, not the nearest: month 13 gives 1 and
    // loudness 9 gives 0. A channel is checked by its half-bytes: 33 is 0x21 and passes, but 16
    // (0x10) and 23 (0x17) have a low half outside 1 to 6 and become 17 (0x11). The long numbers
    // are one above a power of two: 4294967297 would wrap to a valid 1 in 32 bits, and
    // 18446744073709551617 in 64 bits.
    const Case cases[] = {
        {"loud valid", StrToLoud, "6", 6, 1},
        {"loud above range", StrToLoud, "9", 0, 0},
        {"loud negative", StrToLoud, "-1", 0, 0},
        {"leading blanks and sign", StrToLoud, "  +3", 3, 1},
        {"stops at non-digit", StrToLoud, "4x7", 4, 1},
        {"no digits read as 0", StrToLoud, "abc", 0, 1},
        {"empty read as 0", StrToLoud, "", 0, 1},
        {"day low bound", StrToDay, "0", 1, 0},
        {"day", StrToDay, "31", 31, 1},
        {"month", StrToMonth, "13", 1, 0},
        {"empty month repairs to 1", StrToMonth, "", 1, 0},
        {"max message time", StrToCallsMaxMessageTime, "4", 4, 1},
        {"operation mode", StrToOperationMode, "0", 1, 0},
        {"tax limit", StrToTaxLimit, "9999", 9999, 1},
        {"tax limit above", StrToTaxLimit, "10000", 0, 0},
        {"too many digits saturate, not wrap", StrToTaxLimit, "18446744073709551617", 0, 0},
        {"huge negative", StrToTaxLimit, "-99999999999999999999999", 0, 0},
        {"32-bit wrap would be 1", StrToTaxLimit, "4294967297", 0, 0},
        {"melody ext 21", StrToMelodyExt, "21", 21, 1},
        {"melody 19", StrToMelody, "20", 0, 0},
        {"channel 0x21", StrToChannel, "33", 33, 1},
        {"channel low nibble 0", StrToChannel, "16", 17, 0},
        {"channel low nibble 7", StrToChannel, "23", 17, 0},
        {"channel above 255", StrToChannel, "300", 17, 0},
        {"channel 0x66", StrToChannel, "102", 102, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset lies outside the ranges tested, so it cannot pass for a result.
        int v = -77;
        EXPECT_EQ(c.fn(v, c.text), c.result);
        EXPECT_EQ(v, c.value);
    }

    using ToStr = int (*)(int&, std::string&);
    // These functions take the value by reference and repair it along with the text, so the member
    // and what is written for it agree afterwards.
    struct Out {
        const char* name;
        ToStr fn;
        int in;
        int value;
        const char* text;
        int result;
    };
    // Channel 0x10 has a low half of 0, so both the value and the text become 17.
    const Out outs[] = {
        {"loud out of range", LoudToStr, 9, 0, "0", 0},
        {"loud", LoudToStr, 5, 5, "5", 1},
        {"day below", DayToStr, 0, 1, "1", 0},
        {"hour", HourToStr, 23, 23, "23", 1},
        {"channel invalid", ChannelToStr, 0x10, 17, "17", 0},
        {"channel valid", ChannelToStr, 0x36, 0x36, "54", 1},
        {"year", YearToStr, 100, 0, "0", 0},
    };
    for (const auto& c : outs) {
        SCOPED_TRACE(c.name);
        int v = c.in;
        std::string t = "stale";
        EXPECT_EQ(c.fn(v, t), c.result);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(t, c.text);
    }
    int v = -5;
    std::string t;
    // The general function gets its limits from the caller and may have a negative lower one: -5
    // lies within -10 to 10 and stays as it is.
    EXPECT_EQ(IntToStr(v, t, -10, 10), 1);
    EXPECT_EQ(t, "-5");
}

TEST(CData_Types, UnsignedFullRange) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    // Unsigned values are written as signed 32-bit numbers, so those from 2147483648 upwards get a
    // minus sign and 4294967295 becomes "-1". Reading turns the sign back into the same bit
    // pattern, so nothing is lost on the way.
    const Case cases[] = {{0, "0"}, {4294967295u, "-1"}, {2147483648u, "-2147483648"}, {2147483647u, "2147483647"}};
    for (const auto& c : cases) {
        uint32_t v = c.value;
        std::string t;
        EXPECT_EQ(DbVersionToStr(v, t), 1);
        EXPECT_EQ(t, c.text);
        uint32_t back = 7;
        EXPECT_EQ(StrToDbVersion(back, t), 1);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(PayCounterToStr(v, t), 1);
        EXPECT_EQ(StrToPayCounter(back, t), 1);
        EXPECT_EQ(back, c.value);
    }
    uint32_t v = 0;
    // The plain unsigned form is accepted as well as "-1", and both give the same value.
    EXPECT_EQ(StrToDbVersion(v, "4294967295"), 1);
    EXPECT_EQ(v, 4294967295u);
    EXPECT_EQ(StrToDbVersion(v, "99999999999"), 1);  // saturates at the top
    EXPECT_EQ(v, 4294967295u);
    // "-1" is first read as 4294967295 and then compared with the limit of 100, so it falls back
    // to the lower limit 0.
    EXPECT_EQ(StrToUInt(v, "-1", 0, 100), 0);  // the 32-bit pattern is out of this range
    EXPECT_EQ(v, 0u);
}

TEST(CData_Types, Booleans) {
    std::string t;
    // Just the value 1 counts as on. 2 and -1 are written as "Off" and still return 1, so this is
    // not treated as a repair.
    for (int v : {1, 0, 2, -1}) {
        EXPECT_EQ(BoolToStr(v, t), 1);
        EXPECT_EQ(t, v == 1 ? "On" : "Off");
    }
    struct Case {
        const char* text;
        int value, result;
    };
    // The text must match exactly. A lower-case "on" or a trailing blank gives 0 and is reported
    // as a repair.
    for (const Case& c : {Case{"On", 1, 1}, Case{"Off", 0, 1}, Case{"on", 0, 0}, Case{"", 0, 0}, Case{"On ", 0, 0}}) {
        int v = 5;
        EXPECT_EQ(StrToBool(v, c.text), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(CData_Types, KeywordEnumerations) {
    using StrTo = int (*)(int&, std::string_view);
    struct Case {
        StrTo fn;
        const char* text;
        int value, result;
    };
    // Keywords are matched with their case, and an unknown one gives the default of its own
    // function: 16 for a phone type, 1 for a key use, 2 for an AWS key use. The same text can be
    // known to one function and unknown to another, as "NOR" is a language but no country here.
    const Case cases[] = {
        {StrToPhoneType, "KV605", 19, 1},
        {StrToPhoneType, "kv605", 16, 0},
        {StrToPhoneType, "K600", 0, 1},
        {StrToOemType, "OSKAPIR", 7, 1},
        {StrToOemType, "zarnu", 0, 0},
        {StrToCountry, "GER_G", 18, 1},
        {StrToCountry, "NOR", 0, 0},
        {StrToDispLan, "NOR", 16, 1},
        {StrToDispLan, "HUN", 22, 1},
        {StrToKeyUse, "MACRO", 18, 1},
        {StrToKeyUse, "MSNKEY", 4, 1},
        {StrToKeyUse, "DIALKEY", 1, 1},
        {StrToKeyUse, "", 1, 0},
        {StrToDialKeyUse, "KEYPAD", 3, 1},
        {StrToAwsKeyUse, "X", 2, 0},
        {StrToDialFilterUse, "BLOCKALLEXPECTFREE", 2, 1},
        {StrToSilence, "OFF_EXCEPTNOTICE", 2, 1},
        {StrToLcrMode, "REPEAT_CARRIER", 4, 1},
        {StrToLcrMode, "NONE", 1, 0},
        {StrToDispCall, "DATE_TIME", 3, 1},
        {StrToDispCharge, "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int v = -3;
        EXPECT_EQ(c.fn(v, c.text), c.result);
        EXPECT_EQ(v, c.value);
    }
    using ToStr = int (*)(int, std::string&);
    struct Out {
        ToStr fn;
        int value;
        const char* text;
        int result;
    };
    // The numbers have gaps: 3 is no LCR mode although REPEAT_CARRIER is 4. A keyword read need
    // not be the one written back, since "MSNKEY" is read as 4 but 4 is written as "MSN".
    const Out outs[] = {
        {CountryToStr, 10, "FRA", 1},    {CountryToStr, 4, "NON", 0},
        {PhoneTypeToStr, 3, "KV600", 0}, {KeyUseToStr, 4, "MSN", 1},
        {KeyUseToStr, 0, "DIAL", 0},     {AwsKeyUseToStr, 9, "DELAY", 0},
        {DispLanToStr, 21, "POL", 1},    {LcrModeToStr, 3, "DEFAULT_CARRIER", 0},
        {OemTypeToStr, 5, "HOSTRA", 1},
    };
    for (const auto& c : outs) {
        SCOPED_TRACE(c.text);
        std::string t;
        EXPECT_EQ(c.fn(c.value, t), c.result);
        EXPECT_EQ(t, c.text);
    }
}

TEST(CData_Types, PhoneBookBuildKnowsFiveEditionFirms) {
    // The switch applies to the whole process and narrows the known firms to the numbers 0 to 4.
    SetPhoneBookBuild(true);
    int v = -1;
    std::string t;
    EXPECT_EQ(StrToOemType(v, "GRIMOLA"), 1);
    EXPECT_EQ(v, 4);
    // HOSTRA is number 5 and so just outside the narrowed set. Its text is read as 0, and its
    // number is written as the text of firm 0.
    EXPECT_EQ(StrToOemType(v, "HOSTRA"), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(OemTypeToStr(5, t), 0);
    EXPECT_EQ(t, "ZARNU");
    // The switch must go back, because the keyword test expects firms 5 and 7 to be known. The
    // checks behind it show that it works in both directions.
    SetPhoneBookBuild(false);
    EXPECT_EQ(StrToOemType(v, "HOSTRA"), 1);
    EXPECT_EQ(v, 5);
}

TEST(CData_Types, VersionToNumber) {
    struct Case {
        const char* text;
        int number, result;
    };
    // The number is the whole part times 1000 plus three decimals, filled with zeros on the right:
    // "2.5" gives 2000 + 500, "2.02" gives 2000 + 20, and a fourth decimal is dropped. Characters
    // before the first digit are skipped, the dot included, so "x.5" is 5 whole and gives 5000.
    // After the decimals the first other character ends the reading, so the 3 of "R3" does not
    // count. "2147483.647" is exactly the largest 32-bit value, while "2147484" would be 353 above
    // it and is held there.
    const Case cases[] = {
        {"2.5", 2500, 1},
        {"2.02", 2020, 1},
        {"2.100", 2100, 1},
        {"2", 2000, 1},
        {"", 0, 1},
        {"2.1234", 2123, 1},
        {"V2.1b", 2100, 1},
        {"V 2.10 R3", 2100, 1},
        {"2.", 2000, 1},
        {"x.5", 5000, 1},
        {"99999999999999999999.9", INT32_MAX, 0},  // a received text must not overflow
        {"2147483.647", 2147483647, 1},
        {"2147484", INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int n = -1;
        EXPECT_EQ(VersionToNumber(n, c.text), c.result);
        EXPECT_EQ(n, c.number);
    }
}

TEST(CData_Types, ChargeMultiplier) {
    struct Case {
        const char* text;
        int mant, exp;
    };
    // The value is split into an integer and its count of decimals: "1,25" is 125 with 2, and
    // "0,005" is 5 with 3, as leading zeros add nothing. The mantissa ends at 16383, so "99999" is
    // held there.
    const Case toMant[] = {{"1,25", 125, 2}, {"12", 12, 0},       {"0,005", 5, 3},
                           {"", 0, 0},       {"99999", 16383, 0}, {"1,2345", 12345, 3}};
    for (const auto& c : toMant) {
        SCOPED_TRACE(c.text);
        int m = -1, e = -1;
        PayMultToMantExp(m, e, c.text);
        EXPECT_EQ(m, c.mant);
        EXPECT_EQ(e, c.exp);
    }
    struct Back {
        int mant, exp;
        const char* text;
        int result;
    };
    // On the way back the decimals are filled up with zeros, so 5 with 3 becomes "0,005". Both
    // parts are limited first: 17000 with 5 becomes 16383 with 3 and reads "16,383", and negative
    // parts are raised to 0.
    const Back toText[] = {{125, 2, "1,25", 1},     {5, 3, "0,005", 1}, {12, 0, "12", 1},
                           {17000, 5, "16,383", 0}, {0, 1, "0,0", 1},   {-4, -1, "0", 0}};
    for (const auto& c : toText) {
        SCOPED_TRACE(c.text);
        std::string t;
        EXPECT_EQ(MantExpToPayMult(c.mant, c.exp, t), c.result);
        EXPECT_EQ(t, c.text);
    }
}

namespace {
// With this facet a stream writes 1250 as "1.250" and expects a comma as decimal point. The
// grouping string holds the character value 3, a group size, and not the digit "3".
struct GermanPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

TEST(CData_Types, LocaleDoesNotChangeNumbers) {
    // The new locale takes over the facet and deletes it with its last copy. A locale built this
    // way has no name, so making it global leaves the C library's locale alone, which is why that
    // one is set separately.
    std::locale before = std::locale::global(std::locale(std::locale::classic(), new GermanPunct));
    // The result is null where the German locale is not installed. The test then still runs with
    // the C++ facet alone.
    const char* c = std::setlocale(LC_ALL, "de_DE.UTF-8");
    int m = 0, e = 0, n = 0, v = 0;
    std::string t;
    PayMultToMantExp(m, e, "1,25");
    EXPECT_EQ(m, 125);
    EXPECT_EQ(e, 2);
    // A reading that followed the German settings would stop at the dot and lose the 120.
    VersionToNumber(n, "0.12");
    EXPECT_EQ(n, 120);
    EXPECT_EQ(StrToTaxLimit(v, "1.250"), 1);  // no thousands separator: reading stops at the dot
    EXPECT_EQ(v, 1);
    v = 1250;
    TaxLimitToStr(v, t);
    EXPECT_EQ(t, "1250");
    MantExpToPayMult(125, 2, t);
    EXPECT_EQ(t, "1,25");
    // Both locales belong to the whole process and are put back for the tests that follow. A
    // failed expectation does not leave the function, so these lines are still reached.
    if (c) std::setlocale(LC_ALL, "C");
    std::locale::global(before);
}

TEST(CData_Types, RepairsAreTraced) {
    TRACE_OF(trace, [] {
        int v;
        std::string s;
        StrToLoud(v, "9");
        // The call before has repaired the value to 0, which is valid. It is set to 9 again so
        // that writing has something to repair.
        v = 9;
        LoudToStr(v, s);
        StrToName(s, std::string(25, 'a'));
        StrToMsnExt(s, "1-2");
        StrToBool(v, "on");
        StrToPhoneType(v, "x");
        CountryToStr(4, s);
        StrToChannel(v, "16");
        MantExpToPayMult(17000, 5, s);
        StrToUnitName(s, "");
        // Valid input at the end must add no line, which the count below checks.
        StrToName(s, "ok");
    });
    // Ten repairing calls give thirteen lines: reading and writing the loudness trace once in the
    // general function and once in their own, and the multiplier traces mantissa and exponent
    // separately. Some lines carry another function's name than the one called, such as
    // StrToMsnStr for StrToMsnExt.
    const char* lines[] = {
        "CData_Types: StrToInt() Invalid range!\r\n",
        "CData_Types: StrToLoud() Invalid range!\r\n",
        "CData_Types: IntToStr() Invalid range!\r\n",
        "CData_Types: LoudToStr() Invalid range!\r\n",
        "CData_Types: StrToName() Invalid length!\r\n",
        "CData_Types: StrToMsnStr() Invalid char!\r\n",
        "CData_Types: StrToBool() Invalid string!\r\n",
        "CData_Types: StrToPhoneType() Invalid string!\r\n",
        "CData_Types: CountryToStr() Invalid value!\r\n",
        "CData_Types: StrToChannel() Invalid range!\r\n",
        "CData_Types: PayMultToMantExp() Mantisse too large!\r\n",
        "CData_Types: PayMultToMantExp() Exponent too large!\r\n",
        "CData_Types: StrToUnitName() Invalid length!\r\n",
    };
    // The search goes on from the last match, so the lines must also come in this order. A missing
    // line leaves the position alone, and the later ones can still be found.
    size_t at = 0;
    for (const char* l : lines) {
        size_t p = trace.find(l, at);
        EXPECT_NE(p, std::string::npos) << l << "\n" << trace;
        if (p != std::string::npos) at = p;
    }
    size_t count = 0;
    // Moving on by one character keeps the search from finding the same prefix again. The total
    // reveals extra lines, which the search in order would pass over.
    for (size_t p = 0; (p = trace.find("CData_Types: ", p)) != std::string::npos; ++p) ++count;
    EXPECT_EQ(count, std::size(lines)) << "one line per repair (two for ranged members), none for valid input\n"
                                       << trace;
}
