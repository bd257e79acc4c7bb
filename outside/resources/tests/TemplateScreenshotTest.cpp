// Renders every template of the bundles offscreen into PNG files below the build
// folder (screenshots/<bundle>/<id>.png), for a person to look at; the files are
// kept as output and not compared. The key dialog is also shown with each of its
// groups in the place the program puts it, the macro editor with each telephone
// picture, and the tool-bar strip enlarged.
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <memory>

#include "TemplateContract.h"
#include "TemplateLoader.h"

namespace {

const QString kOut = QStringLiteral(TVX_SCREENSHOTS);

QImage Render(QWidget* w) {
    w->show();
    QApplication::processEvents();
    QImage img = w->grab().toImage();
    w->hide();
    return img;
}

void Save(const QImage& img, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
}

}  // namespace

TEST_F(BundleTest, EveryTemplateRendersToAPicture) {
    const auto contract = ReadContract();
    for (const char* bundle : {"Volmer", "Kestrum"}) {
        plat::ResourceLibrary res;
        Use(res, BundleFile(bundle));
        for (const auto& t : contract) {
            if (t.bundle != bundle) continue;
            SCOPED_TRACE(t.id);
            auto w = LoadTemplate(t.id);
            if (!w) continue;
            QImage img = Render(w.get());
            EXPECT_EQ(img.size(), w->size());
            Save(img, QString("%1/%2/%3.png").arg(kOut, bundle).arg(t.id));
        }
    }
}

TEST_F(BundleTest, KeyDialogGroupsRenderInTheirPlace) {
    // As the key dialog does it: each group moved beside frame 1720 and shown
    // alone, the dialog sized to the widest group.
    const auto contract = ReadContract();
    const auto& spec = FindTemplate(contract, 1700);
    plat::ResourceLibrary res;
    Use(res, "Volmer_A.dll");
    auto w = LoadTemplate(1700);
    ASSERT_TRUE(w);
    const KeyDialogLayout k = KeyLayout(w.get(), spec);
    const QPoint origin = k.origin;
    w->resize(k.size);
    for (const auto& ids : spec.groups) {
        QPoint anchor = plat::ui::controlById(w.get(), ids.front())->pos();
        for (int id : ids) {
            QWidget* c = plat::ui::controlById(w.get(), id);
            c->move(origin + (c->pos() - anchor));
            c->show();
        }
        // A short number edit of the port editions lies over the combo it replaces.
        Save(Render(w.get()), QString("%1/Volmer/1700-%2-%3.png").arg(kOut).arg(ids.front()).arg(ids.back()));
        for (int id : ids) plat::ui::controlById(w.get(), id)->hide();
    }
}

TEST_F(BundleTest, MacroEditorRendersWithEachPicture) {
    plat::ResourceLibrary res;
    Use(res, "Kestrum.dll");
    auto w = LoadTemplate(101);
    ASSERT_TRUE(w);
    QImage base = Render(w.get());
    for (unsigned id : {105u, 129u, 130u, 131u, 135u}) {
        QImage picture = plat::ui::loadBitmap(id).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull()) << id;
        // Drawn transparently: the key colour shows the dialog behind it.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == qRgb(255, 0, 255)) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        QImage shot = base;
        QPainter p(&shot);
        p.drawImage(0, 0, picture);
        p.end();
        Save(shot, QString("%1/Kestrum/101-%2.png").arg(kOut).arg(id));
    }
}

TEST_F(BundleTest, ToolBarStripRendersEnlarged) {
    plat::ResourceLibrary res;
    Use(res, "Volmer_A.dll");
    QPixmap strip = plat::ui::loadBitmap(110);
    ASSERT_FALSE(strip.isNull());
    QImage big(strip.width() * 4 + 48, std::max(strip.height() * 4, 32), QImage::Format_RGB32);
    big.fill(QColor(240, 240, 240));
    QPainter p(&big);
    p.drawPixmap(QRect(0, 0, strip.width() * 4, strip.height() * 4), strip);
    p.drawPixmap(strip.width() * 4 + 12, 0, plat::ui::loadIcon(110).pixmap(32, 32));
    p.end();
    Save(big, kOut + "/Volmer/toolbar-110.png");
}
