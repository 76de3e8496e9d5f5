// The classic particle emitters: how many particles are due, the order in which random values are
// drawn and what each becomes, the shapes, the point emitter's single record, the mesh emitter's
// counts, and saving and loading of the point and box emitters.
#include "MeshTestSupport.h"

#include "CAttributes.h"
#include "support/TestSupport.h"
#include "os.h"
#include "scene/CBoxParticleEmitter.h"
#include "scene/CCylinderParticleEmitter.h"
#include "scene/CMeshParticleEmitter.h"
#include "scene/CPointParticleEmitter.h"
#include "scene/CRingParticleEmitter.h"
#include "scene/CSphereParticleEmitter.h"
#include "zorvikCleanup.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace particle_emitter_test {

namespace {

using namespace meshtest;
using video::SColor;

// SColor takes red, green, blue and alpha in that order, so both colours are opaque. Tests that
// don't study colour use them as the two ends of the blend.
const SColor kBlack(0, 0, 0, 255);
const SColor kWhite(255, 255, 255, 255);
// The shape checks scale a radius by these. An offset that lies on the diagonal of two axes
// reaches the radius times root 2, and one that can reach the radius on three axes at once goes as
// far as the radius times root 3.
constexpr f32 kSqrt2 = 1.41421356f;
constexpr f32 kSqrt3 = 1.73205081f;

// Puts the generator back after each test so other suites see the seed they expect.
class SeedGuard {
public:
    // The initializer list runs before the body, so the old seed is read before the new one
    // replaces it. The guard has to be a named local: an unnamed temporary would put the old seed
    // back at the end of its own statement.
    explicit SeedGuard(s32 seed) : m_saved(os::Random::getSeed()) { os::Random::setSeed(seed); }
    // Being a destructor, this also runs when a failed ASSERT_ leaves the test early.
    ~SeedGuard() { os::Random::setSeed(m_saved); }

private:
    s32 m_saved;
};

// The next count values of a generator seeded with seed; the generator is seeded again after.
std::vector<u32> upcomingRandoms(s32 seed, size_t count) {
    // Callers compare these values with what an emitter draws next, so nothing else may draw
    // between this call and the emission under test. Whatever state the generator had before is
    // lost, which is why tests hold a SeedGuard.
    os::Random::setSeed(seed);
    std::vector<u32> values;
    // The cast makes the remainders that the tests take of these values unsigned, so they can't
    // turn out negative.
    for (size_t i = 0; i < count; ++i) values.push_back(static_cast<u32>(os::Random::next()));
    os::Random::setSeed(seed);
    return values;
}

// The generator's seed after count draws from seed; the generator is seeded with seed again.
s32 seedAfterDraws(s32 seed, size_t count) {
    // Comparing seeds instead of values lets a test check how many draws an emitter made without
    // knowing what each draw was used for.
    os::Random::setSeed(seed);
    for (size_t i = 0; i < count; ++i) os::Random::next();
    const s32 after = os::Random::getSeed();
    os::Random::setSeed(seed);
    return after;
}

// The defaults leave nothing to chance apart from the shape and the colour: equal rates, equal
// life times and a zero angle each need no draw. Ten particles a second means an interval of 100
// ms, which the expected counts below rely on.
struct SEmitterSettings {
    u32 minRate = 10, maxRate = 10;
    u32 minLife = 500, maxLife = 500;
    s32 angle = 0;
    core::vector3df direction{0.f, 0.1f, 0.f};
    SColor minColor = kBlack, maxColor = kWhite;
};

// One emitter kind as the tests make it, with the number of random values its shape draws.
struct SKind {
    const char* name;
    // Zero also serves as the mark of the point emitter. Tests check it to expect one particle at
    // most, so another kind added with zero draws would be judged by that rule too.
    u32 shapeDraws;
    // Returns a raw pointer that carries the new object's one reference. The caller hands it to
    // adopt, which then owns it.
    std::function<IParticleEmitter*(const SEmitterSettings&)> make;
    // Whether a position belongs to the shape.
    std::function<bool(const core::vector3df&)> holds;
};

// The three coordinates differ and none is zero, so a shape that mixes up axes or forgets its
// centre fails its check.
const core::vector3df kCenter(1.f, 2.f, 3.f);

// Ignores Y, so it measures the distance from a vertical axis through kCenter. That suits the
// cylinder and the ring, which the tests set upright.
f32 horizontalDistance(const core::vector3df& p) {
    return std::hypot(p.X - kCenter.X, p.Z - kCenter.Z);
}

// The box must stay first, because the deviation test takes element 0 for its rotation about the
// origin. The numbers in each make function are repeated in the matching holds function, so the
// two have to change together.
std::vector<SKind> shapeKinds() {
    return {
        {"Box", 3,
         [](const SEmitterSettings& s) -> IParticleEmitter* {
             return new CBoxParticleEmitter(core::aabbox3df(-10.f, 0.f, -10.f, 5.f, 30.f, 10.f), s.direction,
                                            s.minRate, s.maxRate, s.minColor, s.maxColor, s.minLife, s.maxLife,
                                            s.angle);
         },
         [](const core::vector3df& p) {
             // The lower bounds are included and the upper ones are not, because a coordinate is
             // the box minimum plus the remainder of a draw divided by the extent. For X the
             // extent is 15, so the result stays below -10 + 15 = 5.
             return p.X >= -10.f && p.X < 5.f && p.Y >= 0.f && p.Y < 30.f && p.Z >= -10.f && p.Z < 10.f;
         }},
        {"Cylinder", 3,
         [](const SEmitterSettings& s) -> IParticleEmitter* {
             return new CCylinderParticleEmitter(kCenter, 4.f, {0.f, 1.f, 0.f}, 6.f, false, s.direction, s.minRate,
                                                 s.maxRate, s.minColor, s.maxColor, s.minLife, s.maxLife, s.angle);
         },
         [](const core::vector3df& p) {
             // The start offset lies on the XZ diagonal, so the reach is the radius times root 2.
             return horizontalDistance(p) <= 4.f * kSqrt2 + 1e-4f && p.Y >= 2.f && p.Y < 8.f;
         }},
        {"CylinderOutline", 2,
         [](const SEmitterSettings& s) -> IParticleEmitter* {
             // With the outline flag set the distance from the axis is fixed, which saves one
             // draw: two for each particle instead of three.
             return new CCylinderParticleEmitter(kCenter, 4.f, {0.f, 1.f, 0.f}, 6.f, true, s.direction, s.minRate,
                                                 s.maxRate, s.minColor, s.maxColor, s.minLife, s.maxLife, s.angle);
         },
         [](const core::vector3df& p) {
             // Tests for one distance instead of an upper limit: 4 times root 2 is about 5.657,
             // and only float rounding may separate a particle from it.
             return std::fabs(horizontalDistance(p) - 4.f * kSqrt2) < 1e-4f && p.Y >= 2.f && p.Y < 8.f;
         }},
        {"Ring", 3,
         [](const SEmitterSettings& s) -> IParticleEmitter* {
             // Radius 5 and thickness 2 give a band from 4 to 6, so half of the thickness lies on
             // either side of the radius.
             return new CRingParticleEmitter(kCenter, 5.f, 2.f, s.direction, s.minRate, s.maxRate, s.minColor,
                                             s.maxColor, s.minLife, s.maxLife, s.angle);
         },
         [](const core::vector3df& p) {
             // Dividing by root 2 takes out the diagonal reach, so the result can be compared with
             // the band limits directly. Y is compared exactly because the ring has no height and
             // keeps the centre's Y.
             const f32 r = horizontalDistance(p) / kSqrt2;
             return r >= 4.f - 1e-4f && r <= 6.f + 1e-4f && p.Y == 2.f;
         }},
        {"Sphere", 4,
         [](const SEmitterSettings& s) -> IParticleEmitter* {
             // Radius 3 allows distances up to about 5.196 from the centre, since the check below
             // uses the radius times root 3.
             return new CSphereParticleEmitter(kCenter, 3.f, s.direction, s.minRate, s.maxRate, s.minColor,
                                               s.maxColor, s.minLife, s.maxLife, s.angle);
         },
         [](const core::vector3df& p) { return (p - kCenter).getLength() <= 3.f * kSqrt3 + 1e-4f; }},
    };
}

// Kept apart from shapeKinds because the placement test expects 400 particles that spread out,
// while a point emitter gives one record at the origin.
SKind pointKind() {
    return {"Point", 0,
            [](const SEmitterSettings& s) -> IParticleEmitter* {
                return new CPointParticleEmitter(s.direction, s.minRate, s.maxRate, s.minColor, s.maxColor,
                                                 s.minLife, s.maxLife, s.angle);
            },
            [](const core::vector3df& p) { return p == core::vector3df(0.f, 0.f, 0.f); }};
}

std::vector<SKind> allEmittingKinds() {
    std::vector<SKind> kinds = shapeKinds();
    kinds.push_back(pointKind());
    return kinds;
}

// Copies the particles because the emitter hands out a pointer to storage of its own, which its
// next emission overwrites. The copies stay valid after that.
std::vector<SParticle> emitCopy(IParticleEmitter& emitter, u32 now, u32 dt) {
    SParticle* out = nullptr;
    const u32 count = emitter.emit(now, dt, out);
    // When nothing is due the emitter leaves out untouched, so it is still null here and must not
    // be used as a range.
    if (count == 0) return {};
    return std::vector<SParticle>(out, out + count);
}

// The vector turned by the three plane steps in double precision, about pivot.
core::vector3df rotateLikeDeviation(core::vector3df v, const f64 degrees[3], const core::vector3df& pivot) {
    // Working in double keeps the rounding of the expected value far below the 1e-4 tolerance that
    // the caller allows.
    f64 x = v.X - pivot.X, y = v.Y - pivot.Y, z = v.Z - pivot.Z;
    auto turn = [](f64& a, f64& b, f64 deg) {
        const f64 r = deg * 3.14159265358979323846 / 180.0;
        // Both new coordinates come from the old pair, so they are held in locals first. Writing a
        // before nb is computed would feed the turned value into the second formula.
        const f64 na = a * std::cos(r) - b * std::sin(r);
        const f64 nb = a * std::sin(r) + b * std::cos(r);
        a = na;
        b = nb;
    };
    // Each step measures from the pivot's coordinates of its plane only; with the pivot removed
    // from all three axes first the result is the same.
    turn(x, y, degrees[0]);
    // The order XY, YZ, XZ is part of what is tested. Rotations in different planes don't commute,
    // so swapping two steps gives another vector for the same three angles.
    turn(y, z, degrees[1]);
    turn(x, z, degrees[2]);
    // Putting the pivot back means that a vector turned about a point other than the origin can
    // change its length, because only its distance from the pivot is kept.
    return {static_cast<f32>(x + pivot.X), static_cast<f32>(y + pivot.Y), static_cast<f32>(z + pivot.Z)};
}

// Runs each timing case on each emitter kind. The expected number is the gathered time divided by
// the interval, plus a half, cut to a whole number, and it applies only once the gathered time is
// greater than the interval.
TEST(ParticleEmitter, EmitsTheRoundedAmountOnceTheIntervalIsExceeded) {
    struct SStep {
        u32 dt;
        u32 expected;
    };
    struct SCase {
        const char* label;
        u32 minRate, maxRate;
        std::vector<SStep> steps;
    };
    // At 10 a second the interval is 100 ms. 150 ms gives 1.5 + 0.5 = 2, 125 ms gives 1.25 + 0.5,
    // cut to 1, and exactly 100 ms gives nothing. With rates 5 to 10, 10000 ms would give at least
    // 50, so the cap of 2 * 10 = 20 applies.
    const std::vector<SCase> cases = {
        {"150 ms at 10/s", 10, 10, {{150, 2}}},
        {"exactly one interval", 10, 10, {{100, 0}, {1, 1}}},
        {"interval gathered over two calls", 10, 10, {{50, 0}, {50, 0}, {1, 1}}},
        {"rounds down below a half", 10, 10, {{125, 1}}},
        {"remainder dropped after an emission", 10, 10, {{99, 0}, {2, 1}, {150, 2}}},
        {"one per millisecond", 1000, 1000, {{1, 0}, {2, 3}}},
        {"long pause capped at twice the maximum", 5, 10, {{10000, 20}}},
        {"zero rate never emits", 0, 0, {{100000, 0}, {100000, 0}}},
    };
    SeedGuard guard(777);
    for (const SKind& kind : allEmittingKinds()) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.label);
            SEmitterSettings s;
            s.minRate = c.minRate;
            s.maxRate = c.maxRate;
            // A new emitter for each case starts with no gathered time. Sharing one would let time
            // left over from a case change the counts of the next.
            auto emitter = adopt(kind.make(s));
            u32 now = 1000;
            for (const SStep& step : c.steps) {
                // The clock and the step move together. The step decides how many particles are
                // due, while the clock supplies their start and end times.
                now += step.dt;
                SParticle sentinel;
                // Pointing out at a real object shows whether a call that emits nothing leaves the
                // pointer alone. Starting from null would miss an emitter that resets it to null.
                SParticle* out = &sentinel;
                const u32 count = emitter->emit(now, step.dt, out);
                const bool isPoint = kind.shapeDraws == 0;
                // The point emitter has a single record to hand out, so any positive amount
                // becomes 1. The case that expects 20 gives 1 here, and 0 stays 0.
                EXPECT_EQ(count, isPoint ? std::min(step.expected, 1u) : step.expected);
                if (count == 0) {
                    EXPECT_EQ(out, &sentinel);
                    continue;
                }
                for (u32 i = 0; i < count; ++i) {
                    EXPECT_EQ(out[i].startTime, now);
                    // The default life range is 500 to 500, so the end time is known without
                    // looking at the random values.
                    EXPECT_EQ(out[i].endTime, now + 500);
                    EXPECT_TRUE(kind.holds(out[i].pos)) << out[i].pos.X << " " << out[i].pos.Y << " " << out[i].pos.Z;
                    EXPECT_EQ(out[i].size, 0.f);
                    EXPECT_EQ(out[i].sizeVariation, 0.f);
                    EXPECT_EQ(out[i].spinAngle, 0.f);
                    EXPECT_EQ(out[i].spinVariation, 0.f);
                }
            }
        }
    }
}

