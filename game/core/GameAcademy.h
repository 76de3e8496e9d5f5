// The academy component's reach into the game: race times, the track list, the car manager, the
// menu movie manager and the state on top. The main menu state installs the shown-car handler
// while it runs; without one the challenge's car is not shown.
#pragma once

#include "game/net/AcademyLeaderboard.h"

#include <cstdint>
#include <functional>

AcademyHooks MakeGameAcademyHooks();
void SetMainMenuShownCarHandler(std::function<void(int32_t carIndex)> handler);
