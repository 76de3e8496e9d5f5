/*
 * Steps two separate 32-bit seed words, one for the race and one for the effects, through two
 * shared step functions that change the word they are given in place; the same seed and order of
 * calls repeat the same values.
 */
#include "race/RaceCarRandom.h"

namespace {
uint32_t g_seed = 0;
uint32_t g_effectSeed = 0;

uint32_t first(uint32_t& seed) {
    seed = seed * 0x17385CA9u + 0x47502932u;
    return seed >> 16;
}

uint32_t second(uint32_t& seed) {
    seed = seed * 0x19660Du + 0x3C6EF35Fu;
    return seed >> 16;
}
} // namespace

void RaceCarRandom::SetSeed(uint32_t seed) { g_seed = seed; }

uint32_t RaceCarRandom::GetSeed() { return g_seed; }

uint32_t RaceCarRandom::Draw() { return first(g_seed); }

uint32_t RaceCarRandom::DrawSecond() { return second(g_seed); }

void RaceCarRandom::SetEffectSeed(uint32_t seed) { g_effectSeed = seed; }

uint32_t RaceCarRandom::EffectDraw() { return first(g_effectSeed); }

uint32_t RaceCarRandom::EffectDrawSecond() { return second(g_effectSeed); }
