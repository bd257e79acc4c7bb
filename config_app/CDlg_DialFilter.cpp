/*
 * Passes its template, label and number ids and length limit to the base.
 */
#include "CDlg_DialFilter.h"

CDlg_DialFilter::CDlg_DialFilter(QWidget* parent) : ListEntryDialog(IDD, IDC_LABEL, IDC_MSN, MSN_MAX, parent) {}
