// One seed for every random generator of the race world, so a race replays exactly.
#pragma once

#include <cstdint>

// Seeds the track scene, the cameras, the traffic manager and its cars, the race cars, the AI
// drivers and behaviours, the track objects' generators (shortcut triggers, obstacles, jump
// triggers, sound zones) and the particle systems made after the call.
// The traffic manager is seeded only when it exists (the game makes it).
void SeedRaceWorld(uint32_t seed);