// Random use is part of the behaviour: one draw too many or too few would shift each later value
// taken from the shared generator. The seed after a call is therefore compared with the seed after
// the expected number of draws.
TEST(ParticleEmitter, DrawsOnlyTheRandomValuesItsSettingsNeed) {
    struct SCase {
        u32 minRate, maxRate, minLife, maxLife;
        s32 angle;
    };
    // The first case is the base, the next three switch on one source of draws each, and the last
    // combines them to show that the counts add up.
    const std::vector<SCase> cases = {
        {10, 10, 500, 500, 0},  // shape and colour only
        {5, 10, 500, 500, 0},   // plus one rate value per call
        {10, 10, 100, 900, 0},  // plus one life value per particle
        {10, 10, 500, 500, 15}, // plus three deviation values per particle
        {5, 10, 100, 900, 15},
    };
    constexpr s32 kSeed = 4242;
    SeedGuard guard(kSeed);
    for (const SKind& kind : allEmittingKinds()) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " rates " + std::to_string(c.minRate) + ".." +
                         std::to_string(c.maxRate) + " life " + std::to_string(c.minLife) + ".." +
                         std::to_string(c.maxLife) + " angle " + std::to_string(c.angle));
            SEmitterSettings s;
            s.minRate = c.minRate;
            s.maxRate = c.maxRate;
            s.minLife = c.minLife;
            s.maxLife = c.maxLife;
            s.angle = c.angle;
            auto emitter = adopt(kind.make(s));
            // The rate is drawn once for each call and not once for each particle, and it is drawn
            // even if the call turns out not to be due. Equal limits skip the draw.
            const u32 rateDraws = c.minRate != c.maxRate ? 1 : 0;

            // A call that is not due draws the rate only.
            os::Random::setSeed(kSeed);
            SParticle* out = nullptr;
            // No time has passed, so nothing can be due whatever the rate, and only the rate draw
            // can move the seed.
            EXPECT_EQ(emitter->emit(0, 0, out), 0u);
            EXPECT_EQ(os::Random::getSeed(), seedAfterDraws(kSeed, rateDraws));

            // A long pause gives the capped amount: twice the maximum rate (one for the point emitter).
            os::Random::setSeed(kSeed);
            const u32 count = emitter->emit(100000, 100000, out);
            // Even at the lowest rate of 5, 100000 ms would give 500 particles, so the cap decides
            // the count and the drawn rate doesn't matter. With a maximum of 10 the count is 20.
            const u32 expectedCount = kind.shapeDraws == 0 ? 1 : 2 * c.maxRate;
            ASSERT_EQ(count, expectedCount);
            // The final 1 is the colour draw, which is made whatever the settings are. For the box
            // with all options on this is 3 + 3 + 1 + 1 = 8, so 20 particles and one rate draw
            // make 161 draws.
            const u32 perParticle = kind.shapeDraws + (c.angle != 0 ? 3 : 0) + (c.minLife != c.maxLife ? 1 : 0) + 1;
            EXPECT_EQ(os::Random::getSeed(), seedAfterDraws(kSeed, rateDraws + count * perParticle));
        }
    }
}

