/*
 * Holds the state the whole program shares: the current application object, its three
 * configuration sets, the product variant, the property flags and the user's settings. DerivatLoad
 * reads the variant from resource strings and has to come first, because its edition flags choose
 * the settings key and its minimum sizes limit the window that ProfileSettingsGet restores.
 * DerivatToProperties then combines variant, version, settings and telephone type into the flags
 * and limits, and can be repeated for each new type. ProfileSettingsSet writes back under the same
 * key.
 */
#include "CAppData.h"

#include <climits>

#include "CData_All.h"
#include "CData_Edition.h"
#include "CData_Types.h"
#include "ResourceLibrary.h"
#include "Settings.h"
#include "Trace.h"

namespace {

// The most recently created object still alive, not owned here. Earlier ones are linked through
// m_pPrevious.
CAppData* g_current = nullptr;

// Telephone type codes.
enum : int {
    kK600 = 0,
    kK610 = 1,
    kK620 = 2,
    kKV600 = 16,
    kKV610 = 17,
    kKV620 = 18,
    kKV605 = 19,
    kKV590 = 20,
};

// KV590 (20) does not belong to this group, so the steps for kv in DerivatToProperties pass it by.
bool IsKvType(int type) {
    return type == kKV600 || type == kKV605 || type == kKV610 || type == kKV620;
}

// Leading decimal number (blanks and a sign allowed); 0 without digits.
int LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (n <= INT_MAX) n = n * 10 + (text[i] - '0');
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return int(n);
}

const char kTag[] = "App";

}  // namespace

// Becomes current at once and remembers its predecessor, so objects can be nested. They have to be
// destroyed in reverse order for m_pPrevious to stay valid.
CAppData::CAppData() : m_pPrevious(g_current) {
    g_current = this;
}

CAppData::~CAppData() {
    DeleteConfigurations();
    if (g_current == this) g_current = m_pPrevious;
}

// Replaces all three sets, so pointers to the former ones become invalid. Only m_pDataCur is
// registered as the current configuration.
int CAppData::CreateConfigurations() {
    DeleteConfigurations();
    m_pDataCur = new CData_All;
    m_pDataSaved = new CData_All;
    m_pDataTrans = new CData_All;
    CData_All::SetCurrent(m_pDataCur);
    return 1;
}

void CAppData::DeleteConfigurations() {
    // Deregisters before deleting, so that Current() never points to freed data, and only if the
    // registered set is this object's own.
    if (m_pDataCur && CData_All::Current() == m_pDataCur) CData_All::SetCurrent(nullptr);
    delete m_pDataCur;
    delete m_pDataSaved;
    delete m_pDataTrans;
    // Null pointers make a repeated call harmless, such as the destructor's after an explicit one.
    m_pDataCur = m_pDataSaved = m_pDataTrans = nullptr;
}

CAppData& AppData() {
    // The fallback's constructor enters it in g_current, so later calls already return here. An
    // object created afterwards takes over and hands back to the fallback when it is destroyed.
    if (g_current) return *g_current;
    // Built only when no application data lives; it then stands in as current.
    static CAppData fallback;
    return fallback;
}

int CAppData::DerivatLoad() {
    TraceLine(kTag, "DerivatLoad()");
    VersionToNumber(m_nVersion, plat::loadResString(130));
    m_strOem = plat::loadResString(131);
    m_strCountry = plat::loadResString(132);
    m_strPhoneType = plat::loadResString(133);
    m_strDispLan = plat::loadResString(134);
    // Only the exact text "0" switches an edition off; an empty or different text leaves it on.
    // Both editions can be on together.
    m_bCfgEdition = plat::loadResString(150) == "0" ? 0 : 1;
    m_bPbEdition = plat::loadResString(151) == "0" ? 0 : 1;
    m_nMinDX = LeadingNumber(plat::loadResString(160));
    m_nMinDY = LeadingNumber(plat::loadResString(161));
    return 1;
}

