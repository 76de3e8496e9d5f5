// Shared values reached from anywhere in the game without holding Game.
#pragma once

#include <cstdint>
#include <string>

class Game;
class RaceCar;

// Divisor of the race's time step (1 normal speed).
extern int32_t sSlowMotionFactor;
// Filled per device model: 3 is the highest level.
extern int32_t g_nMenuDetailLevel;
extern int32_t g_nRaceDetailLevel;

Game* GetGame();
// The delta the last Game::Update was given.
int32_t GetFrameDeltaTime();
int32_t GetSlowMotionFactor();
// Stored unchanged.
void SetSlowMotionFactor(int32_t factor);
// The race car of the split-screen view being drawn (g_nRenderViewIndex); null without a scene.
RaceCar* GetSecondScreenCar();
// The current scene's race car i (null without a scene or past the last), the number of its race
// cars, and that number less the cars out of the race (0 without a track scene).
RaceCar* GetRaceCar(int32_t index);
int32_t GetRaceCarCount();
int32_t GetActiveRaceCarCount();
// In a race: the flag and the race detail level; elsewhere the menu detail level.
bool IsHighDetailLevel(bool flag);

// The application's resource folder; Game::Init appends "data/" to it.
const std::string& GetResourcePath();
void SetResourcePath(const std::string& path);
// Makes the resource path the file system's working directory again.
void RestoreWorkingDirectory();
