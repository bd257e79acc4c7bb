// Charge-counter page: the charge amounts of the ten MSNs and their total.
#pragma once

#include <cstdint>
#include <string>

#include "TemplateDialog.h"

class CData_All;
class CListCtrl_RepBar;

class CPpS_PayCounter : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 2000;
    enum : int { IDC_LIST = 2001 };

    explicit CPpS_PayCounter(CData_All* pData);
    ~CPpS_PayCounter() override;

    void DoDataExchange(plat::ui::DataExchange& dx) override;

    // units x price as " 12,00" + currency + two blanks; the price text has a
    // decimal comma and gives the number of decimals.
    static std::string AmountText(uint64_t units, const std::string& price, const std::string& currency);

    CData_All* m_pData;  // not owned

private:
    CListCtrl_RepBar* List() const;
};
