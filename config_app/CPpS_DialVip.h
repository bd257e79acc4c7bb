// VIP page: the 10 VIP numbers with their names in a list; a double click or
// Return edits the selected entry.
#pragma once

#include "ListPage.h"

class CPpS_DialVip : public ListPage {
public:
    static constexpr unsigned IDD = 1250;
    enum : int { IDC_LIST = 1251 };

    // caption: string id of the tab caption, 0 for the template's.
    CPpS_DialVip(CData_All* pData, unsigned caption);
    ~CPpS_DialVip() override;

protected:
    std::vector<RepBarColumn> Columns() const override;
    std::string CellText(int row, int col) const override;
    bool EditRow(int row) override;
};
