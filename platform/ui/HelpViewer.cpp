/*
 * Shows a local HTML file in a single reusable help window. ShowHelp checks that the file exists,
 * then creates the window or reuses the open one, shows it, and only then loads the page and
 * scrolls to the topic. Both globals empty themselves when the window is destroyed, which is how
 * the next call knows to build a new one.
 */
#include "HelpViewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "Cp1252.h"
#include "Library.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace plat::ui {

namespace {

QPointer<QWidget> g_window;
QPointer<QTextBrowser> g_browser;

}  // namespace

std::string helpFilePath(const std::string& file) {
    return programDirectory() + "/help/" + file;
}

QTextBrowser* helpBrowser() {
    return g_browser.data();
}

bool ShowHelp(QWidget* owner, const std::string& file, const std::string& topic) {
    const std::string path = helpFilePath(file);
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        MessageBox(owner, Utf8ToCp1252("Die Hilfe ist nicht da: " + path + " fehlt."), {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A child of the owner's window, so that a modal dialog leaves it usable.
    QWidget* parent = owner ? owner->window() : nullptr;
    // A window under another parent is rebuilt, not moved. Deleting it also destroys the browser,
    // its child, and clears both pointers, so the next test creates them afresh.
    if (g_window && g_window->parentWidget() != parent) delete g_window.data();
    if (!g_window) {
        g_window = new QWidget(parent, Qt::Window);
        // Closing destroys the window instead of hiding it, so helpBrowser() returns null
        // afterwards.
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        const QString app = QApplication::applicationName();
        g_window->setWindowTitle(app.isEmpty() ? QStringLiteral("Hilfe") : app + QStringLiteral(" - Hilfe"));
        auto* layout = new QVBoxLayout(g_window);
        layout->setContentsMargins(0, 0, 0, 0);
        g_browser = new QTextBrowser(g_window);
        g_browser->setOpenExternalLinks(false);
        layout->addWidget(g_browser);
        g_window->resize(560, 480);
    }
    // Shown and laid out first, so that the topic is scrolled to in the window's own width.
    g_window->show();
    g_window->layout()->activate();
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (!topic.empty()) url.setFragment(QString::fromStdString(topic));
    g_browser->setSource(url);
    if (!topic.empty()) g_browser->scrollToAnchor(QString::fromStdString(topic));
    g_window->raise();
    g_window->activateWindow();
    return true;
}

}  // namespace plat::ui
