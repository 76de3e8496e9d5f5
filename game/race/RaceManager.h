// The race manager: one per process, made when a race state starts and deleted with the game.
// It holds no race data of its own; its existence marks that a race was set up.
#pragma once

#include "core/Singleton.h"

class RaceManager : public Singleton<RaceManager> {
public:
    RaceManager() = default;
    RaceManager(const RaceManager&) = delete;
    RaceManager& operator=(const RaceManager&) = delete;
};
