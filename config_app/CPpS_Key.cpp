/*
 * Lists the keys of m_pDataCur and edits the selected one by copying its record into a dialog and,
 * after OK, back again. Link_Init_Lst creates as many rows as there are keys, and FillList then
 * writes their texts. The copy in EditKey has two forms, chosen by an application property, and a
 * field added to the loading half needs its counterpart in the storing half. Nothing happens on
 * saving the page, since EditKey stores at once.
 */
#include "CPpS_Key.h"

#include <QKeyEvent>
#include <QTreeWidget>

#include "CAppData.h"
#include "CData_All.h"
#include "CDlg_Key.h"
#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UiServices.h"

CPpS_Key::CPpS_Key(CData_All* data) : PropertyPage(IDD), m_pDataCur(data) {}

CPpS_Key::~CPpS_Key() = default;

CListCtrl_RepBar* CPpS_Key::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

bool CPpS_Key::OnInitDialog() {
    // Guards against a second installation, after which one double click would open the dialog
    // twice.
    if (!m_bHooked) {
        m_bHooked = true;
        plat::ui::OnDblClk(this, IDC_LIST, [this] { EditKey(); });
        plat::ui::InstallKeyFilter(this, [this](QKeyEvent* event, QWidget*) {
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                EditKey();
                return true;
            }
            // Escape is consumed without any action, so it does not travel on to a surrounding
            // dialog; all other keys pass.
            return event->key() == Qt::Key_Escape;
        });
    }
    return PropertyPage::OnInitDialog();
}

void CPpS_Key::DoDataExchange(plat::ui::DataExchange& dx) {
    if (dx.m_bSaveAndValidate) return;
    Link_Init_Lst();
    FillList();
}

void CPpS_Key::Link_Init_Lst() {
    TraceLine("CPpS_Key", "Link_Init_Lst()");
    auto* list = List();
    if (!list || !m_pDataCur) return;
    const RepBarColumn columns[] = {
        {plat::cp1252ToQString(plat::loadResString(250)), 5},
        {plat::cp1252ToQString(plat::loadResString(256)), 20},
        {plat::cp1252ToQString(plat::loadResString(252)), 26},
    };
    const int rows = m_pDataCur->GetKeyCount();
    list->ColumnInit(3, rows, rows, columns, true, 20, 20, 20);
}

void CPpS_Key::FillList() {
    auto* list = List();
    if (!list || !m_pDataCur) return;
    // The key count is read anew and may differ from the one the rows were made for, so the
    // smaller of the two limits the loop.
    const int rows = std::min(m_pDataCur->GetKeyCount(), list->GetItemCount());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 3; ++j)
            list->SetItemText(i, j, plat::cp1252ToQString("  " + m_pDataCur->m_AllCfg.m_Key[i].GetText(j)));
}

void CPpS_Key::resizeEvent(QResizeEvent* event) {
    PropertyPage::resizeEvent(event);
    if (IsCreated()) Link_Init_Lst();
}

