/*
 * Keeps one shared default seed and folds 64-bit seeds so that they fit it.
 */
#include "ps/ParticleRandom.h"

namespace zorvik::ps {

namespace {
s32 g_defaultSeed = kDefaultRandomSeed;
}

s32 normaliseRandomSeed(s64 seed) {
    s64 folded = seed % kRandomModulus;
    // The % result takes the seed's sign, so negative ones are lifted by one modulus.
    if (folded < 0) folded += kRandomModulus;
    return folded == 0 ? kDefaultRandomSeed : static_cast<s32>(folded);
}

void setDefaultRandomSeed(s64 seed) { g_defaultSeed = normaliseRandomSeed(seed); }

s32 getDefaultRandomSeed() { return g_defaultSeed; }

} // namespace zorvik::ps
