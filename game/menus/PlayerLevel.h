// The player's level, 1 to 60, from the points the network manager keeps, and the points total
// of a number of level steps. Both walk one table of step increments.
#pragma once

#include <cstdint>

constexpr int kLevelStepCount = 60;
// Entry 0 is not used.
extern const int32_t kLevelStepTable[kLevelStepCount];

int32_t ComputePlayerLevel(int32_t points);
int32_t ComputeLevelPoints(int32_t steps);
