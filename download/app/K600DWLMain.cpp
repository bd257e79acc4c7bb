// K600DWL: loads firmware into up to twelve telephones at once.
//   K600DWL [/SERVERMODE] [/CHECKSUM] [/STATISTICS] [/DONTCHECKVERSION] [/DONTCHECKTYPE] ...
#include <QApplication>
#include <string>
#include <vector>

#include "CK600DWLApp.h"
#include "ConnectionMessages.h"
#include "DwlStrings.h"
#include "Translation.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    plat::ui::installQtTranslation();
    QApplication::setApplicationName(QString::fromUtf8(DwlString(128)));
    if (!RegisterConnectionMessages()) return 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    CK600DWLApp app;
    if (!app.InitInstance(args)) return 1;
    return QApplication::exec();
}
