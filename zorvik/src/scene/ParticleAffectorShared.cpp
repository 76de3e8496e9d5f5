/*
 * Offers small helpers for particle affectors: elapsed time, random variation, attribute matching,
 * colour blending and saturating float conversion.
 */
#include "ParticleAffectorShared.h"

#include "IAttributes.h"
#include "os.h"

#include <cmath>
#include <cstring>

namespace zorvik::scene {

bool advanceAffectorClock(u32& lastTime, u32 now, f32& seconds) {
    // A recorded time of 0 marks the first call.
    const u32 previous = lastTime;
    lastTime = now;
    if (previous == 0) return false;
    // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 4 is 10, so 0.01
    // seconds.
    seconds = static_cast<f32>(now - previous) / 1000.f;
    return true;
}

f32 drawBirthVariation(f32 variation) {
    if (!(variation > 0.f)) return 0.f;
    const s32 p = truncateToS32(variation * 100.f);
    // A variation of 0.25 gives p = 25, and a remainder of 7 yields 0.07; a p of 0 would make the
    // modulo divide by zero.
    if (p < 1) return 0.f;
    return static_cast<f32>(os::Random::next() % p) / 100.f;
}

s32 countAttributesInOrder(const io::IAttributes* in, s32 start, std::initializer_list<const c8*> names) {
    if (!in) return 0;
    s32 matched = 0;
    for (const c8* name : names) {
        const c8* found = in->getAttributeName(start + matched);
        if (!found || std::strcmp(found, name) != 0) break;
        ++matched;
    }
    return matched;
}

u8 blendColorByte(u8 start, u8 target, f32 weight) {
    const f32 c = static_cast<f32>(start) + (static_cast<f32>(target) - static_cast<f32>(start)) * weight;
    if (c < 0.f) return 0;
    // The negated test also sends NaN to 255, ahead of a cast that could not represent it.
    if (!(c < 255.f)) return 255;
    return static_cast<u8>(c);
}

s32 truncateToS32(f32 value) {
    if (std::isnan(value)) return 0;
    // 2147483648 is the first f32 above the s32 range; -2147483648 is exact.
    if (value >= 2147483648.f) return 2147483647;
    if (value <= -2147483648.f) return -2147483647 - 1;
    return static_cast<s32>(value);
}

u32 truncateToU32(f32 value) {
    // Negative values and NaN both fail the comparison and give 0.
    if (!(value > 0.f)) return 0;
    if (value >= 4294967296.f) return 4294967295u;
    return static_cast<u32>(value);
}

} // namespace zorvik::scene
