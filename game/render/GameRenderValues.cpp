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

DeviceDetailValues DetailValuesForModel(int32_t model, int32_t screenWidth, int32_t screenHeight) {
    DeviceDetailValues d;
    d.oldDevice = model == 0 || model == 1 || model == 5 || model == 6;
    d.highDetailEffects = model >= 11;
    d.roadLightMap = model >= 11;
    d.neonShadow = model >= 11;
    d.meshShadow = model == 2 || model == 3 || (model >= 7 && model <= 13);
    if (model == 0) {
        d.skidTrailSegments = 16;
        d.nitroTrailSegments = 5;
    } else if (model == 1 || model == 5 || model == 6) {
        d.skidTrailSegments = 10;
        d.nitroTrailSegments = 3;
    } else {
        d.skidTrailSegments = 24;
        d.nitroTrailSegments = 6;
    }
    d.smallScreen = screenWidth <= 480 && screenHeight <= 320;
    return d;
}
