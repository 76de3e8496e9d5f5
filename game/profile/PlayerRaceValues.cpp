#include "profile/PlayerRaceValues.h"

#include "core/Game.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/Scene.h"

#include <utility>

namespace {

PlayerRaceValuesSource& source() {
    static PlayerRaceValuesSource s;
    return s;
}

// The race car keeps its takedowns, its drift distance in the race and its collected amount; the
// race state keeps its times wrecked.
PlayerRaceValues ReadRaceCarZero() {
    PlayerRaceValues values;
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
    if (!car) return values;
    values.m_driftDistance = car->m_actionRecordB;
    values.m_takedowns = car->m_takedownCount;
    values.m_collectedAmount = car->m_collectedAmount;
    if (GS_Race* race = GS_Race::FindInstance()) values.m_timesWrecked = race->m_records.m_wrecks;
    return values;
}

} // namespace

void SetPlayerRaceValuesSource(PlayerRaceValuesSource s) { source() = std::move(s); }

PlayerRaceValues GetPlayerRaceValues() { return source() ? source()() : ReadRaceCarZero(); }
