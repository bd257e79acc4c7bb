/*
 * Carries the telephone type, the identity texts and the basic settings between the CData_All
 * record and the controls of a property page. A load copies the record into the members, fills the
 * type combo, exchanges the controls and then applies the rules of the type. A save reads the
 * controls into the members and writes the record only if the exchange did not fail. The type
 * drives the shared properties behind AppData(): DerivatToProperties recomputes them, and they
 * decide which controls are enabled or visible.
 */
#include "CPpE_Basic.h"

#include <QCheckBox>
#include <QComboBox>

#include "CAppData.h"
#include "CData_All.h"
#include "Controls.h"
#include "PhoneTypeCombo.h"

using plat::ui::EnableDlgItem;
using plat::ui::ShowDlgItem;

CPpE_Basic::CPpE_Basic(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpE_Basic::~CPpE_Basic() = default;

// Copies in either direction without checking m_pData, so the caller must have ruled out null, as
// DoDataExchange does.
void CPpE_Basic::MoveData(bool toMembers) {
    CData_Version& v = m_pData->m_Version;
    CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    if (toMembers) {
        m_nPhoneType = v.PhoneType;
        m_nCountry = v.Country;
        m_strSerialNo = v.SerialNo;
        m_strRelease = v.Release;
        m_strOemString = v.OemString;
        m_strPayMult = b.PayMult;
        m_strPayStr = b.PayStr;
        m_strParkCode = b.ParkCode;
        m_strUnitName = b.UnitName;
        m_strSmsServiceNo = b.SmsServiceNo;
        m_bR900 = b.R900;
        m_bLetterLarge = b.LetterLarge;
        m_bHeadSet = b.HeadSet;
    } else {
        // The identity fields are shown only.
        v.PhoneType = m_nPhoneType;
        // Keeps the shared properties in step with the type just stored, since other pages read
        // them too.
        AppData().DerivatToProperties(m_nPhoneType);
        b.PayMult = m_strPayMult;
        b.PayStr = m_strPayStr;
        b.ParkCode = m_strParkCode;
        b.UnitName = m_strUnitName;
        b.SmsServiceNo = m_strSmsServiceNo;
        b.R900 = m_bR900;
        b.LetterLarge = m_bLetterLarge;
        b.HeadSet = m_bHeadSet;
    }
}

bool CPpE_Basic::OnInitDialog() {
    plat::ui::OnSelChange(this, IDC_TYPE, [this] { OnSelChangeType(); });
    return PropertyPage::OnInitDialog();
}

void CPpE_Basic::OnSelChangeType() {
    auto* type = Item<QComboBox>(IDC_TYPE);
    if (!type || type->currentIndex() < 0) return;
    // The type number comes from the item data, not from the row, so the order of the combo's rows
    // is free. Only the member changes here; the version record keeps its old type until a save.
    m_nPhoneType = int(plat::ui::GetItemData(type, type->currentIndex()));
    if (window()) window()->update();
    ApplyProperties();
}

// Recomputes the properties from the page's type and applies them.
void CPpE_Basic::ApplyProperties() {
    const CAppData& app = AppData();
    AppData().DerivatToProperties(m_nPhoneType);
    EnableDlgItem(this, IDC_UNITNAME, app.m_bPropUnitName);
    EnableDlgItem(this, IDC_LETTERLARGE, app.m_bPropLetterLarge);
    // Disabling alone would leave the old tick in place, and the next save would store it for a
    // type without this property.
    if (!app.m_bPropLetterLarge)
        if (auto* c = Item<QCheckBox>(IDC_LETTERLARGE)) c->setChecked(false);
    ShowDlgItem(this, IDC_SMS_LABEL, app.m_bPropSmsServiceNo);
    ShowDlgItem(this, IDC_SMSSERVICENO, app.m_bPropSmsServiceNo);
    EnableDlgItem(this, IDC_R900, app.m_bPropR900);
    if (!app.m_bPropR900)
        if (auto* c = Item<QCheckBox>(IDC_R900)) c->setChecked(false);
}

void CPpE_Basic::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData) return;
    if (!dx.m_bSaveAndValidate) {
        MoveData(true);
        // Needs m_nPhoneType, so the record must have been loaded into the members first.
        FillPhoneTypeCombo(Item<QComboBox>(IDC_TYPE), m_nPhoneType);
        const bool typeCombo = AppData().m_bPropTypeCombo;
        ShowDlgItem(this, IDC_TYPE_LABEL, typeCombo);
        ShowDlgItem(this, IDC_TYPE, typeCombo);
    }
    dx.Bind(IDC_PAYMULT, m_editPayMult);
    dx.Bind(IDC_PARKCODE, m_editParkCode);
    dx.Bind(IDC_SMSSERVICENO, m_editSmsServiceNo);
    dx.ComboIndex(IDC_COUNTRY, m_nCountry);
    // The identity texts pass through the exchange like the others, but MoveData(false) does not
    // write them back.
    dx.Text(IDC_SERIALNO, m_strSerialNo);
    dx.Text(IDC_RELEASE, m_strRelease);
    dx.Text(IDC_OEMSTRING, m_strOemString);
    dx.Text(IDC_PAYMULT, m_strPayMult);
    dx.Text(IDC_PAYSTR, m_strPayStr, CData_Basic::PAYSTR_MAX);
    dx.Text(IDC_PARKCODE, m_strParkCode, CData_Basic::PARKCODE_MAX);
    dx.Text(IDC_UNITNAME, m_strUnitName, CData_Basic::UNITNAME_MAX);
    dx.Text(IDC_SMSSERVICENO, m_strSmsServiceNo, CData_Basic::SMSSERVICENO_MAX);
    dx.Check(IDC_R900, m_bR900);
    dx.Check(IDC_LETTERLARGE, m_bLetterLarge);
    dx.Check(IDC_HEADSET, m_bHeadSet);
    if (!dx.m_bSaveAndValidate) {
        // Runs after the checks have been loaded; done earlier, its unchecking would be
        // overwritten by dx.Check.
        ApplyProperties();
        return;
    }
    // A failed exchange leaves the record as it was, although some members may already hold new
    // input.
    if (dx.Failed()) return;
    // The type follows the combo; no selection keeps the loaded type.
    if (auto* type = Item<QComboBox>(IDC_TYPE); type && type->currentIndex() >= 0)
        m_nPhoneType = int(plat::ui::GetItemData(type, type->currentIndex()));
    MoveData(false);
}
