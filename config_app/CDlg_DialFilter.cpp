/*
 * Passes a label and a length-limited number between the dialog's controls and its strings.
 */
#include "CDlg_DialFilter.h"

CDlg_DialFilter::CDlg_DialFilter(QWidget* parent) : TemplateDialog(IDD, parent) {}

void CDlg_DialFilter::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(IDC_MSN, m_editMsn);
    dx.Text(IDC_LABEL, m_strLabel);
    dx.Text(IDC_MSN, m_strMsn, MSN_MAX);
}
