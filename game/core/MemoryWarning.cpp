#include "core/MemoryWarning.h"

#include "core/Game.h"

#include "IDevice.h"
#include "os.h"
#include "video/IVideoDriver.h"

namespace {
int32_t s_resets = 0;
}

void NoteMemoryWarning(Game* game) {
    if (!game) return;
    ++game->m_nPendingDriverReset;
    zorvik::os::Log::write("Game: memory warning", 1);
}

void ResetDriverCachesIfWarned(Game& game) {
    if (game.m_nPendingDriverReset < 0) return;
    zorvik::IDevice* device = game.m_pDevice;
    if (zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) {
        // The driver's cached state is thrown away by setting all of it on the API again.
        driver->restoreState();
        ++s_resets;
    }
    game.m_nPendingDriverReset = -1;
}

int32_t GetDriverCacheResetCount() { return s_resets; }
