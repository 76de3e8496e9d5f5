#include "profile/PlayerRaceValues.h"

#include "app/Game.h"
#include "race/RaceCar.h"
#include "track/Scene.h"

#include <utility>

namespace {

PlayerRaceValuesSource& source() {
    static PlayerRaceValuesSource s;
    return s;
}

// The race car keeps its takedowns and its collected amount; its drift distance and its times
// wrecked come with the race state and read 0 until then.
PlayerRaceValues ReadRaceCarZero() {
    PlayerRaceValues values;
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
    if (!car) return values;
    values.m_takedowns = car->m_takedownCount;
    values.m_collectedAmount = car->m_collectedAmount;
    return values;
}

} // namespace

void SetPlayerRaceValuesSource(PlayerRaceValuesSource s) { source() = std::move(s); }

PlayerRaceValues GetPlayerRaceValues() { return source() ? source()() : ReadRaceCarZero(); }
