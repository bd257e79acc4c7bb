/*
 * Takes a PIN in two steps: OnOK checks the length of the typed text, and the data exchange writes
 * it into the configuration.
 */
#include "CDlg_Pin.h"

#include <QLineEdit>

#include "CData_All.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

CDlg_Pin::CDlg_Pin(CData_All* pData, QWidget* parent) : TemplateDialog(IDD, parent), m_pData(pData) {}

void CDlg_Pin::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(IDC_PIN, m_editPin);
    dx.Text(IDC_PIN, m_strPin, CData_Basic::PIN_LEN);
    // Stored only when reading from the controls and when no field has failed; without a
    // configuration the PIN stays in m_strPin alone.
    if (dx.m_bSaveAndValidate && !dx.Failed() && m_pData) m_pData->m_AllCfg.m_Basic.PIN = m_strPin;
}

void CDlg_Pin::OnOK() {
    // The length must match exactly, so an empty or shorter entry keeps the dialog open and puts
    // the focus back into the field.
    if (m_editPin.GetWindowText().size() != size_t(CData_Basic::PIN_LEN)) {
        plat::ui::MessageBox(this, plat::loadResString(432), plat::qStringToCp1252(windowTitle()),
                             plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
        if (QWidget* edit = m_editPin.Widget()) edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    TemplateDialog::OnOK();
}
