// The transfer page: the serial port and the kind of connection (application
// settings, not records) and the buttons that receive or send.
#pragma once

#include "TemplateDialog.h"

class CData_All;

class CPpS_Comm : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1500;
    static constexpr int IDC_RECEIVE = 1510;
    static constexpr int IDC_SEND = 1511;
    static constexpr int IDC_PORT = 1521;
    static constexpr int IDC_USB = 9003;
    static constexpr int IDC_SERIAL = 9004;
    static constexpr int IDC_PARTNER = 9076;

    explicit CPpS_Comm(CData_All* pData);

    void MoveData(bool toPage);
    void OnReceive();
    void OnSend();

    CData_All* m_pData;  // kept, not used
    int m_nPort = -1;
    int m_nConnection = -1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void ApplyPortRule();
    void ApplyEditionRules();
    void SetRadio(int id, bool checked, bool enabled);
    bool m_bHandlersInstalled = false;
};