// Predicts each field from the raw random values, so a change in the order of draws fails here
// even if the results still look plausible.
TEST(ParticleEmitter, BoxParticlesTakeTheirValuesInDrawOrder) {
    constexpr s32 kSeed = 31337;
    SeedGuard guard(kSeed);
    const core::aabbox3df box(-10.f, 0.f, -10.f, 5.f, 30.f, 10.f);
    // The range differs from channel to channel, so a blend that swaps two channels gives a
    // different colour.
    const SColor low(10, 20, 30, 40), high(210, 120, 90, 255);
    const core::vector3df direction(0.2f, 0.1f, -0.05f);
    // The rate and life ranges are open and the angle is zero. That makes one draw for the call
    // and five for each particle, with no deviation draws in between.
    auto emitter = adopt(new CBoxParticleEmitter(box, direction, 10, 20, low, high, 1000, 3000, 0));

    // Has to come right before the emission, as it leaves the generator at kSeed. The highest rate
    // is 19, which needs 1 + 19 * 5 = 96 values, so 400 are plenty.
    const std::vector<u32> r = upcomingRandoms(kSeed, 400);
    const std::vector<SParticle> particles = emitCopy(*emitter, 5000, 1000);

    // The remainder is taken of maximum minus minimum, so the rate runs from 10 to 19 and the
    // maximum of 20 is not reached.
    const f32 rate = 10.f + static_cast<f32>(r[0] % 10);
    const f32 interval = 1000.f / rate;
    // One second at a rate of 13 has an interval of about 76.9 ms, and 1000 / 76.9 + 0.5 is cut to
    // 13. The count thus equals the drawn rate, well under the cap of 40.
    const u32 expectedCount = static_cast<u32>(1000.f / interval + 0.5f);
    ASSERT_EQ(particles.size(), expectedCount);
    for (size_t i = 0; i < particles.size(); ++i) {
        SCOPED_TRACE(i);
        // Value 0 was the rate. After it each particle takes five in a row: X, Y, Z, life and
        // colour. Particle 2 therefore starts at r[11].
        const u32* v = &r[1 + i * 5];
        const SParticle& p = particles[i];
        // The draw is converted to f32 before the remainder is taken. Large values lose low bits
        // in that step, so the exact comparison holds only if the test converts at the same point
        // as the emitter.
        EXPECT_EQ(p.pos.X, -10.f + std::fmod(static_cast<f32>(v[0]), 15.f));
        EXPECT_EQ(p.pos.Y, 0.f + std::fmod(static_cast<f32>(v[1]), 30.f));
        EXPECT_EQ(p.pos.Z, -10.f + std::fmod(static_cast<f32>(v[2]), 20.f));
        EXPECT_EQ(p.startTime, 5000u);
        // The life is 1000 plus a remainder of 2000, so 1000 to 2999 ms, and the end time falls
        // between 6000 and 7999.
        EXPECT_EQ(p.endTime, 5000u + 1000u + v[3] % 2000u);
        // The weight runs from 0.01 to 1. A remainder of 0 gives the full maximum colour, and the
        // minimum's share never becomes the whole.
        const f32 weight = 1.f - static_cast<f32>(v[4] % 100) / 100.f;
        auto channel = [weight](u32 lo, u32 hi) {
            // The conversion cuts the fraction instead of rounding. At weight 0.25 the blue
            // channel is 30 + 60 * 0.25 = 45 exactly, while at 0.33 it is 49.8 and becomes 49.
            return static_cast<u32>(static_cast<f32>(lo) + (static_cast<f32>(hi) - static_cast<f32>(lo)) * weight);
        };
        EXPECT_EQ(p.color, SColor(channel(10, 210), channel(20, 120), channel(30, 90), channel(40, 255)));
        EXPECT_EQ(p.startColor, p.color);
        EXPECT_EQ(p.vector, direction);
        EXPECT_EQ(p.startVector, direction);
    }
}

