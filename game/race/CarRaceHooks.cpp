/*
 * Answers questions about the game around the cars, trying a replaceable hook first where one
 * exists and a built-in source second. The hooks are tested on every call, so one set or cleared
 * through GetCarRaceHooks counts from the next question on. The built-in answers look up the game,
 * state stack, race, script manager or scene each time and check for null, so they also work
 * before those objects exist.
 */
#include "race/CarRaceHooks.h"

#include "race/GS_Race.h"

#include "race/DrivingModel.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"

#include "core/Game.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "track/Scene.h"

namespace {

CarRaceHooks g_hooks;

} // namespace

CarRaceHooks& GetCarRaceHooks() { return g_hooks; }

namespace carenv {

int StateId() {
    if (g_hooks.stateId) return g_hooks.stateId();
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : 0;
}

int RaceKind() {
    // Goes through StateId, so a stateId hook decides the race kind as well; an id without a row
    // counts as 0.
    const StateInfo* row = GetStateInfo(StateId());
    return row ? row->raceKind : 0;
}

bool StatePaused() {
    if (g_hooks.statePaused) return g_hooks.statePaused();
    Game* game = Game::GetInstance();
    GS_Race* race = GS_Race::FindInstance();
    // The race must also be the current state: a paused race with another state in front of it
    // answers false.
    return game && race && game->GetCurrentState() == race && race->m_bPaused;
}

int LapCount() {
    if (g_hooks.lapCount) return g_hooks.lapCount();
    Game* game = Game::GetInstance();
    // Three laps when there is neither a hook nor a game.
    return game ? game->m_nLapCount : 3;
}

bool NetworkGame() { return g_hooks.networkGame ? g_hooks.networkGame() : DrivingModel::IsNetworkGame(); }

// Unlike NetworkGame this has no built-in source, so without a hook no device counts as host, even
// in a network game.
bool NetworkHost() { return g_hooks.networkHost ? g_hooks.networkHost() : false; }

uint32_t HeldKeys() {
    if (g_hooks.heldKeys) return g_hooks.heldKeys();
    Game* game = Game::GetInstance();
    return game ? game->GetWord(KeyState::Held, 0) : 0u;
}

bool HudAccelerate() {
    Game* game = Game::GetInstance();
    return game && game->m_bHudAccelerate;
}

bool GyroscopeSteering() {
    Game* game = Game::GetInstance();
    return game && game->m_bGyroscopeSteering;
}

int Orientation() {
    if (g_hooks.orientation) return g_hooks.orientation();
    Game* game = Game::GetInstance();
    return game ? game->m_nOrientation : 0;
}

bool ExternalDisplay() { return g_hooks.externalDisplay ? g_hooks.externalDisplay() : false; }

int ControlType() { return g_hooks.controlType ? g_hooks.controlType() : 0; }

void SetControlType(int type) {
    // Without this hook the type is dropped, and ControlType goes on answering from its own hook
    // or 0.
    if (g_hooks.setControlType) g_hooks.setControlType(type);
}

double OptionNumber(const char* name) {
    if (g_hooks.optionNumber) return g_hooks.optionNumber(name);
    const FlashDataBase* flash = FlashDataBase::FindInstance();
    const int index = FlashDataBase::FindVariable(name);
    // The index is checked before the read, so a name that yields a negative index reads as 0.
    return flash && index >= 0 ? flash->GetNumber(index) : 0.0;
}

void PlayRandomVariant(int soundId) {
    if (g_hooks.playRandomVariant) g_hooks.playRandomVariant(soundId);
}

void StopSound(int soundId, int fadeMs) {
    if (g_hooks.stopSound) g_hooks.stopSound(soundId, fadeMs);
}

bool ShortcutOpen(const char* name) {
    if (g_hooks.shortcutOpen) return g_hooks.shortcutOpen(name);
    const ScriptManager* scripts = ScriptManager::FindInstance();
    return scripts && scripts->IsShortcutOpen(name);
}

bool LocalCarDroveLine(int line) {
    if (g_hooks.localCarDroveLine) return g_hooks.localCarDroveLine(line);
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    const RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
    // Race car 0 stands for the local player. The range test comes before the array read, so a
    // line of -1 or one past the flags answers false.
    return car && line >= 0 && line < RaceCar::kNavLineFlags && car->m_navLineUsed[line];
}

} // namespace carenv
