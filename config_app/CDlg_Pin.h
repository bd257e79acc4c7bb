// The PIN dialog shown before a configuration is sent: the user types the
// telephone's four-digit PIN, which OK writes into the configuration's Basic
// record. The stored PIN is never shown. Modal; user-interface thread only.
#pragma once

#include <string>

#include "CEdit_Filter.h"
#include "TemplateDialog.h"

class CData_All;

class CDlg_Pin : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 3300;
    static constexpr int IDC_PIN = 3311;

    explicit CDlg_Pin(CData_All* pData, QWidget* parent = nullptr);

    CData_All* m_pData;  // not owned
    CEdit_Num m_editPin;
    std::string m_strPin;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;
};
