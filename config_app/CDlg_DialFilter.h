// Entry dialog of one dial-filter number.
#pragma once

#include "ListPage.h"

class CDlg_DialFilter : public ListEntryDialog {
public:
    static constexpr unsigned IDD = 1910;
    static constexpr int MSN_MAX = 20;
    enum : int { IDC_LABEL = 1912, IDC_MSN = 1914 };

    explicit CDlg_DialFilter(QWidget* parent = nullptr);
};
