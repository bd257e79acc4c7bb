#include "CPpS_DialFilter.h"

#include "CData_All.h"
#include "CDlg_DialFilter.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

CPpS_DialFilter::CPpS_DialFilter(CData_All* pData)
    : ListPage(IDD, IDC_LIST, CData_AllCfg::DIALFILTERS, CData_AllCfg::DIALFILTERS, pData) {}

CPpS_DialFilter::~CPpS_DialFilter() = default;

std::vector<RepBarColumn> CPpS_DialFilter::Columns() const {
    return {
        {plat::cp1252ToQString(plat::loadResString(272)), 9},
        {plat::cp1252ToQString(plat::loadResString(273)), 26},
    };
}

std::string CPpS_DialFilter::CellText(int row, int col) const {
    return "  " + m_pData->m_AllCfg.m_DialFilter[row].GetText(col);
}

bool CPpS_DialFilter::EditRow(int row) {
    CData_DialFilter& f = m_pData->m_AllCfg.m_DialFilter[row];
    CDlg_DialFilter dlg(this);
    dlg.m_strLabel = f.GetText(0);
    dlg.m_strMsn = f.Msn;
    if (dlg.DoModal() != plat::ui::IDOK) return false;
    f.Msn = dlg.m_strMsn;
    return true;
}
