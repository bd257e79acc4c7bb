/*
 * Fills a two-column list from the filter records of m_pData and writes an edited number straight
 * back into its record. Loading the page builds the columns and rows before the texts go in, and
 * saving has nothing to do because EditEntry has already stored each accepted change.
 */
#include "CPpS_DialFilter.h"

#include "CData_All.h"
#include "CDlg_DialFilter.h"
#include "CListCtrl_RepBar.h"
#include "Controls.h"
#include "ListPage.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

CPpS_DialFilter::CPpS_DialFilter(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpS_DialFilter::~CPpS_DialFilter() = default;

CListCtrl_RepBar* CPpS_DialFilter::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

bool CPpS_DialFilter::OnInitDialog() {
    plat::ui::OnDblClk(this, IDC_LIST, [this] { EditEntry(); });
    InstallListPageKeys(this, [this] { EditEntry(); });
    return PropertyPage::OnInitDialog();
}

void CPpS_DialFilter::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData || dx.m_bSaveAndValidate) return;
    auto* list = List();
    if (!list) return;
    const RepBarColumn columns[] = {
        {plat::cp1252ToQString(plat::loadResString(272)), 9},
        {plat::cp1252ToQString(plat::loadResString(273)), 26},
    };
    list->ColumnInit(2, CData_AllCfg::DIALFILTERS, CData_AllCfg::DIALFILTERS, columns, true, 20, 20, 20);
    FitListWidth(list, this, 20);
    FillList();
}

void CPpS_DialFilter::FillList() {
    auto* list = List();
    if (!list) return;
    // The row number is also the index into m_DialFilter, which is why EditEntry can use the
    // selected row directly.
    for (int row = 0; row < CData_AllCfg::DIALFILTERS; ++row) {
        const CData_DialFilter& f = m_pData->m_AllCfg.m_DialFilter[row];
        for (int col = 0; col < 2; ++col) list->SetItemText(row, col, plat::cp1252ToQString("  " + f.GetText(col)));
    }
}

void CPpS_DialFilter::EditEntry() {
    auto* list = List();
    const int row = list ? list->GetSelectedRow() : -1;
    // Without a list or a selection the row is -1, which must not reach the array below.
    if (row < 0 || row >= CData_AllCfg::DIALFILTERS) {
        plat::ui::MessageBeep(plat::ui::MB_ICONHAND);
        return;
    }
    CData_DialFilter& f = m_pData->m_AllCfg.m_DialFilter[row];
    CDlg_DialFilter dlg(this);
    // The dialog works on copies, so leaving it with anything but OK keeps the record as it was.
    // The label is only handed in; the number alone comes back.
    dlg.m_strLabel = f.GetText(0);
    dlg.m_strMsn = f.Msn;
    if (dlg.DoModal() != plat::ui::IDOK) return;
    f.Msn = dlg.m_strMsn;
    FillList();
}
