/*
 * Edits one phone-book entry that the caller owns, writing to it only when the dialog is stored.
 * Loading copies name and number into members, fills the lists and then selects the entry's values
 * by index, so a list's order is its value encoding. OnOK refuses empty fields first; storing then
 * goes through DoDataExchange, which changes the entry only if the text fields passed their
 * checks.
 */
#include "CDlg_DialName.h"

#include <QComboBox>
#include <QSlider>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "Controls.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {
constexpr unsigned STR_MSNGO_NONE = 282;
constexpr unsigned STR_NAME_AND_NUMBER = 295;
constexpr int LOUD_MAX = 6;
constexpr int MSN_SETS = 10;
constexpr int MELODIES_EXTRA = 10;
constexpr int MELODY_COUNT_SMALL = 12;
constexpr int MELODY_MAX = 21;
constexpr unsigned STR_MELODY = 294;
}  // namespace

CDlg_DialName::CDlg_DialName(CData_DialName* pEntry, const CData_All* pData)
    : TemplateDialog(IDD), m_pEntry(pEntry), m_pData(pData) {}

// Index 0 means no MSN and index i stands for MSN set i - 1, so the combo index is the value kept
// in MsnGo. A set without a number still gets an item, which keeps the indexes aligned: i = 3
// gives "MSN-3", i = 10 gives "MSN10".
void CDlg_DialName::FillMsnGo() {
    auto* combo = Item<QComboBox>(IDC_MSNGO);
    if (!combo) return;
    combo->clear();
    plat::ui::AddString(combo, plat::loadResString(STR_MSNGO_NONE));
    for (int i = 1; i <= MSN_SETS; ++i) {
        const std::string msn = m_pData ? m_pData->GetMsn(i - 1) : std::string();
        std::string text;
        if (!msn.empty())
            text = m_pData->GetMsnText(i - 1) + " (" + msn + ")";
        else
            text = (i < MSN_SETS ? "MSN-" : "MSN") + std::to_string(i);
        plat::ui::AddString(combo, text);
    }
}

void CDlg_DialName::FillMelodies(QComboBox* combo) const {
    if (!combo) return;
    // The values as the list names them: off, the standard melody, melody 1 to 20.
    combo->clear();
    // A scratch entry supplies the texts, so the list words a melody as CData_DialName does.
    // Values 0 and 1 stand alone; the others get the melody word in front.
    CData_DialName probe;
    for (int v = 0; v <= MELODY_MAX; ++v) {
        probe.MelodyExt = v;
        const std::string text = probe.GetText(3);
        plat::ui::AddString(combo, v < 2 ? text : plat::loadResString(STR_MELODY) + " " + text);
    }
}

void CDlg_DialName::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pEntry) return;
    const CAppData& app = AppData();
    // Name and number pass through members, so a failed check on storing leaves the entry
    // untouched.
    if (!dx.m_bSaveAndValidate) {
        m_strName = m_pEntry->Name;
        m_strMsn = m_pEntry->MsnExt;
    }
    dx.Bind(IDC_MSN, m_editMsn);
    dx.Bind(IDC_NAME, m_editName);
    dx.Text(IDC_MSN, m_strMsn, CData_DialName::MSNEXT_MAX);
    dx.Text(IDC_NAME, m_strName, CData_DialName::NAMELEN_MAX);
    if (!dx.m_bSaveAndValidate) {
        if (auto* slider = Item<QSlider>(IDC_LOUD)) slider->setRange(0, LOUD_MAX);
        dx.Slider(IDC_LOUD, m_pEntry->Loud);
        if (app.m_bPropMsnGo) {
            FillMsnGo();
            dx.ComboIndex(IDC_MSNGO, m_pEntry->MsnGo);
        } else {
            plat::ui::EnableDlgItem(this, IDC_MSNGO, false);
            plat::ui::EnableDlgItem(this, IDC_MSNGO_LABEL, false);
        }
        auto* melody = Item<QComboBox>(IDC_MELODY);
        FillMelodies(melody);
        // Dropping the last 10 of the 22 items leaves indexes 0 to 11: off, standard and melodies
        // 1 to 10. Cutting only at the end keeps the remaining indexes equal to their values.
        if (melody && app.m_nPropMelodyCount <= MELODY_COUNT_SMALL)
            for (int i = 0; i < MELODIES_EXTRA && melody->count() > 0; ++i) melody->removeItem(melody->count() - 1);
        dx.ComboIndex(IDC_MELODY, m_pEntry->MelodyExt);
        return;
    }
    if (dx.Failed()) return;
    m_pEntry->Name = m_strName;
    m_pEntry->MsnExt = m_strMsn;
    dx.Slider(IDC_LOUD, m_pEntry->Loud);
    dx.ComboIndex(IDC_MELODY, m_pEntry->MelodyExt);
    dx.ComboIndex(IDC_MSNGO, m_pEntry->MsnGo);
}

void CDlg_DialName::OnOK() {
    // Reads the edits directly, because the members are not yet updated here. Returning without
    // the base call keeps the dialog open.
    if (m_editMsn.GetWindowText().empty() || m_editName.GetWindowText().empty()) {
        plat::ui::MessageBox(this, plat::loadResString(STR_NAME_AND_NUMBER), plat::qStringToCp1252(windowTitle()),
                             plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
        if (QWidget* edit = m_editName.Widget()) edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    TemplateDialog::OnOK();
}
