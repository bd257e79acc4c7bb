/*
 * Shows the parameter sets as list rows and writes an edited set straight back into the
 * configuration. DoDataExchange builds the columns and then the cells, and only when loading;
 * EditMsn changes the set itself, so saving the page has nothing left to do. A version below
 * NEW_VERSION gets five filled columns instead of nine. The list is looked up again on each use,
 * and a missing list or a null data pointer leaves the page empty.
 */
#include "CPpS_MsnPara.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_All.h"
#include "CDlg_MsnPara.h"
#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "ListPage.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

constexpr int COLUMNS = 9;
constexpr int OLD_COLUMNS = 5;
constexpr int NEW_VERSION = 2000;

// List column -> column of the set.
constexpr int SET_COLUMN[COLUMNS] = {0, 1, 2, 3, 4, 7, 8, 9, 10};

}  // namespace

CPpS_MsnPara::CPpS_MsnPara(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpS_MsnPara::~CPpS_MsnPara() = default;

// Row is 0-based. The hyphen goes away from row 9 on, which keeps both forms five characters long:
// row 8 gives "MSN-9", row 9 gives "MSN10".
std::string CPpS_MsnPara::DefaultName(int row) {
    char text[16];
    if (row < 9)
        std::snprintf(text, sizeof text, "MSN-%01d", row + 1);
    else
        std::snprintf(text, sizeof text, "MSN%01d", row + 1);
    return text;
}

CListCtrl_RepBar* CPpS_MsnPara::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

bool CPpS_MsnPara::OnInitDialog() {
    plat::ui::OnDblClk(this, IDC_LIST, [this] { EditMsn(); });
    InstallListPageKeys(this, [this] { EditMsn(); });
    return PropertyPage::OnInitDialog();
}

// The columns must exist before FillList can write cells into them.
void CPpS_MsnPara::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData || dx.m_bSaveAndValidate) return;
    InitList();
    FillList();
}

void CPpS_MsnPara::InitList() {
    auto* list = List();
    if (!list) return;
    const bool newColumns = AppData().m_nVersion >= NEW_VERSION;
    const struct {
        unsigned string;
        int width;
        bool always;
    } cols[COLUMNS] = {
        {201, 3, true},  {202, 19, true}, {203, 8, true},   {204, 6, true},  {205, 6, true},
        {215, 6, false}, {216, 6, false}, {217, 19, false}, {218, 7, false},
    };
    RepBarColumn columns[COLUMNS];
    for (int i = 0; i < COLUMNS; ++i) {
        // Skipped columns keep their default entry. The list is still set up with COLUMNS columns,
        // and FillList stops at OLD_COLUMNS to match.
        if (!cols[i].always && !newColumns) continue;
        columns[i].title = plat::cp1252ToQString(plat::loadResString(cols[i].string));
        columns[i].widthM = cols[i].width;
    }
    list->ColumnInit(COLUMNS, CData_AllCfg::MSNPARAS, 6, columns, true, 20, 20, 20);
    FitListWidth(list, this, 20);
}

void CPpS_MsnPara::FillList() {
    auto* list = List();
    if (!list) return;
    const int cols = AppData().m_nVersion >= NEW_VERSION ? COLUMNS : OLD_COLUMNS;
    for (int row = 0; row < CData_AllCfg::MSNPARAS; ++row) {
        const CData_MsnPara& set = m_pData->m_AllCfg.m_MsnPara[row];
        for (int col = 0; col < cols; ++col) {
            std::string text = set.GetText(SET_COLUMN[col]);
            // The default name is only displayed here, the set keeps its empty text.
            if (col == 2 && text.empty()) text = DefaultName(row);
            list->SetItemText(row, col, plat::cp1252ToQString("  " + text));
        }
    }
}

void CPpS_MsnPara::EditMsn() {
    auto* list = List();
    const int row = list ? list->GetSelectedRow() : -1;
    // Without a list or a selection the row is -1, so one test covers both cases and a row outside
    // the array.
    if (row < 0 || row >= CData_AllCfg::MSNPARAS) {
        plat::ui::MessageBeep(plat::ui::MB_ICONHAND);
        return;
    }
    CData_MsnPara& set = m_pData->m_AllCfg.m_MsnPara[row];
    // The dialog works on copies. Leaving it without OK returns before the first assignment, and
    // the set stays untouched.
    CDlg_MsnPara dlg(this);
    dlg.m_strSet = set.GetText(0);
    dlg.m_strMsn = m_pData->GetMsn(row);
    dlg.m_strName = m_pData->GetMsnText(row);
    if (dlg.m_strName.empty()) dlg.m_strName = DefaultName(row);
    dlg.m_strMsnAws = set.MsnAws;
    dlg.m_nLoud = set.Loud;
    dlg.m_nMelody = set.Melody;
    dlg.m_nLoudIntern = set.LoudIntern;
    dlg.m_nMelodyIntern = set.MelodyIntern;
    dlg.m_strDeflection = set.CallDelectionNo;
    dlg.m_nTaxLimit = set.TaxLimit;
    if (set.TaxLimit == 0) dlg.m_bLimit = 0;
    if (dlg.DoModal() != plat::ui::IDOK) return;
    set.Msn = dlg.m_strMsn;
    // A name equal to the default is stored as empty, the reverse of the substitution before the
    // dialog: "MSN-3" left unchanged in row 2 stays an unnamed set.
    set.Txt = dlg.m_strName == DefaultName(row) ? std::string() : dlg.m_strName;
    set.MsnAws = dlg.m_strMsnAws;
    set.Loud = dlg.m_nLoud;
    // A melody without an item has no selection: the set keeps its melody.
    if (dlg.m_nMelody >= 0) set.Melody = dlg.m_nMelody;
    set.LoudIntern = dlg.m_nLoudIntern;
    if (dlg.m_nMelodyIntern >= 0) set.MelodyIntern = dlg.m_nMelodyIntern;
    set.CallDelectionNo = dlg.m_strDeflection;
    set.TaxLimit = dlg.m_nTaxLimit;
    FillList();
}
