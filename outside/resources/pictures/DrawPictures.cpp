// Draws the pictures of the resource bundles: the tool-bar strip and icon 110 of
// the edition libraries and the telephone pictures of the macro editor's library,
// and writes the macro editor's key maps, whose hit rectangles are the keys as
// drawn.
// Usage: DrawPictures <edition bitmaps> <macro-editor bitmaps> <key-map folder>
// The telephone pictures are transparent where they hold the key colour
// RGB(255, 0, 255) exactly; the body's outline is drawn without smoothing so
// that no blended pixels lie between the key colour and the telephone.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ProfileFile.h"
#include "TextCodec.h"

namespace {

const QColor kKey(255, 0, 255);
const QColor kBody(214, 216, 220);
const QColor kBodyDark(150, 154, 162);
const QColor kDisplay(176, 200, 160);
const QColor kKeyFace(248, 248, 250);
const QColor kKeyEdge(110, 114, 122);

// A key as drawn: its name in the key list and its rectangle in the picture.
struct DrawnKey {
    QString name;
    int code;
    QRect rect;
};

// Key codes of the macro format: 0 to 9 take one nibble; the others take two,
// with a high nibble of 0xA or more and no nibble 0xF.
class KeyCodes {
public:
    explicit KeyCodes(int first) : next_(first) {}
    int take() {
        int code = next_++;
        if ((next_ & 0x0F) == 0x0F) ++next_;
        return code;
    }

private:
    int next_;
};

// A telephone picture: body, handset, display, dial pad and programmable keys.
struct Phone {
    int width;  // of the telephone without the extension module
    int height;
    int keyColumns;  // programmable key columns beside the dial pad
    int keysPerColumn;
    int displayLines;
    bool module;  // key-extension module at the right
};

void drawKey(QPainter& p, const QRect& r, const QString& text, bool led, std::vector<DrawnKey>& keys,
             const QString& name, int code) {
    keys.push_back({name, code, r});
    p.setPen(kKeyEdge);
    p.setBrush(kKeyFace);
    p.drawRoundedRect(r, 3, 3);
    if (led) {
        p.setBrush(QColor(60, 170, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(r.right() + 4, r.center().y() - 2, 5, 5));
    }
    if (!text.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// Body outline on the key colour, without smoothing.
void drawBody(QPainter& p, const QRect& r) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kBodyDark);
    p.setBrush(kBody);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setRenderHint(QPainter::Antialiasing, true);
}

QImage drawPhone(const Phone& ph, const char* model, std::vector<DrawnKey>& keys) {
    const int moduleWidth = ph.module ? 130 : 0;
    QImage img(ph.width + moduleWidth, ph.height, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    p.setFont(font);

    QRect body(8, 8, ph.width - 16, ph.height - 16);
    drawBody(p, body);
    // Handset along the left edge.
    QRect handset(body.left() + 10, body.top() + 14, 40, body.height() - 28);
    p.setPen(kBodyDark);
    p.setBrush(QColor(70, 74, 82));
    p.drawRoundedRect(handset, 14, 14);
    p.setBrush(QColor(40, 42, 48));
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QRect(handset.center().x() - 9 + 7 * i, handset.top() + 16, 4, 4));
        p.drawEllipse(QRect(handset.center().x() - 9 + 7 * i, handset.bottom() - 20, 4, 4));
    }

    // Display and model name.
    int left = handset.right() + 14;
    int right = body.right() - 12;
    QRect display(left, body.top() + 16, right - left, 14 + 14 * ph.displayLines);
    p.setPen(kBodyDark);
    p.setBrush(kDisplay);
    p.drawRoundedRect(display, 4, 4);
    p.setPen(QColor(40, 60, 40));
    p.drawText(display.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop, QString("%1\n12:30").arg(model));

    // Dial pad: 3 x 4 keys.
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    const int digitCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0, 0xAB};
    int padTop = display.bottom() + 20;
    for (int i = 0; i < 12; ++i)
        drawKey(p, QRect(left + (i % 3) * 30, padTop + (i / 3) * 26, 24, 20), digits[i], false, keys,
                i == 9    ? QString("Stern")
                : i == 11 ? QString("Raute")
                          : QString(digits[i]),
                digitCodes[i]);
    // Enquiry, redial and loudspeaker below the pad.
    const char* fn[] = {"R", "W", "L"};
    const char* fnNames[] = {"Rückfrage", "Wahlwiederholung", "Lautsprecher"};
    for (int i = 0; i < 3; ++i)
        drawKey(p, QRect(left + i * 30, padTop + 4 * 26 + 8, 24, 16), fn[i], false, keys, fnNames[i], 0xAC + i);

