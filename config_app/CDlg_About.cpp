/*
 * Shows the compile date and time in a dialog and answers double clicks on its surface: the left
 * button opens the version dialog, and the right button with two modifier keys shows a message.
 */
#include "CDlg_About.h"

#include <QMouseEvent>

#include "CData_All.h"
#include "CDlg_Version.h"
#include "Controls.h"
#include "UiServices.h"

std::string CDlg_About::BuildText() {
    return std::string("Build ") + __DATE__ + " " + __TIME__;
}

bool CDlg_About::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    plat::ui::SetDlgItemText(this, IDC_BUILD, BuildText());
    return true;
}

void CDlg_About::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Without a current configuration the click is used up and nothing opens.
        if (CData_All* cur = const_cast<CData_All*>(CData_All::Current())) {
            CDlg_Version dlg(&cur->m_Version, this);
            dlg.DoModal();
        }
        return;
    }
    // Both keys must be down; masking with them lets further modifiers be held too.
    const auto both = Qt::ControlModifier | Qt::ShiftModifier;
    if (event->button() == Qt::RightButton && (event->modifiers() & both) == both) {
        plat::ui::MessageBox(this, "Entwickelt vom Entwicklungsteam des Konfigurationsprogramms.", {},
                             plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
        return;
    }
    TemplateDialog::mouseDoubleClickEvent(event);
}
