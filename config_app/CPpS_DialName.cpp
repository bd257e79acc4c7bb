#include "CPpS_DialName.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "CDlg_DialName.h"
#include "CDlg_Find.h"
#include "CDlg_NumberConvert.h"
#include "CListCtrl_RepBar.h"
#include "CfHost.h"
#include "Controls.h"
#include "Cp1252.h"
#include "DialNameImport.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UiServices.h"

namespace {
constexpr const char* kTag = "CPpS_DialName";
constexpr int COLUMNS = 5;
constexpr int VISIBLE_ROWS = 15;
constexpr int MARGIN = 20;
constexpr unsigned BEEP_ERROR = plat::ui::MB_ICONHAND;

struct ColumnSpec {
    unsigned title;
    // Minimum width, counted in letters M of the list font; SetupColumns raises it where a text
    // needs more.
    int widthM;
    unsigned fixedTexts[2];  // texts the column shows besides numbers
};
constexpr ColumnSpec kColumns[COLUMNS] = {
    {292, 20, {}}, {291, 26, {}}, {293, 4, {}}, {294, 4, {280, 281}}, {283, 16, {282}}};

// The other-case form of a code page 1252 character, or the character itself.
unsigned char OtherCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
    // Besides A to Z only the three German umlauts are paired. Any other accented letter comes
    // back unchanged and so matches only its own case.
    switch (c) {
        case 0xC4:
            return 0xE4;
        case 0xE4:
            return 0xC4;
        case 0xD6:
            return 0xF6;
        case 0xF6:
            return 0xD6;
        case 0xDC:
            return 0xFC;
        case 0xFC:
            return 0xDC;
        default:
            return c;
    }
}
}  // namespace

CPpS_DialName::CPpS_DialName(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpS_DialName::~CPpS_DialName() {
    delete m_pDlgFind;
}

bool CPpS_DialName::OnInitDialog() {
    const bool result = PropertyPage::OnInitDialog();
    if (!m_bHandlersInstalled && m_pList) {
        m_bHandlersInstalled = true;
        plat::ui::OnDblClk(this, IDC_LIST, [this] { OnEdit(); });
        plat::ui::OnContextMenu(m_pList, [this](QPoint pos) { OnContextMenu(pos); });
        plat::ui::OnContextMenu(this, [this](QPoint pos) { OnContextMenu(pos); });
        plat::ui::InstallKeyFilter(this, [this](QKeyEvent* e, QWidget*) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                OnEdit();
                return true;
            }
            const QString text = e->text();
            if (text.isEmpty() || !text.at(0).isPrint()) return false;
            const std::string bytes = plat::qStringToCp1252(text.left(1));
            if (!bytes.empty()) TypeAhead(uint8_t(bytes[0]));
            return true;
        });
    }
    return result;
}

void CPpS_DialName::DoDataExchange(plat::ui::DataExchange& dx) {
    if (dx.m_bSaveAndValidate) return;
    m_pList = dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
    // A row found while the find dialog is active shows at once.
    if (m_pList) m_pList->SetShowSelAlways(true);
    // Sorted first, so that every row shows the entry of its item data.
    if (m_pData) m_pData->SortDialName();
    SetupColumns();
    FillList();
}

bool CPpS_DialName::IsFull() const {
    return !m_pData || m_pData->IsDialNameFull();
}

bool CPpS_DialName::IsEmpty() const {
    return !m_pData || m_pData->IsDialNameEmpty();
}

