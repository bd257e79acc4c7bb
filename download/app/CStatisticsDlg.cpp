/*
 * Counts the NAKs and time-outs reported to it and shows them with the panel number. The public
 * methods change a counter or the number and then call Refresh, which rewrites the three fields
 * and the title from the members. Code that sets a member directly must cause a Refresh, or the
 * old value stays on display.
 */
#include "CStatisticsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Field(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(90);
    return e;
}

}  // namespace

CStatisticsDlg::CStatisticsDlg(QWidget* parent)
    : QDialog(parent), m_pNaks(Field(this)), m_pTimeouts(Field(this)), m_pIndex(Field(this)) {
    setWindowTitle(QStringLiteral("Statistics"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Index:"), m_pIndex);
    form->addRow(QStringLiteral("NAKs:"), m_pNaks);
    form->addRow(QStringLiteral("Timeouts:"), m_pTimeouts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The reset role does not emit accepted, so the dialog stays open when the counts are cleared.
    QPushButton* reset = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("id_1006"));
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    Refresh();
}

void CStatisticsDlg::AddNak() {
    ++m_nNaks;
    Refresh();
}

void CStatisticsDlg::AddTimeout() {
    ++m_nTimeouts;
    Refresh();
}

void CStatisticsDlg::SetIndex(int index) {
    m_nIndex = index;
    Refresh();
}

void CStatisticsDlg::OnReset() {
    m_nNaks = 0;
    m_nTimeouts = 0;
    Refresh();
}

void CStatisticsDlg::Refresh() {
    m_pNaks->setText(QString::number(m_nNaks));
    m_pTimeouts->setText(QString::number(m_nTimeouts));
    m_pIndex->setText(QString::number(m_nIndex));
    // The title is built afresh so that numbers do not pile up. Panel 10 gives "Statistics 0A"
    // while the index field shows 10; index 0 adds nothing.
    QString title = QStringLiteral("Statistics");
    if (m_nIndex)
        title += QLatin1Char(' ') + QString::number(m_nIndex, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    setWindowTitle(title);
}