// The starting point of every DerivatToProperties call. The steps there mostly set only what
// differs, so a flag missing here would keep its value from the previous telephone type.
// m_nConnection is a user setting and is left alone.
void CAppData::SetPropertyDefaults() {
    m_nPropIntNumPlan = 0;
    m_nPropMsnIntLen = 2;
    m_nPropTeamCount = 40;
    m_nPropPortMax = 99;
    m_nPropBChannelMax = 99;
    m_nPropMelodyCount = 12;
    m_nPropMsnTxtLen = 5;
    m_bPropRxEnabled = m_bPropTxEnabled = 1;
    m_bPropFixedFrame = 0;
    m_bPropGVoxBox = m_bPropKeyDefaults = 0;
    m_bPropVMailButton = m_bPropPabxType = m_bPropTypeCombo = m_bPropLcr = 0;
    m_bPropTypeK600 = m_bPropTypeK610 = m_bPropTypeK620 = 1;
    m_bPropTypeKV600 = m_bPropTypeKV610 = m_bPropTypeKV620 = 1;
    m_bPropTypeKV590 = m_bPropTypeKV605 = 0;
    m_bPropR900 = 1;
    m_bPropVipLabelK = m_bPropMacroButton = m_bPropRxMsnParaAgain = 0;
    m_bPropKeyLine = m_bPropKeyExt = m_bPropKeyVariant = m_bPropKeyTeamLogout = 0;
    m_bPropKeyIntercom = m_bPropKeyAnnounce = m_bPropKeyChefSec = 0;
    m_bPropKeyDialFilter = m_bPropKeyAws = m_bPropKeyDirectCall = 1;
    m_bPropKeyVMail = m_bPropKeyMacro = 0;
    m_bPropMsnGo = m_bPropLoudAlarmCall = m_bPropHostraPorts = 0;
    m_bPropAnswerMachine = m_bPropAlarmCall = m_bPropUnitName = m_bPropDispLan = 0;
    m_bPropMsnIntern = m_bPropMsnTax = m_bPropMacroText = 0;
    m_bPropLetterLarge = 1;
    m_bPropSmsServiceNo = m_bPropUpdatePage = 0;
    m_bPropDispListLed = 1;
    m_bPropUsbOnly = 0;
}

