// A module that carries its own trace logger, for the logger's tests.
#include "Trace.h"

extern "C" __attribute__((visibility("default"))) void TVX_MODULE_FN(const char* text) {
    TraceLine(TVX_MODULE_NAME, text);
}
