/*
 * Shows bank checksums as a table whose rows appear as values arrive. A write to column 0 creates
 * the row and writes to columns 1 to 32 fill it, so column 0 has to come first for each row.
 */
#include "CChecksumDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QVBoxLayout>

CCellListCtrl::CCellListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnCount(0);
}

void CCellListCtrl::AddColumn(const QString& caption, int column) {
    // Only grows the count: a caption for an existing column must not cut off the columns behind
    // it.
    if (columnCount() <= column) setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(column, header()->fontMetrics().horizontalAdvance(caption) + 15);
}

void CCellListCtrl::SetCell(int row, int column, const QString& text) {
    if (column == 0) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        // A row past the end is appended, so row 5 in a list of two becomes row 2. Writing column
        // 0 again for an existing row inserts another one and pushes the old one down.
        insertTopLevelItem(std::min(row, topLevelItemCount()), item);
        return;
    }
    // A cell of a row that does not exist is dropped; SetChecksum still returns 1 for it.
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

CChecksumDlg::CChecksumDlg(QWidget* parent) : QDialog(parent), m_pList(new CCellListCtrl(this)) {
    setWindowTitle(QStringLiteral("Checksum"));
    m_pList->AddColumn(QStringLiteral("Durchlauf"), 0);
    for (int b = 1; b <= 32; ++b) m_pList->AddColumn(QStringLiteral("Bank %1").arg(b), b);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
    resize(560, 260);
}

int CChecksumDlg::SetChecksum(int row, int column, unsigned value) {
    if (row < 0 || row > 31) return 0;
    // Lower-case hexadecimal without leading zeros: 2748 shows as 0xabc.
    m_pList->SetCell(row, column, QStringLiteral("0x%1").arg(value, 0, 16));
    return 1;
}

std::string CChecksumDlg::Cell(int row, int column) const {
    const QTreeWidgetItem* item = m_pList->topLevelItem(row);
    return item ? item->text(column).toStdString() : std::string();
}
