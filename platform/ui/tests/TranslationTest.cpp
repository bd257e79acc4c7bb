// Qt's standard dialogs read German once the translation is installed.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "Translation.h"
#include "UiFixture.h"

class TranslationTest : public UiTest {};

TEST_F(TranslationTest, TheStandardDialogsReadGerman) {
    ASSERT_TRUE(plat::ui::installQtTranslation());
    EXPECT_TRUE(plat::ui::installQtTranslation());  // once is enough

    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QStringList texts;
    for (QAbstractButton* b : buttons.buttons()) texts << b->text();
    texts.sort();
    EXPECT_EQ(texts.join("|").remove('&').toStdString(), "Abbrechen|Speichern|Öffnen");

    // The open dialog the programs show, as the user reads it.
    plat::ui::FileDialogRequest request;
    request.filter = "Konfiguration (*.Zrn)|*.Zrn||";
    QStringList labels;
    QTimer::singleShot(0, [&labels] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible()) labels << l->text();
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible()) labels << b->text();
        screenshot(dialog, "FileDialog_German");
        dialog->reject();
    });
    plat::ui::setServices(nullptr);
    std::string path;
    EXPECT_FALSE(plat::ui::FileDialog(nullptr, request, path));
    plat::ui::setServices(&ui_);
    EXPECT_TRUE(labels.contains("Datei&name:")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("Abbrechen")) << labels.join("|").toStdString();
}