    // Programmable keys: columns right of the pad, each with a label strip and an LED.
    int colLeft = left + 3 * 30 + 12;
    int colWidth = ph.keyColumns > 0 ? (right - colLeft) / ph.keyColumns : 0;
    KeyCodes function(0xB0);
    for (int c = 0; c < ph.keyColumns; ++c) {
        QRect strip(colLeft + c * colWidth, padTop - 6, colWidth - 6, ph.keysPerColumn * 22 + 6);
        p.setPen(kBodyDark);
        p.setBrush(QColor(236, 236, 228));
        p.drawRect(strip);
        for (int k = 0; k < ph.keysPerColumn; ++k)
            drawKey(p, QRect(strip.left() + 4, strip.top() + 4 + k * 22, strip.width() - 20, 16), {}, true, keys,
                    QString("Funktionstaste %1").arg(c * ph.keysPerColumn + k + 1), function.take());
    }

    // Loudspeaker grille below the keys.
    p.setPen(Qt::NoPen);
    p.setBrush(kBodyDark);
    for (int y = body.bottom() - 60; y < body.bottom() - 16; y += 8)
        for (int x = left + 4; x < right - 4; x += 8) p.drawEllipse(QRect(x, y, 4, 4));

    if (ph.module) {
        QRect mod(ph.width - 4, 8, moduleWidth - 4, ph.height - 16);
        drawBody(p, mod);
        p.setPen(QColor(40, 42, 48));
        p.drawText(QRect(mod.left(), mod.top() + 6, mod.width(), 14), Qt::AlignCenter, "R900");
        KeyCodes module(0xD0);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 12; ++k)
                drawKey(p, QRect(mod.left() + 10 + c * 58, mod.top() + 28 + k * ((mod.height() - 40) / 12), 36, 16), {},
                        true, keys, QString("R900 Taste %1").arg(c * 12 + k + 1), module.take());
    }
    return img;
}

// Tool-bar images, 16 x 15 each, left to right.
void drawPage(QPainter& p, int x) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(
        QPolygon({QPoint(x + 3, 1), QPoint(x + 9, 1), QPoint(x + 12, 4), QPoint(x + 12, 13), QPoint(x + 3, 13)}));
    p.drawLine(x + 9, 1, x + 9, 4);
    p.drawLine(x + 9, 4, x + 12, 4);
}

void drawFolder(QPainter& p, int x) {
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(240, 200, 60));
    p.drawPolygon(QPolygon({QPoint(x + 1, 3), QPoint(x + 5, 3), QPoint(x + 6, 4), QPoint(x + 13, 4), QPoint(x + 13, 12),
                            QPoint(x + 1, 12)}));
    p.setBrush(QColor(255, 225, 110));
    p.drawPolygon(QPolygon({QPoint(x + 1, 12), QPoint(x + 4, 7), QPoint(x + 15, 7), QPoint(x + 13, 12)}));
}

void drawDisk(QPainter& p, int x) {
    p.setPen(Qt::black);
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(x + 2, 1, 12, 12);
    p.setBrush(Qt::white);
    p.drawRect(x + 4, 1, 8, 5);
    p.setBrush(QColor(180, 180, 180));
    p.drawRect(x + 5, 9, 6, 4);
}

void drawTelephone(QPainter& p, int x, int y) {
    p.setPen(Qt::black);
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(x + 1, y + 5, 9, 5);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(x, y + 2, 11, 2);
}

void drawBook(QPainter& p, int x) {
    p.setPen(Qt::black);
    p.setBrush(QColor(170, 40, 40));
    p.drawRect(x + 1, 2, 9, 11);
    p.setPen(Qt::white);
    p.drawLine(x + 3, 5, x + 8, 5);
    p.drawLine(x + 3, 7, x + 8, 7);
}

// An arrow at the right: down (into the computer) or up (to the telephone).
void drawArrow(QPainter& p, int x, bool down) {
    QColor c = down ? QColor(0, 140, 0) : QColor(200, 40, 0);
    p.setPen(c);
    p.setBrush(c);
    p.drawRect(x + 12, down ? 1 : 7, 1, 6);
    if (down)
        p.drawPolygon(QPolygon({QPoint(x + 10, 8), QPoint(x + 15, 8), QPoint(x + 12, 12)}));
    else
        p.drawPolygon(QPolygon({QPoint(x + 10, 6), QPoint(x + 15, 6), QPoint(x + 12, 2)}));
}

