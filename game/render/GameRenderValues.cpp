/*
 * Keeps one process-wide record, built on first use, whose state name holds at most 31 characters
 * plus terminator.
 */
#include "GameRenderValues.h"

#include <cstring>

void GameRenderValues::SetStateName(const char* name) {
    std::memset(stateName, 0, sizeof stateName);
    if (name) std::strncpy(stateName, name, sizeof stateName - 1);
}

GameRenderValues& GetGameRenderValues() {
    static GameRenderValues values;
    return values;
}
