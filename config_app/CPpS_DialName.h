// The phone-book page: the entries in a report list, new / edit / delete with
// the entry dialog, find, type-ahead by first letter, the context menu, the
// number conversion and the count pane of the main frame. Every change goes
// into the phone book at once; storing the page does nothing.
#pragma once

#include <QPoint>
#include <memory>
#include <string>

#include "TemplateDialog.h"

class CData_All;
class CData_DialName;
class CDlg_Find;
class CListCtrl_RepBar;
class QMenu;

class CPpS_DialName : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 1400;
    static constexpr int IDC_LIST = 1401;
    static constexpr unsigned ID_NEW = 3100;
    static constexpr unsigned ID_EDIT = 3101;
    static constexpr unsigned ID_DELETE = 3102;
    static constexpr unsigned ID_FIND = 5508;
    static constexpr unsigned ID_FIND_AGAIN = 5509;
    static constexpr unsigned ID_FIND_END = 5510;
    static constexpr unsigned ID_NUMBER_CONVERT = 5506;
    static constexpr unsigned ID_INDICATOR_DIALNAME = 500;
    static constexpr unsigned IDR_CONTEXT = 3002;

    explicit CPpS_DialName(CData_All* pData);
    ~CPpS_DialName() override;

    // The page's commands (the main frame forwards the same ids).
    void OnCommand(unsigned id);
    bool IsCommandEnabled(unsigned id) const;

    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnFind();
    void OnFindAgain();
    void OnFindEnd();
    void OnNumberConvert();
    // c is the typed character's code page byte.
    void TypeAhead(unsigned char c);

    // Menu 3002's first sub-menu with the page's enabling; the caller owns the
    // returned top menu.
    QMenu* BuildContextMenu();
    void OnContextMenu(QPoint globalPos);

    // The rows shown, not counting the single empty row of an empty book.
    int ShownCount() const;
    std::string CountText() const;

    CListCtrl_RepBar* List() const { return m_pList; }
    CDlg_Find* FindDialog() const { return m_pDlgFind; }

    CData_All* m_pData;  // not owned

protected:
    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void SetupColumns();
    void FillList();
    void UpdateCountPane();
    CData_DialName* EntryOfRow(int row) const;
    void SelectRow(int row);
    bool IsFull() const;
    bool IsEmpty() const;

    CListCtrl_RepBar* m_pList = nullptr;
    CDlg_Find* m_pDlgFind = nullptr;
    bool m_bHandlersInstalled = false;
};
