// The modeless find dialog of the phone-book page: a search text and a
// direction. It talks to its owner only through the commands find again
// (5509) and end find (5510).
#pragma once

#include <functional>
#include <string>

#include "TemplateDialog.h"

class CDlg_Find : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 807;
    static constexpr int IDC_TEXT = 4950;
    static constexpr int IDC_FLAG1 = 4951;
    static constexpr int IDC_FLAG2 = 4952;
    static constexpr int IDC_BACKWARDS = 4954;
    static constexpr int IDC_FIND_NEXT = 4956;
    static constexpr int IDC_CLOSE = 4957;
    static constexpr unsigned ID_FIND_AGAIN = 5509;
    static constexpr unsigned ID_FIND_END = 5510;

    // owner receives the commands; parent is the window the dialog stays above.
    CDlg_Find(std::function<void(unsigned command)> owner, QWidget* parent);

    bool OnInitDialog() override;

    std::string m_strText;
    int m_nDirection = 1;  // 1 forwards, 0 backwards
    int m_bFlag1 = 0;
    int m_bFlag2 = 0;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override {}  // Return is swallowed
    void OnCancel() override;

private:
    void EnableFindNext();
    std::function<void(unsigned)> m_owner;
};
