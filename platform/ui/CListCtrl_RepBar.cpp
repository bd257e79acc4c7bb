/*
 * Builds a report list on QTreeWidget in which each row is a top-level item and is painted here
 * rather than by the item delegate. ColumnInit sets up columns, row count and geometry; the row
 * methods then fill, read and remove items, and painting goes from drawRow to DrawItem, with
 * RowRect giving the area and FitText the shortened text. RowHeight is the shared measure: the
 * delegate reports it to the view and ColumnInit multiplies it, so both must keep using it. Focus
 * changes may lead to RepaintSelection, because the highlight can depend on focus.
 */
#include "CListCtrl_RepBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace {

constexpr const char* kTag = "CListCtrl_RepBar";
// Space left free at each side of a cell text; FitText reserves both sides.
constexpr int kTextPad = 2;

// Shared by all lists of the process; null means that trace lines are dropped.
RepBarTrace g_trace = nullptr;

void Trace(std::string_view text) {
    if (g_trace) g_trace(kTag, text);
}

// Every row has the same height (owner-draw-fixed), taken from the list's font.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so the delegate is destroyed with it and list_ needs no
    // check.
    explicit FixedRowDelegate(CListCtrl_RepBar* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced. A font height of 16 gives rows of 16 + 2 * 2 = 20 pixels,
        // the same figure ColumnInit calculates with.
        s.setHeight(list_->RowHeight());
        return s;
    }

private:
    CListCtrl_RepBar* list_;
};

}  // namespace

void SetRepBarTrace(RepBarTrace trace) {
    g_trace = trace;
}

CListCtrl_RepBar::CListCtrl_RepBar(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    // Lets the view measure one row and use that height for the rest, which holds because the
    // delegate answers the same height for each row.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    // RowRect takes the last column as the rightmost one, so the columns must stay in their
    // original order.
    header()->setSectionsMovable(false);
    setItemDelegate(new FixedRowDelegate(this));
    // These colours are captured once, whereas DrawItem reads the highlight colours from the
    // palette at each paint.
    m_clrText = palette().color(QPalette::Active, QPalette::Text);
    m_clrTextBk = palette().color(QPalette::Active, QPalette::Base);
    m_clrBkgnd = m_clrTextBk;
}

CListCtrl_RepBar::~CListCtrl_RepBar() = default;

int CListCtrl_RepBar::RowHeight() const {
    return fontMetrics().height() + 2 * kTextPad;
}

int CListCtrl_RepBar::ColumnInit(int nCols, int nRows, int nVisible, const RepBarColumn* columns, bool bFitParent,
                                 int bottom, int left, int top) {
    // Nothing is touched on these early returns; columns must be non-null on later calls too,
    // although only the first one reads it.
    if (nCols <= 0 || nRows <= 0) return 0;
    if (!columns) {
        Trace("ColumnInit() NULL-Pointer");
        return 0;
    }

    int width = 0;
    // Titles and widths are applied on the first successful call only. Later calls keep the
    // columns, sum their current widths, and still adjust row count and geometry.
    if (!m_bInitialised) {
        const int mWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
        setColumnCount(nCols);
        QStringList titles;
        for (int i = 0; i < nCols; ++i) titles << columns[i].title;
        setHeaderLabels(titles);
        for (int i = 0; i < nCols; ++i) {
            headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
            setColumnWidth(i, mWidth * columns[i].widthM);
            width += columnWidth(i);
        }
    } else {
        for (int i = 0; i < columnCount(); ++i) width += columnWidth(i);
    }
    const int edge = frameWidth();
    width += 2 * edge;

    while (topLevelItemCount() > nRows) delete takeTopLevelItem(topLevelItemCount() - 1);
    while (topLevelItemCount() < nRows) addTopLevelItem(new QTreeWidgetItem);

    // With a parent height of 200, a frame of 1, bottom and top of 10, a header of 20 and rows of
    // 16, (200 - 2 - 10 - 10 - 20) / 16 gives 9 whole rows.
    const int rowHeight = RowHeight();
    const int headerHeight = header()->isHidden() ? 0 : header()->sizeHint().height();
    int visible = nVisible;
    if (bFitParent) {
        const int parentHeight = parentWidget() ? parentWidget()->contentsRect().height() : 0;
        visible = (parentHeight - 2 * edge - bottom - top - headerHeight) / rowHeight;
        // Never more rows than exist and never fewer than one, so a missing or very low parent
        // still yields a one-row list.
        visible = std::max(1, std::min(visible, nRows));
    }
    // Rows that do not all fit bring a vertical scroll bar; its width is added so that it does not
    // cover the last column.
    if (visible < nRows) width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    setGeometry(left, top, width, rowHeight * visible + headerHeight + 2 * edge);
    m_bInitialised = true;
    return 1;
}

