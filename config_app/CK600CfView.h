// The view of the configuration program: one property sheet whose pages edit
// the current configuration, the page slots with the rules that add and remove
// pages as the edition flags change, and the phone-book printout.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "PropertySheet.h"

class CData_All;
class QPainter;
class QPrinter;
class CK600CfApp;

class CPropertySheetView : public plat::ui::PropertySheet {
public:
    explicit CPropertySheetView(QWidget* parent) : PropertySheet(parent) {}
    // Lays the sheet onto its parent's client area.
    virtual void FitToParent();
};

// One text of the printout at (x, y), its top left corner in device units.
struct PrintText {
    int x;
    int y;
    std::string text;  // code page 1252
};

// The phone book's lines of one page: left column 001..125, right 126..250;
// stops at the first entry without a number. w and h: character width and
// height of the print font.
std::vector<PrintText> PhoneBookPrintLayout(CData_All& data, int x0, int y0, int w, int h, int page = 1);

class CK600CfView : public QWidget {
public:
    static constexpr int SLOTS = 20;
    static constexpr int NONE = -1;
    using PageFactory = plat::ui::PropertyPage* (*)(CData_All* data);

    static constexpr int CFG_SLOTS = 11;
    // The page class of each slot: the configuration part's slots 0..10, then
    // the phone-book page and the transfer page. Null while a class is not built.
    struct PageClasses {
        std::array<PageFactory, CFG_SLOTS> cfg{};
        PageFactory dialName = nullptr;
        PageFactory comm = nullptr;
    };
    static PageClasses& Classes();

    explicit CK600CfView(CK600CfApp& app, QWidget* parent = nullptr);
    ~CK600CfView() override;

    void OnInitialUpdate();
    void MoveDataDocToView();
    void MoveDataViewToDoc();
    int GetActivePageIndex() const;
    plat::ui::PropertyPage* GetActivePage() const;
    void SyncPagesAlarmAnswer();
    void SyncPageUpdate();
    CPropertySheetView* Sheet() const { return m_pSheet; }

    // Draws the printout of one page into rect (device units of the painter).
    void OnPrint(QPainter& painter, const QRect& rect);
    // One page to the printer (a PDF file when the printer says so).
    bool Print(QPrinter& printer);

    CPropertySheetView* m_pSheet = nullptr;
    std::array<plat::ui::PropertyPage*, SLOTS> m_apPage{};
    int m_nPageAnswerMachine = NONE;
    int m_nPageAlarmCall = NONE;
    int m_nPageUpdate = NONE;
    int m_nPageComm = NONE;
    int m_nPageDialName = NONE;  // slot of the phone-book page, or none
    // The page class of each slot; null while its class is not built.
    std::array<PageFactory, SLOTS> m_afnPage{};

    // The sheet with the largest page the slots hold, also one the flags took
    // out again after the sheet was filled.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void DeleteSheet();
    bool InSheet(int slot) const;
    void ReAddTail(int slot);
    void T(const std::string& text) const;
    CK600CfApp& m_app;
    bool m_bFilling = false;  // OnInitialUpdate is adding the slots' pages
    QSize m_sizeAllPages;     // the sheet's size hint with every slot's page
};