void CPpS_Key::EditKey() {
    auto* list = List();
    const int i = list ? list->GetSelectedRow() : -1;
    if (!m_pDataCur || i < 0 || i >= m_pDataCur->GetKeyCount()) {
        plat::ui::MessageBeep(plat::ui::MB_ICONHAND);
        return;
    }
    CData_Key& key = m_pDataCur->m_AllCfg.m_Key[i];
    // Read once and kept, so that loading and storing take the same branch although a modal dialog
    // runs in between.
    const bool ports = AppData().m_bPropHostraPorts != 0;
    CDlg_Key dlg(m_pDataCur);
    dlg.m_nKey = i;
    // The record counts these choices from 1 and the dialog from 0: a stored 3 is shown as 2 and
    // goes back as 3. A stored 0 becomes -1, no choice, and returns as 0.
    dlg.m_nKeyUse = key.KeyUse - 1;
    dlg.m_nDialUse = key.DialKeyUse - 1;
    dlg.m_nAwsUse = key.AwsKeyUse - 1;
    dlg.m_strLabel = key.GetText(0);
    dlg.m_strDialNum = key.DialKeyMsn;
    dlg.m_strMsnKeyNum = key.MsnKeyMsn;
    dlg.m_strAwsNum = key.AwsMsnExt;
    dlg.m_strVMailPin = key.VMailPin;
    dlg.m_strMacroName = key.MacroName;
    // Unlike the other ids around it, this one passes unchanged in both directions.
    dlg.m_nMsnKeyMsn = key.MsnKeyMsnId;
    dlg.m_nAwsMsn = key.AwsMsnId - 1;
    dlg.m_nVMailMsn = key.VMailMsnId - 1;
    dlg.m_nLogoutMsn = key.LogOutKeyMsnId - 1;
    dlg.m_MacroCodes = key.MacroCodes;
    dlg.m_strVariantTeam = key.VariantKeyMsnTeam;
    dlg.m_strLogoutTeam = key.LogOutKeyMsnTeam;
    // The order links each text to a position in m_strShort. It serves for loading and for
    // storing, so reordering it alone keeps the values but shows them under other positions.
    std::string* texts[] = {&key.LineKeyMsn, &key.IntercomKeyMsnInt, &key.AnnounceKeyMsnInt, &key.ChefKeyMsnInt,
                            &key.SecKeyMsnInt};
    // Remembers the index given to the dialog so that a real change can be told from an untouched
    // one; with ports it is neither set nor read.
    int loadedChannel = -1;
    if (ports) {
        dlg.m_nPort = key.HosTraPort;
        dlg.m_nBChannel = key.HosTraBChannel;
        for (size_t n = 0; n < 5; ++n) dlg.m_strShort[n] = *texts[n];
    } else {
        loadedChannel = CDlg_Key::ChannelToIndex(key.ExtKeyChannel);
        dlg.m_nExtChannel = loadedChannel;
        dlg.m_strLine = key.LineKeyMsn;
        dlg.m_strIntercom = key.IntercomKeyMsnInt;
        dlg.m_strAnnounce = key.AnnounceKeyMsnInt;
        dlg.m_strChef = key.ChefKeyMsnInt;
        dlg.m_strSec = key.SecKeyMsnInt;
    }
    // Up to here the record has only been read, so leaving without OK changes nothing.
    if (dlg.DoModal() != plat::ui::IDOK) return;

    // Undoes the shift made on loading; each field with - 1 above needs its + 1 here.
    key.KeyUse = dlg.m_nKeyUse + 1;
    key.DialKeyUse = dlg.m_nDialUse + 1;
    key.AwsKeyUse = dlg.m_nAwsUse + 1;
    key.DialKeyMsn = dlg.m_strDialNum;
    key.MsnKeyMsn = dlg.m_strMsnKeyNum;
    key.AwsMsnExt = dlg.m_strAwsNum;
    key.VMailPin = dlg.m_strVMailPin;
    key.MacroName = dlg.m_strMacroName;
    key.MsnKeyMsnId = dlg.m_nMsnKeyMsn;
    key.AwsMsnId = dlg.m_nAwsMsn + 1;
    key.VMailMsnId = dlg.m_nVMailMsn + 1;
    key.LogOutKeyMsnId = dlg.m_nLogoutMsn + 1;
    key.MacroCodes = dlg.m_MacroCodes;
    key.VariantKeyMsnTeam = dlg.m_strVariantTeam;
    key.LogOutKeyMsnTeam = dlg.m_strLogoutTeam;
    if (ports) {
        key.HosTraPort = dlg.m_nPort;
        key.HosTraBChannel = dlg.m_nBChannel;
        for (size_t n = 0; n < 5; ++n) *texts[n] = dlg.m_strShort[n];
    } else {
        // An unchanged channel keeps its code.
        if (dlg.m_nExtChannel != loadedChannel) key.ExtKeyChannel = CDlg_Key::IndexToChannel(dlg.m_nExtChannel);
        key.LineKeyMsn = dlg.m_strLine;
        key.IntercomKeyMsnInt = dlg.m_strIntercom;
        key.AnnounceKeyMsnInt = dlg.m_strAnnounce;
        key.ChefKeyMsnInt = dlg.m_strChef;
        key.SecKeyMsnInt = dlg.m_strSec;
    }
    FillList();
}
