// The random generator of the scene-file particle systems: the Park-Miller minimal standard
// generator (multiplier 48271, modulus 2^31 - 1) computed by Schrage's method. A system owns one
// state; its models, emitter domains and force objects all step that state, so a reset to the
// seed replays the same particles.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::ps {

inline constexpr s32 kDefaultRandomSeed = 123456789;
inline constexpr s32 kRandomModulus = 2147483647;

// One step of the generator. The state must lie in 1 .. 2^31 - 2 (normaliseRandomSeed).
inline s32 nextRandomState(s32 state) {
    const s32 hi = state / 44488;
    const s32 lo = state % 44488;
    s32 next = 48271 * lo - 3399 * hi;
    if (next < 0) next += kRandomModulus;
    return next;
}

// Steps the state once and returns the new state / (2^31 - 1), computed in double, as a float.
inline f32 drawRandom(s32& state) {
    state = nextRandomState(state);
    return static_cast<f32>(static_cast<f64>(state) / 2147483647.0);
}

// Folds any value into the generator's range 1 .. 2^31 - 2; values that fold to 0 (which would
// stay 0 for ever) give kDefaultRandomSeed.
s32 normaliseRandomSeed(s64 seed);

// The seed a new system starts with (kDefaultRandomSeed until set). A race sets it from its own
// seed before it builds its scenes, so particle effects depend on the race seed only.
void setDefaultRandomSeed(s64 seed);
s32 getDefaultRandomSeed();

} // namespace zorvik::ps
