// Basic settings page: telephone type, identity display, charges, park code,
// unit name and SMS service number of the current configuration.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CData_All;

// The public fields are a working copy between the record and the controls. Changes to them reach
// the record only through a successful save exchange; with a null m_pData the exchange does
// nothing.
class CPpE_Basic : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1000;
    // The numbers are unique only within a page: 1155 is the SMS label here and a check box on
    // CPpE_BasicDial.
    enum : int {
        IDC_TYPE_LABEL = 1010,
        IDC_TYPE = 1012,
        IDC_COUNTRY = 1173,
        IDC_SERIALNO = 1171,
        IDC_RELEASE = 1175,
        IDC_OEMSTRING = 1021,
        IDC_PAYMULT = 1112,
        IDC_PAYSTR = 1114,
        IDC_PARKCODE = 1154,
        IDC_UNITNAME = 1023,
        IDC_SMS_LABEL = 1155,
        IDC_SMSSERVICENO = 1156,
        IDC_R900 = 1015,
        IDC_LETTERLARGE = 1151,
        IDC_HEADSET = 1152,
    };

    explicit CPpE_Basic(CData_All* pData);
    ~CPpE_Basic() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    CData_All* m_pData;  // not owned
    // Stays -1, meaning no type, until the first load replaces it.
    int m_nPhoneType = -1;
    int m_nCountry = -1;
    std::string m_strSerialNo;
    std::string m_strRelease;
    std::string m_strOemString;
    std::string m_strPayMult;
    std::string m_strPayStr;
    std::string m_strParkCode;
    std::string m_strUnitName;
    std::string m_strSmsServiceNo;
    int m_bR900 = 0;
    int m_bLetterLarge = 0;
    int m_bHeadSet = 0;

private:
    void MoveData(bool toMembers);
    void OnSelChangeType();
    void ApplyProperties();

    // Bound to their controls in DoDataExchange, so they are members that live as long as the
    // page.
    CEdit_PayMult m_editPayMult;
    CEdit_Num m_editParkCode;
    CEdit_Num m_editSmsServiceNo;
};
