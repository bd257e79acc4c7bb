// VIP page: the 10 VIP numbers with their names in a list; a double click or
// Return edits the selected entry.
#pragma once

#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_DialVip : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1250;
    enum : int { IDC_LIST = 1251 };

    // caption: string id of the tab caption, 0 for the template's.
    CPpS_DialVip(CData_All* pData, unsigned caption);
    ~CPpS_DialVip() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void EditEntry();

    CData_All* m_pData;  // not owned

private:
    CListCtrl_RepBar* List() const;
    void FillList();
};
