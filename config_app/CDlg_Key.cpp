/*
 * Edits the function of one phone key, showing only the controls of the chosen kind. The
 * constructor lists the control ids of each kind; OnInitDialog fills the combos, stacks the groups
 * in one place and wires the buttons. After that OnKeyUse swaps groups and DoDataExchange moves
 * values between controls and members. m_nKeyUse is the 0-based radio index while the KEY_
 * constants start at 1, hence the + 1 wherever a group is looked up. OnMacro hands the macro name
 * and codes to a separate editor and takes them back on OK.
 */
#include "CDlg_Key.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

#include "CAppData.h"
#include "CData_All.h"
#include "CDlg_KeyMacro.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "UiServices.h"

using plat::ui::DataExchange;

namespace {

constexpr int PHONETYPE_KV600 = 16;
constexpr int PHONETYPE_KV610 = 17;
constexpr int PHONETYPE_KV620 = 18;
constexpr int PHONETYPE_KV605 = 19;
constexpr int MSN_SETS = 6;  // the MSN ids a key record holds (1..6)

QRect WindowRect(QWidget* w) {
    return w ? w->geometry() : QRect();
}

}  // namespace

CDlg_Key::CDlg_Key(const CData_All* data, QWidget* parent) : TemplateDialog(IDD, parent), m_pData(data) {
    m_MacroCodes.fill(0xFF);
    const bool ports = AppData().m_bPropHostraPorts != 0;
    auto& g = m_Groups;
    // The first id of each list is the anchor from which InitKinds takes the group's shift and
    // width, so keep it in front. With m_bPropHostraPorts set, line, announce, intercom, chef and
    // sec use a short edit field in place of the combo.
    g[CData_Key::KEY_DIAL] = {1750, 1751, 1752, 1753, 1754, 1755, 1756};
    g[CData_Key::KEY_LINE] = {1760, 1761, ports ? IDC_SHORT_LINE : IDC_LINE};
    g[CData_Key::KEY_EXT] = ports ? std::vector<int>{1826, 1827, 1828, 1830, 1831} : std::vector<int>{1790, 1791, 1792};
    g[CData_Key::KEY_MSN] = {1770, 1773, 1774, 1771, 1772};
    g[CData_Key::KEY_VARIANT_TEAM] = {1800, 1801, 1802};
    g[CData_Key::KEY_TEAMLOGOUT] = {1810, 1811, 9130, 1812, 9129};
    g[CData_Key::KEY_ANNOUNCE] = {1788, 1789, ports ? IDC_SHORT_ANNOUNCE : IDC_ANNOUNCE};
    g[CData_Key::KEY_INTERCOM] = {1783, 1784, ports ? IDC_SHORT_INTERCOM : IDC_INTERCOM};
    g[CData_Key::KEY_CHEF] = {1780, 1781, ports ? IDC_SHORT_CHEF : IDC_CHEF};
    g[CData_Key::KEY_SEC] = {1785, 1786, ports ? IDC_SHORT_SEC : IDC_SEC};
    g[CData_Key::KEY_AWS] = {1795, 1796, 1797, 1757, 1758, 1759, 1763, 1798, 1799};
    g[CData_Key::KEY_VMAIL] = {1775, 1776, 1777, 1778, 1779};
    g[CData_Key::KEY_MACRO] = {9078, 9079, 9080, 9125};
}

// The high half of the code counts from 1 and so does the low half, with two codes to each high
// value: 0x11 gives 2 + 1 - 3 = 0, 0x12 gives 1 and 0x21 gives 2. 0x10 gives -1, which is no
// selection.
int CDlg_Key::ChannelToIndex(int code) {
    return 2 * (code / 16) + (code % 16) - 3;
}

// Reverses ChannelToIndex: index 2 gives 16 + 0 + 17 = 33, which is 0x21. Any negative index gives
// 0x10.
int CDlg_Key::IndexToChannel(int index) {
    if (index < 0) return 0x10;
    return 16 * (index / 2) + (index % 2) + 17;
}

// Prefers an exact match and falls back to an item that begins with the text. An empty text is
// matched exactly only, since every item begins with the empty string. If nothing fits, the
// selection is cleared and -1 returned.
int CDlg_Key::SelectByText(QComboBox* combo, const std::string& text) {
    if (!combo) return -1;
    int found = -1;
    if (text.empty()) {
        found = plat::ui::FindStringExact(combo, -1, "");
    } else {
        found = plat::ui::FindStringExact(combo, -1, text);
        if (found < 0) found = plat::ui::FindStringPrefix(combo, -1, text);
    }
    combo->setCurrentIndex(found);
    return found;
}

