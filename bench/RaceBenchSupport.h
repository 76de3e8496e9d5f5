// The race of six on the sample track that the race benchmarks run: the player's car on the
// autopilot, the five others chosen by the game, ninety-nine laps, the world seeded.
#pragma once

#include "core/Game.h"
#include "core/LaunchedRace.h"
#include "race/GS_Race.h"
#include "race/RaceSeeds.h"
#include "track/TrafficManager.h"

#include <cstdint>

namespace benchsupport {

// Asks the game for the race's loading state; the caller runs the frames until the race runs.
inline void StartSampleRace(Game* game, uint32_t seed) {
    TrafficManager::ManageInstance();
    SeedRaceWorld(seed);
    game->SetRaceType(0, -1);
    game->m_nLapCount = 99;
    game->m_nCurrentTrack = 0;
    game->m_carIndices[0] = 0;
    for (int k = 1; k < 6; ++k) game->m_carIndices[k] = -1;
    GetRaceLaunch().autopilot = true;
    game->ChangeState(GS_Race::kStateLoad, true, true);
}

} // namespace benchsupport
