/*
 * Sends message boxes, beeps and file dialogs through the one pointer g_services, which leads to
 * Qt's own dialogs or to a ScriptedServices. MessageBox settles the caption before it calls the
 * service, so a scripted run records the title a user would have seen. Texts stay in code page
 * 1252 up to the real service, which converts them for Qt and turns the chosen path back. A
 * ScriptedServices remembers the service it replaced, so nested ones must end in the reverse order
 * of their construction.
 */
#include "UiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ResourceLibrary.h"
#include "TextCodec.h"

namespace plat::ui {

namespace {

class RealServices : public UiServices {
public:
    // The low four bits of type choose the buttons and the next four the icon: 0x34 gives Ja and
    // Nein with the warning icon.
    int messageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) override {
        QMessageBox box(owner);
        box.setText(cp1252ToQString(text));
        box.setWindowTitle(cp1252ToQString(caption));
        // The masked value is compared whole because MB_ICONEXCLAMATION (0x30) holds the bits of
        // both MB_ICONHAND and MB_ICONQUESTION.
        switch (type & MB_ICONMASK) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONASTERISK:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        struct Button {
            const char* text;
            int answer;
            QMessageBox::ButtonRole role;
        };
        std::vector<Button> buttons;
        switch (type & MB_TYPEMASK) {
            case MB_OKCANCEL:
                buttons = {{"OK", IDOK, QMessageBox::AcceptRole}, {"Abbrechen", IDCANCEL, QMessageBox::RejectRole}};
                break;
            case MB_YESNOCANCEL:
                buttons = {{"&Ja", IDYES, QMessageBox::YesRole},
                           {"&Nein", IDNO, QMessageBox::NoRole},
                           {"Abbrechen", IDCANCEL, QMessageBox::RejectRole}};
                break;
            case MB_YESNO:
                buttons = {{"&Ja", IDYES, QMessageBox::YesRole}, {"&Nein", IDNO, QMessageBox::NoRole}};
                break;
            case MB_RETRYCANCEL:
                buttons = {{"&Wiederholen", IDRETRY, QMessageBox::AcceptRole},
                           {"Abbrechen", IDCANCEL, QMessageBox::RejectRole}};
                break;
            // Types without a case of their own get an OK button too, so the list of buttons is
            // not empty and made.front() below is valid.
            default:
                buttons = {{"OK", IDOK, QMessageBox::AcceptRole}};
                break;
        }
        // Pairs each created button with its answer, since the click is found again by the
        // button's address and not by the result of exec().
        std::vector<std::pair<QAbstractButton*, int>> made;
        for (const Button& b : buttons) made.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.answer);
        box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
        // Escape answers Cancel where there is one, else the only button.
        int escape = (type & MB_TYPEMASK) == MB_YESNO ? -1 : int(made.size()) - 1;
        // The cancelling button stands last in its list: for MB_OKCANCEL the index is 2 - 1 = 1. A
        // Yes/No box has no Cancel, so no escape button is named for it.
        if (escape >= 0) box.setEscapeButton(made[size_t(escape)].first);
        box.exec();
        for (auto& [button, answer] : made)
            if (box.clickedButton() == button) return answer;
        // Reached when the box closed without one of the listed buttons being recorded as clicked.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }

    void messageBeep(unsigned) override { QApplication::beep(); }

    bool fileDialog(QWidget* owner, const FileDialogRequest& request, std::string& path) override {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(cp1252ToQString(request.defaultExt));
        // Qt asks before overwriting by default, so the option is needed only to turn the question
        // off.
        if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (const std::string& f : fileDialogFilters(request.filter)) filters << cp1252ToQString(f);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!request.fileName.empty()) dialog.selectFile(cp1252ToQString(request.fileName));
        // A cancelled dialog leaves before path is written, so the caller's string keeps its
        // value.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = qStringToCp1252(dialog.selectedFiles().front());
        return true;
    }
};

RealServices g_real;
UiServices* g_services = &g_real;

}  // namespace

UiServices& services() {
    return *g_services;
}

// The service is not owned: it must live until another one is installed.
void setServices(UiServices* s) {
    g_services = s ? s : &g_real;
}

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) {
    std::string title = caption;
    // window() climbs to the top-level widget, so a control given as owner yields the title of its
    // dialog.
    if (title.empty() && owner) title = qStringToCp1252(owner->window()->windowTitle());
    if (title.empty()) title = qStringToCp1252(QApplication::applicationName());
    return services().messageBox(owner, text, title, type);
}

int MessageBoxId(QWidget* owner, unsigned stringId, unsigned type, const std::string& caption) {
    return MessageBox(owner, loadResString(stringId), caption, type);
}

void MessageBeep(unsigned type) {
    services().messageBeep(type);
}

bool FileDialog(QWidget* owner, const FileDialogRequest& request, std::string& path) {
    return services().fileDialog(owner, request, path);
}

std::vector<std::string> fileDialogFilters(const std::string& filter) {
    // Pairs of display name and pattern list, separated by '|'.
    std::vector<std::string> parts;
    size_t pos = 0;
    // "Text (*.txt)|*.txt||" splits into the name, the pattern and one empty part. An empty filter
    // gives no parts and so no name filters.
    while (pos < filter.size()) {
        size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<std::string> out;
    // Steps by pairs; a last part without a partner is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        // Qt separates patterns by spaces: "Name" with "*.a;*.b" becomes "Name (*.a *.b)". A name
        // that already has a parenthesis is passed on unchanged.
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        // Qt reads the patterns from the parentheses of the name.
        out.push_back(parts[i].find('(') != std::string::npos ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return out;
}

// previous_ is read in the initialiser, before the body replaces the installed service.
ScriptedServices::ScriptedServices() : previous_(&services()) {
    setServices(this);
}

ScriptedServices::~ScriptedServices() {
    setServices(previous_ == this ? nullptr : previous_);
}

int ScriptedServices::messageBox(QWidget*, const std::string& text, const std::string& caption, unsigned type) {
    int answer;
    // A queued answer is returned as it is, without a check that the box has such a button.
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    } else {
        switch (type & MB_TYPEMASK) {
            case MB_YESNO:
            case MB_YESNOCANCEL:
                answer = IDYES;
                break;
            case MB_RETRYCANCEL:
                answer = IDRETRY;
                break;
            default:
                answer = IDOK;
                break;
        }
    }
    // Recorded last, so that the entry holds the answer as well.
    shown.push_back({text, caption, type, answer});
    return answer;
}

void ScriptedServices::messageBeep(unsigned type) {
    beeps.push_back(type);
}

bool ScriptedServices::fileDialog(QWidget*, const FileDialogRequest& request, std::string& path) {
    // The request is recorded before the outcome is known, so cancelled dialogs appear in the list
    // too.
    fileDialogs.push_back(request);
    if (filePaths.empty()) return false;
    std::string next = filePaths.front();
    filePaths.pop_front();
    if (next.empty()) return false;
    path = next;
    return true;
}

}  // namespace plat::ui
