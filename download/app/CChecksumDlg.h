// The bank checksums read out of a telephone, one row per read-out pass.
#pragma once

#include <QDialog>
#include <QTreeWidget>
#include <string>

// A list with column and cell operations.
class CCellListCtrl : public QTreeWidget {
public:
    explicit CCellListCtrl(QWidget* parent = nullptr);
    // Column as wide as its caption's text plus 15 pixels, left-aligned.
    void AddColumn(const QString& caption, int column);
    // Column 0 inserts a row at that position, any other sets a cell of it.
    void SetCell(int row, int column, const QString& text);
};

class CChecksumDlg : public QDialog {
public:
    explicit CChecksumDlg(QWidget* parent);
    // 1, or 0 for a row outside 0 to 31 (nothing changes).
    int SetChecksum(int row, int column, unsigned value);
    CCellListCtrl* List() const { return m_pList; }
    std::string Cell(int row, int column) const;

private:
    CCellListCtrl* m_pList;
};
