// The key dialog: one programmable key's kind and the fields of that kind.
// One control group a kind, stacked at one place right of the kind radios;
// only the chosen kind's group is shown. Which kinds can be chosen follows the
// edition, the telephone type and the key's position. Modal; user-interface
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "CEdit_Filter.h"
#include "KeyMacro.h"
#include "TemplateDialog.h"

class CData_All;
class QComboBox;

class CDlg_Key : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 1700;
    enum : int {
        IDC_LABEL = 1711,
        IDC_KINDFRAME = 1720,
        IDC_KIND_FIRST = 1721,
        IDC_KIND_LAST = 1738,
        IDC_DIALNUM = 1752,
        IDC_DIALUSE = 1754,
        IDC_AWSUSE = 1758,
        IDC_LINE = 1762,
        IDC_MSNKEY_MSN = 1772,
        IDC_MSNKEY_NUM = 1774,
        IDC_VMAIL_MSN = 1777,
        IDC_VMAIL_PIN = 1779,
        IDC_CHEF = 1782,
        IDC_SEC = 1787,
        IDC_EXTCHANNEL = 1792,
        IDC_INTERCOM = 1793,
        IDC_ANNOUNCE = 1794,
        IDC_AWS_MSN = 1797,
        IDC_AWS_NUM = 1799,
        IDC_VARIANT_TEAM = 1802,
        IDC_LOGOUT_TEAM = 1812,
        IDC_PORT = 1828,
        IDC_BCHANNEL = 1831,
        IDC_SHORT_LINE = 9000,
        IDC_SHORT_INTERCOM = 9001,
        IDC_SHORT_ANNOUNCE = 9002,
        IDC_SHORT_CHEF = 9003,
        IDC_SHORT_SEC = 9004,
        IDC_MACRONAME = 9079,
        IDC_MACRO = 9080,
        IDC_LOGOUT_MSN = 9129,
    };
    enum : unsigned { IDS_MSNKEY_NONE = 282, IDS_TEAM_NONE = 243 };

    explicit CDlg_Key(const CData_All* data, QWidget* parent = nullptr);

    // Channel code and combo index of an EXT key without ports; -1 stores 0x10.
    static int ChannelToIndex(int code);
    static int IndexToChannel(int index);
    // Selects the item equal to text, else the first that starts with it; an
    // empty text selects the empty first item. -1 when none.
    static int SelectByText(QComboBox* combo, const std::string& text);

    bool OnInitDialog() override;
    // The radio of the kind can be chosen for this key.
    bool KindEnabled(int keyUse) const;
    void OnKeyUse();
    void OnMacro();
    // The editor selector of the current configuration.
    int MacroSelector() const;

    keymacro::MacroBytes m_MacroCodes{};
    int m_nKey = -1;
    CEdit_Msn m_editDialNum, m_editMsnNum, m_editAwsNum, m_editVMailPin;
    CEdit_Msn m_editShortSec, m_editShortLine, m_editShortIntercom, m_editShortChef, m_editShortAnnounce;
    std::string m_strLabel;
    std::string m_strDialNum;
    std::string m_strMsnKeyNum;
    std::string m_strAwsNum;
    std::string m_strVMailPin;
    std::string m_strMacroName;
    int m_nDialUse = -1;
    int m_nKeyUse = -1;
    int m_nAwsUse = -1;
    int m_nMsnKeyMsn = -1;
    int m_nAwsMsn = -1;
    int m_nVMailMsn = -1;
    int m_nExtChannel = -1;
    int m_nPort = 0;
    int m_nBChannel = 0;
    int m_nLogoutMsn = -1;
    std::string m_strLine;
    std::string m_strVariantTeam;
    std::string m_strLogoutTeam;
    std::string m_strAnnounce;
    std::string m_strIntercom;
    std::string m_strChef;
    std::string m_strSec;
    std::array<std::string, 5> m_strShort;  // 9000 to 9004

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void FillCombos();
    void InitKinds();
    void ShowGroup(int keyUse, bool show);
    void FillMsnLists();
    void FillIntNumCombo(int id, const std::string& text);
    void FillTeamCombo(int id, const std::string& text);
    void FillRangeCombo(int id, int max, int index);
    const std::vector<int>& Group(int keyUse) const;

    const CData_All* m_pData;
    std::array<std::vector<int>, 19> m_Groups;
};
