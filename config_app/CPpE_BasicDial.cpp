/*
 * Exchanges the dialling, exchange-type and least-cost-routing settings between CData_Basic and a
 * property page, and limits the controls to what the telephone supports. A load adjusts the
 * exchange combo, copies the record into the members, applies the type rules to them, fills the
 * controls and finally sets the routing controls from the mode shown. A save runs the exchange the
 * other way and writes the record only on success. The limits come from the shared AppData()
 * properties, the version record and the R900 setting in the same configuration.
 */
#include "CPpE_BasicDial.h"

#include <QCheckBox>
#include <QComboBox>

#include "CAppData.h"
#include "CData_All.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "UiServices.h"

using plat::ui::EnableDlgItem;
using plat::ui::ShowDlgItem;

namespace {

// The record holds 1, 2 or 4 while the combo counts 0, 1, 2. Mode 4 gives item 2; an unlisted mode
// such as 3 gives item 0 and is therefore saved back as 1.
int LcrModeToItem(int mode) {
    return mode == 2 ? 1 : mode == 4 ? 2 : 0;
}

// Inverse of LcrModeToItem for items 0 to 2; no selection (-1) yields mode 1.
int ItemToLcrMode(int item) {
    return item == 1 ? 2 : item == 2 ? 4 : 1;
}

void Uncheck(QCheckBox* check) {
    if (check) check->setChecked(false);
}

}  // namespace

