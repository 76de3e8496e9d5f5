#include "net/NetServices.h"

#include "net/CLanSession.h"
#include "net/CLobbySlotManager.h"
#include "net/CNetMessageManager.h"

void NetInstallSessionServices() {
    CNetMessageManager::Install();
    CLobbySlotManager::Install();
    CLanSession::Install();
}
