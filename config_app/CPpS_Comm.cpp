/*
 * Carries the port and the connection between the application settings, the two members and the
 * controls, and starts transfers through the CfHost. Loading copies the settings into the members,
 * then into the controls, and only then applies the edition rules, which overrule what the
 * exchange has just shown. Saving runs the other way and reaches the settings only if the exchange
 * did not fail.
 */
#include "CPpS_Comm.h"

#include <QAbstractButton>

#include "CAppData.h"
#include "CData_Edition.h"
#include "CfHost.h"
#include "Controls.h"

namespace {
// Positions in the radio group that starts at IDC_USB, so USB itself is 0 and -1 means that no
// button is chosen.
constexpr int CONNECTION_SERIAL = 1;
constexpr int CONNECTION_PARTNER = 2;

bool SerialOnlyFirm(const std::string& oem) {
    return oem == "JARDENO" || oem == "GRIMOLA" || oem == "HOSTRA";
}
}  // namespace

CPpS_Comm::CPpS_Comm(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

bool CPpS_Comm::OnInitDialog() {
    const bool result = PropertyPage::OnInitDialog();
    if (!m_bHandlersInstalled) {
        m_bHandlersInstalled = true;
        for (int id : {IDC_USB, IDC_SERIAL, IDC_PARTNER})
            plat::ui::OnClicked(this, id, [this] {
                // The click has to reach m_nConnection first, because ApplyPortRule reads the
                // member and not the buttons.
                UpdateData(true);
                ApplyPortRule();
            });
        plat::ui::OnClicked(this, IDC_RECEIVE, [this] { OnReceive(); });
        plat::ui::OnClicked(this, IDC_SEND, [this] { OnSend(); });
    }
    const CAppData& app = AppData();
    plat::ui::EnableDlgItem(this, IDC_RECEIVE, app.m_bPropRxEnabled != 0);
    plat::ui::EnableDlgItem(this, IDC_SEND, app.m_bPropTxEnabled != 0);
    return result;
}

void CPpS_Comm::MoveData(bool toPage) {
    CAppData& app = AppData();
    if (toPage) {
        // The setting counts ports from 1 and the combo box from 0: port 3 becomes index 2 here
        // and is stored as 3 again.
        m_nPort = app.m_nComPort - 1;
        m_nConnection = app.m_nConnection;
        ApplyPortRule();
        return;
    }
    // Nothing selected keeps the setting.
    if (m_nPort >= 0) app.m_nComPort = m_nPort + 1;
    if (m_nConnection >= 0) app.m_nConnection = m_nConnection;
}

void CPpS_Comm::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!dx.m_bSaveAndValidate) MoveData(true);
    dx.ComboIndex(IDC_PORT, m_nPort);
    dx.Radio(IDC_USB, m_nConnection);
    if (dx.m_bSaveAndValidate) {
        if (!dx.Failed()) MoveData(false);
        return;
    }
    ApplyEditionRules();
}

void CPpS_Comm::ApplyPortRule() {
    plat::ui::EnableDlgItem(this, IDC_PORT, m_nConnection == CONNECTION_SERIAL);
}

void CPpS_Comm::SetRadio(int id, bool checked, bool enabled) {
    auto* radio = Item<QAbstractButton>(id);
    if (!radio) return;
    radio->setEnabled(enabled);
    plat::ui::CheckButton(radio, checked);
}

void CPpS_Comm::ApplyEditionRules() {
    const CAppData& app = AppData();
    if (app.m_nConnection == CONNECTION_PARTNER && app.m_bKavlin) {
        SetRadio(IDC_SERIAL, false, false);
        plat::ui::EnableDlgItem(this, IDC_PORT, false);
        SetRadio(IDC_USB, false, false);
        plat::ui::ShowDlgItem(this, IDC_PARTNER, true);
        SetRadio(IDC_PARTNER, true, true);
        return;
    }
    SetRadio(IDC_PARTNER, false, false);
    plat::ui::ShowDlgItem(this, IDC_PARTNER, false);
    if (IsPhoneBookBuild() && app.m_bCfgEdition) {
        // The marks follow the property here, not the stored connection. They are set on the
        // buttons alone, so m_nConnection takes them over with the next save.
        const bool usbOnly = app.m_bPropUsbOnly != 0;
        SetRadio(IDC_USB, usbOnly, usbOnly);
        SetRadio(IDC_SERIAL, !usbOnly, !usbOnly);
        plat::ui::EnableDlgItem(this, IDC_PORT, !usbOnly);
    }
    // Applied last, so for these names serial ends up checked and enabled whatever the branch
    // above chose.
    if (SerialOnlyFirm(app.m_strOem)) {
        SetRadio(IDC_SERIAL, true, true);
        SetRadio(IDC_USB, false, true);
        plat::ui::ShowDlgItem(this, IDC_USB, false);
    }
}

void CPpS_Comm::OnReceive() {
    CfHost* host = GetCfHost();
    if (!host) return;
    const CAppData& app = AppData();
    // With both editions set, the configuration is requested before the phone book.
    if (app.m_bCfgEdition) host->DoRxCfg();
    if (app.m_bPbEdition) host->DoRxDialName();
}

void CPpS_Comm::OnSend() {
    CfHost* host = GetCfHost();
    if (!host) return;
    const CAppData& app = AppData();
    if (app.m_bCfgEdition) host->DoTxCfg();
    if (app.m_bPbEdition) host->DoTxDialName();
}
