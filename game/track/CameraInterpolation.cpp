#include "track/CameraInterpolation.h"

#include <cmath>

namespace {

constexpr float kMinimalSpan = 0.0001f;

// The parabola through (x0, y0), (x1, y1) and (x2, y0) at x, in Lagrange form; the nodes at x0
// and x1 come out exactly. Nodes that are not distinct leave the straight line from x0 to x1.
float Parabola(float y0, float y1, float x0, float x1, float x2, float x) {
    const float d0 = (x0 - x1) * (x0 - x2);
    const float d1 = (x1 - x0) * (x1 - x2);
    const float d2 = (x2 - x0) * (x2 - x1);
    if (d0 == 0.f || d1 == 0.f || d2 == 0.f) return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    if (x == x0) return y0;
    if (x == x1) return y1;
    return y0 * ((x - x1) * (x - x2)) / d0 + y1 * ((x - x0) * (x - x2)) / d1 + y0 * ((x - x0) * (x - x1)) / d2;
}

} // namespace

float InterpolateClamp(float a, float b, float t0, float t, float t1, bool easeOut) {
    if (t1 == t0 || std::fabs(t1 - t0) < kMinimalSpan || t0 > t) return a;
    if (t > t1) return b;
    if (!easeOut) {
        const float f = (t - t0) / (t1 - t0);
        // From the smaller value upwards.
        return a <= b ? a + (b - a) * f : b + (a - b) * (1.f - f);
    }
    return Parabola(a, b, t0, t1, 2.f * t1, t);
}

zorvik::core::vector3df InterpolateVecClamp(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b,
                                            float t0, float t, float t1, bool easeOut) {
    return {InterpolateClamp(a.X, b.X, t0, t, t1, easeOut), InterpolateClamp(a.Y, b.Y, t0, t, t1, easeOut),
            InterpolateClamp(a.Z, b.Z, t0, t, t1, easeOut)};
}

float EaseTransition(float start, float target, float durationMs, float elapsedMs) {
    if (durationMs == 0.f || std::fabs(durationMs) < kMinimalSpan || elapsedMs < 0.f) return start;
    if (elapsedMs > durationMs) return target;
    return Parabola(start, target, 0.f, durationMs, 2.f * durationMs, elapsedMs);
}