// Applies defaults, version, type, OEM and country in this order, and later steps override earlier
// ones. A K610 at version 2000 first gets the answering machine and text length 8; with OEM
// GRIMOLA the answering machine is cleared again, while the 8 stays.
int CAppData::DerivatToProperties(int type) {
    TraceLine(kTag, "DerivatToProperties()");
    SetPropertyDefaults();
    const bool kv = IsKvType(type);

    // The version steps add up: 2100 passes all three conditions, 2050 the lower two, 1500 none.
    if (m_nVersion >= 2100) {
        if (m_bKavlin || m_bSettingKV590) m_bPropTypeKV590 = 1;
        if (type == kKV600 || type == kKV610 || type == kKV620) m_bPropSmsServiceNo = 1;
        m_bPropUpdatePage = 0;
    }
    if (m_nVersion >= 2020) {
        m_bPropRxMsnParaAgain = 1;
        if (m_strCountry == "ITA" || m_bSettingKV605) m_bPropTypeKV605 = 1;
    }
    if (m_nVersion >= 2000) {
        m_bPropMsnGo = m_bPropMsnIntern = m_bPropLoudAlarmCall = m_bPropMsnTax = 1;
        m_bPropAlarmCall = m_bPropDispLan = m_bPropUnitName = m_bPropMacroText = 1;
        m_nPropMelodyCount = 22;
        if (kv) m_bPropKeyMacro = 1;
        if (type == kK610 || type == kK620 || type == kKV610 || type == kKV620) {
            m_bPropAnswerMachine = 1;
            m_nPropMsnTxtLen = 8;
            m_bPropLetterLarge = 0;
        }
    }
    // These keys depend on the type alone, whatever the version. The OEM steps must follow, since
    // LUMBA and GRIMOLA take m_bPropKeyVMail back.
    if (kv) {
        m_bPropKeyLine = m_bPropKeyExt = m_bPropKeyVariant = m_bPropKeyTeamLogout = 1;
        m_bPropKeyIntercom = m_bPropKeyAnnounce = m_bPropKeyChefSec = 1;
        m_bPropKeyDialFilter = m_bPropKeyAws = m_bPropKeyDirectCall = m_bPropKeyVMail = 1;
    }
    if (IsPhoneBookBuild() && (type == kK620 || type == kKV620)) {
        m_bPropUsbOnly = 1;
        // Changes a user setting, not just a property: the 0 outlasts a later call for another
        // type and is what ProfileSettingsSet would store.
        if (!m_bKavlin) m_nConnection = 0;
    }
    if (type == kKV590 || type == kKV605) m_bPropR900 = m_bPropDispListLed = 0;

    // The OEM text must match exactly; with any other text the values reached so far stay.
    if (m_strOem == "ZARNU") {
        m_bPropVMailButton = m_bPropPabxType = m_bPropTypeCombo = m_bPropMacroButton = 1;
        m_bPropLcr = type == kKV605 ? 0 : 1;
    } else if (m_strOem == "JARDENO" || m_strOem == "LUMBA") {
        // Leaves KV600 and KV610 to choose from and also withdraws KV590 and KV605 where a version
        // step admitted them.
        m_bPropTypeK600 = m_bPropTypeK610 = m_bPropTypeK620 = 0;
        m_bPropTypeKV590 = m_bPropTypeKV605 = m_bPropTypeKV620 = 0;
        if (m_strOem == "JARDENO") {
            m_bPropVMailButton = m_bPropPabxType = m_bPropTypeCombo = m_bPropMacroButton = 1;
            m_bPropLcr = 0;
        } else {
            m_bPropVMailButton = m_bPropPabxType = m_bPropTypeCombo = m_bPropLcr = m_bPropKeyVMail = 0;
            m_bPropMacroButton = 1;
        }
    } else if (m_strOem == "GRIMOLA" || m_strOem == "HOSTRA") {
        // KV600 is the only type left for these two.
        m_bPropTypeK600 = m_bPropTypeK610 = m_bPropTypeK620 = 0;
        m_bPropTypeKV590 = m_bPropTypeKV605 = m_bPropTypeKV610 = m_bPropTypeKV620 = 0;
        if (m_strOem == "GRIMOLA") {
            m_nPropIntNumPlan = 1;
            m_nPropMsnIntLen = 3;
            m_nPropTeamCount = 20;
            m_bPropVMailButton = m_bPropPabxType = m_bPropTypeCombo = m_bPropLcr = m_bPropKeyVMail = 0;
            m_bPropAnswerMachine = m_bPropUpdatePage = 0;
            m_bPropVipLabelK = m_bPropMacroButton = 1;
        } else {
            m_nPropMsnIntLen = 4;
            m_nPropTeamCount = 100;
            m_nPropPortMax = 99;
            m_nPropBChannelMax = 99;
            m_bPropVMailButton = m_bPropTypeCombo = m_bPropLcr = 0;
            m_bPropPabxType = m_bPropKeyVMail = m_bPropHostraPorts = m_bPropMacroButton = 1;
        }
    }
    // Other countries keep the default 0 for both flags.
    if (m_strCountry == "GER") {
        if (m_strOem == "GRIMOLA") {
            m_bPropGVoxBox = 0;
            m_bPropKeyDefaults = 1;
        } else {
            m_bPropGVoxBox = type == kKV605 ? 0 : 1;
            m_bPropKeyDefaults = 0;
        }
    }
    // Comes last, when all flags have their final values for this type.
    SyncViewPages();
    return 1;
}

