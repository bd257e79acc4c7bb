// The configuration program's application data without its user interface: the
// edition data read from the resource library, the edition properties computed
// from them and the telephone type, the program's registry settings and the
// partner-system values. The application class derives from it; the records
// and the transfer read the members directly through AppData(). Used on the
// user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class CData_All;

// Window rectangle as the frame stores it (Screen X, Y, DX, DY).
struct AppRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CAppData {
public:
    // The newest live object becomes the program's application data (AppData()).
    CAppData();
    virtual ~CAppData();
    CAppData(const CAppData&) = delete;
    CAppData& operator=(const CAppData&) = delete;

    // Reads the edition data (strings 130 to 134, 150, 151, 160, 161) from the
    // current resource source; a missing string is an empty text. Returns 1.
    int DerivatLoad();
    // Computes every property from the edition data, the settings, the partner
    // mode and the telephone type code. Returns 1.
    int DerivatToProperties(int phoneType);
    // Reads the settings under the registry key (ChooseRegistryKey) with their
    // defaults and reading rules.
    void ProfileSettingsGet();
    // Writes the five Transfer and the four Screen values.
    void ProfileSettingsSet();

    // The registry key of the settings: "zarnu\K600Cf" for the configuration
    // part, then "zarnu\K600Pb" for the phone book (the later wins); a usable
    // m_strPabxRegistry takes the place of "zarnu", the program's own name
    // stays last. A pabx.ini value that is not a plain settings name (path
    // separators, "..") is traced and ignored. Sets m_strRegistryKey.
    const std::string& ChooseRegistryKey();

    // Creates the three configurations (current, saved, transfer copy) with
    // their defaults, replacing any held before, and names the current one as
    // the program's current configuration. Returns 1.
    int CreateConfigurations();

    // Hook for the view to add or remove the pages that follow the properties;
    // the model alone has no view.
    virtual void SyncViewPages() {}

    void SetPabxRegistry(const std::string& s) { m_strPabxRegistry = s; }
    const std::string& GetPabxRegistry() const { return m_strPabxRegistry; }
    void SetKavlinSerialNo(const std::string& s) { m_strKavlinSerialNo = s; }
    const std::string& GetKavlinSerialNo() const { return m_strKavlinSerialNo; }
    void SetKavlinPortId(const std::string& s) { m_strKavlinPortId = s; }
    // The decimal value of the port id text; 0 when it has no leading digits.
    int GetKavlinPortId() const;
    void SetKavlinLink(const std::string& s) { m_strKavlinLink = s; }
    const std::string& GetKavlinLink() const { return m_strKavlinLink; }
    void SetKavlinType(const std::string& s) { m_strKavlinType = s; }
    const std::string& GetKavlinType() const { return m_strKavlinType; }
    void SetKavlinName(const std::string& s) { m_strKavlinName = s; }
    const std::string& GetKavlinName() const { return m_strKavlinName; }

    // Edition data (DerivatLoad).
    std::string m_strOem;        // 131 edition firm keyword
    std::string m_strCountry;    // 132 country keyword
    int m_nVersion = 0;          // 130 version, three implied decimals
    std::string m_strPhoneType;  // 133 default telephone type keyword
    std::string m_strDispLan;    // 134 default display-language keyword
    int m_nMinDX = 0;            // 160 minimum window width
    int m_nMinDY = 0;            // 161 minimum window height
    int m_bCfgEdition = 1;       // 150 the configuration part exists
    int m_bPbEdition = 1;        // 151 the phone book exists

