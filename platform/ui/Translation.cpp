/*
 * Loads Qt's German texts once per application; the translator's object name marks it for later
 * calls.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace plat::ui {

bool installQtTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Owned by the application; a second call finds it installed.
    if (app->findChild<QTranslator*>(QStringLiteral("qtbase_de"), Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_de"));
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deletion also removes the named child from the application, so a later call tries again
        // instead of reporting success.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace plat::ui