// Rebuilds the three angles from the random values and turns the direction independently, once for
// an emitter that turns about the origin and once for one that turns about its own centre.
TEST(ParticleEmitter, DeviationTurnsTheVectorInThreePlaneSteps) {
    constexpr s32 kSeed = 90210;
    constexpr s32 kAngle = 30;
    const core::vector3df direction(0.3f, 0.5f, -0.2f);
    // Placed away from the origin on purpose: with a centre at zero, turning about the centre and
    // turning about the origin would give the same vector.
    const core::vector3df ringCenter(4.f, -1.f, -2.f);
    struct SCase {
        const char* name;
        u32 shapeDraws;
        core::vector3df pivot;
        IParticleEmitter* emitter;
    };
    SeedGuard guard(kSeed);
    const std::vector<SCase> cases = {
        {"Box about the origin", 3, {0.f, 0.f, 0.f},
         new CBoxParticleEmitter(core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f), direction, 10, 10, kBlack, kWhite,
                                 500, 500, kAngle)},
        {"Ring about its centre", 3, ringCenter,
         new CRingParticleEmitter(ringCenter, 2.f, 0.5f, direction, 10, 10, kBlack, kWhite, 500, 500, kAngle)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = adopt(c.emitter);
        // Seeds the generator again for each case, so both emitters see the same random values.
        // Two particles use 2 * 7 = 14 of the 64.
        const std::vector<u32> r = upcomingRandoms(kSeed, 64);
        const std::vector<SParticle> particles = emitCopy(*emitter, 1000, 150);
        ASSERT_EQ(particles.size(), 2u);
        for (size_t i = 0; i < particles.size(); ++i) {
            // Rates and lives are equal, so a particle uses its shape draws, three for deviation
            // and one for colour. Skipping the shape draws leads to the angles: with three shape
            // draws, the second particle's angles are at r[10] to r[12].
            const u32* v = &r[i * (c.shapeDraws + 4) + c.shapeDraws];
            f64 degrees[3];
            // For an angle of 30 the result runs from -30 to 29 degrees; a remainder of 5 gives
            // -25. The cast to s32 comes before the subtraction, because in unsigned arithmetic a
            // small remainder would wrap to a huge number.
            for (int k = 0; k < 3; ++k) degrees[k] = static_cast<f64>(static_cast<s32>(v[k] % (2 * kAngle)) - kAngle);
            const core::vector3df expected = rotateLikeDeviation(direction, degrees, c.pivot);
            EXPECT_NEAR(particles[i].vector.X, expected.X, 1e-4f);
            EXPECT_NEAR(particles[i].vector.Y, expected.Y, 1e-4f);
            EXPECT_NEAR(particles[i].vector.Z, expected.Z, 1e-4f);
            EXPECT_EQ(particles[i].startVector, particles[i].vector);
        }
    }
}

TEST(ParticleEmitter, DeviationStaysWithinTheAngleAndZeroKeepsTheDirection) {
    SeedGuard guard(2024);
    const core::vector3df direction(0.f, 0.2f, 0.f);
    for (const SKind& kind : allEmittingKinds()) {
        SCOPED_TRACE(kind.name);
        SEmitterSettings s;
        s.direction = direction;
        // At 100 a second the long pause below reaches the cap of 200 particles for the shapes,
        // which is a good sample. The point emitter still gives one.
        s.minRate = s.maxRate = 100;
        auto straight = adopt(kind.make(s));
        for (const SParticle& p : emitCopy(*straight, 1000, 100000)) {
            // With a zero angle no rotation is applied, so the comparison can be exact.
            EXPECT_EQ(p.vector, direction);
            EXPECT_EQ(p.startVector, direction);
        }
    }

    // Rotations about the origin keep the length and turn by at most the sum of the three angles.
    SEmitterSettings s;
    s.direction = direction;
    s.minRate = s.maxRate = 100;
    s.angle = 10;
    // Element 0 is the box. The length check below needs rotation about the origin; the ring turns
    // the vector about its centre, which can change its length.
    auto box = adopt(shapeKinds()[0].make(s));
    bool anyTurned = false;
    for (const SParticle& p : emitCopy(*box, 1000, 100000)) {
        EXPECT_NEAR(p.vector.getLength(), direction.getLength(), 1e-5f);
        // The direction points straight up, so Y divided by the length is the cosine of the angle
        // between the emitted vector and the direction.
        const f32 cosine = p.vector.Y / p.vector.getLength();
        // Three steps of up to 10 degrees can add up to 30, so the cosine may not fall below about
        // 0.866. The small margin covers float rounding.
        EXPECT_GE(cosine, std::cos(30.f * 3.14159265f / 180.f) - 1e-5f);
        anyTurned = anyTurned || p.vector != direction;
    }
    // Without this the test would also pass if the angle were ignored and each vector stayed
    // straight.
    EXPECT_TRUE(anyTurned);
}

TEST(ParticleEmitter, ColourBlendsFromTheMaximumTowardsTheMinimum) {
    struct SCase {
        SColor low, high;
    };
    // The second case has a minimum above its maximum in all channels, and the third mixes rising,
    // falling and equal channels, so the blend can't depend on the minimum being the smaller
    // value.
    const std::vector<SCase> cases = {
        {SColor(0, 0, 0, 0), SColor(200, 100, 50, 255)},
        {SColor(255, 255, 255, 255), SColor(0, 0, 0, 0)},
        {SColor(10, 250, 30, 128), SColor(10, 5, 200, 128)},
    };
    SeedGuard guard(1);
    for (const SCase& c : cases) {
        SParticleEmitterSettings settings;
        settings.minStartColor = c.low;
        settings.maxStartColor = c.high;
        for (s32 seed = 100; seed < 160; ++seed) {
            // The helper leaves the generator at the same seed, so makeParticleColor on the next
            // line draws exactly this value. No other draw may come between them.
            const u32 value = upcomingRandoms(seed, 1)[0];
            const SColor color = makeParticleColor(settings);
            const f32 weight = 1.f - static_cast<f32>(value % 100) / 100.f;
            auto channel = [weight](u8 lo, u8 hi) {
                // The subtraction is done in f32, where a maximum below the minimum simply gives a
                // negative difference that the weight scales.
                return static_cast<u32>(static_cast<f32>(lo) + (static_cast<f32>(hi) - static_cast<f32>(lo)) * weight);
            };
            EXPECT_EQ(color, SColor(channel(c.low.r, c.high.r), channel(c.low.g, c.high.g),
                                    channel(c.low.b, c.high.b), channel(c.low.a, c.high.a)));
            // A channel may run downwards, so the limits are sorted first instead of taking a as
            // the lower one.
            auto within = [](u8 v, u8 a, u8 b) { return v >= std::min(a, b) && v <= std::max(a, b); };
            EXPECT_TRUE(within(color.r, c.low.r, c.high.r) && within(color.g, c.low.g, c.high.g) &&
                        within(color.b, c.low.b, c.high.b) && within(color.a, c.low.a, c.high.a));
        }
    }

    // A drawn value of 25 (mod 100) keeps three quarters of the way from the minimum.
    s32 seed = 1;
    while (upcomingRandoms(seed, 1)[0] % 100 != 25) ++seed;
    // The search above ends with the generator seeded by the seed it found, so the next draw is
    // the wanted value. Creating the settings must not draw.
    SParticleEmitterSettings settings;
    settings.minStartColor = SColor(0, 0, 0, 0);
    settings.maxStartColor = SColor(200, 100, 50, 255);
    // The weight is 1 - 0.25 = 0.75, giving 150, 75, 37.5 and 191.25. The fractions are cut, which
    // is why 37 is expected.
    EXPECT_EQ(makeParticleColor(settings), SColor(150, 75, 37, 191));
    // A value of 0 (mod 100) gives the maximum colour.
    seed = 1;
    while (upcomingRandoms(seed, 1)[0] % 100 != 0) ++seed;
    // At a remainder of 0 the weight is exactly 1, so no rounding is lost and the colours can be
    // compared for equality.
    EXPECT_EQ(makeParticleColor(settings), settings.maxStartColor);
}

TEST(ParticleEmitter, ShapesPlaceEveryParticleInside) {
    SeedGuard guard(55);
    for (const SKind& kind : shapeKinds()) {
        SCOPED_TRACE(kind.name);
        SEmitterSettings s;
        s.minRate = s.maxRate = 200;
        auto emitter = adopt(kind.make(s));
        const std::vector<SParticle> particles = emitCopy(*emitter, 1000, 100000);
        // The cap at a rate of 200 is 400, so each shape is checked with 400 positions.
        ASSERT_EQ(particles.size(), 400u);
        // Starts from a real particle. A box that started at the origin would include a point
        // nobody emitted and could look wide even if all particles sat on one spot.
        core::aabbox3df spread(particles[0].pos);
        for (const SParticle& p : particles) {
            EXPECT_TRUE(kind.holds(p.pos)) << p.pos.X << " " << p.pos.Y << " " << p.pos.Z;
            spread.addInternalPoint(p.pos);
        }
        // The positions spread out rather than sitting on one point.
        EXPECT_GT(spread.getExtent().X, 1.f);
        // X and Z are checked but not Y, because the ring is flat and its particles share one
        // height.
        EXPECT_GT(spread.getExtent().Z, 1.f);
    }
}

