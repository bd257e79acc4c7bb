// Entry dialog of one VIP number and its name.
#pragma once

#include <string>

#include "ListPage.h"

// The base exchanges label and number, using the ids and limit handed to its constructor; this
// class adds only the name, limited to VIPNAME_MAX.
class CDlg_DialVip : public ListEntryDialog {
public:
    static constexpr unsigned IDD = 1260;
    static constexpr int MSN_MAX = 26;
    static constexpr int VIPNAME_MAX = 20;
    enum : int { IDC_LABEL = 1262, IDC_MSN = 1264, IDC_NAME = 1266 };

    explicit CDlg_DialVip(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    std::string m_strName;
};