// A keyUse outside 1..18 yields an empty list, so callers can loop over the result without a
// check. The list is static because a reference to it is returned.
const std::vector<int>& CDlg_Key::Group(int keyUse) const {
    static const std::vector<int> none;
    return keyUse >= 1 && keyUse <= 18 ? m_Groups[size_t(keyUse)] : none;
}

void CDlg_Key::DoDataExchange(DataExchange& dx) {
    const bool store = dx.m_bSaveAndValidate;
    dx.Bind(IDC_DIALNUM, m_editDialNum);
    dx.Bind(IDC_MSNKEY_NUM, m_editMsnNum);
    dx.Bind(IDC_AWS_NUM, m_editAwsNum);
    dx.Bind(IDC_VMAIL_PIN, m_editVMailPin);
    dx.Bind(IDC_SHORT_SEC, m_editShortSec);
    dx.Bind(IDC_SHORT_LINE, m_editShortLine);
    dx.Bind(IDC_SHORT_INTERCOM, m_editShortIntercom);
    dx.Bind(IDC_SHORT_CHEF, m_editShortChef);
    dx.Bind(IDC_SHORT_ANNOUNCE, m_editShortAnnounce);
    dx.Text(IDC_LABEL, m_strLabel);
    dx.Text(IDC_DIALNUM, m_strDialNum, 26);
    dx.Text(IDC_MSNKEY_NUM, m_strMsnKeyNum, 23);
    dx.Text(IDC_AWS_NUM, m_strAwsNum, 22);
    dx.Text(IDC_VMAIL_PIN, m_strVMailPin, 23);
    dx.Text(IDC_MACRONAME, m_strMacroName, CData_Key::MACRONAME_MAX);
    dx.Radio(IDC_DIALUSE, m_nDialUse);
    dx.Radio(IDC_KIND_FIRST, m_nKeyUse);
    dx.Radio(IDC_AWSUSE, m_nAwsUse);
    dx.ComboIndex(IDC_MSNKEY_MSN, m_nMsnKeyMsn);
    dx.ComboIndex(IDC_AWS_MSN, m_nAwsMsn);
    dx.ComboIndex(IDC_VMAIL_MSN, m_nVMailMsn);
    dx.ComboIndex(IDC_LOGOUT_MSN, m_nLogoutMsn);
    dx.ComboIndex(IDC_EXTCHANNEL, m_nExtChannel);
    dx.ComboIndex(IDC_PORT, m_nPort);
    dx.ComboIndex(IDC_BCHANNEL, m_nBChannel);
    const std::pair<int, std::string*> texts[] = {
        {IDC_LINE, &m_strLine},         {IDC_VARIANT_TEAM, &m_strVariantTeam}, {IDC_LOGOUT_TEAM, &m_strLogoutTeam},
        {IDC_ANNOUNCE, &m_strAnnounce}, {IDC_INTERCOM, &m_strIntercom},        {IDC_CHEF, &m_strChef},
        {IDC_SEC, &m_strSec},
    };
    for (const auto& [id, text] : texts) {
        auto* combo = Item<QComboBox>(id);
        if (!store) {
            // A combo without items is skipped here; FillCombos selects from the same string once
            // it has added them.
            if (combo && combo->count() > 0) SelectByText(combo, *text);
        } else {
            dx.ComboText(id, *text);
        }
    }
    // The five short edits are addressed by counting up from IDC_SHORT_LINE, so their ids must
    // stay consecutive and in the order of m_strShort.
    for (int i = 0; i < 5; ++i) dx.Text(IDC_SHORT_LINE + i, m_strShort[size_t(i)], 4);
    if (dx.Failed()) return;
    if (store) {
        // The last item of a team combo is the "none" text, which is stored as an empty string.
        // With two teams the items are blank, 00, 01 and none: choosing index 3 clears the string,
        // and choosing the blank item moves the selection to index 3. Both ways of saying "no
        // team" thus end up the same.
        for (auto [id, text] : {std::pair{IDC_VARIANT_TEAM, &m_strVariantTeam}, {IDC_LOGOUT_TEAM, &m_strLogoutTeam}}) {
            auto* combo = Item<QComboBox>(id);
            if (!combo || combo->count() == 0) continue;
            if (combo->currentIndex() == combo->count() - 1)
                text->clear();
            else if (text->empty())
                combo->setCurrentIndex(combo->count() - 1);
        }
    }
    // The lists are rebuilt after the indexes have been exchanged, because rebuilding clears the
    // combos and takes the selection from the members.
    FillMsnLists();
}