// Covers shapes with an extent of zero. A floating-point remainder by zero is not a number, so a
// position built from one would be unusable; the expected result is the shape's own edge or
// centre.
TEST(ParticleEmitter, FlatShapesEmitAtTheirEdgeInsteadOfNotANumber) {
    struct SCase {
        const char* name;
        IParticleEmitter* emitter;
        std::function<bool(const core::vector3df&)> holds;
    };
    const core::vector3df up(0.f, 1.f, 0.f);
    SeedGuard guard(8);
    // Each entry sets one size to zero and leaves the others normal, so its check can demand an
    // exact coordinate for the flat axis and the usual range for the rest.
    const std::vector<SCase> cases = {
        {"box without width",
         new CBoxParticleEmitter(core::aabbox3df(2.f, 1.f, 1.f, 2.f, 5.f, 5.f), up, 50, 50, kBlack, kWhite, 100, 100,
                                 0),
         [](const core::vector3df& p) { return p.X == 2.f && p.Y >= 1.f && p.Y < 5.f; }},
        {"cylinder without radius",
         new CCylinderParticleEmitter(kCenter, 0.f, up, 6.f, false, up, 50, 50, kBlack, kWhite, 100, 100, 0),
         [](const core::vector3df& p) { return p.X == kCenter.X && p.Z == kCenter.Z && p.Y >= 2.f && p.Y < 8.f; }},
        {"cylinder without length",
         new CCylinderParticleEmitter(kCenter, 4.f, up, 0.f, false, up, 50, 50, kBlack, kWhite, 100, 100, 0),
         [](const core::vector3df& p) { return p.Y == kCenter.Y && horizontalDistance(p) <= 4.f * kSqrt2 + 1e-4f; }},
        {"ring without thickness",
         new CRingParticleEmitter(kCenter, 5.f, 0.f, up, 50, 50, kBlack, kWhite, 100, 100, 0),
         [](const core::vector3df& p) { return std::fabs(horizontalDistance(p) - 5.f * kSqrt2) < 1e-4f; }},
        {"sphere without radius",
         new CSphereParticleEmitter(kCenter, 0.f, up, 50, 50, kBlack, kWhite, 100, 100, 0),
         [](const core::vector3df& p) { return p == kCenter; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = adopt(c.emitter);
        const std::vector<SParticle> particles = emitCopy(*emitter, 1000, 100000);
        // The flat size must not reduce the amount: the cap at a rate of 50 is still 100
        // particles.
        ASSERT_EQ(particles.size(), 100u);
        for (const SParticle& p : particles) {
            // Checked before the position so that a coordinate that is not a number is told apart
            // from one that is merely misplaced.
            ASSERT_TRUE(std::isfinite(p.pos.X) && std::isfinite(p.pos.Y) && std::isfinite(p.pos.Z));
            EXPECT_TRUE(c.holds(p.pos)) << p.pos.X << " " << p.pos.Y << " " << p.pos.Z;
        }
    }
}

TEST(ParticleEmitter, OutputBufferIsReusedWithoutShrinking) {
    SeedGuard guard(3);
    auto emitter = adopt(new CBoxParticleEmitter(core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f), {0.f, 1.f, 0.f}, 100,
                                                 100, kBlack, kWhite, 100, 100, 0));
    SParticle* first = nullptr;
    ASSERT_EQ(emitter->emit(1000, 100000, first), 200u);
    SParticle* second = nullptr;
    // 50 ms at 100 a second has an interval of 10 ms, so 5 + 0.5 is cut to 5. The earlier 100
    // seconds have left no backlog behind.
    ASSERT_EQ(emitter->emit(1050, 50, second), 5u);
    // The same address means that the smaller emission was written into the existing storage. It
    // also means that the pointer from the first call now shows the new particles.
    EXPECT_EQ(second, first);
    EXPECT_EQ(emitter->getBuffer().size(), 5u);
    // The size follows the latest emission, while the capacity keeps what the largest one needed,
    // so a later burst of up to 200 needs no new allocation.
    EXPECT_GE(emitter->getBuffer().capacity(), 200u);
    // The last of the five carries the new time, so the records were really rewritten and not just
    // left over from the first call.
    EXPECT_EQ(second[4].startTime, 1050u);
}

TEST(ParticleEmitter, PointEmitterHandsOutOneRecordAtTheOrigin) {
    SeedGuard guard(17);
    // The angle of 20 gives each emission a vector of its own, which the end of the test uses to
    // see that the record changed.
    auto emitter = adopt(new CPointParticleEmitter({0.f, 1.f, 0.f}, 10, 10, kBlack, kWhite, 500, 500, 20));
    EXPECT_EQ(emitter->getType(), EPET_POINT);
    SParticle* first = nullptr;
    // 150 ms at 10 a second would give two particles from a shape emitter; here the result is one.
    ASSERT_EQ(emitter->emit(1000, 150, first), 1u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pos, core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(first->startTime, 1000u);
    EXPECT_EQ(first->endTime, 1500u);
    // A copy and not a reference, because the next emission overwrites the record that first
    // points to.
    const core::vector3df firstVector = first->vector;

    // Not due yet: the record and the out pointer stay as they are.
    SParticle* out = nullptr;
    EXPECT_EQ(emitter->emit(1050, 50, out), 0u);
    EXPECT_EQ(out, nullptr);

    // The next emission overwrites the same record.
    ASSERT_EQ(emitter->emit(2000, 5000, out), 1u);
    // Since the address is unchanged, reading through first below shows the second emission's
    // values.
    EXPECT_EQ(out, first);
    EXPECT_EQ(first->startTime, 2000u);
    EXPECT_EQ(first->endTime, 2500u);
    EXPECT_EQ(first->pos, core::vector3df(0.f, 0.f, 0.f));
    // Depends on two different sets of deviation angles. The fixed seed makes the outcome the same
    // on each run.
    EXPECT_NE(first->vector, firstVector);
    EXPECT_EQ(first->startVector, first->vector);
}

// A mesh of two buffers, 24 and 36 vertices.
boost::intrusive_ptr<CMesh> makeTwoBufferMesh(IVideoDriver* driver) {
    // The cube supplies the first buffer with 24 vertices, four for each of its six faces. The
    // second buffer has another size, so a wrong order or a count taken twice shows up.
    boost::intrusive_ptr<CMesh> mesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver, 2.f);
    mesh->addMeshBuffer(CShapeMeshBuilder::createShapeBuffer(CShapeMeshBuilder::DefaultAttributeMask, driver, 36, 36));
    return mesh;
}

TEST(ParticleEmitter, MeshEmitterCountsVerticesAndNeverEmits) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    auto mesh = makeTwoBufferMesh(driver.get());
    // Taken as a base so the later checks measure only the references that the emitter adds or
    // gives up, whatever the mesh holds on its own.
    const s32 meshCount = mesh->getReferenceCount();
    // The rates of 100 would make another emitter produce 200 particles after a long pause. They
    // are set high so that the zero result below comes from the emitter kind and not from its
    // settings.
    auto emitter = adopt(new CMeshParticleEmitter(mesh.get(), true, {0.f, 0.5f, 0.f}, 1.5f, -3, false, 100, 100,
                                                  kBlack, kWhite, 100, 900, 12));
    EXPECT_EQ(emitter->getReferenceCount(), 1);
    EXPECT_EQ(emitter->getType(), EPET_MESH);
    EXPECT_STREQ(ParticleEmitterTypeNames[emitter->getType()], "Mesh");
    EXPECT_EQ(emitter->getMesh().get(), mesh.get());
    // The emitter holds exactly one reference to its mesh, so the mesh stays alive for as long as
    // it is bound.
    EXPECT_EQ(mesh->getReferenceCount(), meshCount + 1);
    EXPECT_EQ(emitter->getBufferCount(), 2u);
    EXPECT_EQ(emitter->getVertexCounts(), (VertexCountList{24, 36}));
    EXPECT_EQ(emitter->getTotalVertices(), 60u);
    EXPECT_TRUE(emitter->getFlagA());
    EXPECT_FALSE(emitter->getFlagB());
    EXPECT_FLOAT_EQ(emitter->getFloatValue(), 1.5f);
    EXPECT_EQ(emitter->getIntValue(), -3);
    EXPECT_EQ(emitter->getMinLifeTime(), 100u);
    EXPECT_EQ(emitter->getMaxLifeTime(), 900u);
    EXPECT_EQ(emitter->getMaxAngleDegrees(), 12);

    SParticle sentinel;
    SParticle* out = &sentinel;
    const s32 seed = os::Random::getSeed();
    EXPECT_EQ(emitter->emit(100000, 100000, out), 0u);
    EXPECT_EQ(out, &sentinel);
    // An unchanged seed shows that the call drew nothing, not even a rate, so a mesh emitter
    // doesn't disturb the random sequence of the others.
    EXPECT_EQ(os::Random::getSeed(), seed);

    // Binding another mesh releases the first and recounts rather than appending.
    auto single = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 1.f);
    emitter->setMesh(single.get());
    // The count is back at its base, so binding a new mesh gave up the old reference instead of
    // keeping both.
    EXPECT_EQ(mesh->getReferenceCount(), meshCount);
    EXPECT_EQ(emitter->getVertexCounts(), (VertexCountList{24}));
    EXPECT_EQ(emitter->getTotalVertices(), 24u);
    EXPECT_EQ(emitter->getBufferCount(), 1u);
}

