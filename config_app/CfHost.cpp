/*
 * Keeps one global host pointer without owning it, null at start.
 */
#include "CfHost.h"

namespace {
CfHost* g_host = nullptr;
}

CfHost* GetCfHost() {
    return g_host;
}

void SetCfHost(CfHost* host) {
    g_host = host;
}
