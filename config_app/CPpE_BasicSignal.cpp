/*
 * Exchanges tone, display, volume and language settings between CData_Basic and a property page.
 * Most values travel through members, with MoveData on the record side and the data exchange on
 * the control side. Volumes and the display language skip the members and go straight between
 * record and controls, at the end of each direction. Dependent controls are set by small rules
 * that run after a load, and two of them also when the user changes the controlling field.
 */
#include "CPpE_BasicSignal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

#include "CAppData.h"
#include "CData_All.h"
#include "Controls.h"

using plat::ui::EnableDlgItem;

namespace {

// Codes 0 to 22 are tried when the language combo is filled.
constexpr int LANGUAGE_CODES = 23;

// The pointer to member lets one loop load and save the volumes; high is the top of a slider range
// that starts at 0.
struct SliderField {
    int id;
    int CData_Basic::*field;
    int high;
};

// A new row is loaded and saved without further code. LoudHand has the shorter range, 0 to 3.
constexpr SliderField SLIDERS[] = {
    {CPpE_BasicSignal::IDC_LOUDBOX, &CData_Basic::LoudBox, 6},
    {CPpE_BasicSignal::IDC_LOUDHAND, &CData_Basic::LoudHand, 3},
    {CPpE_BasicSignal::IDC_LOUDSILENCE, &CData_Basic::LoudSilence, 6},
    {CPpE_BasicSignal::IDC_LOUDKNOCK, &CData_Basic::LoudKnock, 6},
    {CPpE_BasicSignal::IDC_LOUDALARMCALL, &CData_Basic::LoudAlarmCall, 6},
};

}  // namespace

