/*
 * Keeps a search text and direction and reports to its owner through a callback, doing no
 * searching itself. Find next stores the controls into the members before sending the command, so
 * the owner can read current values from them.
 */
#include "CDlg_Find.h"

#include <QKeyEvent>

#include "Controls.h"

CDlg_Find::CDlg_Find(std::function<void(unsigned command)> owner, QWidget* parent)
    : TemplateDialog(IDD, parent), m_owner(std::move(owner)) {}

bool CDlg_Find::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    plat::ui::OnTextChanged(this, IDC_TEXT, [this] { EnableFindNext(); });
    // Whole words and letter case are not told apart by the search.
    plat::ui::EnableDlgItem(this, IDC_FLAG1, false);
    plat::ui::EnableDlgItem(this, IDC_FLAG2, false);
    plat::ui::OnClicked(this, IDC_FIND_NEXT, [this] {
        if (!UpdateData(true)) return;
        if (!m_strText.empty() && m_owner) m_owner(ID_FIND_AGAIN);
    });
    plat::ui::OnClicked(this, IDC_CLOSE, [this] { OnCancel(); });
    // Returning true consumes Return and Enter, so neither key reaches a control.
    plat::ui::InstallKeyFilter(
        this, [](QKeyEvent* e, QWidget*) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; });
    return true;
}

void CDlg_Find::EnableFindNext() {
    plat::ui::EnableDlgItem(this, IDC_FIND_NEXT, !plat::ui::GetDlgItemText(this, IDC_TEXT).empty());
}

void CDlg_Find::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Text(IDC_TEXT, m_strText);
    dx.Radio(IDC_BACKWARDS, m_nDirection);
    dx.Check(IDC_FLAG1, m_bFlag1);
    dx.Check(IDC_FLAG2, m_bFlag2);
    // Runs after the text exchange, so the button matches the text just loaded.
    EnableFindNext();
}

// Only hides the window, so the object and its search text remain; the owner is told afterwards.
void CDlg_Find::OnCancel() {
    hide();
    if (m_owner) m_owner(ID_FIND_END);
}
