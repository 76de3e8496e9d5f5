// Process-wide values the race cars read each frame: the race-type table, the animation, hidden-
// node and particle switches, and the tuning of the cars' reflective materials.
#pragma once

#include <cstdint>

// One 12-byte row per race type (0 to 9): byte 0 the rank-marker flag (the race types decided by
// finishing position: 0, 1, 3 and 4), byte 1 the podium flag (0, 1 and 3); the other bytes are 0.
struct RaceTypeRow {
    uint8_t bytes[12];
};
constexpr int kRaceTypeCount = 10;
extern RaceTypeRow g_raceTypeTable[kRaceTypeCount];
// False for a type outside the table.
bool RaceTypeShowsRankMarkers(int raceType);
bool RaceTypeHasPodium(int raceType);

// On by default. The first lets a race car run its effects and nitro flames each frame; while the
// second is on, the visibility pass keeps the engine's skip bit (0x400) set on a hidden car node
// and clears it when the node shows again.
extern bool CarAnimationSwitch;
extern bool HiddenNodeSwitch;
// The particle switches: [0] the local player's car, [1] every other car; and the particle factor.
extern bool CarParticleSwitches[2];
extern float CarParticleFactor;
// The per-car pause switch: each race car's own pause-look flag replaces the scene's (off by
// default).
extern bool g_bPerCarPauseLook;

// The reflective-material tuning every race car pushes to its "Body_Refl" and "Window_Refl"
// materials when it changes.
extern float g_carSpecularPower; // 10.0
extern float g_carContrast;      // 1.0
