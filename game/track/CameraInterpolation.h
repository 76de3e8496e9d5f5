// The blending functions of the cameras (and of the car code): a clamped vector interpolation over
// a parameter range, with a quadratic ease-out form, and the quadratic ease-out of a view-mode
// transition over its duration.
#pragma once

#include "vector3d.h"

// Per component: a before t0 (and whenever t0 and t1 coincide), b after t1, between them the
// straight line or, with easeOut, the parabola through (t0, a), (t1, b) and (2 t1, a).
zorvik::core::vector3df InterpolateVecClamp(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b,
                                            float t0, float t, float t1, bool easeOut);
// The same on one value.
float InterpolateClamp(float a, float b, float t0, float t, float t1, bool easeOut);

// The ease-out of a transition of duration D (ms) after elapsed E (ms): start before it begins
// (and for a zero duration), target after it ends, between them the parabola through (0, start),
// (D, target) and (2D, start).
float EaseTransition(float start, float target, float durationMs, float elapsedMs);