CPpE_BasicSignal::CPpE_BasicSignal(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpE_BasicSignal::~CPpE_BasicSignal() = default;

void CPpE_BasicSignal::MoveData(bool toMembers) {
    CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    if (toMembers) {
        m_nSilence = b.Silence;
        m_nDispCall = b.DispCall;
        // The record counts from 1 and the combo from 0: a stored 3 selects item 2, and saving
        // adds the 1 again. A stored 0 becomes -1, no item.
        m_nDispCharge = b.DispCharge - 1;
        m_nToneKnock = b.ToneKnock;
        m_bToneError = b.ToneError;
        m_bToneQuit = b.ToneQuit;
        m_bToneFlag = b.ToneFlag;
        m_bDispNumberOut = b.DispNumberOut;
        m_bDispNumberIn = b.DispNumberIn;
        m_bDispNumberListLed = b.DispNumberListLed;
    } else {
        b.Silence = m_nSilence;
        b.DispCall = m_nDispCall;
        b.DispCharge = m_nDispCharge + 1;
        b.ToneKnock = m_nToneKnock;
        b.ToneError = m_bToneError;
        b.ToneQuit = m_bToneQuit;
        b.ToneFlag = m_bToneFlag;
        b.DispNumberOut = m_bDispNumberOut;
        b.DispNumberIn = m_bDispNumberIn;
        b.DispNumberListLed = m_bDispNumberListLed;
    }
}

bool CPpE_BasicSignal::OnInitDialog() {
    plat::ui::OnSelChange(this, IDC_DISPCALL, [this] { ApplyDispChargeRule(); });
    plat::ui::OnClicked(this, IDC_TONEERROR, [this] { ApplyToneQuitRule(); });
    return PropertyPage::OnInitDialog();
}

// The charge display can be chosen only with the first call-display item. The charge selection
// itself is kept while disabled.
void CPpE_BasicSignal::ApplyDispChargeRule() {
    auto* call = Item<QComboBox>(IDC_DISPCALL);
    const bool enable = call && call->currentIndex() == 0;
    EnableDlgItem(this, IDC_DISPCHARGE_LABEL, enable);
    EnableDlgItem(this, IDC_DISPCHARGE, enable);
}

// The quit tone depends on the error tone. It is also unchecked, so that a save does not store a
// choice the user can no longer reach.
void CPpE_BasicSignal::ApplyToneQuitRule() {
    auto* error = Item<QCheckBox>(IDC_TONEERROR);
    const bool enable = error && error->isChecked();
    EnableDlgItem(this, IDC_TONEQUIT, enable);
    if (!enable)
        if (auto* quit = Item<QCheckBox>(IDC_TONEQUIT)) quit->setChecked(false);
}

// Depends on an application property and not on another control, so it needs no handler and runs
// on load only.
void CPpE_BasicSignal::ApplyListLedRule() {
    const bool enable = AppData().m_bPropDispListLed;
    EnableDlgItem(this, IDC_DISPLISTLED, enable);
    if (!enable)
        if (auto* led = Item<QCheckBox>(IDC_DISPLISTLED)) led->setChecked(false);
}

void CPpE_BasicSignal::FillLanguageCombo() {
    auto* combo = Item<QComboBox>(IDC_DISPLANGUAGE);
    if (!combo) return;
    const CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    // The combo is filled anew on each load; without clearing, the languages would pile up.
    combo->clear();
    // Stays -1, leaving nothing selected, if the stored language has no text.
    int selected = -1;
    for (int code = 0; code < LANGUAGE_CODES; ++code) {
        const std::string name = b.GetText(code);
        if (name.empty()) continue;
        const int i = plat::ui::AddString(combo, name);
        // Codes without a text are skipped, so rows and codes drift apart: if code 1 has none,
        // code 2 lands in row 1. The item data keeps the real code for saving.
        plat::ui::SetItemData(combo, i, code);
        if (code == b.DisplayLanguage) selected = i;
    }
    combo->setCurrentIndex(selected);
}

void CPpE_BasicSignal::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData) return;
    const CAppData& app = AppData();
    EnableDlgItem(this, IDC_DISPLANGUAGE, app.m_bPropDispLan);
    CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    if (!dx.m_bSaveAndValidate) MoveData(true);
    dx.ComboIndex(IDC_SILENCE, m_nSilence);
    dx.ComboIndex(IDC_DISPCALL, m_nDispCall);
    dx.ComboIndex(IDC_DISPCHARGE, m_nDispCharge);
    dx.ComboIndex(IDC_TONEKNOCK, m_nToneKnock);
    dx.Check(IDC_TONEERROR, m_bToneError);
    dx.Check(IDC_TONEQUIT, m_bToneQuit);
    dx.Check(IDC_TONEFLAG, m_bToneFlag);
    dx.Check(IDC_DISPNUMBEROUT, m_bDispNumberOut);
    dx.Check(IDC_DISPNUMBERIN, m_bDispNumberIn);
    dx.Check(IDC_DISPLISTLED, m_bDispNumberListLed);
    if (!dx.m_bSaveAndValidate) {
        for (const auto& s : SLIDERS) {
            if (auto* slider = Item<QSlider>(s.id)) {
                // The range goes first because QSlider holds its value within it. A stored
                // LoudHand of 5 shows as 3, and the next save writes 3.
                slider->setRange(0, s.high);
                slider->setValue(b.*s.field);
                slider->update();
            }
        }
        // Hiding does not take the slider out of the save loop; its position is still written.
        plat::ui::ShowDlgItem(this, IDC_LOUDALARMCALL, app.m_bPropLoudAlarmCall);
        plat::ui::ShowDlgItem(this, IDC_LOUDALARMCALL_LABEL, app.m_bPropLoudAlarmCall);
        FillLanguageCombo();
        // The rules read the controls, so they must follow the exchange that fills them.
        ApplyDispChargeRule();
        ApplyToneQuitRule();
        ApplyListLedRule();
        return;
    }
    if (dx.Failed()) return;
    // Nothing is written before the failure check, so bad input leaves members, sliders and
    // language out of the record.
    MoveData(false);
    for (const auto& s : SLIDERS)
        if (auto* slider = Item<QSlider>(s.id)) b.*s.field = slider->value();
    // No selection keeps the language.
    if (auto* lang = Item<QComboBox>(IDC_DISPLANGUAGE); lang && lang->currentIndex() >= 0)
        b.DisplayLanguage = int(plat::ui::GetItemData(lang, lang->currentIndex()));
}
