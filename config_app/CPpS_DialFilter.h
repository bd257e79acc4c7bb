// Dial-filter page: the 14 dial-filter numbers in a list; a double click or
// Return edits the selected number.
#pragma once

#include "ListPage.h"

class CPpS_DialFilter : public ListPage {
public:
    static constexpr unsigned IDD = 1900;
    enum : int { IDC_LIST = 1901 };

    explicit CPpS_DialFilter(CData_All* pData);
    ~CPpS_DialFilter() override;

protected:
    std::vector<RepBarColumn> Columns() const override;
    std::string CellText(int row, int col) const override;
    bool EditRow(int row) override;
};
