// The programs K600Cf and K600Pb: one source, the edition chosen at build time.
#include <QApplication>
#include <string>
#include <vector>

#include "CK600CfApp.h"
#include "Translation.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    plat::ui::installQtTranslation();
    std::vector<std::string> args(argv + 1, argv + argc);
    CK600CfApp app(TVX_PB_EDITION != 0);
    if (!app.InitInstance(args)) return 1;
    const int rc = qapp.exec();
    app.ExitInstance();
    return rc;
}
