/*
 * Gives the table and the switches their start values; both lookups test the range before
 * indexing, so a type outside 0 to 9 gives false instead of reading past the table.
 */
#include "race/RaceGlobals.h"

// The two values fill bytes 0 and 1 of each row; the remaining ten bytes are zeroed by the
// initialiser.
RaceTypeRow g_raceTypeTable[kRaceTypeCount] = {
    {{1, 1}}, {{1, 1}}, {{0, 0}}, {{1, 1}}, {{1, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}},
};

bool RaceTypeShowsRankMarkers(int raceType) {
    return raceType >= 0 && raceType < kRaceTypeCount && g_raceTypeTable[raceType].bytes[0] != 0;
}

bool RaceTypeHasPodium(int raceType) {
    return raceType >= 0 && raceType < kRaceTypeCount && g_raceTypeTable[raceType].bytes[1] != 0;
}

bool CarAnimationSwitch = true;
bool HiddenNodeSwitch = true;
bool CarParticleSwitches[2] = {true, true};
float CarParticleFactor = 1.0f;
bool g_bPerCarPauseLook = false;

float g_carSpecularPower = 10.0f;
float g_carContrast = 1.0f;
