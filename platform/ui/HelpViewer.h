// The program's own help: HTML files in the folder "help" beside the program,
// shown in one help window per program at a topic (an anchor of the file).
// User-interface thread only.
#pragma once

#include <string>

class QWidget;
class QTextBrowser;

namespace plat::ui {

// Shows file ("K600Cf.html") at topic ("anleitung"; empty: the top) in the
// help window, which stays usable beside owner's window, a modal dialog
// included. False, with a message, when the file is missing.
bool ShowHelp(QWidget* owner, const std::string& file, const std::string& topic);

// The help file's full path beside the program.
std::string helpFilePath(const std::string& file);

// The help window's browser; null while none is open.
QTextBrowser* helpBrowser();

}  // namespace plat::ui
