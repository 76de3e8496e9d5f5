// The race car generator: one seed word for the whole process, advanced by two draw forms. The
// cars' side-route choices, gearbox shift points, paint choices and effects draw from it; a race
// sets the seed at its start so that it can be replayed.
#pragma once

#include <cstdint>

class RaceCarRandom {
public:
    static void SetSeed(uint32_t seed);
    static uint32_t GetSeed();
    // seed = seed x 0x17385CA9 + 0x47502932 (32-bit wrap); yields seed >> 16 (0 to 65535).
    static uint32_t Draw();
    // seed = seed x 0x19660D + 0x3C6EF35F (32-bit wrap); yields seed >> 16 (0 to 65535).
    static uint32_t DrawSecond();

    // The effects' own seed word, advanced by the same two forms: what is drawn on screen never
    // moves the race's draws (side routes, gear shifts), so a race replays the same whatever it shows.
    static void SetEffectSeed(uint32_t seed);
    static uint32_t EffectDraw();
    static uint32_t EffectDrawSecond();
};
