/*
 * Tests the key page, the dialog for a single key and the macro editor that this dialog opens.
 * Data goes down from CData_All to the page, from a list row to CDlg_Key, and for macros on to
 * CDlg_KeyMacro; it comes back up step by step as the dialogs are closed with OnOK. The telephone
 * type and the R900 setting decide the number of rows, the kinds a key may take and the editor's
 * picture, so tests set them before they build or reload a window. EditKey blocks while its dialog
 * is open, so the handler for it is registered with OnNextModal beforehand. The editor also needs
 * a resource library of its own and a key map from the program folder.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "AppUiFixture.h"
#include "CData_All.h"
#include "CDlg_Key.h"
#include "CDlg_KeyMacro.h"
#include "CListCtrl_RepBar.h"
#include "CPpS_Key.h"
#include "Controls.h"
#include "PropertySheet.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

constexpr int KV600 = 16;
constexpr int KV605 = 19;

}  // namespace

// Provides a KV600 with seven keys of different kinds and six MSN sets. The application's feature
// switches for key kinds are turned on, so a disabled kind in a test comes from the key's
// position.
class KeyUiTest : public AppUiTest {
protected:
    void SetUp() override {
        AppUiTest::SetUp();
        CAppData& a = *appData_;
        a.m_bPropKeyLine = a.m_bPropKeyExt = a.m_bPropKeyVariant = a.m_bPropKeyTeamLogout = 1;
        a.m_bPropKeyIntercom = a.m_bPropKeyAnnounce = a.m_bPropKeyChefSec = a.m_bPropKeyVMail = 1;
        a.m_bPropKeyMacro = a.m_bPropVMailButton = a.m_bPropMacroButton = 1;
        // The trailing slash is part of the value: the key map's name is appended to the folder as
        // it stands.
        a.m_strAppDir = QCoreApplication::applicationDirPath().toStdString() + "/";
        data.m_Version.PhoneType = KV600;
        const char* numbers[] = {"0301234", "0305678", "", "0309999", "", ""};
        // Texts are in code page 1252, so \xFC is the u umlaut. Together with the numbers, the
        // entries cover a set with both number and name, with a number alone, with a name alone
        // and with neither.
        const char* names[] = {"B\xFCro", "", "", "Fax", "", "Privat"};
        for (int i = 0; i < 6; ++i) {
            data.m_AllCfg.m_MsnPara[i].Msn = numbers[i];
            data.m_AllCfg.m_MsnPara[i].Txt = names[i];
        }
        auto& k = data.m_AllCfg.m_Key;
        k[0].KeyUse = CData_Key::KEY_DIAL;
        k[0].DialKeyMsn = "0301112233";
        k[1].KeyUse = CData_Key::KEY_MSN;
        k[1].MsnKeyMsnId = 2;
        k[2].KeyUse = CData_Key::KEY_EXT;
        k[2].ExtKeyChannel = 0x22;
        k[3].KeyUse = CData_Key::KEY_MACRO;
        k[3].MacroName = "Weiter";
        // Encode packs the codes into nibbles. Codes 1 and 2 take one each and 0xAA takes two, so
        // this macro uses 4.
        k[3].MacroCodes = keymacro::Encode({1, 0xAA, 2});
        k[4].KeyUse = CData_Key::KEY_AWS;
        k[4].AwsMsnId = 1;
        k[4].AwsMsnExt = "0171234567";
        k[5].KeyUse = CData_Key::KEY_VARIANT_TEAM;
        k[5].VariantKeyMsnTeam = "07";
        k[6].KeyUse = CData_Key::KEY_DIRECTCALL;
    }
    CData_All data;
};

// A KV600 lists 14 keys: rows 0 to 6 are the first level, and row 7 starts the second as "1a". The
// extension adds 48 rows behind them, so "R1" is row 14.
TEST_F(KeyUiTest, PageListsTheKeysOfTheTelephone) {
    CPpS_Key page(&data);
    plat::ui::PropertySheet sheet;
    sheet.AddPage(&page);
    sheet.resize(700, 520);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* list = page.List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 14);
    EXPECT_EQ(list->GetItemText(0, 0), "  1");
    EXPECT_EQ(list->GetItemText(0, 2), "  0301112233");
    EXPECT_EQ(list->GetItemText(7, 0), "  1a");
    EXPECT_FALSE(list->GetItemText(3, 1).trimmed().isEmpty());
    EXPECT_LE(list->geometry().bottom(), page.height());
    screenshot(&sheet, "CPpS_Key");

    data.m_AllCfg.m_Basic.R900 = 1;  // key extension: 62 rows at the next load
    // UpdateData(false) fills the list from data again. The open page does not see the changed
    // R900 setting before that.
    page.UpdateData(false);
    EXPECT_EQ(list->GetItemCount(), 62);
    EXPECT_EQ(list->GetItemText(14, 0), "  R1");

    page.EditKey();  // no row selected
    EXPECT_EQ(ui_.beeps.size(), 1u);
    EXPECT_EQ(ui_.beeps[0], unsigned(plat::ui::MB_ICONHAND));
}

// Which kinds a key can take, by its position and the telephone type.
TEST_F(KeyUiTest, PositionRuleDisablesKinds) {
    // Describes one key position and whether the five position-bound kinds are allowed there. On
    // the KV600 keys 7 to 13, the second level, refuse them, while key 14, the first of the
    // extension, accepts them again; on the KV605 the change comes between keys 19 and 20.
    struct Case {
        int type, key;
        bool positional;
    };
    const Case cases[] = {{KV600, 0, true},  {KV600, 6, true},  {KV600, 7, false}, {KV600, 13, false},
                          {KV600, 14, true}, {KV605, 19, true}, {KV605, 20, false}};
    const int positional[] = {1722, 1723, 1732, 1733, 1737};
    for (const Case& c : cases) {
        data.m_Version.PhoneType = c.type;
        CDlg_Key dlg(&data);
        dlg.m_nKey = c.key;
        dlg.m_nKeyUse = 0;
        ASSERT_TRUE(dlg.Create());
        dlg.OnInitDialog();
        for (int id : positional)
            EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), c.positional) << c.type << "/" << c.key << " " << id;
        // These kinds stay available at all the tested positions, so the rule must not disable
        // more than the list above.
        for (int id : {1721, 1724, 1725, 1738}) EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
    }
}

// Every kind shows its own group, and only that one, beside the kind frame.
TEST_F(KeyUiTest, EveryKindShowsItsGroup) {
    CDlg_Key dlg(&data);
    dlg.m_nKey = 0;
    dlg.m_nKeyUse = 0;
    dlg.m_nDialUse = 0;
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Pairs a kind, counted from 1, with the first control of its group. Kinds 5, 9, 11, 14 and 16
    // have no entry; for them the loop checks that all the listed groups are hidden.
    const std::pair<int, int> firsts[] = {{1, 1750},  {2, 1760},  {3, 1790},  {4, 1770},  {6, 1800},
                                          {7, 1810},  {8, 1788},  {10, 1783}, {12, 1780}, {13, 1785},
                                          {15, 1795}, {17, 1775}, {18, 9078}};
    const QRect frame = dlg.GetDlgItem(CDlg_Key::IDC_KINDFRAME)->geometry();
    for (int kind = 1; kind <= 18; ++kind) {
        auto* radio = dlg.Item<QAbstractButton>(CDlg_Key::IDC_KIND_FIRST + kind - 1);
        radio->click();
        EXPECT_EQ(dlg.m_nKeyUse, kind - 1);
        for (auto [k, first] : firsts) {
            QWidget* w = dlg.GetDlgItem(first);
            EXPECT_EQ(w->isVisible(), k == kind) << kind << " " << first;
            // The place is checked for hidden groups as well. They all share one spot, 15 pixels
            // to the right of the kind frame, so two visible groups would overlap.
            EXPECT_EQ(w->pos(), QPoint(frame.x() + frame.width() + 15, frame.y())) << first;
            EXPECT_LE(w->geometry().right(), dlg.width()) << first;
        }
        if (kind == 3) screenshot(&dlg, "CDlg_Key-EXT");
        if (kind == 18) screenshot(&dlg, "CDlg_Key-MACRO");
    }
}

// Runs several edits on one page, each as a pair: a handler for the next modal dialog, then
// EditKey. The handlers must close their dialog with OnOK or OnCancel, otherwise EditKey would not
// return.
TEST_F(KeyUiTest, DialogShowsAndStoresTheKey) {
    CPpS_Key page(&data);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    auto* list = page.List();

    // EXT: channel 0x22 is the fourth item; an untouched channel keeps its code.
    data.m_AllCfg.m_Key[2].ExtKeyChannel = 0x22;
    list->setCurrentItem(list->topLevelItem(2));
    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_Key::IDC_EXTCHANNEL)->currentIndex(), 3);
        dlg->OnOK();
    });
    page.EditKey();
    EXPECT_EQ(data.m_AllCfg.m_Key[2].ExtKeyChannel, 0x22);

    // 0x15 has no item, so the combo cannot represent it. Storing the combo regardless would
    // replace the code, since IndexToChannel gives 0x10 for no selection; an OK without a change
    // must leave 0x15 in the record.
    data.m_AllCfg.m_Key[2].ExtKeyChannel = 0x15;  // no item of its own
    OnNextModal([](QWidget* w) { static_cast<CDlg_Key*>(w)->OnOK(); });
    page.EditKey();
    EXPECT_EQ(data.m_AllCfg.m_Key[2].ExtKeyChannel, 0x15);

    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        dlg->Item<QComboBox>(CDlg_Key::IDC_EXTCHANNEL)->setCurrentIndex(2);
        dlg->OnOK();
    });
    page.EditKey();
    EXPECT_EQ(data.m_AllCfg.m_Key[2].ExtKeyChannel, 0x21);

    // MSN: the lists hold the six MSN sets; an empty set reads by number or name.
    list->setCurrentItem(list->topLevelItem(1));
    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        auto* msn = dlg->Item<QComboBox>(CDlg_Key::IDC_MSNKEY_MSN);
        // Six sets plus the leading "none", so the item index equals the stored MsnKeyMsnId: 2
        // selects the second MSN. The AWS list has no "none" entry and therefore holds 6.
        ASSERT_EQ(msn->count(), 7);
        EXPECT_EQ(plat::ui::GetLBText(msn, 0), plat::loadResString(282));
        EXPECT_EQ(msn->currentIndex(), 2);
        EXPECT_EQ(plat::qStringToCp1252(msn->itemText(1)), "0301234 (B\xFCro)");
        // A set without a name gets MSN-2 in brackets after its number. Without a number the name
        // stands alone, and with neither the text is just MSN-3.
        EXPECT_EQ(plat::ui::GetLBText(msn, 2), "0305678 (MSN-2)");
        EXPECT_EQ(plat::ui::GetLBText(msn, 3), "MSN-3");
        EXPECT_EQ(plat::ui::GetLBText(msn, 6), "Privat");
        EXPECT_EQ(dlg->Item<QComboBox>(CDlg_Key::IDC_AWS_MSN)->count(), 6);
        msn->setCurrentIndex(0);
        dlg->OnOK();
    });
    page.EditKey();
    EXPECT_EQ(data.m_AllCfg.m_Key[1].MsnKeyMsnId, 0);

    // Switching kinds keeps the other kinds' values; the team's "none" stores empty.
    list->setCurrentItem(list->topLevelItem(5));
    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        auto* team = dlg->Item<QComboBox>(CDlg_Key::IDC_VARIANT_TEAM);
        EXPECT_EQ(plat::ui::GetLBText(team, team->currentIndex()), "07");
        dlg->Item<QAbstractButton>(1721)->click();  // DIAL
        dlg->Item<QAbstractButton>(1726)->click();  // and back
        EXPECT_EQ(plat::ui::GetLBText(team, team->currentIndex()), "07");
        // "None" is the last item here, not the first as in the MSN list. It is stored as an empty
        // string.
        team->setCurrentIndex(team->count() - 1);
        dlg->OnOK();
    });
    page.EditKey();
    EXPECT_EQ(data.m_AllCfg.m_Key[5].KeyUse, CData_Key::KEY_VARIANT_TEAM);
    EXPECT_EQ(data.m_AllCfg.m_Key[5].VariantKeyMsnTeam, "");

    // Cancel writes nothing.
    const CData_Key before = data.m_AllCfg.m_Key[0];
    list->setCurrentItem(list->topLevelItem(0));
    OnNextModal([](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        dlg->Item<QLineEdit>(CDlg_Key::IDC_DIALNUM)->setText("999");
        dlg->Item<QAbstractButton>(1724)->click();
        dlg->OnCancel();
    });
    page.EditKey();
    EXPECT_TRUE(data.m_AllCfg.m_Key[0] == before);
}

// An exact match wins over a text that merely begins the same way: "10" must find item 2, although
// "100" comes earlier. Without an exact match the beginning counts, so "2" finds "20" at 4, and
// "3" finds nothing and clears the selection.
TEST_F(KeyUiTest, ComboTextPrefersTheExactItem) {
    QComboBox combo;
    for (const char* t : {"", "100", "10", "1", "20"}) plat::ui::AddString(&combo, t);
    const std::pair<const char*, int> cases[] = {{"10", 2}, {"1", 3}, {"2", 4}, {"", 0}, {"3", -1}};
    for (auto [text, index] : cases) {
        // Starts from item 1, which is not an expected result, so a call that changes nothing
        // fails in each case, including the one for -1.
        combo.setCurrentIndex(1);
        CDlg_Key::SelectByText(&combo, text);
        EXPECT_EQ(combo.currentIndex(), index) << text;
    }
}

// The high digit runs from 1 to 6 and the low digit is 1 or 2, giving twelve items. For example,
// 0x22 is (2 - 1) * 2 + (2 - 1) = 3 and 0x62 is 5 * 2 + 1 = 11.
TEST_F(KeyUiTest, ChannelRuleMapsCodesToItems) {
    const std::pair<int, int> cases[] = {{0x11, 0}, {0x12, 1}, {0x21, 2}, {0x22, 3}, {0x61, 10}, {0x62, 11}};
    for (auto [code, index] : cases) {
        EXPECT_EQ(CDlg_Key::ChannelToIndex(code), index) << code;
        EXPECT_EQ(CDlg_Key::IndexToChannel(index), code) << index;
    }
    EXPECT_EQ(CDlg_Key::IndexToChannel(-1), 0x10);
}

// Adds the macro editor's resource library to the key data. The library is installed by address,
// so the member has to stay loaded as long as windows read from it.
class KeyMacroUiTest : public KeyUiTest {
protected:
    void SetUp() override {
        KeyUiTest::SetUp();
        ASSERT_TRUE(kestrum.load("Kestrum.dll")) << kestrum.errorText();
        plat::setResourceSource(&kestrum);
    }
    // Clicks the centre of the named key on the picture.
    static void ClickKey(CDlg_KeyMacro& dlg, const std::string& name) {
        // The rectangles are in the dialog's own coordinates, because the click goes to the dialog
        // itself and not to a child control. An unknown name is reported as a failure, so a wrong
        // map cannot pass as a click without effect.
        for (const auto& e : dlg.KeyTable())
            if (e.name == name) {
                QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint((e.left + e.right) / 2, (e.top + e.bottom) / 2));
                return;
            }
        ADD_FAILURE() << "no key " << name;
    }
    // Finds a key's name by its code, so tests don't depend on the labels of one telephone.
    // Entries without a name are skipped, and an empty result means that no named key has the
    // code.
    static std::string NameOf(CDlg_KeyMacro& dlg, int code) {
        for (const auto& e : dlg.KeyTable())
            if (!e.name.empty() && e.code == code) return e.name;
        return {};
    }
    plat::ResourceLibrary kestrum;
};

// Runs the same input on the five pictures. The codes must come out alike, although the keys sit
// at different places and may have different names.
TEST_F(KeyMacroUiTest, ClicksOnThePictureComposeTheMacro) {
    for (int selector : {0, 1, 2, 3, 4}) {
        CDlg_KeyMacro dlg(selector, appData_->m_strAppDir);
        KeyMacroRecord macro;
        // A record filled with 0xFF is an empty macro: the editor's list starts with no entries.
        macro.codes.fill(0xFF);
        dlg.SetMacro(macro);
        ASSERT_TRUE(dlg.Create());
        dlg.OnInitDialog();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_FALSE(dlg.Picture().IsNull()) << selector;
        EXPECT_EQ(dlg.Item<QListWidget>(CDlg_KeyMacro::IDC_MACROLIST)->count(), 0);
        EXPECT_GT(dlg.Item<QListWidget>(CDlg_KeyMacro::IDC_KEYLIST)->count(), 12);
        ClickKey(dlg, NameOf(dlg, 1));
        ClickKey(dlg, NameOf(dlg, 0xAA));
        ClickKey(dlg, NameOf(dlg, 2));
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(1, 1));  // outside every key
        EXPECT_EQ(dlg.MacroListCodes(), (std::vector<int>{1, 0xAA, 2})) << selector;
        // The bar counts nibbles, not keys: three keys give 1 + 2 + 1 = 4. The click outside the
        // keys has added nothing.
        EXPECT_EQ(dlg.Item<QProgressBar>(CDlg_KeyMacro::IDC_PROGRESS)->value(), 4);
        dlg.Item<QLineEdit>(CDlg_KeyMacro::IDC_NAME)->setText("Makro1");
        screenshot(&dlg, "CDlg_KeyMacro-" + std::to_string(selector));
        dlg.OnOK();
        dlg.GetMacro(macro);
        EXPECT_EQ(macro.codes, keymacro::Encode({1, 0xAA, 2}));
        EXPECT_EQ(macro.name, "Makro1");
    }
}

// A macro holds 26 nibbles, and this one starts with 25. Code 0xAA needs two and is refused with
// message 4354, code 3 fills the last place, and code 4 then gets message 4355 because nothing is
// left. Neither refusal may change the list.
TEST_F(KeyMacroUiTest, FullMacroRefusesMoreKeys) {
    CDlg_KeyMacro dlg(0, appData_->m_strAppDir);
    KeyMacroRecord macro;
    macro.codes = keymacro::Encode(std::vector<int>(25, 5));
    dlg.SetMacro(macro);  // no name: the editor names it
    KeyMacroRecord named;
    dlg.GetMacro(named);
    EXPECT_EQ(named.name, plat::loadResString(4356));
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.NibblesUsed(), 25);
    auto* keys = dlg.Item<QListWidget>(CDlg_KeyMacro::IDC_KEYLIST);
    auto pick = [&](int code) {
        // The match must be exact, since one key's name can be part of another's. The name is in
        // code page 1252 and is converted before the search.
        const auto found = keys->findItems(plat::cp1252ToQString(NameOf(dlg, code)), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        keys->setCurrentItem(found.front());
        dlg.OnDblclkKeyList();
    };
    pick(0xAA);  // two nibbles with one left
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, plat::loadResString(4354));
    EXPECT_EQ(ui_.shown[0].type, unsigned(plat::ui::MB_OK | plat::ui::MB_ICONHAND));
    pick(3);
    EXPECT_EQ(dlg.NibblesUsed(), 26);
    pick(4);
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].text, plat::loadResString(4355));
    EXPECT_EQ(dlg.MacroListCodes().size(), 26u);

    auto* macroList = dlg.Item<QListWidget>(CDlg_KeyMacro::IDC_MACROLIST);
    // Double-clicking an entry in the macro list removes it and frees its nibbles. One 5 goes,
    // leaving 24 of them followed by the 3.
    macroList->setCurrentRow(0);
    dlg.OnDblclkMacroList();
    EXPECT_EQ(dlg.NibblesUsed(), 25);
    dlg.OnOK();
    dlg.GetMacro(macro);
    std::vector<int> rest(24, 5);
    rest.push_back(3);
    EXPECT_EQ(macro.codes, keymacro::Encode(rest));
}

// SetMacro cleans the name itself, so the rule holds even though the dialog is never created here.
// The 19 characters must shrink to at most 6, with no line break among them.
TEST_F(KeyMacroUiTest, NameIsFilteredAndBounded) {
    CDlg_KeyMacro dlg(0, appData_->m_strAppDir);
    KeyMacroRecord macro;
    macro.name = "Ab\r\n[Weiterleitung]";
    macro.maxNameLength = 6;
    macro.codes.fill(0xFF);
    dlg.SetMacro(macro);
    dlg.GetMacro(macro);
    EXPECT_LE(macro.name.size(), 6u);
    EXPECT_EQ(macro.name.find_first_of("\r\n"), std::string::npos);
}

// The key dialog opens the editor on its own library and returns to the
// edition's library afterwards.
TEST_F(KeyMacroUiTest, KeyDialogRunsTheEditor) {
    // The fixture has installed the editor's library. The general one is put back first, so that
    // the test can see the switch to another library and the return to this one.
    plat::setResourceSource(&res_);
    CPpS_Key page(&data);
    ASSERT_TRUE(page.Create());
    page.OnInitDialog();
    page.List()->setCurrentItem(page.List()->topLevelItem(3));
    plat::ResourceLibrary* during = nullptr;
    OnNextModal([&during](QWidget* w) {
        auto* dlg = static_cast<CDlg_Key*>(w);
        EXPECT_EQ(dlg->Item<QLineEdit>(CDlg_Key::IDC_MACRONAME)->text(), "Weiter");
        // The second handler is registered inside the first, once the key dialog is open, because
        // it is meant for the editor that the click opens. Registered outside, it would not be
        // tied to that inner dialog.
        OnNextModal([&during](QWidget* e) {
            auto* editor = static_cast<CDlg_KeyMacro*>(e);
            during = plat::resourceSource();
            EXPECT_EQ(editor->MacroListCodes(), (std::vector<int>{1, 0xAA, 2}));
            editor->Item<QListWidget>(CDlg_KeyMacro::IDC_MACROLIST)->setCurrentRow(0);
            editor->OnDblclkMacroList();
            editor->Item<QLineEdit>(CDlg_KeyMacro::IDC_NAME)->setText("Neu");
            editor->OnOK();
        });
        dlg->Item<QAbstractButton>(CDlg_Key::IDC_MACRO)->click();
        // The new name is visible in the key dialog as soon as the editor closes. It reaches the
        // record after this dialog's own OnOK.
        EXPECT_EQ(dlg->Item<QLineEdit>(CDlg_Key::IDC_MACRONAME)->text(), "Neu");
        dlg->OnOK();
    });
    page.EditKey();
    // A null pointer would mean that the editor's handler had not recorded a library, and the
    // comparison below would then pass without proving anything.
    ASSERT_NE(during, nullptr);
    EXPECT_NE(during, &res_);
    EXPECT_EQ(plat::resourceSource(), &res_);
    EXPECT_EQ(data.m_AllCfg.m_Key[3].MacroName, "Neu");
    EXPECT_EQ(data.m_AllCfg.m_Key[3].MacroCodes, keymacro::Encode({0xAA, 2}));
}

// The picture and key map follow the telephone: a KV610 shares the KV620's.
TEST_F(KeyUiTest, EditorSelectorFollowsTypeAndExtension) {
    const struct {
        int type;
        int r900;
        int selector;
    } cases[] = {
        // KV600 16, KV610 17, KV620 18, KV605 19, K610 1
        {16, 0, 0}, {16, 1, 1}, {17, 0, 2}, {17, 1, 3}, {18, 0, 2}, {18, 1, 3}, {19, 0, 4}, {1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.r900);
        data.m_Version.PhoneType = c.type;
        data.m_AllCfg.m_Basic.R900 = c.r900;
        CDlg_Key dlg(&data);
        EXPECT_EQ(dlg.MacroSelector(), c.selector);
    }
    // The last case has left R900 at 1, so this shows that the feature switch wins over the stored
    // setting: type 17 gives 2 and not 3.
    appData_->m_bPropR900 = 0;
    data.m_Version.PhoneType = 17;
    EXPECT_EQ(CDlg_Key(&data).MacroSelector(), 2);
}

// Selector 2 reads KV620.map from the folder passed to the dialog. The editor still opens without
// a usable map, but it warns and leaves the key list empty.
TEST_F(KeyMacroUiTest, AMissingKeyMapIsSaid) {
    const std::filesystem::path empty = session_.root() / "elsewhere";
    std::filesystem::create_directories(empty);
    CDlg_KeyMacro dlg(2, empty.string() + "/");
    KeyMacroRecord macro;
    macro.codes.fill(0xFF);
    dlg.SetMacro(macro);
    ASSERT_TRUE(dlg.Create());
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Item<QListWidget>(CDlg_KeyMacro::IDC_KEYLIST)->count(), 0);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "Die Tastenbelegung KV620.map fehlt im Programmordner " + empty.string() +
                                     "/\nDie Tastenliste bleibt leer, das Bild ohne Tasten.");
    EXPECT_EQ(ui_.shown[0].type, unsigned(plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION));

    // One that holds no key says so too.
    std::ofstream(empty / "KV620.map") << "[PhoneKeys]\r\nKey 0=00\r\n";
    CDlg_KeyMacro again(2, empty.string() + "/");
    again.SetMacro(macro);
    ASSERT_TRUE(again.Create());
    again.OnInitDialog();
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].text, "Die Tastenbelegung " + (empty / "KV620.map").string() +
                                     " enth\xE4lt keine Tasten.\nDie Tastenliste bleibt leer, das Bild ohne Tasten.");
}
