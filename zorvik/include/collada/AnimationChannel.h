// Sampling of scene-file animation channels: the value of a channel at a time, from its keys by
// the channel's interpolation (step, linear per component, or quaternion slerp).
#pragma once

#include "collada/SSceneDocument.h"
#include "video/SColor.h"

namespace zorvik::collada {

// Most values a channel key holds (a matrix).
inline constexpr u32 kMaxChannelComponents = 16;

// Writes the channel's value at timeMs into out (Components floats; out holds at least
// kMaxChannelComponents). Before the first key the first key's value, after the last the last's.
// keyHint: in/out index of the key at or before the time, a starting point for the search (any
// value is safe). interpolate false: the key at or before the time, as step. Returns the number
// of values written (0 for a channel without keys).
u32 sampleChannel(const SAnimationChannel& channel, u32 timeMs, f32* out, u32& keyHint, bool interpolate = true);

// A colour channel's value as a 32-bit colour (components in 0..1, clamped; alpha 1 when the
// channel has three).
video::SColor sampleChannelColor(const SAnimationChannel& channel, u32 timeMs, u32& keyHint, bool interpolate = true);

// Time of the channel's last key in ms (0 without keys).
u32 getChannelDuration(const SAnimationChannel& channel);

// Values a channel of the target type carries; 0 when the type takes any count (104).
u32 getAnimationTargetComponents(u32 type);

} // namespace zorvik::collada
