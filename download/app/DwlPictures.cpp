/*
 * Draws the window icon and the clip frames with QPainter, so no image files are needed. The icon
 * is drawn once per size, a telephone first and an arrow over it. The clip frames differ in two
 * things that follow from the frame number: the banks filled and the height of the arrow.
 */
#include "DwlPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A telephone seen from the front, with a display; s is the side in pixels.
void DrawTelephone(QPainter& p, int s) {
    // Coordinates are on a grid of 32 units: u is 0.5 at 16 pixels and 1.5 at 48, so shapes and
    // pen widths scale together.
    const qreal u = s / 32.0;
    p.setPen(QPen(QColor(40, 40, 60), u));
    p.setBrush(QColor(70, 110, 170));
    p.drawRoundedRect(QRectF(3 * u, 9 * u, 26 * u, 20 * u), 3 * u, 3 * u);
    p.setBrush(QColor(200, 230, 200));
    p.drawRect(QRectF(7 * u, 12 * u, 18 * u, 6 * u));
    p.setBrush(QColor(230, 230, 235));
    // Two rows of four keys. The last key starts at 7 + 3 * 4.8 = 21.4 and ends at 24.4, just
    // inside the display's right edge at 25.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF((7 + c * 4.8) * u, (21 + r * 4) * u, 3 * u, 2.4 * u));
}

}  // namespace

QIcon DwlIcon() {
    QIcon icon;
    for (int s : {16, 32, 48}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        DrawTelephone(p, s);
        // The arrow of a download into it.
        const qreal u = s / 32.0;
        // The tip reaches down to 11 units and the telephone begins at 9, so the arrow must be
        // drawn second to lie on top.
        QPainterPath arrow;
        arrow.moveTo(13 * u, 1 * u);
        arrow.lineTo(19 * u, 1 * u);
        arrow.lineTo(19 * u, 5 * u);
        arrow.lineTo(23 * u, 5 * u);
        arrow.lineTo(16 * u, 11 * u);
        arrow.lineTo(9 * u, 5 * u);
        arrow.lineTo(13 * u, 5 * u);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(120, 60, 0), u * 0.8));
        p.setBrush(QColor(250, 170, 30));
        p.drawPath(arrow);
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

std::vector<QPixmap> DwlClipFrames() {
    std::vector<QPixmap> frames;
    for (int f = 0; f < 6; ++f) {
        QPixmap pm(100, 100);
        pm.fill(QColor(255, 255, 240));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A flash chip with its pins.
        p.setPen(QPen(QColor(30, 30, 30), 1.5));
        for (int i = 0; i < 6; ++i) {
            p.drawLine(QPointF(24, 44 + i * 9), QPointF(16, 44 + i * 9));
            p.drawLine(QPointF(76, 44 + i * 9), QPointF(84, 44 + i * 9));
        }
        p.setBrush(QColor(50, 50, 55));
        p.drawRoundedRect(QRectF(24, 38, 52, 56), 4, 4);
        // Banks filled so far.
        for (int b = 0; b < 5; ++b) {
            p.setPen(Qt::NoPen);
            // Frame f has its first f banks green, counted from the bottom: none in frame 0, all
            // five in frame 5. Bank 0 lies at height 84 and bank 4 at 44.
            p.setBrush(b < f ? QColor(90, 200, 90) : QColor(90, 90, 100));
            p.drawRect(QRectF(31, 84 - b * 10, 38, 7));
        }
        // The falling byte.
        const qreal y = 4 + f * 5.5;
        // The arrow's top moves from 4 in frame 0 to 31.5 in frame 5. Its tip, 22 lower, goes from
        // 26 to 53.5 and so passes the chip's upper edge at 38; drawn last, it covers the chip
        // there.
        p.setPen(QPen(QColor(120, 60, 0), 1.5));
        p.setBrush(QColor(250, 170, 30));
        QPainterPath arrow;
        arrow.moveTo(42, y);
        arrow.lineTo(58, y);
        arrow.lineTo(58, y + 10);
        arrow.lineTo(66, y + 10);
        arrow.lineTo(50, y + 22);
        arrow.lineTo(34, y + 10);
        arrow.lineTo(42, y + 10);
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.end();
        frames.push_back(pm);
    }
    return frames;
}
