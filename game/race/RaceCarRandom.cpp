#include "race/RaceCarRandom.h"

namespace {
uint32_t g_seed = 0;
}

void RaceCarRandom::SetSeed(uint32_t seed) { g_seed = seed; }

uint32_t RaceCarRandom::GetSeed() { return g_seed; }

uint32_t RaceCarRandom::Draw() {
    g_seed = g_seed * 0x17385CA9u + 0x47502932u;
    return g_seed >> 16;
}

uint32_t RaceCarRandom::DrawSecond() {
    g_seed = g_seed * 0x19660Du + 0x3C6EF35Fu;
    return g_seed >> 16;
}
