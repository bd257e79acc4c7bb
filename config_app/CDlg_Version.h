// The telephone identity dialog: shows and edits a version record (type,
// edition, country, versions, serial number, edition text, least-cost
// routing, database version). OK writes the record, Cancel nothing. Modal;
// user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "TemplateDialog.h"

class CData_Version;

class CDlg_Version : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 3000;
    enum : int {
        IDC_LCR = 3205,
        IDC_TYPE = 3202,
        IDC_OEM = 3222,
        IDC_COUNTRY = 3212,
        IDC_VERSION = 3214,
        IDC_RELEASE = 3216,
        IDC_SERIALNO = 3204,
        IDC_OEMSTRING = 3224,
        IDC_DBVERSION = 3218,
    };

    CDlg_Version(CData_Version* pVersion, QWidget* parent = nullptr);

    CData_Version* m_pVersion;  // not owned
    int m_bLcrSupport = 0;
    int m_nPhoneType = 0;
    int m_nOemType = -1;
    int m_nCountry = -1;
    std::string m_strVersion;
    std::string m_strRelease;
    std::string m_strSerialNo;
    std::string m_strOemString;
    std::string m_strDbVersion;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void MoveData(bool toMembers);
};
