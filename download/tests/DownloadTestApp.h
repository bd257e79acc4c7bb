// The Qt application object of the download tests that run an event loop.
#pragma once

#include <QCoreApplication>

namespace dwl_test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "download_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

}  // namespace dwl_test
