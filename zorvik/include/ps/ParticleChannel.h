// Sampling of animation channels by the particle models: a track runs over a particle's life (or
// its age) and is read at trunc(duration x t) milliseconds with interpolation.
#pragma once

#include "vector3d.h"

namespace zorvik::collada {
struct SAnimationChannel;
}

namespace zorvik::ps {

// Samples the channel at t (a life fraction, or seconds for tracks mapped over the age): the time
// is trunc(duration x t) ms and the key search starts at trunc(t x 1000 / 33.333332). out (16
// floats) starts at zero; returns the number of values written. A t that is not finite or lies
// before 0 samples the start.
u32 sampleTrack(const collada::SAnimationChannel& channel, f32 t, f32* out);

// The track over a particle's life (t = age / life): a factor, or 0 without a track.
f32 sampleScaleOverLife(const collada::SAnimationChannel* channel, f32 age, f32 life);
// A vector over life; a one-value channel scales all three components.
core::vector3df sampleVectorOverLife(const collada::SAnimationChannel& channel, f32 age, f32 life);
// A colour at t, packed with red in the lowest byte.
u32 sampleColor(const collada::SAnimationChannel& channel, f32 t);

} // namespace zorvik::ps
