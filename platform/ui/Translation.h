// Qt's own texts in the user's language: the standard dialogs (open, save,
// print, page set-up) and Qt's message-box buttons read German like the rest
// of the programs. User-interface thread only, after the application object.
#pragma once

namespace plat::ui {

// Loads qtbase_de.qm from Qt's translations folder into the application.
// False, leaving Qt's English, when the file is not there (the Debian
// package qt6-translations-l10n holds it).
bool installQtTranslation();

}  // namespace plat::ui
