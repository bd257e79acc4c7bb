#include "CPpS_DialVip.h"

#include "CData_All.h"
#include "CDlg_DialVip.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

CPpS_DialVip::CPpS_DialVip(CData_All* pData, unsigned caption)
    : ListPage(IDD, IDC_LIST, CData_AllCfg::DIALVIPS, CData_AllCfg::DIALVIPS, pData) {
    SetCaptionId(caption);
}

CPpS_DialVip::~CPpS_DialVip() = default;

std::vector<RepBarColumn> CPpS_DialVip::Columns() const {
    return {
        {plat::cp1252ToQString(plat::loadResString(210)), 4},
        {plat::cp1252ToQString(plat::loadResString(211)), 26},
        {plat::cp1252ToQString(plat::loadResString(212)), 20},
    };
}

std::string CPpS_DialVip::CellText(int row, int col) const {
    // The label column has one blank in front, the others two.
    return (col == 0 ? " " : "  ") + m_pData->m_AllCfg.m_DialVip[row].GetText(col);
}

bool CPpS_DialVip::EditRow(int row) {
    CData_DialVip& v = m_pData->m_AllCfg.m_DialVip[row];
    CDlg_DialVip dlg(this);
    dlg.m_strLabel = v.GetText(0);
    dlg.m_strMsn = v.Msn;
    dlg.m_strName = v.Name;
    if (dlg.DoModal() != plat::ui::IDOK) return false;
    v.Msn = dlg.m_strMsn;
    v.Name = dlg.m_strName;
    return true;
}
