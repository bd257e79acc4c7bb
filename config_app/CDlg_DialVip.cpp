/*
 * Adds a name field to the shared number-entry dialog and, where the AppData property asks for it,
 * replaces the window title once the base has initialised.
 */
#include "CDlg_DialVip.h"

#include "CAppData.h"
#include "DataExchange.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

CDlg_DialVip::CDlg_DialVip(QWidget* parent) : ListEntryDialog(IDD, IDC_LABEL, IDC_MSN, MSN_MAX, parent) {}

bool CDlg_DialVip::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    if (AppData().m_bPropVipLabelK) setWindowTitle(plat::cp1252ToQString(plat::loadResString(214)));
    return true;
}

void CDlg_DialVip::DoDataExchange(plat::ui::DataExchange& dx) {
    ListEntryDialog::DoDataExchange(dx);
    dx.Text(IDC_NAME, m_strName, VIPNAME_MAX);
}