void CPpS_DialName::SetupColumns() {
    if (!m_pList || !m_pData) return;
    RepBarColumn columns[COLUMNS];
    const QFontMetrics fm = m_pList->header()->fontMetrics();
    const int mWidth = std::max(1, m_pList->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    for (int i = 0; i < COLUMNS; ++i) {
        const QString title = plat::cp1252ToQString(plat::loadResString(kColumns[i].title));
        // A column is never narrower than its title or its fixed texts.
        int widest = fm.horizontalAdvance(title);
        for (unsigned id : kColumns[i].fixedTexts)
            if (id)
                widest = std::max(widest, m_pList->fontMetrics().horizontalAdvance(
                                              plat::cp1252ToQString("  " + plat::loadResString(id))));
        // Rounds up to whole letters with at least one letter's width in hand. With an M of 10
        // pixels and a text of 47, (47 + 10) / 10 + 1 gives 6 letters; a column with a minimum of
        // 4 becomes 6, one with 20 stays at 20.
        columns[i] = {title, std::max(kColumns[i].widthM, (widest + mWidth) / mWidth + 1)};
    }
    // An empty book still gets one row, which FillList leaves blank and ShownCount does not count.
    const int rows = std::max(1, int(m_pData->m_AllDialName.GetCount()));
    m_pList->ColumnInit(COLUMNS, rows, VISIBLE_ROWS, columns, true, MARGIN, MARGIN, MARGIN);
    // The columns are counted in letters: with a wider font the page grows to
    // hold the whole list.
    const int needed = m_pList->geometry().right() + 1 + MARGIN;
    if (needed > width()) resize(needed, height());
}

void CPpS_DialName::FillList() {
    if (!m_pList || !m_pData) return;
    const int count = int(m_pData->m_AllDialName.GetCount());
    if (m_pList->GetItemCount() == 0) m_pList->InsertItem(0, QString());
    // Row 0 is cleared first because with an empty book the loop below never reaches it and old
    // text would stay. Rows beyond the count are not removed here, so a caller that has shortened
    // the book must run SetupColumns before this.
    for (int col = 0; col < COLUMNS; ++col) m_pList->SetItemText(0, col, QString());
    m_pList->SetItemData(0, 0);
    CData_LstData& lst = m_pData->m_AllDialName.Lst();
    for (int i = 0; i < count; ++i) {
        const CData* entry = lst.Find(i);
        if (!entry) continue;
        if (i >= m_pList->GetItemCount()) m_pList->InsertItem(i, QString());
        for (int col = 0; col < COLUMNS; ++col)
            m_pList->SetItemText(i, col, plat::cp1252ToQString("  " + entry->GetText(col)));
        m_pList->SetItemData(i, uintptr_t(i));
    }
    UpdateCountPane();
}

int CPpS_DialName::ShownCount() const {
    if (!m_pList) return 0;
    const int rows = m_pList->GetItemCount();
    // FillList puts two spaces before each text, hence the trim before the test for blank.
    if (rows == 1 && m_pList->GetItemText(0, 0).trimmed().isEmpty()) return 0;
    return rows;
}

std::string CPpS_DialName::CountText() const {
    std::string text = plat::loadResString(ID_INDICATOR_DIALNAME);
    // The text is cut at its first 0 and the count is put there: "N: 000" with 12 rows gives "N:
    // 12". A text without a 0 is dropped and the number stands alone.
    const size_t zero = text.find('0');
    if (zero == std::string::npos)
        text.clear();
    else
        text.erase(zero);
    return text + std::to_string(ShownCount());
}

void CPpS_DialName::UpdateCountPane() {
    if (CfHost* host = GetCfHost()) host->SetStatusText(ID_INDICATOR_DIALNAME, CountText());
}

CData_DialName* CPpS_DialName::EntryOfRow(int row) const {
    if (!m_pList || !m_pData || row < 0 || row >= m_pList->GetItemCount()) return nullptr;
    // The item data is a position, not a pointer, so it is valid only until the book is next
    // sorted or changed; FillList has to run before another lookup.
    return dynamic_cast<CData_DialName*>(m_pData->m_AllDialName.Lst().Find(int(m_pList->GetItemData(row))));
}

void CPpS_DialName::SelectRow(int row) {
    if (!m_pList || row < 0 || row >= m_pList->GetItemCount()) return;
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
    m_pList->setFocus(Qt::OtherFocusReason);
}

bool CPpS_DialName::IsCommandEnabled(unsigned id) const {
    switch (id) {
        case ID_NEW:
            return !IsFull();
        case ID_EDIT:
        case ID_DELETE:
        case ID_FIND:
        case ID_NUMBER_CONVERT:
            return !IsEmpty();
        default:
            return true;
    }
}

void CPpS_DialName::OnCommand(unsigned id) {
    switch (id) {
        case ID_NEW:
            OnNew();
            break;
        case ID_EDIT:
            OnEdit();
            break;
        case ID_DELETE:
            OnDelete();
            break;
        case ID_FIND:
            OnFind();
            break;
        case ID_FIND_AGAIN:
            OnFindAgain();
            break;
        case ID_FIND_END:
            OnFindEnd();
            break;
        case ID_NUMBER_CONVERT:
            OnNumberConvert();
            break;
        default:
            break;
    }
}

void CPpS_DialName::OnNew() {
    if (!m_pData) return;
    // After each accepted entry the dialog opens again for the next one, until the user leaves it
    // without OK or the book is full.
    while (!IsFull()) {
        auto entry = std::make_unique<CData_DialName>();
        entry->SetIndex(int(m_pData->m_AllDialName.GetCount()));
        CDlg_DialName dlg(entry.get(), m_pData);
        const int result = dlg.DoModal();
        if (result < 0) {
            plat::ui::MessageBeep(BEEP_ERROR);
            return;
        }
        if (result != plat::ui::IDOK) return;
        // The list owns the entry only once Insert has succeeded, so release comes after it; on
        // failure the unique_ptr still frees the entry.
        if (!m_pData->m_AllDialName.Lst().Insert(entry.get())) return;
        entry.release();
        m_pData->SortDialName();
        SetupColumns();
        FillList();
    }
}

void CPpS_DialName::OnEdit() {
    CData_DialName* entry = m_pList ? EntryOfRow(m_pList->GetSelectedRow()) : nullptr;
    if (!entry) {
        plat::ui::MessageBeep(BEEP_ERROR);
        return;
    }
    CDlg_DialName dlg(entry, m_pData);
    if (dlg.DoModal() != plat::ui::IDOK) return;
    // A changed name can move the entry, so the rows are refilled after sorting. The number of
    // rows is the same, which is why SetupColumns is not needed here.
    m_pData->SortDialName();
    FillList();
}

void CPpS_DialName::OnDelete() {
    CData_DialName* entry = m_pList ? EntryOfRow(m_pList->GetSelectedRow()) : nullptr;
    if (!entry) {
        plat::ui::MessageBeep(BEEP_ERROR);
        return;
    }
    CData_LstData& lst = m_pData->m_AllDialName.Lst();
    // RemoveCurrent works on the entry that Find has just reached, so the two calls belong
    // together. The comparison makes sure that it is the selected entry, and the removed object is
    // freed here.
    if (lst.Find(entry->GetIndex()) == entry) delete lst.RemoveCurrent();
    m_pData->SortDialName();
    // The book is one entry shorter, and rebuilding the rows gets rid of the surplus one that
    // FillList would leave standing.
    SetupColumns();
    FillList();
}

void CPpS_DialName::OnFind() {
    if (!m_pDlgFind) {
        m_pDlgFind = new CDlg_Find([this](unsigned command) { OnCommand(command); }, this);
        // If the window cannot be created the pointer goes back to null, so the next find command
        // tries afresh.
        if (!m_pDlgFind->CreateModeless()) {
            delete m_pDlgFind;
            m_pDlgFind = nullptr;
            return;
        }
    }
    m_pDlgFind->show();
    m_pDlgFind->raise();
}

void CPpS_DialName::OnFindAgain() {
    TraceLine(kTag, "OnFindAgain()");
    if (!m_pDlgFind || !m_pList) return;
    const std::string& text = m_pDlgFind->m_strText;
    const int last = std::max(0, m_pList->GetItemCount() - 1);
    const int start = std::max(0, m_pList->GetSelectedRow());
    const int step = m_pDlgFind->m_nDirection == 1 ? 1 : -1;
    int row = start;
    bool found = false;
    for (;;) {
        row += step;
        if (row > last) row = 0;
        if (row < 0) row = last;
        const CData_DialName* entry = EntryOfRow(row);
        if (!entry) return;
        found = entry->Name.find(text) != std::string::npos || entry->MsnExt.find(text) != std::string::npos;
        if (found || row == start) break;
    }
    SelectRow(row);
    if (!found)
        plat::ui::MessageBox(m_pDlgFind, "\"" + text + plat::Utf8ToCp1252("\" wurde nicht gefunden."),
                             plat::qStringToCp1252(m_pDlgFind->windowTitle()),
                             plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
}

void CPpS_DialName::OnFindEnd() {
    TraceLine(kTag, "OnFindEnd()");
    if (!m_pDlgFind) return;
    m_pDlgFind->hide();
    // The command can come from the find dialog itself, whose code is then still running, so its
    // deletion waits for the event loop. Clearing the pointer lets OnFind create a new dialog.
    m_pDlgFind->deleteLater();
    m_pDlgFind = nullptr;
}

void CPpS_DialName::TypeAhead(unsigned char c) {
    if (!m_pList) return;
    const int rows = m_pList->GetItemCount();
    if (rows <= 0) return;
    const unsigned char other = OtherCase(c);
    const int selected = m_pList->GetSelectedRow();
    // Starts behind the selected row, so typing the same letter again walks through all names that
    // begin with it. With five rows and row 4 selected, (4 + 1) % 5 starts at row 0.
    const int start = selected < 0 ? 0 : (selected + 1) % rows;
    int found = start;
    for (int k = 0; k < rows; ++k) {
        const int row = (start + k) % rows;
        const CData_DialName* entry = EntryOfRow(row);
        if (!entry) return;
        if (entry->Name.empty()) continue;
        const unsigned char first = uint8_t(entry->Name[0]);
        if (first == c || first == other) {
            found = row;
            break;
        }
    }
    SelectRow(found);
}

QMenu* CPpS_DialName::BuildContextMenu() {
    QMenu* top = plat::ui::loadMenu(
        IDR_CONTEXT, [this](unsigned command) { OnCommand(command); }, this);
    if (!top) return nullptr;
    // The enabled state is fixed when the menu is built, so a fresh menu is needed each time it is
    // shown.
    for (unsigned id : {ID_NEW, ID_EDIT, ID_DELETE, ID_FIND, ID_NUMBER_CONVERT})
        if (QAction* action = plat::ui::findCommand(top, id)) action->setEnabled(IsCommandEnabled(id));
    return top;
}

void CPpS_DialName::OnContextMenu(QPoint globalPos) {
    // The top menu owns the sub-menu shown below and has to live until exec returns.
    std::unique_ptr<QMenu> top(BuildContextMenu());
    if (!top || top->actions().isEmpty()) return;
    if (QMenu* sub = top->actions().first()->menu()) sub->exec(globalPos);
}

void CPpS_DialName::OnNumberConvert() {
    if (IsEmpty()) {
        plat::ui::MessageBeep(BEEP_ERROR);
        return;
    }
    CDlg_NumberConvert dlg(std::string(), nullptr, 0, CData_DialName::MSNEXT_MAX);
    if (dlg.DoModal() != plat::ui::IDOK) return;
    ConvertNumbers(*m_pData, dlg.Conversion());
    FillList();
}