TEST(ParticleEmitter, MeshEmitterWithoutMeshIsReportedAndStaysEmpty) {
    // Must exist before the emitter, because the message is reported during construction.
    qxtest::RecordingLogger logger;
    auto emitter = adopt(new CMeshParticleEmitter(nullptr, false, {0.f, 1.f, 0.f}, 0.f, 0, false, 5, 10, kBlack,
                                                  kWhite, 10, 20, 0));
    EXPECT_TRUE(logger.contains("Mesh particle emitter: no mesh given"));
    EXPECT_EQ(logger.lines().back().level, 3);
    EXPECT_EQ(emitter->getMesh(), nullptr);
    EXPECT_EQ(emitter->getBufferCount(), 0u);
    EXPECT_EQ(emitter->getTotalVertices(), 0u);
    EXPECT_TRUE(emitter->getVertexCounts().empty());
    SParticle* out = nullptr;
    // Without a mesh the emitter is empty but still usable: the call returns zero and leaves the
    // null pointer as it was.
    EXPECT_EQ(emitter->emit(1000, 1000, out), 0u);
    EXPECT_EQ(out, nullptr);
}

boost::intrusive_ptr<io::IAttributes> makeAttributes() {
    // Passing false makes the pointer take over an existing reference instead of adding one.
    // Adding one would leave the object with a reference that nobody releases.
    return boost::intrusive_ptr<io::IAttributes>(new io::CAttributes(), false);
}

std::vector<std::string> attributeNames(const io::IAttributes& attributes) {
    std::vector<std::string> names;
    // Walks by index, so the names come back in stored order and a comparison of the lists checks
    // the order as well as the names.
    for (s32 i = 0; i < attributes.getAttributeCount(); ++i) names.emplace_back(attributes.getAttributeName(i));
    return names;
}

// Written in the order of saving. "MaxAngleDegrees" comes last, so with one attribute before these
// eight its index is 8, the value that loading returns.
const std::vector<std::string> kCommonNames = {"Direction",     "MinParticlesPerSecond", "MaxParticlesPerSecond",
                                               "MinStartColor", "MaxStartColor",         "MinLifeTime",
                                               "MaxLifeTime",   "MaxAngleDegrees"};

TEST(ParticleEmitter, BoxSavesHalfExtentsAndLoadsCentredOnTheOrigin) {
    auto source = adopt(new CBoxParticleEmitter(core::aabbox3df(-10.f, 0.f, -10.f, 5.f, 30.f, 10.f),
                                                {0.f, 0.03f, 0.f}, 5, 10, SColor(1, 2, 3, 4), SColor(5, 6, 7, 8),
                                                2000, 4000, 7));
    auto attributes = makeAttributes();
    source->serializeAttributes(attributes.get());
    std::vector<std::string> expectedNames = {"Box"};
    expectedNames.insert(expectedNames.end(), kCommonNames.begin(), kCommonNames.end());
    EXPECT_EQ(attributeNames(*attributes), expectedNames);
    // The box spans 15, 30 and 20, and half of that is stored. Its centre at (-2.5, 15, 0) isn't
    // saved.
    EXPECT_EQ(attributes->getVector3d("Box"), core::vector3df(7.5f, 15.f, 10.f));
    EXPECT_EQ(attributes->getInt("MaxParticlesPerSecond"), 10);
    EXPECT_EQ(attributes->getColor("MinStartColor"), SColor(1, 2, 3, 4));

    // Starts from values unlike those of the source, so each check below passes only if that value
    // was really loaded.
    auto loaded = adopt(new CBoxParticleEmitter(core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f), {1.f, 0.f, 0.f}, 1, 1,
                                                kBlack, kBlack, 1, 1, 0));
    EXPECT_EQ(loaded->deserializeAttributes(0, attributes.get()), 8);
    // The size survives the round trip but the place does not: the box that ran from -10 to 5 in X
    // now runs from -7.5 to 7.5.
    EXPECT_EQ(loaded->getBox(), core::aabbox3df(-7.5f, -15.f, -10.f, 7.5f, 15.f, 10.f));
    EXPECT_EQ(loaded->getDirection(), core::vector3df(0.f, 0.03f, 0.f));
    EXPECT_EQ(loaded->getMinParticlesPerSecond(), 5u);
    EXPECT_EQ(loaded->getMaxParticlesPerSecond(), 10u);
    EXPECT_EQ(loaded->getMinStartColor(), SColor(1, 2, 3, 4));
    EXPECT_EQ(loaded->getMaxStartColor(), SColor(5, 6, 7, 8));
    EXPECT_EQ(loaded->getMinLifeTime(), 2000u);
    EXPECT_EQ(loaded->getMaxLifeTime(), 4000u);
    EXPECT_EQ(loaded->getMaxAngleDegrees(), 7);
}

