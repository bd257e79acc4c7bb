// Message boxes, the error beep and the file dialogs as one replaceable service:
// the programs call the free functions below, which go to the installed
// service (the real one by default); a test installs a ScriptedServices and
// reads what was shown. User-interface thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace plat::ui {

// Message box styles and answers, with the values the programs know them by.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_TYPEMASK = 0x0F,
    MB_ICONMASK = 0xF0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// A file dialog's question: open or save, default extension ("txt"), initial
// file name, filter text as the string tables hold it ("Text (*.txt)|*.txt||").
struct FileDialogRequest {
    bool open = true;
    std::string defaultExt;
    std::string fileName;
    std::string filter;
    bool overwritePrompt = false;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    // Texts in code page 1252; returns the answer (IDOK, IDYES, ...).
    virtual int messageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) = 0;
    virtual void messageBeep(unsigned type) = 0;
    // True with the chosen path (code page 1252) when the user chose one.
    virtual bool fileDialog(QWidget* owner, const FileDialogRequest& request, std::string& path) = 0;
};

// The service in use; never null. Installing null puts the real one back.
UiServices& services();
void setServices(UiServices* services);

// The program's calls. An empty caption takes the owner's window title, else
// the application's name.
int MessageBox(QWidget* owner, const std::string& text, const std::string& caption = {}, unsigned type = MB_OK);
// The text of string id of the current resource source.
int MessageBoxId(QWidget* owner, unsigned stringId, unsigned type = MB_OK, const std::string& caption = {});
void MessageBeep(unsigned type = MB_OK);
bool FileDialog(QWidget* owner, const FileDialogRequest& request, std::string& path);

// The filter text "Name (*.a)|*.a|Other|*.b||" as Qt's name filters.
std::vector<std::string> fileDialogFilters(const std::string& filter);

// Records every message box, beep and file dialog and answers from queues;
// without a queued answer a message box answers its first button (IDOK,
// IDYES, IDRETRY) and a file dialog is cancelled.
class ScriptedServices : public UiServices {
public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned type = 0;
        int answer = 0;
    };
    // Installs itself for its lifetime.
    ScriptedServices();
    ~ScriptedServices() override;

    int messageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) override;
    void messageBeep(unsigned type) override;
    bool fileDialog(QWidget* owner, const FileDialogRequest& request, std::string& path) override;

    std::deque<int> answers;            // next message box answers
    std::deque<std::string> filePaths;  // next file dialog choices ("" cancels)
    std::vector<Shown> shown;
    std::vector<unsigned> beeps;
    std::vector<FileDialogRequest> fileDialogs;

private:
    UiServices* previous_;
};

}  // namespace plat::ui
