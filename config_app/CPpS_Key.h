// The key page: one row per programmable key of the current configuration;
// a double click or Return opens the key dialog for the selected row, which
// writes the key when it ends with OK. User-interface thread only.
#pragma once

#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_Key : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1300;
    enum : int { IDC_LIST = 1301 };

    explicit CPpS_Key(CData_All* data);
    ~CPpS_Key() override;

    bool OnInitDialog() override;
    void Link_Init_Lst();
    void FillList();
    void EditKey();
    CListCtrl_RepBar* List() const;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CData_All* m_pDataCur;  // not owned
    bool m_bHooked = false;
};