TEST(ParticleEmitter, PointSavesTheCommonAttributesAndLoadsThemBack) {
    auto source = adopt(new CPointParticleEmitter({0.5f, 0.f, 0.25f}, 3, 9, SColor(9, 8, 7, 6), kWhite, 100, 300, -4));
    auto attributes = makeAttributes();
    // Saved after an unrelated attribute, the returned index is that of "MaxAngleDegrees".
    attributes->addInt("Other", 1);
    source->serializeAttributes(attributes.get());
    std::vector<std::string> expectedNames = {"Other"};
    expectedNames.insert(expectedNames.end(), kCommonNames.begin(), kCommonNames.end());
    EXPECT_EQ(attributeNames(*attributes), expectedNames);

    auto loaded = adopt(new CPointParticleEmitter({0.f, 1.f, 0.f}, 1, 1, kBlack, kBlack, 1, 1, 0));
    // The start index of 5 has no influence on the result. The values are found although they
    // begin at index 1, and the returned index is 8 as it would be with a start of 0.
    EXPECT_EQ(loaded->deserializeAttributes(5, attributes.get()), 8);
    EXPECT_EQ(loaded->getDirection(), core::vector3df(0.5f, 0.f, 0.25f));
    EXPECT_EQ(loaded->getMinParticlesPerSecond(), 3u);
    EXPECT_EQ(loaded->getMaxParticlesPerSecond(), 9u);
    EXPECT_EQ(loaded->getMinStartColor(), SColor(9, 8, 7, 6));
    EXPECT_EQ(loaded->getMaxStartColor(), kWhite);
    EXPECT_EQ(loaded->getMinLifeTime(), 100u);
    EXPECT_EQ(loaded->getMaxLifeTime(), 300u);
    // A negative angle is saved and loaded as it is, unlike the rates, which have limits.
    EXPECT_EQ(loaded->getMaxAngleDegrees(), -4);
}

