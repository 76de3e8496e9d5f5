#include "net/NetServices.h"

#include "net/CBluetoothSession.h"
#include "net/CLobbySlotManager.h"
#include "net/CNetMessageManager.h"

void NetInstallSessionServices() {
    CNetMessageManager::Install();
    CLobbySlotManager::Install();
    CBluetoothSession::Install();
}
