// The player's race values that the career's goals are measured against: the race values of race
// car 0 of the current scene. Tests and tools give their own values through a source.
#pragma once

#include <cstdint>
#include <functional>

struct PlayerRaceValues {
    float m_driftDistance = 0.f;
    int32_t m_takedowns = 0;
    int32_t m_timesWrecked = 0;
    // The race total of the amounts gathered from scene objects.
    float m_collectedAmount = 0.f;
};

using PlayerRaceValuesSource = std::function<PlayerRaceValues()>;
// An empty source puts the default back.
void SetPlayerRaceValuesSource(PlayerRaceValuesSource source);
// The source's values; without one, race car 0's (all 0 without a scene or a car).
PlayerRaceValues GetPlayerRaceValues();