TEST(ParticleEmitter, LoadingClampsOutOfRangeValues) {
    struct SCase {
        const char* label;
        core::vector3df half, direction;
        // Signed on the way in, since attributes hold plain integers, while the loaded values
        // further down are unsigned. That allows a case with a negative rate.
        s32 minRate, maxRate, minLife, maxLife;
        core::aabbox3df box;
        core::vector3df loadedDirection;
        u32 loadedMinRate, loadedMaxRate, loadedMinLife, loadedMaxLife;
    };
    const core::vector3df up(0.f, 1.f, 0.f);
    const core::aabbox3df unit(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    // The two ranges are repaired in opposite ways: a rate minimum above the maximum is lowered
    // (40 and 20 become 20 and 20), while a life maximum below the minimum is raised (800 and 300
    // become 800 and 800). A rate of -5 becomes 4294967291 as unsigned and ends at the maximum,
    // 50.
    const std::vector<SCase> cases = {
        {"flat or negative half extents become 1", {0.f, -2.f, 3.f}, up, 5, 10, 0, 0,
         core::aabbox3df(-1.f, -1.f, -3.f, 1.f, 1.f, 3.f), up, 5, 10, 0, 0},
        {"rates above 200 come down", {1.f, 1.f, 1.f}, up, 300, 500, 0, 0, unit, up, 200, 200, 0, 0},
        {"zero rates become 1", {1.f, 1.f, 1.f}, up, 0, 0, 0, 0, unit, up, 1, 1, 0, 0},
        {"minimum above maximum follows it", {1.f, 1.f, 1.f}, up, 40, 20, 0, 0, unit, up, 20, 20, 0, 0},
        {"negative minimum rate reads as a huge one", {1.f, 1.f, 1.f}, up, -5, 50, 0, 0, unit, up, 50, 50, 0, 0},
        {"rates in range stay", {1.f, 1.f, 1.f}, up, 7, 199, 0, 0, unit, up, 7, 199, 0, 0},
        {"zero direction points up a little", {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, 5, 10, 0, 0, unit,
         {0.f, 0.01f, 0.f}, 5, 10, 0, 0},
        {"maximum life follows a larger minimum", {1.f, 1.f, 1.f}, up, 5, 10, 800, 300, unit, up, 5, 10, 800, 800},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto attributes = makeAttributes();
        // The order matches what the box saves, so "MaxAngleDegrees" sits at index 8 again. The
        // point emitter loads from the same set and isn't troubled by the extra "Box".
        attributes->addVector3d("Box", c.half);
        attributes->addVector3d("Direction", c.direction);
        attributes->addInt("MinParticlesPerSecond", c.minRate);
        attributes->addInt("MaxParticlesPerSecond", c.maxRate);
        attributes->addColor("MinStartColor", kBlack);
        attributes->addColor("MaxStartColor", kWhite);
        attributes->addInt("MinLifeTime", c.minLife);
        attributes->addInt("MaxLifeTime", c.maxLife);
        attributes->addInt("MaxAngleDegrees", 0);

        // None of the starting values equals an expected one, so a setting that loading skipped
        // would be noticed.
        auto box = adopt(new CBoxParticleEmitter(core::aabbox3df(0.f, 0.f, 0.f, 9.f, 9.f, 9.f), {1.f, 0.f, 0.f}, 2, 2,
                                                 kWhite, kWhite, 1, 1, 3));
        auto point = adopt(new CPointParticleEmitter({1.f, 0.f, 0.f}, 2, 2, kWhite, kWhite, 1, 1, 3));
        EXPECT_EQ(box->deserializeAttributes(0, attributes.get()), 8);
        EXPECT_EQ(point->deserializeAttributes(0, attributes.get()), 8);
        EXPECT_EQ(box->getBox(), c.box);
        EXPECT_EQ(box->getDirection(), c.loadedDirection);
        EXPECT_EQ(point->getDirection(), c.loadedDirection);
        EXPECT_EQ(box->getMinParticlesPerSecond(), c.loadedMinRate);
        EXPECT_EQ(box->getMaxParticlesPerSecond(), c.loadedMaxRate);
        EXPECT_EQ(point->getMinParticlesPerSecond(), c.loadedMinRate);
        EXPECT_EQ(point->getMaxParticlesPerSecond(), c.loadedMaxRate);
        EXPECT_EQ(box->getMinLifeTime(), c.loadedMinLife);
        EXPECT_EQ(box->getMaxLifeTime(), c.loadedMaxLife);
        EXPECT_EQ(point->getMaxLifeTime(), c.loadedMaxLife);
        EXPECT_EQ(box->getMaxAngleDegrees(), 0);
    }
}

TEST(ParticleEmitter, LoadingWithoutMaxAngleReturnsMinusOne) {
    auto attributes = makeAttributes();
    attributes->addVector3d("Direction", {0.f, 2.f, 0.f});
    attributes->addInt("MinParticlesPerSecond", 4);
    attributes->addInt("MaxParticlesPerSecond", 6);
    auto point = adopt(new CPointParticleEmitter({1.f, 0.f, 0.f}, 2, 2, kWhite, kWhite, 1, 1, 3));
    // The result is the index of "MaxAngleDegrees", or -1 if it is missing. It doesn't mean that
    // loading failed, as the attributes that are there have still been applied.
    EXPECT_EQ(point->deserializeAttributes(0, attributes.get()), -1);
    // A direction of length 2 comes back unchanged, so loading doesn't normalize it; the length of
    // the vector is kept.
    EXPECT_EQ(point->getDirection(), core::vector3df(0.f, 2.f, 0.f));
    EXPECT_EQ(point->getMaxParticlesPerSecond(), 6u);
    // Missing attributes read as zero of their type.
    EXPECT_EQ(point->getMaxAngleDegrees(), 0);
    // A missing colour has zero alpha too, so it is not the same as kBlack, and the white set at
    // construction is replaced.
    EXPECT_EQ(point->getMinStartColor(), SColor(0, 0, 0, 0));

    auto box = adopt(new CBoxParticleEmitter(core::aabbox3df(), {1.f, 0.f, 0.f}, 2, 2, kWhite, kWhite, 1, 1, 3));
    EXPECT_EQ(box->deserializeAttributes(0, attributes.get()), -1);
    // No "Box": every half extent reads as 0 and becomes 1.
    EXPECT_EQ(box->getBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
}

TEST(ParticleEmitter, OtherKindsNeitherSaveNorLoad) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    auto mesh = makeTwoBufferMesh(driver.get());
    const core::vector3df up(0.f, 1.f, 0.f);
    // The emitters are adopted as IParticleEmitter so that pointers to four different classes fit
    // in one vector.
    std::vector<boost::intrusive_ptr<IParticleEmitter>> emitters = {
        adopt<IParticleEmitter>(new CCylinderParticleEmitter(kCenter, 2.f, up, 3.f, false, up, 5, 10, kBlack, kWhite,
                                                             100, 200, 5)),
        adopt<IParticleEmitter>(new CRingParticleEmitter(kCenter, 2.f, 1.f, up, 5, 10, kBlack, kWhite, 100, 200, 5)),
        adopt<IParticleEmitter>(new CSphereParticleEmitter(kCenter, 2.f, up, 5, 10, kBlack, kWhite, 100, 200, 5)),
        adopt<IParticleEmitter>(new CMeshParticleEmitter(mesh.get(), false, up, 0.f, 0, false, 5, 10, kBlack, kWhite,
                                                         100, 200, 5)),
    };
    auto saved = makeAttributes();
    // The direction and rates differ from those of the emitters under test, so a kind that loaded
    // any of them would fail the checks in the loop.
    auto point = adopt(new CPointParticleEmitter({0.f, 0.f, 1.f}, 50, 60, kWhite, kWhite, 1, 1, 3));
    point->serializeAttributes(saved.get());
    for (const auto& emitter : emitters) {
        SCOPED_TRACE(ParticleEmitterTypeNames[emitter->getType()]);
        auto out = makeAttributes();
        emitter->serializeAttributes(out.get());
        EXPECT_EQ(out->getAttributeCount(), 0);
        // These kinds return 0 without reading anything, whereas the point and box emitters return
        // the index of the last common attribute or -1.
        EXPECT_EQ(emitter->deserializeAttributes(0, saved.get()), 0);
        EXPECT_EQ(emitter->getDirection(), up);
        EXPECT_EQ(emitter->getMinParticlesPerSecond(), 5u);
        EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 10u);
    }
}

TEST(ParticleEmitter, KindsReportTheirTypeAndConstructionValues) {
    // The normal differs from the direction, so a cylinder constructor that mixed up its vector
    // arguments would be caught.
    const core::vector3df up(0.f, 1.f, 0.f), normal(0.f, 0.f, 1.f);
    const SColor low(1, 2, 3, 4), high(5, 6, 7, 8);
    // Takes the base interface, so the shared values are read in the same way for each kind. The
    // type also indexes the name table, which ties the order of the names to the enum values.
    auto checkCommon = [&](const IParticleEmitter& e, EParticleEmitterType type, const char* name) {
        EXPECT_EQ(e.getType(), type);
        EXPECT_STREQ(ParticleEmitterTypeNames[e.getType()], name);
        EXPECT_EQ(e.getReferenceCount(), 1);
        EXPECT_EQ(e.getDirection(), up);
        EXPECT_EQ(e.getMinParticlesPerSecond(), 3u);
        EXPECT_EQ(e.getMaxParticlesPerSecond(), 8u);
        EXPECT_EQ(e.getMinStartColor(), low);
        EXPECT_EQ(e.getMaxStartColor(), high);
    };

    auto point = adopt(new CPointParticleEmitter(up, 3, 8, low, high, 100, 900, 15));
    checkCommon(*point, EPET_POINT, "Point");
    EXPECT_EQ(point->getMinLifeTime(), 100u);
    EXPECT_EQ(point->getMaxLifeTime(), 900u);
    EXPECT_EQ(point->getMaxAngleDegrees(), 15);

    auto box = adopt(new CBoxParticleEmitter(core::aabbox3df(1.f, 2.f, 3.f, 4.f, 5.f, 6.f), up, 3, 8, low, high, 100,
                                             900, 15));
    checkCommon(*box, EPET_BOX, "Box");
    // Reading through the interface shows that the shape's values and the common ones can both be
    // reached without knowing the concrete class.
    const IBoxParticleEmitter& boxInterface = *box;
    EXPECT_EQ(boxInterface.getBox(), core::aabbox3df(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
    EXPECT_EQ(boxInterface.getMaxLifeTime(), 900u);

    auto cylinder = adopt(new CCylinderParticleEmitter(kCenter, 2.f, normal, 3.f, true, up, 3, 8, low, high, 100, 900,
                                                       15));
    checkCommon(*cylinder, EPET_CYLINDER, "Cylinder");
    const ICylinderParticleEmitter& cylinderInterface = *cylinder;
    EXPECT_EQ(cylinderInterface.getCenter(), kCenter);
    EXPECT_EQ(cylinderInterface.getNormal(), normal);
    EXPECT_EQ(cylinderInterface.getRadius(), 2.f);
    EXPECT_EQ(cylinderInterface.getLength(), 3.f);
    EXPECT_TRUE(cylinderInterface.getOutlineOnly());
    EXPECT_EQ(cylinderInterface.getMinLifeTime(), 100u);

    auto ring = adopt(new CRingParticleEmitter(kCenter, 2.f, 0.5f, up, 3, 8, low, high, 100, 900, 15));
    checkCommon(*ring, EPET_RING, "Ring");
    const IRingParticleEmitter& ringInterface = *ring;
    EXPECT_EQ(ringInterface.getCenter(), kCenter);
    EXPECT_EQ(ringInterface.getRadius(), 2.f);
    EXPECT_EQ(ringInterface.getRingThickness(), 0.5f);
    EXPECT_EQ(ringInterface.getMaxAngleDegrees(), 15);

    auto sphere = adopt(new CSphereParticleEmitter(kCenter, 2.f, up, 3, 8, low, high, 100, 900, 15));
    checkCommon(*sphere, EPET_SPHERE, "Sphere");
    const ISphereParticleEmitter& sphereInterface = *sphere;
    EXPECT_EQ(sphereInterface.getCenter(), kCenter);
    EXPECT_EQ(sphereInterface.getRadius(), 2.f);

    // Setters store their values unchecked.
    sphere->setCenter({0.f, 0.f, 0.f});
    sphere->setRadius(-1.f);
    // A minimum above the maximum is kept as it stands. Only loading from attributes brings the
    // two into order, so code that calls the setters has to keep the range sensible itself.
    sphere->setMinParticlesPerSecond(50);
    sphere->setMaxParticlesPerSecond(20);
    sphere->setDirection({2.f, 0.f, 0.f});
    sphere->setMinStartColor(high);
    sphere->setMaxStartColor(low);
    EXPECT_EQ(sphere->getCenter(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(sphere->getRadius(), -1.f);
    EXPECT_EQ(sphere->getMinParticlesPerSecond(), 50u);
    EXPECT_EQ(sphere->getMaxParticlesPerSecond(), 20u);
    EXPECT_EQ(sphere->getDirection(), core::vector3df(2.f, 0.f, 0.f));
    EXPECT_EQ(sphere->getMinStartColor(), high);
    EXPECT_EQ(sphere->getMaxStartColor(), low);
}

} // namespace

}  // namespace particle_emitter_test
