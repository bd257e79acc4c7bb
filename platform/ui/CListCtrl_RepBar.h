// Report list that draws its rows itself: the whole row is highlighted when
// selected, a cell text that does not fit its column is shortened with "...",
// and cells follow their column's alignment. ColumnInit sizes the list from
// column widths counted in letters "M". Used on the user-interface thread only.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string_view>

// One column of a ColumnInit description: title and width in letters "M".
struct RepBarColumn {
    QString title;
    int widthM = 0;
};

// Where the report lists of this process write their trace lines (tag, text):
// the program hands in its trace logger at start, since the platform layer has
// none of its own. Without one the lines are dropped.
using RepBarTrace = void (*)(std::string_view tag, std::string_view text);
void SetRepBarTrace(RepBarTrace trace);

class CListCtrl_RepBar : public QTreeWidget {
public:
    explicit CListCtrl_RepBar(QWidget* parent = nullptr);
    ~CListCtrl_RepBar() override;

    // Inserts the columns once, sets the row count to nRows and moves the list
    // to (left, top) of its parent, sized for the visible rows. With bFitParent
    // the visible rows follow from the parent's height less bottom and top.
    // Returns 1 when done, 0 when nothing was done.
    int ColumnInit(int nCols, int nRows, int nVisible, const RepBarColumn* columns, bool bFitParent, int bottom,
                   int left, int top);

    // The text itself when offset + its width fits width, else the longest
    // head of it (at least one character) followed by "...".
    static QString FitText(const QFontMetrics& fm, const QString& text, int width, int offset);
    static QString FitText(const std::function<int(const QString&)>& textWidth, const QString& text, int width,
                           int offset);

    // Row operations in the list control's terms; rows are numbered from 0.
    // With sorting on, InsertItem places the row by its first column's text.
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    bool SetItemData(int row, uintptr_t data);
    uintptr_t GetItemData(int row) const;
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const;
    int GetSelectedRow() const;  // -1 when no row is selected
    void SetColumnAlignment(int col, Qt::Alignment align);

    // Styles of the list control: a template list has neither; a list built
    // by code would get show-selection-always.
    void SetShowSelAlways(bool on) { m_bShowSelAlways = on; }
    bool ShowSelAlways() const { return m_bShowSelAlways; }
    void SetSortAscending(bool on) { m_bSortAscending = on; }

    void RepaintSelection();

    bool IsInitialised() const { return m_bInitialised; }
    bool ClientWidthHighlight() const { return m_bHighlightClientWidth; }
    bool FocusRepaint() const { return m_bFocusRepaint; }
    int RowHeight() const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawItem(QPainter* painter, int row) const;
    QRect RowRect(int row) const;
    void OnFocusChange();

    bool m_bInitialised = false;
    int m_nClientWidth = 0;
    bool m_bHighlightClientWidth = false;
    bool m_bFocusRepaint = false;
    QColor m_clrText;
    QColor m_clrTextBk;
    QColor m_clrBkgnd;
    bool m_bShowSelAlways = false;
    bool m_bSortAscending = false;
};