    // Edition properties (DerivatToProperties); the values here are the defaults.
    int m_nPropIntNumPlan = 0;
    uint8_t m_nPropMsnIntLen = 2;
    int m_nPropTeamCount = 40;
    int m_nPropPortMax = 99;
    int m_nPropBChannelMax = 99;
    int m_nPropMelodyCount = 12;
    int m_nPropMsnTxtLen = 5;
    int m_bPropRxEnabled = 1;
    int m_bPropTxEnabled = 1;
    int m_bPropFixedFrame = 0;
    int m_bPropGVoxBox = 0;
    int m_bPropKeyDefaults = 0;
    int m_bPropVMailButton = 0;
    int m_bPropPabxType = 0;
    int m_bPropTypeCombo = 0;
    int m_bPropLcr = 0;
    int m_bPropTypeK600 = 1;
    int m_bPropTypeK610 = 1;
    int m_bPropTypeK620 = 1;
    int m_bPropTypeKV600 = 1;
    int m_bPropTypeKV610 = 1;
    int m_bPropTypeKV620 = 1;
    int m_bPropTypeKV590 = 0;
    int m_bPropTypeKV605 = 0;
    int m_bPropR900 = 1;
    int m_bPropVipLabelK = 0;
    int m_bPropMacroButton = 0;
    int m_bPropRxMsnParaAgain = 0;
    int m_bPropKeyLine = 0;
    int m_bPropKeyExt = 0;
    int m_bPropKeyVariant = 0;
    int m_bPropKeyTeamLogout = 0;
    int m_bPropKeyIntercom = 0;
    int m_bPropKeyAnnounce = 0;
    int m_bPropKeyChefSec = 0;
    int m_bPropKeyDialFilter = 1;
    int m_bPropKeyAws = 1;
    int m_bPropKeyDirectCall = 1;
    int m_bPropKeyVMail = 0;
    int m_bPropKeyMacro = 0;
    int m_bPropMsnGo = 0;
    int m_bPropLoudAlarmCall = 0;
    int m_bPropHostraPorts = 0;
    int m_bPropAnswerMachine = 0;
    int m_bPropAlarmCall = 0;
    int m_bPropUnitName = 0;
    int m_bPropDispLan = 0;
    int m_bPropMsnIntern = 0;
    int m_bPropMsnTax = 0;
    int m_bPropMacroText = 0;
    int m_bPropLetterLarge = 1;
    int m_bPropSmsServiceNo = 0;
    int m_bPropUpdatePage = 0;
    int m_bPropDispListLed = 1;
    int m_bPropUsbOnly = 0;  // phone-book edition: the transfer page offers only USB

    // Registry settings (ProfileSettingsGet / ProfileSettingsSet).
    int m_nComPort = 2;
    int m_nConnection = 1;  // 0 USB, 1 serial port, 2 partner link
    int m_nTimerOpen = 2000;
    int m_nTimerData = 2000;
    int m_nRepeatData = 5;
    AppRect m_rcScreen{20, 20, 20, 20};
    int m_bSettingKV590 = 0;
    int m_bSettingKV605 = 0;

    // Command line and start (set by the application).
    int m_bSimu = 0;    // "/SIMU"
    int m_bKavlin = 0;  // "/KAVLIN": partner-system mode
    int m_nConnectionSaved = 0;
    int m_bConnectionSaved = 0;  // m_nConnectionSaved holds the value to restore
    std::string m_strAppDir;     // program directory with a trailing separator
    std::string m_strRegistryKey;

    // The three configurations, owned; null until CreateConfigurations.
    CData_All* m_pDataCur = nullptr;
    CData_All* m_pDataSaved = nullptr;
    CData_All* m_pDataTrans = nullptr;

    // Partner-system values (pabx.ini, KavlinConfig.ini).
    std::string m_strPabxRegistry;
    std::string m_strKavlinSerialNo;
    std::string m_strKavlinPortId;
    std::string m_strKavlinLink;
    std::string m_strKavlinType;
    std::string m_strKavlinName;

private:
    void SetPropertyDefaults();
    void DeleteConfigurations();
    CAppData* m_pPrevious = nullptr;
};

// The program's application data: the newest live CAppData, else a default
// object (every property at its default, both edition parts present).
CAppData& AppData();
