/*
 * Samples keyframed channels at a time in milliseconds and returns the values as raw floats or as
 * a colour. A sample checks the channel, finds the key at or before the time, then copies that key
 * or blends it with the next one. The caller keeps the key hint and passes it back, so playback
 * that moves forward rarely has to search. Key times must be in ascending order.
 */
#include "collada/AnimationChannel.h"

#include <algorithm>
#include <cmath>

namespace zorvik::collada {

namespace {

// The last key at or before t, or 0 when t is before the first.
u32 findKey(const SAnimationChannel& channel, u32 t, u32 hint) {
    const u32 keys = channel.getKeyCount();
    const u32* times = channel.Times.data();
    // A hint out of range or past t, as after a rewind or loop, restarts from the first key.
    if (hint >= keys || times[hint] > t) hint = 0;
    // Usually the next key or the one after: walk a little, then search.
    for (u32 step = 0; step < 4 && hint + 1 < keys && times[hint + 1] <= t; ++step) ++hint;
    if (hint + 1 < keys && times[hint + 1] <= t) {
        // upper_bound gives the first key later than t, so the one before it is wanted. With keys
        // every 100 ms from 0 and t = 750, the walk stops at key 4, the search gives 8 and the
        // result is 7.
        const u32* it = std::upper_bound(times + hint, times + keys, t);
        hint = static_cast<u32>(it - times) - 1;
    }
    return hint;
}

void slerp(const f32* a, const f32* b, f32 s, f32* out) {
    f64 qa[4] = {a[0], a[1], a[2], a[3]}, qb[4] = {b[0], b[1], b[2], b[3]};
    auto normalize = [](f64* q) {
        const f64 len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A zero quaternion stays zero instead of turning into NaN.
        if (len > 0.0)
            for (u32 i = 0; i < 4; ++i) q[i] /= len;
    };
    normalize(qa);
    normalize(qb);
    f64 dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    // Shortest arc.
    if (dot < 0.0) {
        dot = -dot;
        for (f64& c : qb) c = -c;
    }
    f64 wa, wb;
    // Below about 1.8 degrees sinTheta nears zero and the division loses precision, so plain
    // linear weights are used; the final normalize restores unit length.
    if (dot > 0.9995) {
        wa = 1.0 - s;
        wb = s;
    } else {
        const f64 theta = std::acos(dot);
        const f64 sinTheta = std::sin(theta);
        wa = std::sin((1.0 - s) * theta) / sinTheta;
        wb = std::sin(s * theta) / sinTheta;
    }
    f64 q[4];
    for (u32 i = 0; i < 4; ++i) q[i] = wa * qa[i] + wb * qb[i];
    normalize(q);
    for (u32 i = 0; i < 4; ++i) out[i] = static_cast<f32>(q[i]);
}

} // namespace

u32 sampleChannel(const SAnimationChannel& channel, u32 timeMs, f32* out, u32& keyHint, bool interpolate) {
    const u32 keys = channel.getKeyCount();
    const u32 n = channel.Components;
    // On a return of 0, out and keyHint are untouched.
    if (keys == 0 || !out || n == 0 || n > kMaxChannelComponents ||
        channel.Values.size() < static_cast<size_t>(keys) * n)
        return 0;
    const u32 k = findKey(channel, timeMs, keyHint);
    keyHint = k;
    const f32* a = channel.getKeyValues(k);
    if (timeMs <= channel.Times[0] || k + 1 >= keys || !interpolate || channel.Interpolation == EAI_STEP) {
        std::copy(a, a + n, out);
        return n;
    }
    const f32* b = channel.getKeyValues(k + 1);
    const u32 t0 = channel.Times[k], t1 = channel.Times[k + 1];
    // findKey guarantees t0 <= timeMs < t1 here, so the divisor is not zero. Keys at 1000 and 1500
    // with time 1250 give 0.5.
    const f32 s = static_cast<f32>(static_cast<f64>(timeMs - t0) / static_cast<f64>(t1 - t0));
    if (channel.Interpolation == EAI_SLERP && n == 4)
        slerp(a, b, s, out);
    else
        for (u32 i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * s;
    return n;
}

video::SColor sampleChannelColor(const SAnimationChannel& channel, u32 timeMs, u32& keyHint, bool interpolate) {
    // These defaults remain when nothing can be sampled.
    f32 v[kMaxChannelComponents] = {0.f, 0.f, 0.f, 1.f};
    const u32 n = sampleChannel(channel, timeMs, v, keyHint, interpolate);
    if (n < 4) v[3] = 1.f;
    auto byte = [](f32 f) {
        // Clamping first keeps overshooting values inside 0 to 255; 0.5 becomes 128.
        f = std::clamp(f, 0.f, 1.f);
        return static_cast<u32>(f * 255.f + 0.5f);
    };
    return video::SColor(byte(v[0]), byte(v[1]), byte(v[2]), byte(v[3]));
}

u32 getChannelDuration(const SAnimationChannel& channel) { return channel.Times.empty() ? 0 : channel.Times.back(); }

u32 getAnimationTargetComponents(u32 type) {
    switch (type) {
    case EATT_TRANSLATION:
    case EATT_SCALE:
    case EATT_ROOT_TRANSLATION: return 3;
    case EATT_ROTATION:
    case EATT_MATERIAL: return 4;
    case EATT_TRANSLATION_X:
    case EATT_TRANSLATION_Y:
    case EATT_TRANSLATION_Z:
    case EATT_SCALE_X:
    case EATT_SCALE_Y:
    case EATT_SCALE_Z:
    case EATT_VISIBILITY:
    case EATT_NAMED_ENTRY:
    case EATT_ANIMATED_VALUE:
    case EATT_TEXTURE_OFFSET_U:
    case EATT_TEXTURE_OFFSET_V:
    case EATT_TEXTURE_ROTATE:
    case EATT_TEXTURE_SCALE_U:
    case EATT_TEXTURE_SCALE_V: return 1;
    case EATT_MATRIX: return 16;
    default: return 0;
    }
}

} // namespace zorvik::collada
