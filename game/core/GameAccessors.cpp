/*
 * Gives the rest of the game free functions in place of a Game pointer. Lookups go from the game,
 * or from the frame hooks, to the scene or state, and a missing link gives null, 0 or the menu's
 * answer. The resource path is kept here too, and outlives any one Game.
 */
#include "core/GameAccessors.h"

#include "track/TrackScene.h"

#include "core/BaseState.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"

#include "IDevice.h"
#include "IFileSystem.h"

#include <boost/intrusive_ptr.hpp>

#include <cstring>

int32_t sSlowMotionFactor = 1;
int32_t g_nMenuDetailLevel = 0;
int32_t g_nRaceDetailLevel = 0;

namespace {
std::string& resourcePath() {
    static std::string path;
    return path;
}
} // namespace

Game* GetGame() { return Game::GetInstance(); }

int32_t GetFrameDeltaTime() { return g_nFrameDelta; }

int32_t GetSlowMotionFactor() { return sSlowMotionFactor; }

void SetSlowMotionFactor(int32_t factor) { sSlowMotionFactor = factor; }

// Asks the scene of the frame hooks, not the game's own. The split-view loop sets the index and
// leaves it at the last view: 1 after two views.
RaceCar* GetSecondScreenCar() {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    FrameScene* scene = hooks.scene ? hooks.scene() : nullptr;
    return scene ? scene->GetRaceCar(g_nRenderViewIndex) : nullptr;
}

RaceCar* GetRaceCar(int32_t index) {
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetRaceCar(index) : nullptr;
}

// A dynamic_cast of null gives null, so one test covers no game, no scene and a scene of another
// type.
int32_t GetRaceCarCount() {
    Game* game = Game::GetInstance();
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    return scene ? scene->GetRaceCarCount() : 0;
}

int32_t GetActiveRaceCarCount() {
    Game* game = Game::GetInstance();
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    return scene ? scene->GetRacingCarCount() : 0;
}

// The flag counts only in GS_Race: with both levels at 3, false gives false there but true in a
// menu or without a state.
bool IsHighDetailLevel(bool flag) {
    Game* game = Game::GetInstance();
    BaseState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || std::strcmp(state->GetName(), "GS_Race") != 0) return g_nMenuDetailLevel == 3;
    return flag && g_nRaceDetailLevel == 3;
}

const std::string& GetResourcePath() { return resourcePath(); }

void SetResourcePath(const std::string& path) { resourcePath() = path; }

void RestoreWorkingDirectory() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    if (!device) return;
    // Held for the call, so the last release destroys it.
    boost::intrusive_ptr<zorvik::io::IFileSystem> fs(device->getFileSystem());
    if (fs) fs->changeWorkingDirectoryTo(resourcePath().c_str());
}
