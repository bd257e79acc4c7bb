/*
 * Holds one process-wide flag, false until SetPhoneBookBuild changes it.
 */
#include "CData_Edition.h"

namespace {
bool g_phoneBookBuild = false;
}

void SetPhoneBookBuild(bool phoneBookBuild) {
    g_phoneBookBuild = phoneBookBuild;
}
bool IsPhoneBookBuild() {
    return g_phoneBookBuild;
}
