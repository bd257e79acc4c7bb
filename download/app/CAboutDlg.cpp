/*
 * Builds the about box and plays its clip by swapping pixmaps in a label on a timer. A right
 * double-click goes from mouseDoubleClickEvent to OnRButtonDblClk, which rewinds and starts
 * m_timer; each timeout runs NextFrame up to the last frame, which then stays visible.
 */
#include "CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

#include "DwlPictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_frames(DwlClipFrames()), m_pAnimation(new QLabel(this)) {
    setWindowTitle(QString::fromUtf8("Info über Flashdesk"));
    auto* icon = new QLabel(this);
    icon->setPixmap(DwlIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Flashdesk V1.1.0.5"), this);
    auto* what = new QLabel(QString::fromUtf8("Firmware-Download für ISDN-Systemtelefone\n"
                                              "über COM, USB und ISDN"),
                            this);
    m_pAnimation->setFixedSize(100, 100);
    // The clip needs at least one frame: front here and m_frames[0] on a start are undefined for
    // an empty vector.
    m_pAnimation->setPixmap(m_frames.front());
    m_pAnimation->setObjectName(QStringLiteral("id_1028"));
    m_pAnimation->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(what, 1, 1);
    grid->addWidget(m_pAnimation, 0, 2, 3, 1, Qt::AlignTop);
    grid->addWidget(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // A hidden label takes no room in the layout; the minimum width reserves the column, so the
    // text does not move when the clip appears.
    grid->setColumnMinimumWidth(2, 100);
    grid->setHorizontalSpacing(14);

    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { NextFrame(); });
}

void CAboutDlg::OnRButtonDblClk() {
    m_nFrame = 0;
    m_pAnimation->setPixmap(m_frames[0]);
    m_pAnimation->show();
    m_timer.start();
}

void CAboutDlg::NextFrame() {
    if (m_nFrame + 1 >= FrameCount()) {
        m_timer.stop();
        return;
    }
    ++m_nFrame;
    m_pAnimation->setPixmap(m_frames[static_cast<size_t>(m_nFrame)]);
    // Stops with the last frame instead of one tick later: three frames end after about 200 ms,
    // and IsPlaying is false from there.
    if (m_nFrame + 1 >= FrameCount()) m_timer.stop();
}

void CAboutDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        OnRButtonDblClk();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}
