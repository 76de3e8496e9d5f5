#include "ps/ParticleChannel.h"

#include "collada/AnimationChannel.h"

#include <cmath>

namespace zorvik::ps {

namespace {

u32 truncateToMs(f32 v) {
    if (!(v > 0.f)) return 0; // also NaN
    if (v >= 4294967040.f) return 0xFFFFFFFFu;
    return static_cast<u32>(v);
}

struct SSamplePoint {
    u32 TimeMs;
    u32 KeyHint;
};

SSamplePoint samplePoint(const collada::SAnimationChannel& channel, f32 t) {
    const f32 duration = static_cast<f32>(collada::getChannelDuration(channel));
    return {truncateToMs(duration * t), truncateToMs(t * 1000.f / 33.333332f)};
}

} // namespace

u32 sampleTrack(const collada::SAnimationChannel& channel, f32 t, f32* out) {
    for (u32 i = 0; i < collada::kMaxChannelComponents; ++i) out[i] = 0.f;
    SSamplePoint at = samplePoint(channel, t);
    return collada::sampleChannel(channel, at.TimeMs, out, at.KeyHint, true);
}

f32 sampleScaleOverLife(const collada::SAnimationChannel* channel, f32 age, f32 life) {
    if (!channel) return 0.f;
    f32 v[collada::kMaxChannelComponents];
    sampleTrack(*channel, age / life, v);
    return v[0];
}

core::vector3df sampleVectorOverLife(const collada::SAnimationChannel& channel, f32 age, f32 life) {
    f32 v[collada::kMaxChannelComponents];
    if (sampleTrack(channel, age / life, v) == 1) return core::vector3df(v[0]);
    return {v[0], v[1], v[2]};
}

u32 sampleColor(const collada::SAnimationChannel& channel, f32 t) {
    SSamplePoint at = samplePoint(channel, t);
    return collada::sampleChannelColor(channel, at.TimeMs, at.KeyHint, true).toRGBA();
}

} // namespace zorvik::ps
