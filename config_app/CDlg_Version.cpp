#include "CDlg_Version.h"

#include <QComboBox>
#include <cstdio>
#include <cstdlib>

#include "CData_Types.h"
#include "CData_Version.h"
#include "Controls.h"
#include "PhoneTypeCombo.h"

CDlg_Version::CDlg_Version(CData_Version* pVersion, QWidget* parent)
    : TemplateDialog(IDD, parent), m_pVersion(pVersion) {}

void CDlg_Version::MoveData(bool toMembers) {
    CData_Version& v = *m_pVersion;
    if (toMembers) {
        m_bLcrSupport = v.LcrSupport;
        m_nPhoneType = v.PhoneType;
        m_nOemType = v.OemType;
        m_nCountry = v.Country;
        m_strVersion = v.Version;
        m_strRelease = v.Release;
        m_strSerialNo = v.SerialNo;
        m_strOemString = v.OemString;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", unsigned(v.DbVersion));
        m_strDbVersion = hex;
    } else {
        v.LcrSupport = m_bLcrSupport;
        v.PhoneType = m_nPhoneType;
        v.OemType = m_nOemType;
        v.Country = m_nCountry;
        v.Version = m_strVersion;
        v.Release = m_strRelease;
        v.SerialNo = m_strSerialNo;
        v.OemString = m_strOemString;
        v.DbVersion = uint32_t(std::strtoul(m_strDbVersion.c_str(), nullptr, 16));
    }
}

void CDlg_Version::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pVersion) return;
    auto* type = Item<QComboBox>(IDC_TYPE);
    if (!dx.m_bSaveAndValidate) {
        MoveData(true);
        FillPhoneTypeCombo(type, m_nPhoneType);
    }
    dx.Check(IDC_LCR, m_bLcrSupport);
    // Only the codes of the record's range can be chosen.
    dx.ComboIndex(IDC_OEM, m_nOemType, IsOemTypeCode);
    dx.ComboIndex(IDC_COUNTRY, m_nCountry, IsCountryCode);
    dx.Text(IDC_VERSION, m_strVersion);
    dx.Text(IDC_RELEASE, m_strRelease);
    dx.Text(IDC_SERIALNO, m_strSerialNo);
    dx.Text(IDC_OEMSTRING, m_strOemString);
    dx.Text(IDC_DBVERSION, m_strDbVersion, 8);
    if (!dx.m_bSaveAndValidate || dx.Failed()) return;
    // No selection keeps the loaded type.
    if (type && type->currentIndex() >= 0) m_nPhoneType = int(plat::ui::GetItemData(type, type->currentIndex()));
    MoveData(false);
}
