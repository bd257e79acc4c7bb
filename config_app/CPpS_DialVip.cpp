/*
 * Shows the VIP records of m_pData in three columns and lets a dialog change the number and name
 * of the selected one. Rows are created while the page loads, then filled from the records;
 * EditEntry writes accepted values into the record and refills the list, so saving the page has
 * nothing left to store.
 */
#include "CPpS_DialVip.h"

#include "CData_All.h"
#include "CDlg_DialVip.h"
#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "ListPage.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

constexpr int COLUMNS = 3;

}  // namespace

CPpS_DialVip::CPpS_DialVip(CData_All* pData, unsigned caption) : PropertyPage(IDD), m_pData(pData) {
    SetCaptionId(caption);
}

CPpS_DialVip::~CPpS_DialVip() = default;

CListCtrl_RepBar* CPpS_DialVip::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

bool CPpS_DialVip::OnInitDialog() {
    plat::ui::OnDblClk(this, IDC_LIST, [this] { EditEntry(); });
    InstallListPageKeys(this, [this] { EditEntry(); });
    return PropertyPage::OnInitDialog();
}

void CPpS_DialVip::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData || dx.m_bSaveAndValidate) return;
    auto* list = List();
    if (!list) return;
    const RepBarColumn columns[COLUMNS] = {
        {plat::cp1252ToQString(plat::loadResString(210)), 4},
        {plat::cp1252ToQString(plat::loadResString(211)), 26},
        {plat::cp1252ToQString(plat::loadResString(212)), 20},
    };
    // Has to come before FillList, which sets texts only in existing rows and adds none.
    list->ColumnInit(COLUMNS, CData_AllCfg::DIALVIPS, CData_AllCfg::DIALVIPS, columns, true, 20, 20, 20);
    FitListWidth(list, this, 20);
    FillList();
}

void CPpS_DialVip::FillList() {
    auto* list = List();
    if (!list) return;
    // Row and array index are the same number; EditEntry relies on this when it picks the record
    // for the selected row.
    for (int row = 0; row < CData_AllCfg::DIALVIPS; ++row) {
        const CData_DialVip& v = m_pData->m_AllCfg.m_DialVip[row];
        for (int col = 0; col < COLUMNS; ++col)
            list->SetItemText(row, col, plat::cp1252ToQString((col == 0 ? " " : "  ") + v.GetText(col)));
    }
}

void CPpS_DialVip::EditEntry() {
    auto* list = List();
    const int row = list ? list->GetSelectedRow() : -1;
    // A missing list and a missing selection both arrive here as -1 and end with a beep before the
    // array is touched.
    if (row < 0 || row >= CData_AllCfg::DIALVIPS) {
        plat::ui::MessageBeep(plat::ui::MB_ICONHAND);
        return;
    }
    CData_DialVip& v = m_pData->m_AllCfg.m_DialVip[row];
    CDlg_DialVip dlg(this);
    // Only copies go into the dialog, so cancelling leaves the record untouched. The label is
    // shown but never written back.
    dlg.m_strLabel = v.GetText(0);
    dlg.m_strMsn = v.Msn;
    dlg.m_strName = v.Name;
    if (dlg.DoModal() != plat::ui::IDOK) return;
    v.Msn = dlg.m_strMsn;
    v.Name = dlg.m_strName;
    FillList();
}