CPpE_BasicDial::CPpE_BasicDial(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpE_BasicDial::~CPpE_BasicDial() = default;

void CPpE_BasicDial::MoveData(bool toMembers) {
    CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    if (toMembers) {
        m_nDialFilterUse = b.DialFilterUse;
        m_nDialLen = b.DialLen;
        m_strDialPre = b.DialPre;
        m_strDirectCall = b.DirectCall;
        m_nPabxType = b.PabxType;
        m_bAutoExt = b.AutoExt;
        m_bPabxAtLowPower = b.PabxAtLowPower;
        m_bFreeSpeakSilence = b.FreeSpeakSilence;
        m_bLcr = b.Lcr;
        m_nLcrMode = LcrModeToItem(b.LcrMode);
        m_nLcrRepeat = b.LcrRepeat;
    } else {
        b.DialFilterUse = m_nDialFilterUse;
        b.DialLen = m_nDialLen;
        b.DialPre = m_strDialPre;
        b.DirectCall = m_strDirectCall;
        b.PabxType = m_nPabxType;
        b.AutoExt = m_bAutoExt;
        b.PabxAtLowPower = m_bPabxAtLowPower;
        b.FreeSpeakSilence = m_bFreeSpeakSilence;
        b.Lcr = m_bLcr;
        b.LcrMode = ItemToLcrMode(m_nLcrMode);
        b.LcrRepeat = m_nLcrRepeat;
    }
}

bool CPpE_BasicDial::OnInitDialog() {
    // Keeps the repeat controls in step when the user picks another mode, without waiting for a
    // new load.
    plat::ui::OnSelChange(this, IDC_LCRMODE, [this] { ApplyLcrRepeatRule(); });
    PropertyPage::OnInitDialog();
    ApplyPabxType();
    ApplyTypeRules();
    return true;
}

// Visibility of the exchange type and the HOSTRA item text.
void CPpE_BasicDial::ApplyPabxType() {
    const CAppData& app = AppData();
    ShowDlgItem(this, IDC_PABX_LABEL, app.m_bPropPabxType);
    ShowDlgItem(this, IDC_PABXTYPE, app.m_bPropPabxType);
    auto* combo = Item<QComboBox>(IDC_PABXTYPE);
    if (app.m_strOem != "HOSTRA" || !combo) return;
    // Deleting and inserting items can move the selection, so it is remembered here and put back
    // at the end.
    const int selected = combo->currentIndex();
    // Item 1 is replaced at its own position, so the other indexes still match the stored exchange
    // types. Repeating this on a later load puts in the same text again. If the deletion fails,
    // nothing is inserted.
    if (!plat::ui::DeleteString(combo, 1)) {
        plat::ui::MessageBoxId(this, 208);
        return;
    }
    if (plat::ui::InsertString(combo, 1, "1:  Pandoryx") < 0) plat::ui::MessageBoxId(this, 207);
    combo->setCurrentIndex(selected);
}

// Two separate conditions: the version record's LcrSupport enables the controls, the application
// property shows them.
void CPpE_BasicDial::ApplyLcrRule() {
    const CAppData& app = AppData();
    const bool enable = m_pData->m_Version.LcrSupport != 0;
    for (int id : {IDC_LCR_LABEL, IDC_LCR, IDC_LCRMODE_LABEL, IDC_LCRMODE}) {
        EnableDlgItem(this, id, enable);
        ShowDlgItem(this, id, app.m_bPropLcr);
    }
    // Only the visibility is set here; ApplyLcrRepeatRule decides whether the repeat controls are
    // enabled.
    for (int id : {IDC_LCRREPEAT_LABEL, IDC_LCRREPEAT}) ShowDlgItem(this, id, app.m_bPropLcr);
    ApplyLcrRepeatRule();
}

void CPpE_BasicDial::ApplyLcrRepeatRule() {
    auto* mode = Item<QComboBox>(IDC_LCRMODE);
    // Item 2 is stored mode 4, the only mode for which a repeat can be chosen.
    const bool enable = mode && mode->currentIndex() == 2 && AppData().m_bPropLcr;
    EnableDlgItem(this, IDC_LCRREPEAT_LABEL, enable);
    EnableDlgItem(this, IDC_LCRREPEAT, enable);
}

// The rules that read the type stored in the version record.
void CPpE_BasicDial::ApplyTypeRules() {
    const int type = m_pData->m_Version.PhoneType;
    // Type 17, for example, loses only the automatic extension, while type 19 lies in this range
    // and also meets the low-power condition below.
    const bool kvType = type >= 16 && type <= 20;
    EnableDlgItem(this, IDC_AUTOEXT, !kvType);
    if (kvType) {
        // Both copies are cleared: the member because a load passes it to the check box
        // afterwards, the box because OnInitDialog calls this with no exchange following.
        m_bAutoExt = 0;
        Uncheck(Item<QCheckBox>(IDC_AUTOEXT));
    }
    // R900 is read from the record, so a change made on another page counts only once it has been
    // stored there and this rule runs again.
    const bool lowPowerOff = type == 19 || m_pData->m_AllCfg.m_Basic.R900;
    EnableDlgItem(this, IDC_PABXATLOWPOWER, !lowPowerOff);
    if (lowPowerOff) {
        m_bPabxAtLowPower = 0;
        Uncheck(Item<QCheckBox>(IDC_PABXATLOWPOWER));
    }
}

void CPpE_BasicDial::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData) return;
    if (!dx.m_bSaveAndValidate) {
        ApplyPabxType();
        MoveData(true);
        // Must stand between MoveData and the checks below, so that a cleared member is what
        // reaches the control.
        ApplyTypeRules();
    }
    dx.Bind(IDC_DIALPRE, m_editDialPre);
    dx.Bind(IDC_DIRECTCALL, m_editDirectCall);
    dx.ComboIndex(IDC_DIALFILTERUSE, m_nDialFilterUse);
    dx.ComboIndex(IDC_DIALLEN, m_nDialLen);
    dx.Text(IDC_DIALPRE, m_strDialPre, CData_Basic::DIALPRE_MAX);
    dx.Text(IDC_DIRECTCALL, m_strDirectCall, CData_Basic::DIRECTCALL_MAX);
    dx.ComboIndex(IDC_PABXTYPE, m_nPabxType);
    dx.Check(IDC_AUTOEXT, m_bAutoExt);
    dx.Check(IDC_PABXATLOWPOWER, m_bPabxAtLowPower);
    dx.Check(IDC_FREESPEAKSILENCE, m_bFreeSpeakSilence);
    dx.Check(IDC_LCR, m_bLcr);
    dx.ComboIndex(IDC_LCRMODE, m_nLcrMode);
    dx.ComboIndex(IDC_LCRREPEAT, m_nLcrRepeat);
    if (!dx.m_bSaveAndValidate) {
        // Follows the mode just loaded rather than the one shown before.
        ApplyLcrRule();
        return;
    }
    if (dx.Failed()) return;
    MoveData(false);
}
