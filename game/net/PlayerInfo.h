// The record of one player of a network race, as the network manager keeps it and the race code
// reads it (the car it drives, its racer and start slots, its paint and decal choice, whether it
// has finished).
#pragma once

#include <cstdint>

struct PlayerInfo {
    int32_t playerId = 0;
    // Up to 15 characters and a terminating zero; a name filling all 16 has no terminator.
    char name[16] = {};
    int32_t carId = -1;
    int32_t racerSlot = -1;
    int32_t startSlot = -1;
    // Paint colours, 0xRRGGBB.
    int32_t colours[3] = {};
    int32_t decalIndex = -1;
    bool finished = false;
};
