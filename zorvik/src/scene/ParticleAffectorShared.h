// Steps shared by the particle affectors and emitters.
#pragma once

#include "zorvikTypes.h"

#include <initializer_list>

namespace zorvik::io {
class IAttributes;
}

namespace zorvik::scene {

// The clock of the affectors that move by elapsed time: records now in lastTime and gives the
// seconds since the previous call; false on the first call (lastTime still 0), which only
// records the time.
bool advanceAffectorClock(u32& lastTime, u32 now, f32& seconds);

// The variation a particle draws at birth, in percent: 0, or (next random % p) / 100 with
// p = variation × 100 truncated, when p is at least 1.
f32 drawBirthVariation(f32 variation);

// A particle's variation: drawn when it is born now (its start time is now) and kept in stored;
// otherwise the stored value.
inline f32 particleVariation(u32 now, u32 startTime, f32 variation, f32& stored) {
    if (startTime == now) stored = drawBirthVariation(variation);
    return stored;
}

// How many of names, in order, stand at consecutive indices from start; stops at the first
// name that does not match. 0 for a null container.
s32 countAttributesInOrder(const io::IAttributes* in, s32 start, std::initializer_list<const c8*> names);

// One colour byte of a blend (fade-out, emitter start colours): start + (target − start) × weight in f32, negative
// results to 0, 255 and above to 255, others truncated.
u8 blendColorByte(u8 start, u8 target, f32 weight);

// Truncation toward zero, held to the s32 range; NaN gives 0.
s32 truncateToS32(f32 value);

// Truncation toward zero, held to the u32 range; NaN and negatives give 0.
u32 truncateToU32(f32 value);

} // namespace zorvik::scene