const std::string& CAppData::ChooseRegistryKey() {
    std::string own;
    // With both editions on, the second assignment wins and the key is K600Pb. With neither, the
    // build decides.
    if (m_bCfgEdition) own = "zarnu\\K600Cf";
    if (m_bPbEdition) own = "zarnu\\K600Pb";
    if (own.empty()) own = IsPhoneBookBuild() ? "zarnu\\K600Pb" : "zarnu\\K600Cf";
    // Set before the partner's value is tried, so an invalid value leaves the program's own key in
    // force.
    m_strRegistryKey = own;
    if (!m_strPabxRegistry.empty()) {
        // The partner's value names the key under which the program keeps its
        // settings; the file keeps the program's own name, so the value can
        // never point at another program's settings (Tavrix\Tavrixs gives
        // Tavrix/Tavrixs/K600Cf.conf, not the link server's Tavrixs.conf).
        const std::string key = m_strPabxRegistry + own.substr(own.rfind('\\'));
        if (plat::Settings::isValidKey(key))
            m_strRegistryKey = key;
        else
            TraceLine(kTag, "ChooseRegistryKey() invalid Registry value ignored: " + m_strPabxRegistry);
    }
    return m_strRegistryKey;
}

void CAppData::ProfileSettingsGet() {
    TraceLine(kTag, "ProfileSettingsGet()");
    // An already chosen key is kept. After a change of m_strPabxRegistry or the edition flags,
    // ChooseRegistryKey has to be called again.
    if (m_strRegistryKey.empty()) ChooseRegistryKey();
    plat::Settings s = plat::Settings::fromKey(m_strRegistryKey);
    m_nComPort = s.getInt("Transfer", "ComPort", 2);
    m_nConnection = s.getInt("Transfer", "Connection", 1);
    if (m_nConnection < 0 || m_nConnection > 2) m_nConnection = 1;
    m_nTimerOpen = s.getInt("Transfer", "TimerOpen", 2000);
    // A stored 1000 is raised to 2000, here and for TimerData; other values are taken as they are.
    if (m_nTimerOpen == 1000) m_nTimerOpen = 2000;
    m_nTimerData = s.getInt("Transfer", "TimerData", 2000);
    if (m_nTimerData == 1000) m_nTimerData = 2000;
    m_nRepeatData = s.getInt("Transfer", "RepeatData", 5);
    int x = s.getInt("Screen", "X", 20);
    int y = s.getInt("Screen", "Y", 20);
    int dx = s.getInt("Screen", "DX", 0);
    int dy = s.getInt("Screen", "DY", 0);
    // Without stored sizes, dx and dy are 0 and the window gets exactly the minimum: a minimum of
    // 600 at x 20 puts the right edge at 620.
    if (dx < m_nMinDX) dx = m_nMinDX;
    if (dy < m_nMinDY) dy = m_nMinDY;
    if (x >= 3000 || y >= 300) x = y = 20;
    m_rcScreen = AppRect{x, y, x + dx, y + dy};
    m_bSettingKV590 = s.getInt("Settings", "KV590", 0);
    m_bSettingKV605 = s.getInt("Settings", "KV605", 0);
}

void CAppData::ProfileSettingsSet() {
    TraceLine(kTag, "ProfileSettingsSet()");
    if (m_strRegistryKey.empty()) ChooseRegistryKey();
    plat::Settings s = plat::Settings::fromKey(m_strRegistryKey);
    // The chain stops at the first write that fails, so the values after it are not written. The
    // caller gets no result; the failure appears only in the trace.
    bool ok = s.setInt("Transfer", "ComPort", m_nComPort) && s.setInt("Transfer", "Connection", m_nConnection) &&
              s.setInt("Transfer", "TimerOpen", m_nTimerOpen) && s.setInt("Transfer", "TimerData", m_nTimerData) &&
              s.setInt("Transfer", "RepeatData", m_nRepeatData) && s.setInt("Screen", "X", m_rcScreen.left) &&
              s.setInt("Screen", "Y", m_rcScreen.top) && s.setInt("Screen", "DX", m_rcScreen.Width()) &&
              s.setInt("Screen", "DY", m_rcScreen.Height());
    if (!ok) TraceLine(kTag, "ProfileSettingsSet() fails: " + s.filePath());
}

int CAppData::GetKavlinPortId() const {
    // Text without leading digits yields 0, the same as a real port 0.
    return LeadingNumber(m_strKavlinPortId);
}
