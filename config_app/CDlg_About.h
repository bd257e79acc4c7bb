// The about box (template 100): the build date; a left double click opens the
// telephone identity dialog on the current configuration's version record.
#pragma once

#include "TemplateDialog.h"

class CDlg_About : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 100;
    static constexpr int IDC_BUILD = 101;
    explicit CDlg_About(QWidget* parent = nullptr) : TemplateDialog(IDD, parent) {}
    bool OnInitDialog() override;
    // "Build Sep 26 2001 13:04:01" from the compiler's date and time.
    static std::string BuildText();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
