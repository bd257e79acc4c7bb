/*
 * Registers two named window messages and keeps their ids in globals; connectionMessageId starts
 * out as a copy of panelMessageId.
 */
#include "ConnectionMessages.h"

#include "Window.h"

uint32_t connectionMessageId = 0;
uint32_t panelMessageId = 0;
uint32_t serviceMessageId = 0;

bool RegisterConnectionMessages() {
    panelMessageId = plat::registerWindowMessage("Connection");
    connectionMessageId = panelMessageId;
    serviceMessageId = plat::registerWindowMessage("Application service notify");
    return panelMessageId != 0 && serviceMessageId != 0;
}
