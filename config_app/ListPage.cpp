/*
 * Shows records in a list and lets the user edit the selected one. Loading runs InitList and then
 * FillList; double click, Return and Enter all end in EditEntry, which has the derived page edit
 * the record and then refills the list. Both paths test m_pData first, so CellText and EditRow are
 * not reached from here without a configuration.
 */
#include "ListPage.h"

#include <QKeyEvent>
#include <QStyle>

#include "Controls.h"
#include "DataExchange.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

// Margins of the list to the page's edges.
constexpr int MARGIN = 20;

}  // namespace

void InstallListPageKeys(QWidget* page, std::function<void()> edit) {
    // The filter keeps edit for later key presses, so whatever it captures must live as long as
    // the filter.
    plat::ui::InstallKeyFilter(page, [edit = std::move(edit)](QKeyEvent* event, QWidget*) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                edit();
                return true;
            case Qt::Key_Escape:
                return true;
            default:
                return false;
        }
    });
}

void FitListWidth(CListCtrl_RepBar* list, QWidget* page, int margin) {
    if (!list || !page) return;
    const int room = page->width() - 2 * margin;
    // On a page 400 wide with a margin of 20, a list of 500 shrinks to 360. It also grows by the
    // height of a scroll bar, which would otherwise take room from the rows.
    if (list->width() > room && room > 0)
        list->resize(room, list->height() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}

ListPage::ListPage(unsigned idd, int listId, int rows, int visible, CData_All* pData)
    : PropertyPage(idd), m_pData(pData), m_nListId(listId), m_nRows(rows), m_nVisible(visible) {}

CListCtrl_RepBar* ListPage::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(m_nListId));
}

bool ListPage::OnInitDialog() {
    plat::ui::OnDblClk(this, m_nListId, [this] { EditEntry(); });
    InstallListPageKeys(this, [this] { EditEntry(); });
    return PropertyPage::OnInitDialog();
}

void ListPage::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData || dx.m_bSaveAndValidate) return;
    InitList();
    FillList();
}

void ListPage::InitList() {
    auto* list = List();
    if (!list) return;
    const std::vector<RepBarColumn> columns = Columns();
    list->ColumnInit(int(columns.size()), m_nRows, m_nVisible, columns.data(), true, MARGIN, MARGIN, MARGIN);
    FitListWidth(list, this, MARGIN);
}

int ListPage::FilledColumns() const {
    auto* list = List();
    return list ? list->columnCount() : 0;
}

void ListPage::FillList() {
    auto* list = List();
    if (!list) return;
    // By default the count comes from the list itself, which is why InitList has to run first.
    const int cols = FilledColumns();
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < cols; ++col) list->SetItemText(row, col, plat::cp1252ToQString(CellText(row, col)));
}

void ListPage::EditEntry() {
    auto* list = List();
    // A missing list counts as no selection and ends in the beep.
    const int row = list ? list->GetSelectedRow() : -1;
    if (!m_pData || row < 0 || row >= m_nRows) {
        plat::ui::MessageBeep(plat::ui::MB_ICONHAND);
        return;
    }
    // Refills every row, so cells that depend on another record are brought up to date too.
    if (EditRow(row)) FillList();
}

ListEntryDialog::ListEntryDialog(unsigned idd, int labelId, int msnId, int msnMax, QWidget* parent)
    : TemplateDialog(idd, parent), m_nLabelId(labelId), m_nMsnId(msnId), m_nMsnMax(msnMax) {}

void ListEntryDialog::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(m_nMsnId, m_editMsn);
    dx.Text(m_nLabelId, m_strLabel);
    dx.Text(m_nMsnId, m_strMsn, m_nMsnMax);
}