// Rebuilds the four MSN combos from the data, or with default labels when there is none. A number
// 123 with no text shows as "123 (MSN-1)", and a set without a number shows its label alone.
void CDlg_Key::FillMsnLists() {
    auto* logout = Item<QComboBox>(IDC_LOGOUT_MSN);
    auto* msnKey = Item<QComboBox>(IDC_MSNKEY_MSN);
    auto* aws = Item<QComboBox>(IDC_AWS_MSN);
    auto* vmail = Item<QComboBox>(IDC_VMAIL_MSN);
    for (auto* c : {logout, msnKey, aws, vmail})
        if (c) c->clear();
    // Only this combo starts with a "none" item, so its indexes are one higher: the first MSN is 1
    // here and 0 in the other three.
    if (msnKey) plat::ui::AddString(msnKey, plat::loadResString(IDS_MSNKEY_NONE));
    for (int i = 0; i < MSN_SETS; ++i) {
        const std::string number = m_pData ? m_pData->GetMsn(i) : std::string();
        std::string label = m_pData ? m_pData->GetMsnText(i) : std::string();
        if (label.empty()) {
            char text[16];
            std::snprintf(text, sizeof text, "MSN-%01d", i + 1);
            label = text;
        }
        const std::string item = number.empty() ? label : number + " (" + label + ")";
        for (auto* c : {logout, msnKey, aws, vmail})
            if (c) plat::ui::AddString(c, item);
    }
    // An index outside the list, such as -1, leaves the combo without a selection.
    auto select = [](QComboBox* c, int index) {
        if (c) c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    };
    select(logout, m_nLogoutMsn);
    select(msnKey, m_nMsnKeyMsn);
    select(aws, m_nAwsMsn);
    select(vmail, m_nVMailMsn);
}

// Plan 1 offers 10 to 29 and 100 to 299, plan 2 offers 00 to 99 and 100 to 299, and other plans
// only 00 to 99. A blank item comes first in each case. Numbers below 100 are padded to two
// digits, so 7 is listed as "07", and the stored text has to be in that form to match exactly.
void CDlg_Key::FillIntNumCombo(int id, const std::string& text) {
    auto* combo = Item<QComboBox>(id);
    if (!combo) return;
    combo->clear();
    plat::ui::AddString(combo, "");
    char item[16];
    const int plan = AppData().m_nPropIntNumPlan;
    const int first = plan == 1 ? 10 : 0, last = plan == 1 ? 29 : 99;
    for (int n = first; n <= last; ++n) {
        std::snprintf(item, sizeof item, "%02d", n);
        plat::ui::AddString(combo, item);
    }
    if (plan == 1 || plan == 2)
        for (int n = 100; n <= 299; ++n) {
            std::snprintf(item, sizeof item, "%03d", n);
            plat::ui::AddString(combo, item);
        }
    SelectByText(combo, text);
}

void CDlg_Key::FillTeamCombo(int id, const std::string& text) {
    auto* combo = Item<QComboBox>(id);
    if (!combo) return;
    combo->clear();
    plat::ui::AddString(combo, "");
    char item[16];
    for (int n = 0; n < AppData().m_nPropTeamCount; ++n) {
        std::snprintf(item, sizeof item, "%02d", n);
        plat::ui::AddString(combo, item);
    }
    // This item must stay last, as DoDataExchange recognises it by its position and not by its
    // text.
    plat::ui::AddString(combo, plat::loadResString(IDS_TEAM_NONE));
    SelectByText(combo, text);
}

// The items run from 0 without gaps, so an item's index is also its value. An index beyond max
// selects nothing.
void CDlg_Key::FillRangeCombo(int id, int max, int index) {
    auto* combo = Item<QComboBox>(id);
    if (!combo) return;
    combo->clear();
    for (int n = 0; n <= max; ++n) plat::ui::AddString(combo, std::to_string(n));
    combo->setCurrentIndex(index >= 0 && index <= max ? index : -1);
}

void CDlg_Key::FillCombos() {
    FillIntNumCombo(IDC_LINE, m_strLine);
    FillIntNumCombo(IDC_ANNOUNCE, m_strAnnounce);
    FillIntNumCombo(IDC_INTERCOM, m_strIntercom);
    FillIntNumCombo(IDC_CHEF, m_strChef);
    FillIntNumCombo(IDC_SEC, m_strSec);
    FillTeamCombo(IDC_LOGOUT_TEAM, m_strLogoutTeam);
    FillTeamCombo(IDC_VARIANT_TEAM, m_strVariantTeam);
    if (AppData().m_bPropHostraPorts) {
        FillRangeCombo(IDC_PORT, AppData().m_nPropPortMax, m_nPort);
        FillRangeCombo(IDC_BCHANNEL, AppData().m_nPropBChannelMax, m_nBChannel);
    }
}

