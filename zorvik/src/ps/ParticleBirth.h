// The growth of the particle array by one emission, shared by the birth models of both families.
#pragma once

#include "zorvikTypes.h"

#include <algorithm>

namespace zorvik::ps {

// Appends births new particles (copies of fresh) to particles, the live count capped at
// maxParticles unless it is 0 (a negative cap counts as 1) and at uncapped; a cap below the live
// count cuts the array to the cap and births nothing. Returns the first new particle, or the end
// when none is born.
template <class TArray>
typename TArray::value_type* appendBirths(TArray& particles, s64 births, s32 maxParticles, s64 uncapped,
                                          const typename TArray::value_type& fresh) {
    const s64 count = static_cast<s64>(particles.size());
    s64 target = count + births;
    const s64 cap = maxParticles < 0 ? 1 : maxParticles;
    if (cap != 0 && cap < target) target = cap;
    target = std::min<s64>(target, uncapped);
    if (target <= count) {
        if (target < count) particles.resize(static_cast<size_t>(target));
        return particles.data() + particles.size();
    }
    particles.resize(static_cast<size_t>(target), fresh);
    return particles.data() + count;
}

} // namespace zorvik::ps