QString CListCtrl_RepBar::FitText(const QFontMetrics& fm, const QString& text, int width, int offset) {
    return FitText([&fm](const QString& s) { return fm.horizontalAdvance(s); }, text, width, offset);
}

// Takes the measuring function as a parameter, so the shortening works without a font. With 10
// pixels a letter, 9 for the dots, width 80 and offset 4, "ABCDEFGH" needs 84; seven letters with
// dots need 83, six need 73, so the result is "ABCDEF...".
QString CListCtrl_RepBar::FitText(const std::function<int(const QString&)>& textWidth, const QString& text, int width,
                                  int offset) {
    if (text.isEmpty()) return text;
    if (offset + textWidth(text) <= width) return text;
    static const QString kEllipsis = QStringLiteral("...");
    const int ellipsis = textWidth(kEllipsis);
    // Starts one unit short of the whole text, which is already known not to fit, and shrinks
    // until head, dots and offset fit.
    qsizetype n = text.size() - 1;
    for (; n >= 1; --n) {
        if (text[n - 1].isHighSurrogate()) continue;  // never split a character
        if (textWidth(text.left(n)) + ellipsis + offset <= width) break;
    }
    // Not even one character fits: keep the first one anyway, as two units when it is a surrogate
    // pair. The result is then wider than the column.
    if (n < 1) n = text[0].isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(n) + kEllipsis;
}

int CListCtrl_RepBar::InsertItem(int row, const QString& text) {
    // A row outside the list is moved to the nearest end, so a large number appends.
    int pos = std::clamp(row, 0, topLevelItemCount());
    if (m_bSortAscending) {
        // Among rows of the same text the asked-for position holds.
        auto cmp = [&](int i) { return QString::compare(topLevelItem(i)->text(0), text, Qt::CaseInsensitive); };
        // Relies on the rows already being in ascending order. With "a", "b", "b", "c" and new
        // text "B", lo becomes 1 and hi 3; asking for row 0 gives 1, asking for row 9 gives 3.
        int lo = 0;
        while (lo < topLevelItemCount() && cmp(lo) < 0) ++lo;
        int hi = lo;
        while (hi < topLevelItemCount() && cmp(hi) == 0) ++hi;
        pos = std::clamp(pos, lo, hi);
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    insertTopLevelItem(pos, item);
    return pos;
}

bool CListCtrl_RepBar::SetItemText(int row, int col, const QString& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || col < 0 || col >= columnCount()) return false;
    // Changing column 0 does not move the row, even with ascending insertion on.
    item->setText(col, text);
    return true;
}

QString CListCtrl_RepBar::GetItemText(int row, int col) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(col) : QString();
}

bool CListCtrl_RepBar::SetItemData(int row, uintptr_t data) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return false;
    // Kept in the item itself under column 0, so the number stays with its row when others are
    // inserted or deleted before it.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

// 0 stands for a missing row as well as for a row without data.
uintptr_t CListCtrl_RepBar::GetItemData(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? static_cast<uintptr_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

bool CListCtrl_RepBar::DeleteItem(int row) {
    // Taking the item out passes ownership to this method; a row out of range gives null, which
    // delete accepts.
    QTreeWidgetItem* item = takeTopLevelItem(row);
    delete item;
    return item != nullptr;
}

void CListCtrl_RepBar::DeleteAllItems() {
    // Removes the rows but not the header, so the columns from ColumnInit remain.
    clear();
}

int CListCtrl_RepBar::GetItemCount() const {
    return topLevelItemCount();
}

int CListCtrl_RepBar::GetSelectedRow() const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) return i;
    return -1;
}

