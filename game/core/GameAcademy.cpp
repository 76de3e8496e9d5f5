/*
 * Builds the table of callbacks through which the academy asks about the running game. Callbacks
 * that need the game look it up at each call rather than capture it, so the table can be made
 * before a game exists; without one they give 0, -1 or null. Showing a car takes another path,
 * through a single stored handler that the setter replaces.
 */
#include "core/GameAcademy.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "game/menus/T_SWFManager.h"
#include "game/race/CarManager.h"
#include "game/track/TrackList.h"

#include <string>
#include <utility>

namespace {

// A function-local static exists from its first use, so a handler can be set at any point of
// start-up.
std::function<void(int32_t)>& ShownCarHandler() {
    static std::function<void(int32_t)> handler;
    return handler;
}

}  // namespace

void SetMainMenuShownCarHandler(std::function<void(int32_t carIndex)> handler) { ShownCarHandler() = std::move(handler); }

AcademyHooks MakeGameAcademyHooks() {
    AcademyHooks hooks;
    // Clamped before the cast: -1 would otherwise wrap to 4294967295 ms.
    hooks.formatRaceTime = [](int32_t ms) {
        char out[32];
        Game::FormatRaceTime(static_cast<uint32_t>(ms < 0 ? 0 : ms), out);
        return std::string(out);
    };
    // The track table is built on first use, and only for a running game.
    hooks.trackCount = [] { return Game::GetInstance() ? TrackList::GetInstance()->GetTrackCount() : 0; };
    hooks.carCount = [] {
        Game* game = Game::GetInstance();
        return game ? static_cast<int32_t>(game->GetCarManager()->GetCarCount()) : 0;
    };
    hooks.carIndexById = [](int32_t id) {
        Game* game = Game::GetInstance();
        return game ? static_cast<int32_t>(game->GetCarManager()->GetCarIndexById(id)) : -1;
    };
    hooks.callMethod = [](int32_t menuId, const char* path, const char* method, const swfplayer::as_value* args,
                          int32_t count) {
        Game* game = Game::GetInstance();
        return game ? game->GetSWFManager()->CallMethod(menuId, path, method, args, count) : 0;
    };
    hooks.currentStateName = []() -> const char* {
        Game* game = Game::GetInstance();
        BaseState* state = game ? game->GetCurrentState() : nullptr;
        return state ? state->GetName() : nullptr;
    };
    hooks.setShownCar = [](int32_t index) {
        // Calling an empty std::function throws, hence the test.
        if (ShownCarHandler()) ShownCarHandler()(index);
    };
    return hooks;
}
