/*
 * Moves one parameter set between public members and controls in two ways. Texts, the check box
 * and the charge limit go through DoDataExchange; the sliders and melody lists are set in
 * OnInitDialog and read back in DestroyWindow, so their members are current only after that.
 * OnLimitCheck and OnLimitKillFocus keep the check box and the limit in step, with 0 meaning no
 * limit.
 */
#include "CDlg_MsnPara.h"

#include <QComboBox>
#include <QSlider>
#include <initializer_list>

#include "CAppData.h"
#include "CData_MsnPara.h"
#include "Controls.h"

using plat::ui::EnableDlgItem;

namespace {

// Removes from the end, so the remaining entries keep their indexes, which are the stored melody
// numbers.
void TrimItems(QComboBox* combo, int count) {
    if (!combo) return;
    while (combo->count() > count) combo->removeItem(combo->count() - 1);
}

void SetSlider(QSlider* slider, int value) {
    if (!slider) return;
    // The slider clamps to this range: a value of 9 is shown as 6 and read back as 6.
    slider->setRange(0, 6);
    slider->setValue(value);
}

}  // namespace

CDlg_MsnPara::CDlg_MsnPara(QWidget* parent) : TemplateDialog(IDD, parent) {}

void CDlg_MsnPara::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(IDC_MSN, m_editMsn);
    dx.Bind(IDC_NAME, m_editName);
    dx.Bind(IDC_MSNAWS, m_editMsnAws);
    dx.Bind(IDC_DEFLECTION, m_editDeflection);
    dx.Text(IDC_SET, m_strSet);
    dx.Text(IDC_MSN, m_strMsn, CData_MsnPara::MSN_MAX);
    dx.Text(IDC_NAME, m_strName, AppData().m_nPropMsnTxtLen);
    dx.Text(IDC_MSNAWS, m_strMsnAws, CData_MsnPara::MSN_MAX);
    dx.Check(IDC_LIMITCHECK, m_bLimit);
    dx.Text(IDC_DEFLECTION, m_strDeflection, CData_MsnPara::MSN_MAX);
    // 0 must be accepted here, because it is the value that goes with a cleared check box.
    dx.Int(IDC_TAXLIMIT, m_nTaxLimit, 0, TAXLIMIT_MAX);
}

bool CDlg_MsnPara::OnInitDialog() {
    const CAppData& app = AppData();
    // The template offers more melodies than a set can hold.
    TrimItems(Item<QComboBox>(IDC_MELODY), app.m_nPropMelodyCount <= 12 ? 12 : MELODIES);
    TrimItems(Item<QComboBox>(IDC_MELODYINTERN), MELODIES);
    TemplateDialog::OnInitDialog();
    SetSlider(Item<QSlider>(IDC_LOUD), m_nLoud);
    // A melody beyond the trimmed list selects nothing: with 12 entries, 11 is the last that can
    // be shown and 15 gives -1.
    if (auto* c = Item<QComboBox>(IDC_MELODY)) c->setCurrentIndex(m_nMelody < c->count() ? m_nMelody : -1);
    SetSlider(Item<QSlider>(IDC_LOUDINTERN), m_nLoudIntern);
    if (auto* c = Item<QComboBox>(IDC_MELODYINTERN))
        c->setCurrentIndex(m_nMelodyIntern < c->count() ? m_nMelodyIntern : -1);
    // Has to come before the m_bPropMsnTax block: it may enable the limit field, which that block
    // must be able to disable again.
    OnLimitCheck();
    if (!app.m_bPropMsnTax)
        for (int id : std::initializer_list<int>{1242, IDC_DEFLECTION, IDC_LIMITCHECK, IDC_TAXLIMIT, 9006, 1236})
            EnableDlgItem(this, id, false);
    std::string label = plat::ui::GetDlgItemText(this, IDC_NAME_LABEL);
    const std::string len = std::to_string(app.m_nPropMsnTxtLen);
    // The search goes on behind the inserted text. With a length of 15, "(5)" becomes "(15)", and
    // the 5 just inserted is not found again, which would otherwise never end.
    for (size_t p = label.find('5'); p != std::string::npos; p = label.find('5', p + len.size()))
        label.replace(p, 1, len);
    plat::ui::SetDlgItemText(this, IDC_NAME_LABEL, label);
    if (!app.m_bPropMsnIntern)
        for (int id : std::initializer_list<int>{9083, 1244, IDC_MELODYINTERN, 1238, 9084, 9085, IDC_LOUDINTERN})
            EnableDlgItem(this, id, false);
    plat::ui::OnClicked(this, IDC_LIMITCHECK, [this] { OnLimitCheck(); });
    plat::ui::OnKillFocus(this, IDC_TAXLIMIT, [this] { OnLimitKillFocus(); });
    return true;
}

// Reads the controls while they still exist; a missing one leaves its member unchanged.
void CDlg_MsnPara::DestroyWindow() {
    if (auto* s = Item<QSlider>(IDC_LOUD)) m_nLoud = s->value();
    if (auto* c = Item<QComboBox>(IDC_MELODY)) m_nMelody = c->currentIndex();
    if (auto* s = Item<QSlider>(IDC_LOUDINTERN)) m_nLoudIntern = s->value();
    if (auto* c = Item<QComboBox>(IDC_MELODYINTERN)) m_nMelodyIntern = c->currentIndex();
}

void CDlg_MsnPara::OnLimitCheck() {
    if (!UpdateData(true)) return;
    if (m_bLimit) {
        EnableDlgItem(this, IDC_TAXLIMIT, true);
        // A ticked box with 0 would contradict itself, so the limit starts at 1.
        if (m_nTaxLimit == 0) {
            m_nTaxLimit = 1;
            UpdateData(false);
        }
    } else {
        EnableDlgItem(this, IDC_TAXLIMIT, false);
        m_nTaxLimit = 0;
        UpdateData(false);
    }
}

// Leaving the field with 0 counts as giving up the limit, so the box is cleared and the field
// disabled, as if the user had unticked it.
void CDlg_MsnPara::OnLimitKillFocus() {
    if (!UpdateData(true) || m_nTaxLimit != 0) return;
    m_bLimit = 0;
    UpdateData(false);
    EnableDlgItem(this, IDC_TAXLIMIT, false);
    UpdateData(true);
}
