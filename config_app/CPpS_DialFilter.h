// Dial-filter page: the 14 dial-filter numbers in a list; a double click or
// Return edits the selected number.
#pragma once

#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_DialFilter : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1900;
    enum : int { IDC_LIST = 1901 };

    explicit CPpS_DialFilter(CData_All* pData);
    ~CPpS_DialFilter() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void EditEntry();

    CData_All* m_pData;  // not owned

private:
    CListCtrl_RepBar* List() const;
    void FillList();
};