// Tells whether a kind may be chosen for key m_nKey. Some kinds depend on a property alone, others
// also on the key's position, and dial and MSN are open to any key.
bool CDlg_Key::KindEnabled(int keyUse) const {
    const CAppData& app = AppData();
    const int type = m_pData ? m_pData->m_Version.PhoneType : 0;
    // On PHONETYPE_KV605 keys 0 to 19 qualify; on other types, and without data, 0 to 6 and 14 to
    // 37 do. Key 10 therefore passes on the former only.
    const bool position = type == PHONETYPE_KV605 ? (m_nKey >= 0 && m_nKey <= 19)
                                                  : ((m_nKey >= 0 && m_nKey <= 6) || (m_nKey >= 14 && m_nKey <= 37));
    switch (keyUse) {
        case CData_Key::KEY_DIAL:
        case CData_Key::KEY_MSN:
            return true;
        case CData_Key::KEY_LINE:
            return app.m_bPropKeyLine && position;
        case CData_Key::KEY_EXT:
            return app.m_bPropKeyExt && position;
        case CData_Key::KEY_VARIANT_ALL:
        case CData_Key::KEY_VARIANT_TEAM:
            return app.m_bPropKeyVariant;
        case CData_Key::KEY_TEAMLOGOUT:
            return app.m_bPropKeyTeamLogout;
        case CData_Key::KEY_ANNOUNCE:
        case CData_Key::KEY_ANNOUNCE_LOOK:
            return app.m_bPropKeyAnnounce;
        case CData_Key::KEY_INTERCOM:
        case CData_Key::KEY_INTERCOM_LOOK:
            return app.m_bPropKeyIntercom;
        case CData_Key::KEY_CHEF:
        case CData_Key::KEY_SEC:
            return app.m_bPropKeyChefSec && position;
        case CData_Key::KEY_DIALFILTER:
            return app.m_bPropKeyDialFilter;
        case CData_Key::KEY_AWS:
            return app.m_bPropKeyAws;
        case CData_Key::KEY_DIRECTCALL:
            return app.m_bPropKeyDirectCall;
        case CData_Key::KEY_VMAIL:
            return app.m_bPropKeyVMail && position;
        case CData_Key::KEY_MACRO:
            return app.m_bPropKeyMacro;
        default:
            return false;
    }
}

void CDlg_Key::ShowGroup(int keyUse, bool show) {
    for (int id : Group(keyUse)) plat::ui::ShowDlgItem(this, id, show);
}

// Enables the kind buttons, moves the groups on top of each other to the right of the frame and
// fixes the window size. Button ids are computed as IDC_KIND_FIRST + k - 1, so they must follow
// the order of the KEY_ constants.
void CDlg_Key::InitKinds() {
    bool frame = false;
    for (int k = CData_Key::KEY_DIAL; k <= CData_Key::KEY_MACRO; ++k) {
        const bool on = KindEnabled(k);
        plat::ui::EnableDlgItem(this, IDC_KIND_FIRST + k - 1, on);
        // Dial, MSN and macro do not count for the frame: it stays disabled when no other kind is
        // available.
        if (on && k != CData_Key::KEY_DIAL && k != CData_Key::KEY_MSN && k != CData_Key::KEY_MACRO) frame = true;
    }
    plat::ui::EnableDlgItem(this, IDC_KINDFRAME, frame);
    // Visibility has its own property, so a button can be shown yet disabled.
    plat::ui::ShowDlgItem(this, int(IDC_KIND_FIRST) + int(CData_Key::KEY_VMAIL) - 1, AppData().m_bPropVMailButton != 0);
    plat::ui::ShowDlgItem(this, int(IDC_KIND_FIRST) + int(CData_Key::KEY_MACRO) - 1, AppData().m_bPropMacroButton != 0);

    const QRect kinds = WindowRect(GetDlgItem(IDC_KINDFRAME));
    const QPoint origin(kinds.x() + kinds.width() + 15, kinds.y());
    int widest = 0;
    for (int k = CData_Key::KEY_DIAL; k <= CData_Key::KEY_MACRO; ++k) {
        ShowGroup(k, false);
        const auto& ids = Group(k);
        if (ids.empty()) continue;
        QWidget* first = GetDlgItem(ids.front());
        if (!first) continue;
        // The shift is fixed before the loop because the loop moves the first control too. With
        // the origin at (200, 10) and the first control at (50, 300) it is (150, -290), so a
        // sibling at (50, 330) lands at (200, 40) and the group keeps its layout.
        const QPoint shift = origin - first->pos();
        for (int id : ids)
            if (QWidget* w = GetDlgItem(id)) w->move(w->pos() + shift);
        widest = std::max(widest, first->width());
    }
    ShowGroup(m_nKeyUse + 1, true);
    setFixedSize(origin.x() + widest + 18, kinds.y() + kinds.height() + 40);
}