void drawPrinter(QPainter& p, int x) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(x + 4, 1, 7, 5);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(x + 1, 6, 13, 5);
    p.setBrush(Qt::white);
    p.drawRect(x + 4, 10, 7, 3);
}

void drawLetter(QPainter& p, int x, const char* text, QColor c) {
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(x + 1, 0, 13, 13);
    QFont f("DejaVu Sans");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(x + 1, 0, 14, 14), Qt::AlignCenter, text);
}

QImage drawToolBar() {
    const int count = 10;
    QImage img(16 * count, 15, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawPage(p, 0);
    drawFolder(p, 16);
    drawDisk(p, 32);
    drawTelephone(p, 48, 3);
    drawArrow(p, 48, true);
    drawTelephone(p, 64, 3);
    drawArrow(p, 64, false);
    drawBook(p, 80);
    drawArrow(p, 80, true);
    drawBook(p, 96);
    drawArrow(p, 96, false);
    drawPrinter(p, 112);
    drawLetter(p, 128, "i", QColor(0, 70, 180));
    drawLetter(p, 144, "?", QColor(0, 70, 180));
    return img;
}

QImage drawIcon() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 40, 70));
    p.setBrush(QColor(60, 90, 160));
    p.drawRoundedRect(QRectF(4, 13, 24, 16), 3, 3);
    QPainterPath handset;
    handset.addRoundedRect(QRectF(2, 5, 28, 6), 3, 3);
    p.drawPath(handset);
    p.setBrush(QColor(230, 230, 236));
    for (int i = 0; i < 9; ++i) p.drawRect(QRectF(9 + (i % 3) * 5, 16 + (i / 3) * 4, 3, 2.5));
    return img;
}

void putInt32(uint8_t* at, int32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The key map: section "PhoneKeys", one 68-byte entry "Key %X" per key code
// (name, code, a spare byte, the hit rectangle as four little-endian integers).
bool saveKeyMap(const std::vector<DrawnKey>& keys, const QString& path) {
    QFile::remove(path);
    plat::ProfileFile map;
    map.load(path.toStdString());
    for (const DrawnKey& k : keys) {
        uint8_t entry[68] = {};
        std::string name = plat::qStringToCp1252(k.name);
        std::memcpy(entry, name.data(), std::min<size_t>(name.size(), 49));
        entry[50] = uint8_t(k.code);
        putInt32(entry + 52, k.rect.left());
        putInt32(entry + 56, k.rect.top());
        putInt32(entry + 60, k.rect.left() + k.rect.width());
        putInt32(entry + 64, k.rect.top() + k.rect.height());
        map.setStruct("PhoneKeys", "Key " + QString::number(k.code, 16).toUpper().toStdString(), entry, sizeof entry);
    }
    if (!map.save()) {
        std::fprintf(stderr, "DrawPictures: cannot write %s: %s\n", qPrintable(path), map.errorText().c_str());
        return false;
    }
    return true;
}

bool save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "DrawPictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: DrawPictures <edition bitmaps> <macro-editor bitmaps> <key maps>\n");
        return 2;
    }
    QString edition = QString::fromLocal8Bit(argv[1]);
    QString macro = QString::fromLocal8Bit(argv[2]);
    QString maps = QString::fromLocal8Bit(argv[3]);
    for (const QString& dir : {edition, macro, maps}) QDir().mkpath(dir);
    bool ok = save(drawToolBar(), edition + "/110.png") && save(drawIcon(), edition + "/icon_110.png");
    struct Picture {
        int id;
        const char* model;
        const char* map;
        Phone phone;
    };
    const Picture pictures[] = {
        {129, "KV600", "KV600.map", {250, 380, 1, 7, 2, false}},
        {105, "KV600", "KV600R900.map", {250, 380, 1, 7, 2, true}},
        {131, "KV610/KV620", "KV620.map", {300, 380, 2, 7, 3, false}},
        {130, "KV610/KV620", "KV620R900.map", {300, 380, 2, 7, 3, true}},
        {135, "KV605", "KV605.map", {300, 380, 2, 10, 3, false}},
    };
    for (const auto& pic : pictures) {
        std::vector<DrawnKey> keys;
        ok = ok && save(drawPhone(pic.phone, pic.model, keys), QString("%1/%2.png").arg(macro).arg(pic.id)) &&
             saveKeyMap(keys, maps + "/" + pic.map);
    }
    return ok ? 0 : 1;
}
