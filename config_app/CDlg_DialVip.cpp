/*
 * Exchanges a label, a number and a name with the dialog's controls, and replaces the window title
 * after the base initialisation when m_bPropVipLabelK is set.
 */
#include "CDlg_DialVip.h"

#include "CAppData.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

CDlg_DialVip::CDlg_DialVip(QWidget* parent) : TemplateDialog(IDD, parent) {}

bool CDlg_DialVip::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    if (AppData().m_bPropVipLabelK) setWindowTitle(plat::cp1252ToQString(plat::loadResString(214)));
    return true;
}

void CDlg_DialVip::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(IDC_MSN, m_editMsn);
    dx.Text(IDC_LABEL, m_strLabel);
    dx.Text(IDC_MSN, m_strMsn, MSN_MAX);
    dx.Text(IDC_NAME, m_strName, VIPNAME_MAX);
}