void CListCtrl_RepBar::SetColumnAlignment(int col, Qt::Alignment align) {
    if (col >= 0 && col < columnCount()) headerItem()->setTextAlignment(col, align | Qt::AlignVCenter);
}

QRect CListCtrl_RepBar::RowRect(int row) const {
    const QRect cell = visualRect(model()->index(row, 0));
    if (!cell.isValid()) return {};
    const int last = columnCount() - 1;
    const int x0 = columnViewportPosition(0);
    const int x1 = columnViewportPosition(last) + columnWidth(last);
    // QRect corners are inclusive: columns of 50 and 30 pixels starting at 0 end at x1 = 80, so
    // the right edge is 79.
    return QRect(QPoint(x0, cell.top()), QPoint(x1 - 1, cell.bottom()));
}

// The base class is not called, so the delegate paints nothing and only supplies the row height.
void CListCtrl_RepBar::drawRow(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!index.parent().isValid()) DrawItem(painter, index.row());
}

void CListCtrl_RepBar::DrawItem(QPainter* painter, int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    const bool focus = hasFocus();
    // Without show-selection-always a selected row looks like any other while the list lacks
    // focus.
    const bool highlighted = item->isSelected() && (focus || m_bShowSelAlways);

    QRect rect = RowRect(row);
    if (m_bHighlightClientWidth && rect.right() < m_nClientWidth) rect.setRight(m_nClientWidth);

    painter->save();
    if (highlighted) {
        painter->fillRect(rect, palette().color(QPalette::Active, QPalette::Highlight));
        painter->setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        painter->fillRect(rect, m_clrBkgnd);
        painter->setPen(m_clrText);
    }

    const QFontMetrics fm = fontMetrics();
    constexpr int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    for (int col = 0; col < columnCount(); ++col) {
        const QString text = item->text(col);
        if (text.isEmpty()) continue;
        const int cellLeft = columnViewportPosition(col);
        const int cellWidth = columnWidth(col);
        // The offset of 4 pixels equals the padding that the cell rectangle below loses on both
        // sides, so measured and drawn width agree.
        const QString fitted = FitText(fm, text, cellWidth, 2 * kTextPad);
        int align = Qt::AlignLeft;
        // A shortened text can be as long as the whole one (three characters
        // fewer and "..."), so it is compared, not measured.
        if (col > 0 && fitted == text) {
            const int colAlign = headerItem()->textAlignment(col);
            if (colAlign & Qt::AlignRight)
                align = Qt::AlignRight;
            else if (colAlign & Qt::AlignHCenter)
                align = Qt::AlignHCenter;
        }
        const QRect cell(cellLeft + kTextPad, rect.top(), cellWidth - 2 * kTextPad, rect.height());
        painter->drawText(cell, align | flags, fitted);
    }

    // The focus frame follows the current item, which need not be the selected one.
    if (focus && currentItem() == item) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect;
        opt.backgroundColor = highlighted ? palette().color(QPalette::Highlight) : m_clrBkgnd;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, painter, this);
    }
    painter->restore();
}

void CListCtrl_RepBar::RepaintSelection() {
    QRegion region;
    // The current row carries the focus frame, so it changes with focus in either style; selected
    // rows change only when their highlight depends on focus.
    if (QTreeWidgetItem* cur = currentItem()) region += RowRect(indexOfTopLevelItem(cur));
    if (!m_bShowSelAlways)
        for (QTreeWidgetItem* item : selectedItems()) region += RowRect(indexOfTopLevelItem(item));
    // Paints at once instead of queueing an update.
    if (!region.isEmpty()) viewport()->repaint(region);
}

void CListCtrl_RepBar::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // The viewport excludes a visible vertical scroll bar, so DrawItem extends a row no further
    // than the area it can paint.
    m_nClientWidth = viewport()->width();
}

void CListCtrl_RepBar::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    OnFocusChange();
}

void CListCtrl_RepBar::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    OnFocusChange();
}

void CListCtrl_RepBar::OnFocusChange() {
    QWidget* other = QApplication::focusWidget();
    if (other && other != this && isAncestorOf(other)) return;  // our own cell editor
    if (m_bFocusRepaint) RepaintSelection();
}