bool CDlg_Key::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    if (auto* label = Item<QLineEdit>(IDC_LABEL)) label->setReadOnly(true);  // display only
    if (AppData().m_bPropHostraPorts) {
        // Each short edit takes the place of its combo. This has to precede InitKinds, which moves
        // a group by one common shift and relies on its controls being in their relative places.
        const std::pair<int, int> over[] = {{IDC_SHORT_LINE, IDC_LINE},
                                            {IDC_SHORT_INTERCOM, IDC_INTERCOM},
                                            {IDC_SHORT_ANNOUNCE, IDC_ANNOUNCE},
                                            {IDC_SHORT_CHEF, IDC_CHEF},
                                            {IDC_SHORT_SEC, IDC_SEC}};
        for (auto [edit, combo] : over)
            if (QWidget* e = GetDlgItem(edit); e && GetDlgItem(combo)) e->setGeometry(GetDlgItem(combo)->geometry());
    }
    // The combos must be filled and selected before OnKeyUse below, which stores the controls back
    // into the members.
    FillCombos();
    InitKinds();
    for (int id = IDC_KIND_FIRST; id <= IDC_KIND_LAST; ++id) plat::ui::OnClicked(this, id, [this] { OnKeyUse(); });
    plat::ui::OnClicked(this, IDC_MACRO, [this] { OnMacro(); });
    OnKeyUse();
    return true;
}

// The old group is hidden before UpdateData, because that call overwrites m_nKeyUse with the
// button just chosen. The result is not tested, so a group is shown again even if storing fails.
void CDlg_Key::OnKeyUse() {
    ShowGroup(m_nKeyUse + 1, false);
    UpdateData(true);
    ShowGroup(m_nKeyUse + 1, true);
}

// Picks the variant passed to the macro editor. An R900 module, which needs both the property and
// the configuration, turns 0 into 1 for KV600 and 2 into 3 for KV610 and KV620; KV605 is 4 either
// way. Missing data or an unknown type gives 0.
int CDlg_Key::MacroSelector() const {
    if (!m_pData) return 0;
    const bool module = AppData().m_bPropR900 && m_pData->m_AllCfg.m_Basic.R900;
    switch (m_pData->m_Version.PhoneType) {
        case PHONETYPE_KV600:
            return module ? 1 : 0;
        case PHONETYPE_KV610:
        case PHONETYPE_KV620:
            return module ? 3 : 2;
        case PHONETYPE_KV605:
            return 4;
        default:
            return 0;
    }
}

void CDlg_Key::OnMacro() {
    // The editor's library stays loaded for the rest of the run; each opening
    // loads it anew.
    static plat::ResourceLibrary editorLibrary;
    // Kept so that the source in use before can be put back after the editor closes. The
    // failed-load path returns before the switch and has nothing to restore.
    plat::ResourceLibrary* previous = plat::resourceSource();
    if (!editorLibrary.load("Kestrum.dll")) {
        plat::ui::MessageBox(this, "Error loading Kestrum.dll!", {}, plat::ui::MB_OK);
        return;
    }
    plat::setResourceSource(&editorLibrary);
    // Brings a name just typed into m_strMacroName before it is copied to the record.
    UpdateData(true);
    KeyMacroRecord macro;
    macro.name = m_strMacroName;
    // A key whose label contains an R, on a phone configured with the R900, gets a name limit of
    // 6.
    const bool moduleKey = m_pData && m_pData->m_AllCfg.m_Basic.R900 && m_strLabel.find('R') != std::string::npos;
    macro.maxNameLength = moduleKey ? 6 : CData_Key::MACRONAME_MAX;
    macro.codes = m_MacroCodes;
    {
        // The inner block destroys the editor before the resource source is switched back. Unless
        // it ends with OK, name and codes keep their values.
        CDlg_KeyMacro editor(MacroSelector(), AppData().m_strAppDir, this);
        editor.SetMacro(macro);
        if (editor.DoModal() == plat::ui::IDOK) {
            editor.GetMacro(macro);
            m_strMacroName = macro.name;
            m_MacroCodes = macro.codes;
        }
    }
    plat::setResourceSource(previous);
    // Shows the edited name; without it the next store would overwrite m_strMacroName with the old
    // text in the field.
    UpdateData(false);
}
