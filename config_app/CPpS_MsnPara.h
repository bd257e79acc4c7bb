// MSN parameter page: the ten MSN parameter sets in a list; a double click or
// Return edits the selected set in its dialog.
#pragma once

#include <string>

#include "ListPage.h"

class CPpS_MsnPara : public ListPage {
public:
    static constexpr unsigned IDD = 1200;
    enum : int { IDC_LIST = 1201 };

    explicit CPpS_MsnPara(CData_All* pData);
    ~CPpS_MsnPara() override;

    void EditMsn() { EditEntry(); }

    // "MSN-1" .. "MSN-9", "MSN10".
    static std::string DefaultName(int row);

protected:
    std::vector<RepBarColumn> Columns() const override;
    int FilledColumns() const override;
    std::string CellText(int row, int col) const override;
    bool EditRow(int row) override;
};
