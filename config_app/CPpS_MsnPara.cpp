#include "CPpS_MsnPara.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_All.h"
#include "CDlg_MsnPara.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

constexpr int COLUMNS = 9;
constexpr int OLD_COLUMNS = 5;
constexpr int NEW_VERSION = 2000;
constexpr int VISIBLE_ROWS = 6;

// List column -> column of the set.
constexpr int SET_COLUMN[COLUMNS] = {0, 1, 2, 3, 4, 7, 8, 9, 10};

}  // namespace

CPpS_MsnPara::CPpS_MsnPara(CData_All* pData) : ListPage(IDD, IDC_LIST, CData_AllCfg::MSNPARAS, VISIBLE_ROWS, pData) {}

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

std::vector<RepBarColumn> CPpS_MsnPara::Columns() const {
    // Before version 2.000 the last four columns have no title and no width.
    const bool newColumns = AppData().m_nVersion >= NEW_VERSION;
    const struct {
        unsigned string;
        int width;
        bool always;
    } cols[COLUMNS] = {
        {201, 3, true},  {202, 19, true}, {203, 8, true},   {204, 6, true},  {205, 6, true},
        {215, 6, false}, {216, 6, false}, {217, 19, false}, {218, 7, false},
    };
    std::vector<RepBarColumn> columns(COLUMNS);
    for (int i = 0; i < COLUMNS; ++i) {
        if (!cols[i].always && !newColumns) continue;
        columns[i].title = plat::cp1252ToQString(plat::loadResString(cols[i].string));
        columns[i].widthM = cols[i].width;
    }
    return columns;
}

int CPpS_MsnPara::FilledColumns() const {
    return AppData().m_nVersion >= NEW_VERSION ? COLUMNS : OLD_COLUMNS;
}

std::string CPpS_MsnPara::CellText(int row, int col) const {
    std::string text = m_pData->m_AllCfg.m_MsnPara[row].GetText(SET_COLUMN[col]);
    if (col == 2 && text.empty()) text = DefaultName(row);
    return "  " + text;
}

bool CPpS_MsnPara::EditRow(int row) {
    CData_MsnPara& set = m_pData->m_AllCfg.m_MsnPara[row];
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
    if (dlg.DoModal() != plat::ui::IDOK) return false;
    set.Msn = dlg.m_strMsn;
    set.Txt = dlg.m_strName == DefaultName(row) ? std::string() : dlg.m_strName;
    set.MsnAws = dlg.m_strMsnAws;
    set.Loud = dlg.m_nLoud;
    // A melody without an item has no selection: the set keeps its melody.
    if (dlg.m_nMelody >= 0) set.Melody = dlg.m_nMelody;
    set.LoudIntern = dlg.m_nLoudIntern;
    if (dlg.m_nMelodyIntern >= 0) set.MelodyIntern = dlg.m_nMelodyIntern;
    set.CallDelectionNo = dlg.m_strDeflection;
    set.TaxLimit = dlg.m_nTaxLimit;
    return true;
}
