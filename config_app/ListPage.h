// The pages that show a fixed table of records of the configuration in a
// report list and edit one row at a time in a small modal dialog, and the
// dialogs that edit one number of such a row. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CEdit_Filter.h"
#include "CListCtrl_RepBar.h"
#include "TemplateDialog.h"

class CData_All;
class QWidget;

// Return anywhere on the page edits the selected row, Escape is swallowed so
// that it does not close the sheet.
void InstallListPageKeys(QWidget* page, std::function<void()> edit);

// A list wider than the page (less its margins) scrolls sideways instead of
// being cut.
void FitListWidth(CListCtrl_RepBar* list, QWidget* page, int margin);

// A page of one list whose row i shows record i: a double click or Return
// edits the selected row, Escape is swallowed, an edit without a selected row
// gives the error beep. A page says which columns it has, what a cell shows
// and how one record is edited.
class ListPage : public plat::ui::PropertyPage {
public:
    bool OnInitDialog() override;
    // Loading sets up the list and fills every row; storing does nothing, since
    // an edit reaches its record when its dialog ends with OK.
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    // Edits the selected row and refills the list after OK.
    void EditEntry();

    CData_All* m_pData;  // not owned

protected:
    // rows: the records shown, one a row; visible: the rows seen without scrolling.
    ListPage(unsigned idd, int listId, int rows, int visible, CData_All* pData);

    CListCtrl_RepBar* List() const;
    // The columns (inserted once), the rows, the list fitted to the page.
    void InitList();
    void FillList();

    // Titles and widths in letters "M".
    virtual std::vector<RepBarColumn> Columns() const = 0;
    // How many columns, from the left, FillList fills.
    virtual int FilledColumns() const;
    // A cell as the list shows it, blanks in front included.
    virtual std::string CellText(int row, int col) const = 0;
    // Edits record row in its dialog; true when it ended with OK.
    virtual bool EditRow(int row) = 0;

private:
    int m_nListId;
    int m_nRows;
    int m_nVisible;
};

// A dialog that edits the number of one row: the row's label (shown, not
// stored) and the number in an MSN edit of at most msnMax characters.
class ListEntryDialog : public plat::ui::TemplateDialog {
public:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    std::string m_strLabel;
    std::string m_strMsn;

protected:
    ListEntryDialog(unsigned idd, int labelId, int msnId, int msnMax, QWidget* parent);

private:
    int m_nLabelId;
    int m_nMsnId;
    int m_nMsnMax;
    CEdit_Msn m_editMsn;
};
