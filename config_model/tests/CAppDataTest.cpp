/*
 * Checks how the application data turns edition data, telephone type and stored settings into
 * properties, a settings key and three configurations. Most tests are tables of cases: inputs are
 * set on a new CAppData, one call is made and the resulting fields are compared. The order inside
 * a case matters, because DerivatToProperties and ProfileSettingsGet use fields set before the
 * call. Some state lies outside the object: the resource source, the phone-book build flag, the
 * newest live CAppData and the current CData_All. Tests that change the resource source or the
 * build flag put it back, and those that touch stored settings work in a temporary session.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_Edition.h"
#include "ResourceLibrary.h"
#include "Settings.h"
#include "TempSession.h"
#include "TraceCapture.h"

namespace {

// Telephone type codes.
enum { K600 = 0, K610 = 1, K620 = 2, KV600 = 16, KV610 = 17, KV620 = 18, KV605 = 19, KV590 = 20 };

using Prop = int CAppData::*;

// One expected property. The pointer to member lets a table row pick any int field of CAppData,
// and the name is carried along because such a pointer cannot be printed when a check fails.
struct Expect {
    Prop member;
    const char* name;
    int value;
};
// Takes the bare member name and uses it twice, as the pointer to member and, through #m, as text.
// P(m_bPropLcr, 1) becomes Expect{&CAppData::m_bPropLcr, "m_bPropLcr", 1}, so the printed name
// cannot drift from the field tested.
#define P(m, v)             \
    Expect {                \
        &CAppData::m, #m, v \
    }

// Rows are filled by position. The last four ints stand side by side, so swapping two of them or
// adding a field in between still compiles and quietly tests something else.
struct PropCase {
    const char* name;
    int version;
    const char* oem;
    const char* country;
    int type;
    int kavlin;
    int settingKV590;
    int settingKV605;
    std::vector<Expect> expect;
};

// Runs one row on a new object, so nothing carries over from the row before. The inputs are
// assigned directly instead of through DerivatLoad and ProfileSettingsGet, which keeps the rules
// testable without a resource library or stored settings.
void CheckCase(const PropCase& c) {
    SCOPED_TRACE(c.name);
    CAppData app;
    app.m_nVersion = c.version;
    app.m_strOem = c.oem;
    app.m_strCountry = c.country;
    app.m_bKavlin = c.kavlin;
    app.m_bSettingKV590 = c.settingKV590;
    app.m_bSettingKV605 = c.settingKV605;
    EXPECT_EQ(app.DerivatToProperties(c.type), 1);
    // Non-fatal checks, so one run reports each wrong property of the row and not just the first.
    for (const auto& e : c.expect) EXPECT_EQ(app.*(e.member), e.value) << e.name;
}

}  // namespace

TEST(CAppData, DerivatLoadReadsTheEditionData) {
    struct Case {
        const char* library;
        int version;
        const char* oem;
        const char* country;
        const char* type;
        const char* lan;
        int cfg, pb, dx, dy;
    };
    const Case cases[] = {
        {"Volmer_A.dll", 2100, "ZARNU", "GER", "KV600", "GER", 1, 0, 640, 480},
        {"Volmer_B.dll", 2100, "ZARNU", "GER", "KV600", "GER", 0, 1, 640, 480},
        // "V2.02"; 150 and 161 are missing: the configuration part counts as present.
        {"VolmerTest_Lumba.dll", 2020, "LUMBA", "ITA", "KV610", "ITA", 1, 1, 500, 0},
        {"VolmerTest_Grimola.dll", 1999, "GRIMOLA", "GER", "KV600", "GER_G", 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        plat::ResourceLibrary res;
        ASSERT_TRUE(res.load(c.library)) << res.errorText();
        // The source is a plain pointer to the local library object. A failed load leaves the test
        // one line earlier, before the pointer is set, so it cannot be left pointing at a
        // destroyed object.
        plat::setResourceSource(&res);
        CAppData app;
        // 7 is a value no row expects. A flag that DerivatLoad left alone would still be 7 and
        // fail, which a starting value of 0 or 1 could hide.
        app.m_bCfgEdition = app.m_bPbEdition = 7;
        EXPECT_EQ(app.DerivatLoad(), 1);
        EXPECT_EQ(app.m_nVersion, c.version);
        EXPECT_EQ(app.m_strOem, c.oem);
        EXPECT_EQ(app.m_strCountry, c.country);
        EXPECT_EQ(app.m_strPhoneType, c.type);
        EXPECT_EQ(app.m_strDispLan, c.lan);
        EXPECT_EQ(app.m_bCfgEdition, c.cfg);
        EXPECT_EQ(app.m_bPbEdition, c.pb);
        EXPECT_EQ(app.m_nMinDX, c.dx);
        EXPECT_EQ(app.m_nMinDY, c.dy);
        // Must come before the end of the loop body, where res is destroyed; otherwise the source
        // would point to a dead object.
        plat::setResourceSource(nullptr);
    }
}

// The fields start with values opposite to the expected ones, which proves that DerivatLoad
// overwrites them when there is no source. Version, firm and minimum width become empty or 0, but
// both edition flags go from 0 to 1: missing data counts as both parts present.
TEST(CAppData, DerivatLoadWithoutLibraryGivesEmptyData) {
    plat::setResourceSource(nullptr);
    CAppData app;
    app.m_nVersion = 2100;
    app.m_strOem = "ZARNU";
    app.m_bCfgEdition = app.m_bPbEdition = 0;
    app.DerivatLoad();
    EXPECT_EQ(app.m_nVersion, 0);
    EXPECT_EQ(app.m_strOem, "");
    EXPECT_EQ(app.m_nMinDX, 0);
    EXPECT_EQ(app.m_bCfgEdition, 1);
    EXPECT_EQ(app.m_bPbEdition, 1);
}

// Neighbouring rows pin the version limits. KV590 needs 2100 and either partner mode or the
// setting: at 2099 both are on and the flag is still 0. KV605 needs 2020 and either ITA or the
// setting: at 2019 both hold and it is still 0. The selected type does not admit itself, as the
// 2100 GER row with KV605 selected expects m_bPropTypeKV605 to be 0.
TEST(CAppData, VersionRulesByTelephoneType) {
    const PropCase cases[] = {
        {"1999 ZARNU GER K600",
         1999,
         "ZARNU",
         "GER",
         K600,
         0,
         0,
         0,
         {P(m_nPropMelodyCount, 12),  P(m_bPropAlarmCall, 0),      P(m_bPropLcr, 1),           P(m_bPropGVoxBox, 1),
          P(m_bPropKeyDefaults, 0),   P(m_bPropKeyLine, 0),        P(m_bPropKeyExt, 0),        P(m_bPropKeyVariant, 0),
          P(m_bPropKeyTeamLogout, 0), P(m_bPropKeyIntercom, 0),    P(m_bPropKeyAnnounce, 0),   P(m_bPropKeyChefSec, 0),
          P(m_bPropKeyVMail, 0),      P(m_bPropKeyMacro, 0),       P(m_bPropKeyDialFilter, 1), P(m_bPropKeyAws, 1),
          P(m_bPropKeyDirectCall, 1), P(m_bPropRxMsnParaAgain, 0), P(m_bPropMsnGo, 0),         P(m_bPropVMailButton, 1),
          P(m_bPropPabxType, 1),      P(m_bPropTypeCombo, 1),      P(m_bPropMacroButton, 1),   P(m_bPropR900, 1),
          P(m_bPropTypeKV605, 0),     P(m_bPropTypeKV590, 0)}},
        {"2100 ZARNU GER KV605",
         2100,
         "ZARNU",
         "GER",
         KV605,
         0,
         0,
         0,
         {P(m_bPropTypeKV590, 0), P(m_bPropLcr, 0), P(m_bPropR900, 0), P(m_bPropDispListLed, 0), P(m_bPropKeyMacro, 1),
          P(m_bPropSmsServiceNo, 0), P(m_bPropGVoxBox, 0), P(m_bPropKeyDefaults, 0), P(m_bPropAnswerMachine, 0),
          P(m_nPropMsnTxtLen, 5), P(m_bPropKeyVMail, 1), P(m_bPropTypeKV605, 0)}},
        {"2000 K610: answering machine, long MSN names",
         2000,
         "DUMESKA",
         "NON",
         K610,
         0,
         0,
         0,
         {P(m_bPropAnswerMachine, 1), P(m_nPropMsnTxtLen, 8), P(m_bPropLetterLarge, 0), P(m_nPropMelodyCount, 22),
          P(m_bPropMsnGo, 1), P(m_bPropMsnIntern, 1), P(m_bPropLoudAlarmCall, 1), P(m_bPropMsnTax, 1),
          P(m_bPropAlarmCall, 1), P(m_bPropDispLan, 1), P(m_bPropUnitName, 1), P(m_bPropMacroText, 1),
          P(m_bPropKeyMacro, 0), P(m_bPropRxMsnParaAgain, 0), P(m_bPropLcr, 0), P(m_bPropGVoxBox, 0),
          P(m_bPropTypeCombo, 0)}},
        {"2100 KV600: SMS service number, all key kinds",
         2100,
         "OSKAPIR",
         "NON",
         KV600,
         0,
         0,
         0,
         {P(m_bPropSmsServiceNo, 1), P(m_bPropUpdatePage, 0), P(m_bPropRxMsnParaAgain, 1), P(m_bPropKeyMacro, 1),
          P(m_bPropKeyLine, 1), P(m_bPropKeyChefSec, 1), P(m_bPropKeyVMail, 1), P(m_bPropAnswerMachine, 0),
          P(m_bPropLetterLarge, 1), P(m_bPropTypeKV590, 0)}},
        {"2100 KV590 is no KV type; partner mode admits it",
         2100,
         "BORVANIS",
         "NON",
         KV590,
         1,
         0,
         0,
         {P(m_bPropTypeKV590, 1), P(m_bPropSmsServiceNo, 0), P(m_bPropKeyLine, 0), P(m_bPropKeyMacro, 0),
          P(m_bPropR900, 0), P(m_bPropDispListLed, 0)}},
        {"2100 KV590 admitted by the registry setting",
         2100,
         "ZARNU",
         "NON",
         K600,
         0,
         1,
         0,
         {P(m_bPropTypeKV590, 1), P(m_bPropGVoxBox, 0)}},
        {"2099: neither partner mode nor setting admit KV590",
         2099,
         "ZARNU",
         "NON",
         K600,
         1,
         1,
         0,
         {P(m_bPropTypeKV590, 0), P(m_bPropRxMsnParaAgain, 1)}},
        {"2020 ITA admits KV605", 2020, "ZARNU", "ITA", K600, 0, 0, 0, {P(m_bPropTypeKV605, 1), P(m_bPropGVoxBox, 0)}},
        {"2020 registry setting admits KV605", 2020, "ZARNU", "GER", K600, 0, 0, 1, {P(m_bPropTypeKV605, 1)}},
        {"2019 ITA does not admit KV605",
         2019,
         "ZARNU",
         "ITA",
         K600,
         0,
         0,
         1,
         {P(m_bPropTypeKV605, 0), P(m_bPropRxMsnParaAgain, 0)}},
    };
    for (const auto& c : cases) CheckCase(c);
}

// The firm has the last word over the version rules. At 2020 ITA a ZARNU edition admits KV605,
// while the LUMBA row with the same version and country expects 0, so applying the firm first
// would break it. Country and firm also combine: for GER, GRIMOLA gives m_bPropGVoxBox 0 and
// m_bPropKeyDefaults 1, HOSTRA the reverse. Lower-case "zarnu" and "ger" match no rule and leave
// the general values.
TEST(CAppData, EditionFirmAndCountryRules) {
    const PropCase cases[] = {
        {"2020 ITA LUMBA: the firm clears KV605 again",
         2020,
         "LUMBA",
         "ITA",
         KV600,
         0,
         0,
         0,
         {P(m_bPropTypeKV605, 0), P(m_bPropTypeK600, 0), P(m_bPropTypeK610, 0), P(m_bPropTypeK620, 0),
          P(m_bPropTypeKV590, 0), P(m_bPropTypeKV620, 0), P(m_bPropTypeKV600, 1), P(m_bPropTypeKV610, 1),
          P(m_bPropVMailButton, 0), P(m_bPropPabxType, 0), P(m_bPropTypeCombo, 0), P(m_bPropLcr, 0),
          P(m_bPropKeyVMail, 0), P(m_bPropMacroButton, 1), P(m_bPropKeyLine, 1)}},
        {"GRIMOLA KV610 2100",
         2100,
         "GRIMOLA",
         "NON",
         KV610,
         0,
         0,
         0,
         {P(m_bPropAnswerMachine, 0), P(m_bPropTypeKV610, 0), P(m_bPropTypeKV600, 1), P(m_bPropTypeKV620, 0),
          P(m_nPropIntNumPlan, 1), P(m_nPropTeamCount, 20), P(m_bPropVipLabelK, 1), P(m_bPropMacroButton, 1),
          P(m_bPropKeyVMail, 0), P(m_bPropLcr, 0), P(m_bPropUpdatePage, 0), P(m_bPropGVoxBox, 0),
          P(m_bPropKeyDefaults, 0), P(m_nPropMsnTxtLen, 8)}},
        {"GRIMOLA GER: service-number keys instead of the mailbox",
         2100,
         "GRIMOLA",
         "GER",
         KV600,
         0,
         0,
         0,
         {P(m_bPropGVoxBox, 0), P(m_bPropKeyDefaults, 1)}},
        {"HOSTRA",
         2100,
         "HOSTRA",
         "GER",
         KV600,
         0,
         0,
         0,
         {P(m_nPropTeamCount, 100), P(m_nPropPortMax, 99), P(m_nPropBChannelMax, 99), P(m_bPropVMailButton, 0),
          P(m_bPropTypeCombo, 0), P(m_bPropLcr, 0), P(m_bPropPabxType, 1), P(m_bPropKeyVMail, 1),
          P(m_bPropHostraPorts, 1), P(m_bPropMacroButton, 1), P(m_bPropTypeKV610, 0), P(m_bPropGVoxBox, 1),
          P(m_bPropKeyDefaults, 0)}},
        {"JARDENO",
         2100,
         "JARDENO",
         "NON",
         KV610,
         0,
         0,
         0,
         {P(m_bPropTypeK600, 0), P(m_bPropTypeKV620, 0), P(m_bPropTypeKV610, 1), P(m_bPropVMailButton, 1),
          P(m_bPropPabxType, 1), P(m_bPropTypeCombo, 1), P(m_bPropMacroButton, 1), P(m_bPropLcr, 0)}},
        {"firm names compare exactly",
         2100,
         "zarnu",
         "ger",
         K600,
         0,
         0,
         0,
         {P(m_bPropLcr, 0), P(m_bPropTypeCombo, 0), P(m_bPropGVoxBox, 0), P(m_bPropTypeK600, 1)}},
    };
    for (const auto& c : cases) CheckCase(c);
}

// One object goes through three firms in turn, so each result also shows that the previous firm's
// numbers are gone. The final team count of 40 is neither the 20 of GRIMOLA nor the 100 of HOSTRA
// in the firm table.
TEST(CAppData, SmallNumbersOfGrimolaAndHostra) {
    CAppData app;
    app.m_nVersion = 2100;
    app.m_strOem = "GRIMOLA";
    app.DerivatToProperties(KV600);
    EXPECT_EQ(app.m_nPropMsnIntLen, 3);
    app.m_strOem = "HOSTRA";
    app.DerivatToProperties(KV600);
    EXPECT_EQ(app.m_nPropMsnIntLen, 4);
    app.m_strOem = "ZARNU";
    app.DerivatToProperties(KV600);
    EXPECT_EQ(app.m_nPropMsnIntLen, 2);
    EXPECT_EQ(app.m_nPropTeamCount, 40);
}

// The first call with KV605 switches m_bPropR900 off and m_bPropKeyLine on; the second with K600
// must reverse both. A rule that only ever cleared or only ever set a flag on top of old values
// would fail one of the two.
TEST(CAppData, PropertiesAreRecomputedFromTheDefaults) {
    CAppData app;
    app.m_nVersion = 2100;
    app.m_strOem = "ZARNU";
    app.m_strCountry = "GER";
    app.DerivatToProperties(KV605);
    EXPECT_EQ(app.m_bPropR900, 0);
    EXPECT_EQ(app.m_bPropKeyLine, 1);
    app.DerivatToProperties(K600);
    EXPECT_EQ(app.m_bPropR900, 1);
    EXPECT_EQ(app.m_bPropKeyLine, 0);
    EXPECT_EQ(app.m_bPropGVoxBox, 1);
    EXPECT_EQ(app.m_bPropLcr, 1);
}

// In the phone-book build K620 and KV620 set m_bPropUsbOnly, and the connection preset to 2
// becomes 0. Partner mode keeps the connection at 2 although the flag is still 1. With K610, or
// outside that build, neither changes.
TEST(CAppData, PhoneBookEditionOffersOnlyUsbForK620) {
    struct Case {
        bool phoneBookBuild;
        int type;
        int kavlin;
        int usbOnly;
        int connection;
    };
    const Case cases[] = {
        {true, K620, 0, 1, 0}, {true, KV620, 0, 1, 0}, {true, KV620, 1, 1, 2},
        {true, K610, 0, 0, 2}, {false, K620, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pb " << c.phoneBookBuild << " type " << c.type << " kavlin " << c.kavlin);
        // The build flag is set through a free function and is not part of app, so it has to be
        // set before DerivatToProperties and outlives the object.
        SetPhoneBookBuild(c.phoneBookBuild);
        CAppData app;
        app.m_nVersion = 2100;
        app.m_nConnection = 2;
        app.m_bKavlin = c.kavlin;
        app.DerivatToProperties(c.type);
        EXPECT_EQ(app.m_bPropUsbOnly, c.usbOnly);
        EXPECT_EQ(app.m_nConnection, c.connection);
    }
    // Puts the flag back for the tests that run later in the same process. The loop has only
    // non-fatal checks, so a failed one does not skip this line.
    SetPhoneBookBuild(false);
}

// DerivatToProperties calls the virtual SyncViewPages once per call, after the properties are
// worked out. The override records the property as it is at that moment; a call made too early
// would not see the 1 that K610 gives, and -1 would mean no call at all.
TEST(CAppData, DerivatToPropertiesLetsTheViewSyncItsPages) {
    struct Counting : CAppData {
        int syncs = 0;
        int answerMachineSeen = -1;
        void SyncViewPages() override {
            ++syncs;
            answerMachineSeen = m_bPropAnswerMachine;
        }
    } app;
    app.m_nVersion = 2100;
    app.DerivatToProperties(K610);
    EXPECT_EQ(app.syncs, 1);
    EXPECT_EQ(app.answerMachineSeen, 1);  // the pages follow the finished properties
}

TEST(CAppData, SettingsDefaultsOnAnEmptyRegistry) {
    // Created before anything reads settings, so the test meets empty storage and not the user's
    // own values.
    plat::testing::TempSession session;
    CAppData app;
    // These four fields are inputs of ProfileSettingsGet: the edition flags choose the key, and
    // the minimum sizes are the lower limit for the window size. With minimums of 0 and nothing
    // stored, width and height come out as 0.
    app.m_bCfgEdition = 1;
    app.m_bPbEdition = 0;
    app.m_nMinDX = 0;
    app.m_nMinDY = 0;
    app.ProfileSettingsGet();
    EXPECT_EQ(app.m_strRegistryKey, "zarnu\\K600Cf");
    EXPECT_EQ(app.m_nComPort, 2);
    EXPECT_EQ(app.m_nConnection, 1);
    EXPECT_EQ(app.m_nTimerOpen, 2000);
    EXPECT_EQ(app.m_nTimerData, 2000);
    EXPECT_EQ(app.m_nRepeatData, 5);
    EXPECT_EQ(app.m_rcScreen.left, 20);
    EXPECT_EQ(app.m_rcScreen.top, 20);
    EXPECT_EQ(app.m_rcScreen.Width(), 0);
    EXPECT_EQ(app.m_rcScreen.Height(), 0);
    EXPECT_EQ(app.m_bSettingKV590, 0);
    EXPECT_EQ(app.m_bSettingKV605, 0);
}

// Each row stores raw values and states what reading makes of them. X below 3000 and Y below 300
// are kept, so 2999 and 299 stay; if either is too large both go back to 20, as X 100 with Y 310
// shows. A connection outside 0 to 2 becomes 1. A timer of exactly 1000 becomes 2000, while 999
// and 1001 stay. Width and height are raised to the minimum separately: 0 and 100 become 500 and
// 400.
TEST(CAppData, SettingsReadingRules) {
    struct Value {
        const char* section;
        const char* name;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Value> stored;
        int minDX, minDY;
        int connection, timerOpen, timerData, x, y, dx, dy;
    };
    const Case cases[] = {
        {"Screen Y of 310 resets X and Y",
         {{"Screen", "X", 100}, {"Screen", "Y", 310}},
         0,
         0,
         1,
         2000,
         2000,
         20,
         20,
         0,
         0},
        {"Screen Y of 300 resets too", {{"Screen", "X", 100}, {"Screen", "Y", 300}}, 0, 0, 1, 2000, 2000, 20, 20, 0, 0},
        {"Screen X of 3000 resets X and Y",
         {{"Screen", "X", 3000}, {"Screen", "Y", 5}},
         0,
         0,
         1,
         2000,
         2000,
         20,
         20,
         0,
         0},
        {"X 2999 and Y 299 stay", {{"Screen", "X", 2999}, {"Screen", "Y", 299}}, 0, 0, 1, 2000, 2000, 2999, 299, 0, 0},
        {"DX 0 raised to the minimum",
         {{"Screen", "DX", 0}, {"Screen", "DY", 100}},
         500,
         400,
         1,
         2000,
         2000,
         20,
         20,
         500,
         400},
        {"DX above the minimum stays",
         {{"Screen", "DX", 800}, {"Screen", "DY", 600}},
         500,
         400,
         1,
         2000,
         2000,
         20,
         20,
         800,
         600},
        {"Connection 7 becomes 1", {{"Transfer", "Connection", 7}}, 0, 0, 1, 2000, 2000, 20, 20, 0, 0},
        {"Connection -1 becomes 1", {{"Transfer", "Connection", -1}}, 0, 0, 1, 2000, 2000, 20, 20, 0, 0},
        {"Connection 0 and 2 stay", {{"Transfer", "Connection", 0}}, 0, 0, 0, 2000, 2000, 20, 20, 0, 0},
        {"Connection 2 stays", {{"Transfer", "Connection", 2}}, 0, 0, 2, 2000, 2000, 20, 20, 0, 0},
        {"TimerData 1000 becomes 2000, TimerOpen 1000 too",
         {{"Transfer", "TimerData", 1000}, {"Transfer", "TimerOpen", 1000}},
         0,
         0,
         1,
         2000,
         2000,
         20,
         20,
         0,
         0},
        {"TimerData 999 stays",
         {{"Transfer", "TimerData", 999}, {"Transfer", "TimerOpen", 1001}},
         0,
         0,
         1,
         1001,
         999,
         20,
         20,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row; values stored by one row would otherwise be read by the
        // next, and most rows store only one or two.
        plat::testing::TempSession session;
        {
            // The inner block ends this writer before the application data opens the same key.
            plat::Settings s("zarnu", "K600Cf");
            for (const auto& v : c.stored) ASSERT_TRUE(s.setInt(v.section, v.name, v.value));
        }
        CAppData app;
        // With the phone-book flag at 1 the key would be K600Pb, and the values just stored under
        // K600Cf would not be read.
        app.m_bPbEdition = 0;
        app.m_nMinDX = c.minDX;
        app.m_nMinDY = c.minDY;
        app.ProfileSettingsGet();
        EXPECT_EQ(app.m_nConnection, c.connection);
        EXPECT_EQ(app.m_nTimerOpen, c.timerOpen);
        EXPECT_EQ(app.m_nTimerData, c.timerData);
        EXPECT_EQ(app.m_rcScreen.left, c.x);
        EXPECT_EQ(app.m_rcScreen.top, c.y);
        EXPECT_EQ(app.m_rcScreen.Width(), c.dx);
        EXPECT_EQ(app.m_rcScreen.Height(), c.dy);
    }
}

TEST(CAppData, SettingsAreWrittenAtEndAndReadBack) {
    plat::testing::TempSession session;
    {
        // Stored beforehand because the application only reads these two values. They also show
        // that writing the other settings leaves existing entries in place.
        plat::Settings s("zarnu", "K600Pb");
        ASSERT_TRUE(s.setInt("Settings", "KV590", 1));
        ASSERT_TRUE(s.setInt("Settings", "KV605", 1));
    }
    {
        CAppData app;
        app.m_bCfgEdition = 1;
        app.m_bPbEdition = 1;  // both parts: the phone-book key wins
        app.ProfileSettingsGet();
        EXPECT_EQ(app.m_strRegistryKey, "zarnu\\K600Pb");
        EXPECT_EQ(app.m_bSettingKV590, 1);
        EXPECT_EQ(app.m_bSettingKV605, 1);
        app.m_nComPort = 4;
        app.m_nConnection = 0;
        app.m_nTimerOpen = 3000;
        app.m_nTimerData = 999;
        app.m_nRepeatData = 7;
        // The rectangle holds edges, but the settings hold position and size: 850 - 50 is stored
        // as DX 800 and 660 - 60 as DY 600.
        app.m_rcScreen = AppRect{50, 60, 850, 660};
        app.m_bSettingKV590 = 0;  // never written
        app.ProfileSettingsSet();
    }
    // A separate reader, opened after the application data is gone, shows what was really stored
    // and not what the object remembered.
    plat::Settings s("zarnu", "K600Pb");
    EXPECT_EQ(s.getInt("Transfer", "ComPort", 0), 4);
    // The fallback is 9 because the expected value is 0; with a fallback of 0 a missing entry
    // would pass unnoticed.
    EXPECT_EQ(s.getInt("Transfer", "Connection", 9), 0);
    EXPECT_EQ(s.getInt("Transfer", "TimerOpen", 0), 3000);
    EXPECT_EQ(s.getInt("Transfer", "TimerData", 0), 999);
    EXPECT_EQ(s.getInt("Transfer", "RepeatData", 0), 7);
    EXPECT_EQ(s.getInt("Screen", "X", 0), 50);
    EXPECT_EQ(s.getInt("Screen", "Y", 0), 60);
    EXPECT_EQ(s.getInt("Screen", "DX", 0), 800);
    EXPECT_EQ(s.getInt("Screen", "DY", 0), 600);
    EXPECT_EQ(s.getInt("Settings", "KV590", 0), 1);
    // The settings must land under the chosen key only; the configuration key stays without a
    // ComPort entry.
    EXPECT_FALSE(plat::Settings("zarnu", "K600Cf").contains("Transfer", "ComPort"));
}

// The key is made of a folder part and the program's name. The phone-book flag decides the name,
// even when both flags are set, and the value from SetPabxRegistry replaces the folder part.
// Values with one or two parts are accepted; parent steps, forward slashes and the four-part
// a\b\c\d fall back to "zarnu".
TEST(CAppData, RegistryKeyChoice) {
    struct Case {
        const char* pabx;
        int cfg, pb;
        const char* key;
    };
    const Case cases[] = {
        {"", 1, 0, "zarnu\\K600Cf"},
        {"", 0, 1, "zarnu\\K600Pb"},
        {"", 1, 1, "zarnu\\K600Pb"},
        // The value takes the place of "zarnu"; the program's name stays.
        {"PabxSystem\\K600", 1, 0, "PabxSystem\\K600\\K600Cf"},
        {"PabxSystem", 1, 0, "PabxSystem\\K600Cf"},
        {"Tavrix\\Tavrixs", 1, 0, "Tavrix\\Tavrixs\\K600Cf"},
        {"zarnu", 1, 0, "zarnu\\K600Cf"},
        // Not a settings name: ignored, the default key holds.
        {"..\\..\\etc", 1, 0, "zarnu\\K600Cf"},
        {"../x", 1, 0, "zarnu\\K600Cf"},
        {"/etc/passwd", 1, 0, "zarnu\\K600Cf"},
        {"a\\b\\c\\d", 1, 0, "zarnu\\K600Cf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pabx);
        CAppData app;
        app.SetPabxRegistry(c.pabx);
        app.m_bCfgEdition = c.cfg;
        app.m_bPbEdition = c.pb;
        EXPECT_EQ(app.ChooseRegistryKey(), c.key);
        // An unusable value is ignored when the key is chosen, not when it is set: the getter
        // still returns the text exactly as given.
        EXPECT_EQ(app.GetPabxRegistry(), c.pabx);
    }
}

// Follows the key down to the file: each part before the last becomes a folder and the last one
// the file name, so PabxSystem\K600\K600Cf is stored in PabxSystem/K600/K600Cf.conf.
TEST(CAppData, PabxRegistryValueNamesTheSettingsFile) {
    plat::testing::TempSession session;
    {
        CAppData app;
        app.SetPabxRegistry("PabxSystem\\K600");
        app.m_bPbEdition = 0;
        app.ProfileSettingsGet();
        app.m_nComPort = 5;
        app.ProfileSettingsSet();
    }
    EXPECT_TRUE(std::filesystem::exists(session.configDir() / "PabxSystem" / "K600" / "K600Cf.conf"));
    // Has to be checked here, since the last block of this test creates the "zarnu" folder itself.
    EXPECT_FALSE(std::filesystem::exists(session.configDir() / "zarnu"));

    // The link server's key names a folder; its own settings stay as they were.
    std::filesystem::create_directories(session.configDir() / "Tavrix");
    const std::filesystem::path server = session.configDir() / "Tavrix" / "Tavrixs.conf";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the application data runs.
    std::ofstream(server) << "[Settings]\nStay=1\n";
    {
        CAppData app;
        app.SetPabxRegistry("Tavrix\\Tavrixs");
        app.m_bPbEdition = 0;
        app.ProfileSettingsGet();
        app.ProfileSettingsSet();
    }
    std::ifstream in(server);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the whole file, so an added section or a rewritten line would show. Tavrixs.conf
    // and the folder Tavrixs stand side by side without disturbing each other.
    EXPECT_EQ(held, "[Settings]\nStay=1\n");
    EXPECT_TRUE(std::filesystem::exists(session.configDir() / "Tavrix" / "Tavrixs" / "K600Cf.conf"));

    // A value that would leave the settings folder writes under the default key.
    {
        CAppData app;
        app.SetPabxRegistry("..\\..\\outside");
        app.m_bPbEdition = 0;
        app.ProfileSettingsGet();
        app.ProfileSettingsSet();
    }
    EXPECT_TRUE(std::filesystem::exists(session.configDir() / "zarnu" / "K600Cf.conf"));
    // Together with the next check this looks in two places above the settings folder where the
    // relative value could have put a file.
    EXPECT_FALSE(std::filesystem::exists(session.root() / "outside.conf"));
    EXPECT_FALSE(std::filesystem::exists(session.configDir().parent_path().parent_path() / "outside.conf"));
}

TEST(CAppData, PartnerValues) {
    CAppData app;
    app.SetKavlinSerialNo("SN-0042");
    app.SetKavlinLink("USB");
    app.SetKavlinType("KV620");
    app.SetKavlinName("Empfang");
    EXPECT_EQ(app.GetKavlinSerialNo(), "SN-0042");
    EXPECT_EQ(app.GetKavlinLink(), "USB");
    EXPECT_EQ(app.GetKavlinType(), "KV620");
    EXPECT_EQ(app.GetKavlinName(), "Empfang");
    struct Case {
        const char* text;
        int value;
    };
    // The port number is read from the start of the text: leading blanks and a sign are accepted,
    // and reading stops at the first other character, so "12abc" gives 12. Text without a leading
    // number gives 0, and 99999999999 is held at the largest 32-bit value instead of wrapping.
    const Case ids[] = {
        {"12", 12}, {"12abc", 12}, {" 7", 7}, {"abc", 0}, {"", 0}, {"-3", -3}, {"99999999999", INT32_MAX}};
    // The same object is used throughout, so "abc" after " 7" also shows that an unreadable text
    // sets 0 and does not keep the old 7.
    for (const auto& c : ids) {
        SCOPED_TRACE(c.text);
        app.SetKavlinPortId(c.text);
        EXPECT_EQ(app.GetKavlinPortId(), c.value);
    }
}

// Live objects behave like a stack: creating one makes it the result of AppData(), and destroying
// it brings back the one before. With none alive AppData() gives a fallback object with default
// properties. The first line relies on no other CAppData being alive at that point.
TEST(CAppData, NewestLiveObjectIsTheApplicationData) {
    CAppData& fallback = AppData();
    EXPECT_EQ(fallback.m_bPropKeyDialFilter, 1);
    {
        CAppData outer;
        EXPECT_EQ(&AppData(), &outer);
        {
            CAppData inner;
            EXPECT_EQ(&AppData(), &inner);
        }
        // Inner has been destroyed by now. Returning the fallback, or still the address of inner,
        // would be wrong while outer is alive.
        EXPECT_EQ(&AppData(), &outer);
    }
    EXPECT_EQ(&AppData(), &fallback);
}

TEST(CAppData, Traces) {
    TRACE_OF(trace, [] {
        plat::testing::TempSession session;
        CAppData app;
        app.DerivatLoad();
        app.DerivatToProperties(KV600);
        // Set before the settings calls, so that choosing the key meets an unusable value and
        // leaves its trace line.
        app.SetPabxRegistry("..\\x");
        app.ProfileSettingsGet();
        app.ProfileSettingsSet();
    });
    // Each line is searched for on its own, with its CR LF ending, so other trace output and the
    // order of the lines do not matter.
    for (const char* line :
         {"App: DerivatLoad()\r\n", "App: DerivatToProperties()\r\n", "App: ProfileSettingsGet()\r\n",
          "App: ProfileSettingsSet()\r\n", "App: ChooseRegistryKey() invalid Registry value ignored: ..\\x\r\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

// Runs each of the 8 firms with each of the 8 types, 64 combinations. The admitted set must depend
// on the firm alone: GRIMOLA gives 00010000, KV600 only, whichever type is selected.
TEST(CAppData, AdmittedTypesOfEveryFirmForEveryType) {
    // Types in the order of their admission flags: K600 K610 K620 KV600 KV610 KV620 KV605 KV590.
    struct Firm {
        const char* oem;
        const char* admitted;
    };
    const Firm firms[] = {
        {"ZARNU", "11111100"}, {"DUMESKA", "11111100"}, {"BORVANIS", "11111100"}, {"OSKAPIR", "11111100"},
        {"LUMBA", "00011000"}, {"JARDENO", "00011000"}, {"GRIMOLA", "00010000"},  {"HOSTRA", "00010000"},
    };
    const int types[] = {K600, K610, K620, KV600, KV610, KV620, KV605, KV590};
    for (const auto& f : firms) {
        for (int type : types) {
            SCOPED_TRACE(testing::Message() << f.oem << " type " << type);
            CAppData app;
            app.m_nVersion = 2100;
            app.m_strOem = f.oem;
            app.m_strCountry = "GER";
            app.DerivatToProperties(type);
            // The order must match the digits of the expected text; exchanging two flags here
            // would compare them with the wrong types.
            const int flags[] = {app.m_bPropTypeK600,  app.m_bPropTypeK610,  app.m_bPropTypeK620,
                                 app.m_bPropTypeKV600, app.m_bPropTypeKV610, app.m_bPropTypeKV620,
                                 app.m_bPropTypeKV605, app.m_bPropTypeKV590};
            std::string got;
            // Turns a flag into its digit. A value other than 0 or 1 becomes a different character
            // and fails the comparison.
            for (int v : flags) got += char('0' + v);
            EXPECT_EQ(got, f.admitted);
            // These two properties go the other way: they follow the selected type and are the
            // same for each firm.
            const bool small = type == KV590 || type == KV605;
            EXPECT_EQ(app.m_bPropR900, small ? 0 : 1);
            EXPECT_EQ(app.m_bPropDispListLed, small ? 0 : 1);
        }
    }
}

// The configurations exist only after CreateConfigurations, which also makes the working one the
// current CData_All. They live as long as the application data; its end must clear the current
// pointer as well, or later users would reach a destroyed object.
TEST(CAppData, OwnsTheThreeConfigurations) {
    {
        CAppData app;
        EXPECT_EQ(app.m_pDataCur, nullptr);
        EXPECT_EQ(app.CreateConfigurations(), 1);
        // Fatal checks, because the comparison below dereferences these pointers.
        ASSERT_NE(app.m_pDataCur, nullptr);
        ASSERT_NE(app.m_pDataSaved, nullptr);
        ASSERT_NE(app.m_pDataTrans, nullptr);
        EXPECT_NE(app.m_pDataCur, app.m_pDataSaved);
        EXPECT_NE(app.m_pDataCur, app.m_pDataTrans);
        EXPECT_EQ(CData_All::Current(), app.m_pDataCur);
        // Compares contents, not addresses: two separate new configurations start with equal
        // values.
        EXPECT_TRUE(*app.m_pDataCur == *app.m_pDataSaved);
        // Created again: fresh objects, the current one named again.
        app.CreateConfigurations();
        EXPECT_EQ(CData_All::Current(), app.m_pDataCur);
    }
    // Gone with the application data: no current configuration is left dangling.
    EXPECT_EQ(CData_All::Current(), nullptr);
}
