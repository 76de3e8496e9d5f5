// The camera blending functions: the clamped vector interpolation (straight and eased), the
// transition ease on single values and per component over a camera's transition.
#include "track/CameraInterpolation.h"
#include "track/SceneCamera.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace camera_interpolation_test {

namespace {

using zorvik::core::vector3df;

// X falls by 40 while Y and Z rise by 60 and 400, so a component that is skipped, swapped or given
// the wrong sign moves the result off the expected point.
const vector3df kA(10.f, -20.f, 300.f);
const vector3df kB(-30.f, 40.f, 700.f);

// The label goes into the failure message because all table rows share one call site, and the line
// number alone would not tell which row failed.
void expectNear(const vector3df& actual, const vector3df& expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f) << what;
}

} // namespace

// The eased rows that start at time 0 follow 1 - (1 - s)^2, where s is the elapsed share: 300 of
// 1500 gives s = 0.2 and a result of 0.36. A span that is zero or tiny yields a, even when t lies
// beyond t1.
TEST(CameraInterpolation, ClampedVectorInterpolationCases) {
    // f: the expected share of b - a.
    struct Case {
        const char* what;
        float t0, t, t1;
        bool easeOut;
        float f;
    } cases[] = {
        {"t at t0 gives a", 100.f, 100.f, 300.f, false, 0.f},
        {"t at t1 gives b", 100.f, 300.f, 300.f, false, 1.f},
        {"eased, t at t0 gives a", 100.f, 100.f, 300.f, true, 0.f},
        {"eased, t at t1 gives b", 100.f, 300.f, 300.f, true, 1.f},
        {"before t0 gives a", 100.f, 50.f, 300.f, true, 0.f},
        {"after t1 gives b", 100.f, 900.f, 300.f, false, 1.f},
        {"t0 = t1 always gives a", 200.f, 500.f, 200.f, false, 0.f},
        {"t0 = t1, t at both, gives a", 200.f, 200.f, 200.f, true, 0.f},
        {"a span below 0.0001 gives a", 200.f, 200.00005f, 200.00006f, false, 0.f},
        {"linear at a quarter", 100.f, 150.f, 300.f, false, 0.25f},
        {"ease-out 750 of 1500", 0.f, 750.f, 1500.f, true, 0.75f},
        {"ease-out a fifth of the way", 0.f, 300.f, 1500.f, true, 1.f - 0.8f * 0.8f},
        {"nodes that coincide (t1 = 0) ease as a straight line", -100.f, -50.f, 0.f, true, 0.5f},
    };
    for (const Case& c : cases) {
        // For the linear quarter, f = 0.25 gives (0, -5, 400).
        const vector3df expected = kA + (kB - kA) * c.f;
        expectNear(InterpolateVecClamp(kA, kB, c.t0, c.t, c.t1, c.easeOut), expected, c.what);
    }
    // The ends come out exactly.
    EXPECT_EQ(InterpolateVecClamp(kA, kB, 0.f, 1500.f, 1500.f, true), kB);
    EXPECT_EQ(InterpolateVecClamp(kA, kB, 7.f, 7.f, 1500.f, true), kA);
}

// A missing or near-zero duration holds the start value 2 however much time has elapsed, whereas
// running past a real duration holds the end value 12.
TEST(CameraInterpolation, TransitionEaseCases) {
    struct Case {
        const char* what;
        float duration, elapsed, expected;
    } cases[] = {
        {"not started", 1000.f, -1.f, 2.f},
        {"zero duration", 0.f, 500.f, 2.f},
        {"duration below 0.0001", 0.00005f, 0.f, 2.f},
        {"at the start", 1000.f, 0.f, 2.f},
        {"half time gives three quarters", 1000.f, 500.f, 2.f + 10.f * 0.75f},
        {"at the end", 1000.f, 1000.f, 12.f},
        {"past the end", 1000.f, 1001.f, 12.f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseTransition(2.f, 12.f, c.duration, c.elapsed), c.expected, 1e-4f) << c.what;
}

TEST(CameraInterpolation, BlendTransitionVectorScalesTheElapsedTime) {
    SceneCamera camera(nullptr, 0);
    camera.m_nTransitionDuration = 1000;
    // A quarter of the duration lets the last argument pick the point: a factor of 2 makes 500 of
    // 1000, eased to 1 - 0.5 * 0.5 = 0.75, and 4 makes the full 1000.
    camera.m_nTransitionElapsed = 250;
    // 250 ms at four times the pace is half of the transition.
    expectNear(camera.BlendTransitionVector(kA, kB, 2.f), kA + (kB - kA) * 0.75f, "half time");
    expectNear(camera.BlendTransitionVector(kA, kB, 4.f), kB, "the end");
    // With both fields at -1 a plain ratio would be 1 and select kB, yet the blend must stay at
    // kA.
    camera.m_nTransitionDuration = -1;
    camera.m_nTransitionElapsed = -1;
    expectNear(camera.BlendTransitionVector(kA, kB, 1.f), kA, "no transition");
}

} // namespace camera_interpolation_test
