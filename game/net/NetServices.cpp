/*
 * Runs the static Install of the message manager, the lobby slot manager and both session classes,
 * in that order.
 */
#include "net/NetServices.h"

#include "net/CBluetoothSession.h"
#include "net/CLobbySlotManager.h"
#include "net/CNetMessageManager.h"
#include "net/COnlineSession.h"

void NetInstallSessionServices() {
    CNetMessageManager::Install();
    CLobbySlotManager::Install();
    CBluetoothSession::Install();
    COnlineSession::Install();
}
