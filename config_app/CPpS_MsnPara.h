// MSN parameter page: the ten MSN parameter sets in a list; a double click or
// Return edits the selected set in its dialog.
#pragma once

#include <string>

#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_MsnPara : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1200;
    enum : int { IDC_LIST = 1201 };

    explicit CPpS_MsnPara(CData_All* pData);
    ~CPpS_MsnPara() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void EditMsn();

    // "MSN-1" .. "MSN-9", "MSN10".
    static std::string DefaultName(int row);

    CData_All* m_pData;  // not owned

private:
    CListCtrl_RepBar* List() const;
    void InitList();
    void FillList();
};
