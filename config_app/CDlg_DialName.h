// The phone-book entry dialog: number, name, volume, melody and the MSN the
// entry is dialled by. OK refuses an empty name or number. Modal.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CData_All;
class CData_DialName;
class QComboBox;

class CDlg_DialName : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 1410;
    static constexpr int IDC_MSN = 1412;
    static constexpr int IDC_NAME = 1413;
    static constexpr int IDC_LOUD = 1433;
    static constexpr int IDC_MELODY = 1441;
    static constexpr int IDC_MSNGO_LABEL = 1423;
    static constexpr int IDC_MSNGO = 9081;

    // The MSN names of the combo come from data (may be null).
    CDlg_DialName(CData_DialName* pEntry, const CData_All* pData);

    CData_DialName* m_pEntry;  // not owned
    const CData_All* m_pData;  // not owned
    CEdit_Msn m_editMsn;
    CEdit_Name m_editName;
    std::string m_strMsn;
    std::string m_strName;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void FillMsnGo();
    void FillMelodies(QComboBox* combo) const;
};
