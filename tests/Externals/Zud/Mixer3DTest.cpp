// 3D gains of mono voices: distance models, cone, pan and Doppler, in Q14. Values come
// from the formulas worked in double precision; the mixer works in float, so a case may
// land one unit lower after truncation.
#include "ZudMixer.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace mixer3_d_test {

namespace {

// Sets the position and leaves the other fields at their Voice3D defaults, so a test states just
// what it depends on.
zud::Voice3D at(float x, float y, float z) {
    zud::Voice3D v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    return v;
}

// For distance d, the exponent models give (d/ref)^-rolloff, the inverse ones ref / (ref + rolloff
// x (d - ref)) and the linear ones 1 - rolloff x (d - ref) / (max - ref). The clamped variants
// first bring d into ref..max. The result stays within 0..16384, and a formula that has no usable
// value, such as linear with max equal to ref, gives full gain.
TEST(Mixer3D, DistanceGainFollowsTheDistanceModels) {
    struct Case {
        const char* what;
        std::int32_t model;
        zud::Voice3D voice;
        float ref, max, rolloff;
        std::int32_t expected;
    };
    auto relative = [](zud::Voice3D v) {
        v.relative = 1;
        return v;
    };
    // Inverse at distance 3 is 1/3, hence 5461. At 0.25 with rolloff 2 the denominator is 1 + 2 x
    // (0.25 - 1) = -0.5, which must yield full gain and not a negative one. Linear at 3 is 1 - 2/4
    // = 0.5, and at 9 it would be -1, so it stops at 0.
    const Case cases[] = {
        {"exponent clamped at the listener: clamped to the reference", 6, at(0, 0, 0), 1, FLT_MAX, 1, 16384},
        {"exponent clamped, twice the reference", 6, at(0, 2, 0), 1, FLT_MAX, 1, 8192},
        {"exponent clamped, rolloff 2", 6, at(4, 0, 0), 1, FLT_MAX, 2, 1024},
        {"exponent clamped beyond the maximum", 6, at(8, 0, 0), 1, 2, 1, 8192},
        {"exponent inside the reference is not amplified", 5, at(1, 0, 0), 2, FLT_MAX, 1, 16384},
        {"exponent with rolloff 0", 5, at(9, 0, 0), 1, FLT_MAX, 0, 16384},
        {"inverse", 1, at(3, 0, 0), 1, FLT_MAX, 1, 5461},
        {"inverse with a negative denominator", 1, at(0.25f, 0, 0), 1, FLT_MAX, 2, 16384},
        {"inverse clamped", 2, at(10, 0, 0), 1, 2, 1, 8192},
        {"linear", 3, at(0, 0, 3), 1, 5, 1, 8192},
        {"linear past silence", 3, at(0, 0, 9), 1, 5, 1, 0},
        {"linear with max not above ref", 3, at(0, 0, 9), 5, 5, 1, 16384},
        {"linear clamped below the reference", 4, at(0.5f, 0, 0), 1, 5, 1, 16384},
        {"linear clamped beyond the maximum", 4, at(9, 0, 0), 1, 5, 1, 0},
        {"unknown model", 7, at(50, 0, 0), 1, 5, 1, 16384},
        {"relative position", 1, relative(at(0, 3, 4)), 1, FLT_MAX, 1, 3276},
    };
    // Taken by value because the loop writes ref, max and rolloff into the voice of a const table.
    for (Case c : cases) {
        zud::Listener listener;
        listener.distanceModel = c.model;
        c.voice.referenceDistance = c.ref;
        c.voice.maxDistance = c.max;
        c.voice.rolloff = c.rolloff;
        EXPECT_NEAR(zud::ComputeDistanceGain(c.voice, listener), c.expected, 1) << c.what;
    }

    // The distance is 12 - 10 = 2, which halves the gain under the default model and reference.
    // Measured from the origin it would be 12 and the gain far lower.
    zud::Listener moved;
    moved.position[0] = 10.0f;
    EXPECT_EQ(zud::ComputeDistanceGain(at(12, 0, 0), moved), 8192) << "distance from the listener";
}

// With p the direction's component along the listener's right, the gains are sqrt((1 - p) / 2) and
// sqrt((1 + p) / 2), so their squares add up to 1. For (3, 0, 4), p = 3/5: sqrt(0.2) gives 7327
// and sqrt(0.8) gives 14654. At zero distance there is no direction and the voice goes to the
// centre.
TEST(Mixer3D, PanIsEqualPowerAlongTheListenersRight) {
    struct Case {
        const char* what;
        zud::Voice3D voice;
        bool rotated;
        std::int32_t left, right;
    };
    zud::Voice3D rel = at(3, 0, 4);
    rel.relative = 1;
    zud::Voice3D relZero = at(0, 0, 0);
    relZero.relative = 1;
    const Case cases[] = {
        {"at the listener", at(0, 0, 0), false, 11585, 11585},
        {"straight ahead", at(0, 0, -5), false, 11585, 11585},
        {"right", at(5, 0, 0), false, 0, 16384},
        {"left", at(-5, 0, 0), false, 16384, 0},
        {"relative, x = 0.6", rel, false, 7327, 14654},
        {"relative at the origin", relZero, false, 11585, 11585},
        {"listener facing +x: +z is right", at(0, 0, 5), true, 0, 16384},
    };
    for (const Case& c : cases) {
        zud::Listener listener;
        if (c.rotated) {
            // Forward vector, then up. Right is forward x up = (0, 0, 1), so a source at +z lands
            // fully on the right.
            const float orientation[6] = {1, 0, 0, 0, 1, 0};
            std::copy(orientation, orientation + 6, listener.orientation);
        }
        std::int32_t l = -1, r = -1;
        zud::ComputePan(c.voice, listener, l, r);
        EXPECT_NEAR(l, c.left, 1) << c.what;
        EXPECT_NEAR(r, c.right, 1) << c.what;
    }
}

// Inner and outer are full opening angles, so the angle off the axis is doubled before the
// comparison. At 67.5 degrees off axis that is 135, midway between 90 and 180, and the gain is
// midway between 1 and 0.25: 0.625, or 10240.
TEST(Mixer3D, ConeGainBetweenInnerAndOuterAngles) {
    struct Case {
        const char* what;
        float listener[3];
        float direction[3];
        float inner;
        std::int32_t expected;
    };
    const float deg = 3.14159265358979f / 180.0f;
    const Case cases[] = {
        {"inner 360 is no cone", {10, 0, 0}, {0, 0, 1}, 360, 16384},
        {"no direction is no cone", {10, 0, 0}, {0, 0, 0}, 90, 16384},
        {"on axis", {0, 0, 10}, {0, 0, 1}, 90, 16384},
        {"inside the inner cone", {10 * std::sin(30 * deg), 0, 10 * std::cos(30 * deg)}, {0, 0, 1}, 90, 16384},
        {"halfway between the cones", {10 * std::sin(67.5f * deg), 0, 10 * std::cos(67.5f * deg)}, {0, 0, 1}, 90, 10240},
        {"at the outer angle", {10, 0, 0}, {0, 0, 1}, 90, 4096},
        {"behind", {0, 0, -10}, {0, 0, 1}, 90, 4096},
        {"listener at the source", {0, 0, 0}, {0, 0, 1}, 90, 16384},
    };
    for (const Case& c : cases) {
        zud::Listener listener;
        std::copy(c.listener, c.listener + 3, listener.position);
        zud::Voice3D voice = at(0, 0, 0);
        std::copy(c.direction, c.direction + 3, voice.direction);
        voice.coneInner = c.inner;
        voice.coneOuter = 180.0f;
        voice.coneOuterGain = 0.25f;
        EXPECT_NEAR(zud::ComputeConeGain(voice, listener), c.expected, 1) << c.what;
    }

    // The vector from source to listener is (0, 0, 10), along the direction, so the voice is on
    // axis. Using the position without negating it would put the listener behind the cone.
    zud::Voice3D relative = at(0, 0, -10);
    relative.relative = 1;
    relative.direction[2] = 1.0f;
    relative.coneInner = 90.0f;
    relative.coneOuter = 180.0f;
    EXPECT_EQ(zud::ComputeConeGain(relative, zud::Listener()), 16384) << "relative: the listener is at -position";
}

TEST(Mixer3D, DopplerRatioFromTheSpeedsAlongTheLineOfSight) {
    struct Case {
        const char* what;
        float velocity;         // voice, along +z (towards the listener)
        float listenerVelocity; // along +z (away from the voice)
        float factor;
        bool relative;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 1, false, 16384},
        {"approaching", 10, 0, 1, false, 23202},
        {"receding", -10, 0, 1, false, 12662},
        {"clamped at 2.9", 30, 0, 1, false, 47513},
        {"faster than sound", 40, 0, 1, false, 16384},
        {"listener approaching", 0, -10, 1, false, 21198},
        {"factor 0 disables", 10, 0, 0, false, 16384},
        {"factor 2 halves the speed of sound", 5, 0, 2, false, 23202},
        {"relative ignores the listener's velocity", 0, -10, 1, true, 16384},
    };
    for (const Case& c : cases) {
        zud::Listener listener;
        listener.dopplerFactor = c.factor;
        listener.velocity[2] = c.listenerVelocity;
        zud::Voice3D voice = at(0, 0, -10);
        if (c.relative) voice.relative = 1; // listener at -position: still 10 ahead along +z
        voice.velocity[2] = c.velocity;
        EXPECT_NEAR(zud::ComputeDopplerRatio(voice, listener), c.expected, 1) << c.what;
    }
}

} // namespace

}  // namespace mixer3_d_test
