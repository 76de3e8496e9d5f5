/*
 * Runs the six particle affectors on hand-made particles and checks the resulting fields, mostly
 * through tables of cases. Particles start with recognisable values, so a test can show both what
 * an affector changed and what it left alone. Size and spin draw a variation from the global
 * random generator when the current time equals a particle's start time, so tests that depend on
 * the draws set the seed first. Attract and rotate keep the time of their last call inside the
 * affector, so a first call has to start their clock before a second one moves anything. The last
 * tests save and load the attributes, sharing one table of affectors for most of this.
 */
#include "CAttributes.h"
#include "support/TestSupport.h"
#include "os.h"
#include "scene/CAttractParticleAffector.h"
#include "scene/CFadeOutParticleAffector.h"
#include "scene/CGravityParticleAffector.h"
#include "scene/CRotateParticleAffector.h"
#include "scene/CSizeParticleAffector.h"
#include "scene/CSpinParticleAffector.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace particle_affector_test {

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// The random generator is global state, so a test that relies on its draws sets this seed itself
// instead of depending on the tests run before it.
constexpr s32 kSeed = 4711;
constexpr f32 kPi = 3.1415927f;

using qxtest::adopt;

// A particle with every field set to something recognisable, so untouched fields show.
SParticle makeParticle(u32 startTime, u32 endTime) {
    SParticle p;
    p.pos = {1.f, 2.f, 3.f};
    p.vector = {0.1f, 0.2f, 0.3f};
    p.startTime = startTime;
    p.endTime = endTime;
    // The current colour differs from startColor, so a result shows which of the two a blend began
    // with: half of 200 is 100, half of 11 would be 5.
    p.color = video::SColor(11, 22, 33, 44);
    p.startColor = video::SColor(200, 101, 50, 255);
    p.startVector = {0.f, 0.5f, 0.f};
    p.size = 7.f;
    // This 3 and the spin variation of 4 below are what older particles are later expected to have
    // kept.
    p.sizeVariation = 3.f;
    p.spinAngle = 0.25f;
    p.spinVariation = 4.f;
    return p;
}

// Compares field by field and exactly. A field added to the particle has to be added here and in
// makeParticle, or a change to it goes unnoticed.
bool sameParticle(const SParticle& a, const SParticle& b) {
    return a.pos == b.pos && a.vector == b.vector && a.startTime == b.startTime && a.endTime == b.endTime &&
           a.color == b.color && a.startColor == b.startColor && a.startVector == b.startVector &&
           a.size == b.size && a.sizeVariation == b.sizeVariation && a.spinAngle == b.spinAngle &&
           a.spinVariation == b.spinVariation;
}

// A null name becomes an empty string, since building a std::string from a null pointer is
// undefined. The comparison then fails with a readable message.
std::string attributeName(const io::IAttributes& a, s32 index) {
    const c8* name = a.getAttributeName(index);
    return name ? name : "";
}

} // namespace

TEST(ParticleAffectorTest, EachKindReportsItsTypeAndNodeName) {
    struct Case {
        // A factory instead of an object lets the loop create the affector and hand its first
        // reference straight to adopt.
        std::function<IParticleAffector*()> make;
        EParticleAffectorType type;
        const char* name;
    };
    const Case cases[] = {
        {[] { return new CAttractParticleAffector({}, 1.f, true, true, true, true); }, EPAT_ATTRACT, "Attract"},
        {[] { return new CFadeOutParticleAffector({}, 1000); }, EPAT_FADE_OUT, "FadeOut"},
        {[] { return new CGravityParticleAffector({}, 1000); }, EPAT_GRAVITY, "Gravity"},
        {[] { return new CRotateParticleAffector({}, {}); }, EPAT_ROTATE, "Rotate"},
        {[] { return new CSizeParticleAffector(1.f, 0.f, 0, 0); }, EPAT_SIZE, "Size"},
        {[] { return new CSpinParticleAffector(1000, 0.f); }, EPAT_SPIN, "Spin"},
    };
    for (const Case& c : cases) {
        auto affector = adopt(c.make());
        EXPECT_EQ(affector->getType(), c.type) << c.name;
        // The type value is the index into the name table, so the enum and the table must keep the
        // same order.
        EXPECT_STREQ(ParticleAffectorTypeNames[affector->getType()], c.name);
        EXPECT_TRUE(affector->getEnabled()) << c.name;
        // A new affector starts with one reference, and adopt takes that one over without adding
        // another.
        EXPECT_EQ(affector->getReferenceCount(), 1) << c.name;
    }
}

// Times go in as whole milliseconds and come back as floats. The values used here are exact in
// f32, so plain equality is enough. A zero time is replaced in two different ways: the fade stores
// 1, the spin stores 1000.
TEST(ParticleAffectorTest, ConstructorsStoreTimesAsFloatsAndMendZeroTimes) {
    auto fade = adopt(new CFadeOutParticleAffector(video::SColor(1, 2, 3, 4), 1500));
    EXPECT_EQ(fade->getFadeOutTime(), 1500.f);
    EXPECT_EQ(fade->getTargetColor(), video::SColor(1, 2, 3, 4));
    EXPECT_EQ(adopt(new CFadeOutParticleAffector({}, 0))->getFadeOutTime(), 1.f);

    auto gravity = adopt(new CGravityParticleAffector({0.f, -0.03f, 0.f}, 1000));
    EXPECT_EQ(gravity->getTimeForceLost(), 1000.f);
    EXPECT_EQ(gravity->getGravity(), core::vector3df(0.f, -0.03f, 0.f));

    auto size = adopt(new CSizeParticleAffector(10.f, 25.f, 300, 400));
    EXPECT_EQ(size->getTargetSize(), 10.f);
    EXPECT_EQ(size->getVariation(), 25.f);
    EXPECT_EQ(size->getGrowForTime(), 300.f);
    EXPECT_EQ(size->getFadeForTime(), 400.f);

    // The replacement by 1000 belongs to the constructor; setSpinTime can store 0, which the
    // period tests use.
    EXPECT_EQ(adopt(new CSpinParticleAffector(0, 0.f))->getSpinTime(), 1000.f);
    EXPECT_EQ(adopt(new CSpinParticleAffector(750, 5.f))->getSpinTime(), 750.f);

    auto attract = adopt(new CAttractParticleAffector({1.f, 2.f, 3.f}, 4.f, false, true, false, true));
    EXPECT_EQ(attract->getPoint(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(attract->getSpeed(), 4.f);
    EXPECT_FALSE(attract->getAttract());
    EXPECT_TRUE(attract->getAffectX());
    EXPECT_FALSE(attract->getAffectY());
    EXPECT_TRUE(attract->getAffectZ());

    auto rotate = adopt(new CRotateParticleAffector({0.f, 90.f, 0.f}, {1.f, 0.f, 1.f}));
    EXPECT_EQ(rotate->getSpeed(), core::vector3df(0.f, 90.f, 0.f));
    EXPECT_EQ(rotate->getPivotPoint(), core::vector3df(1.f, 0.f, 1.f));
}

// The setter behaves like a conversion to a 32-bit unsigned number, but with the input held to the
// range first, since converting an out-of-range float or a NaN is undefined. So 1500.7 becomes
// 1500, while negative values and NaN become 0. The upper bound is compared as f32, where
// 4294967295 rounds to 4294967296.
TEST(ParticleAffectorTest, SpinTimeSetterTruncatesAndHoldsToRange) {
    struct Case {
        f32 in;
        f32 out;
    };
    const Case cases[] = {
        {1500.7f, 1500.f},
        {0.9f, 0.f},
        {-5.f, 0.f},
        {std::numeric_limits<f32>::quiet_NaN(), 0.f},
        {1e20f, 4294967295.f},
    };
    auto spin = adopt(new CSpinParticleAffector(1000, 0.f));
    for (const Case& c : cases) {
        spin->setSpinTime(c.in);
        EXPECT_EQ(spin->getSpinTime(), c.out) << c.in;
    }
}

// With k = time left / fade time, a channel becomes start * k + target * (1 - k), truncated. For
// 250 ms left of 1000, k is 0.25 and red goes from 200 toward 255 as 50 + 191.25 = 241.25, stored
// as 241. The blend applies only while the time left is strictly below the fade time: with a fade
// of 1 ms and 1 ms left, the current colour stays and is not reset to the start colour.
TEST(ParticleAffectorTest, FadeOutBlendsTowardTargetOnlyInLastMilliseconds) {
    struct Case {
        const char* what;
        u32 fadeOutTime;
        video::SColor target;
        u32 left;
        video::SColor expected;
    };
    const video::SColor untouched(11, 22, 33, 44);
    const Case cases[] = {
        // start (200, 101, 50, 255): halfway is truncated.
        {"halfway to zero", 1000, {0, 0, 0, 0}, 500, {100, 50, 25, 127}},
        {"more time left than the fade", 1000, {0, 0, 0, 0}, 1500, untouched},
        // k = 0.999: a sliver of the way, truncated.
        {"fade just started", 1000, {0, 0, 0, 0}, 999, {199, 100, 49, 254}},
        {"last millisecond", 1000, {10, 20, 30, 40}, 0, {10, 20, 30, 40}},
        {"toward a brighter target", 1000, {255, 255, 255, 255}, 250, {241, 216, 203, 255}},
        {"zero time means 1 ms, at the end", 0, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        {"zero time means 1 ms, 1 ms left", 0, {0, 0, 0, 0}, 1, untouched},
    };
    for (const Case& c : cases) {
        auto fade = adopt(new CFadeOutParticleAffector(c.target, c.fadeOutTime));
        const u32 now = 10000;
        SParticle p = makeParticle(5000, now + c.left);
        fade->affect(now, &p, 1);
        EXPECT_EQ(p.color, c.expected) << c.what;
        SParticle expected = makeParticle(5000, now + c.left);
        // Copying the resulting colour takes it out of the comparison, so sameParticle checks the
        // remaining fields alone.
        expected.color = p.color;
        EXPECT_TRUE(sameParticle(p, expected)) << c.what << ": only the colour may change";
    }
}

TEST(ParticleAffectorTest, FadeOutLeavesExpiredParticlesAlone) {
    // A particle past its end has a wrapped (huge) time left.
    auto fade = adopt(new CFadeOutParticleAffector({0, 0, 0, 0}, 1000));
    SParticle p = makeParticle(0, 900);
    // The time left is unsigned: 900 - 1000 wraps to 4294967196, far above the fade time of 1000,
    // so the particle counts as not yet fading.
    fade->affect(1000, &p, 1);
    EXPECT_EQ(p.color, video::SColor(11, 22, 33, 44));
}

// With d = age / time, held to at most 1, the vector becomes startVector * d + gravity * (1 - d).
// At age 500 of 1000, Y is 0.25 - 0.5 = -0.25 and Z is 0 + 1 = 1. From age 1000 on, the start
// vector remains.
TEST(ParticleAffectorTest, GravityBlendsFromGravityToStartVectorOverTimeForceLost) {
    struct Case {
        u32 timeForceLost;
        u32 age;
        core::vector3df expected;
    };
    // gravity (0, -1, 2), start vector (0, 0.5, 0).
    const Case cases[] = {
        {1000, 0, {0.f, -1.f, 2.f}},
        {1000, 500, {0.f, -0.25f, 1.f}},
        {1000, 1000, {0.f, 0.5f, 0.f}},
        {1000, 5000, {0.f, 0.5f, 0.f}},
        // No time to lose the force in: start vector at once, no division by zero.
        {0, 0, {0.f, 0.5f, 0.f}},
        {0, 300, {0.f, 0.5f, 0.f}},
    };
    for (const Case& c : cases) {
        auto gravity = adopt(new CGravityParticleAffector({0.f, -1.f, 2.f}, c.timeForceLost));
        SParticle p = makeParticle(1000, 100000);
        gravity->affect(1000 + c.age, &p, 1);
        EXPECT_TRUE(p.vector.equals(c.expected)) << "time " << c.timeForceLost << " age " << c.age << ": "
                                                 << p.vector.X << "," << p.vector.Y << "," << p.vector.Z;
        // Gravity changes the movement vector and leaves the position alone.
        EXPECT_EQ(p.pos, core::vector3df(1.f, 2.f, 3.f));
    }
}

// Growing scales the target by age / grow time and fading by time left / fade time, both held to
// at most 1. Age 500 of 1000 gives 5 from 10, and 250 ms left of 1000 gives 2.5. Where both apply
// the factors are not multiplied: age 500 with 100 ms left gives 10 * 0.1 = 1, not 0.5. With both
// times 0 the size is the target at once.
TEST(ParticleAffectorTest, SizeGrowsInAndFadesOut) {
    struct Case {
        f32 targetSize;
        u32 grow;
        u32 fade;
        u32 age;
        u32 left;
        f32 expected;
    };
    const Case cases[] = {
        {10.f, 1000, 0, 0, 5000, 0.f},
        {10.f, 1000, 0, 500, 5000, 5.f},
        {10.f, 1000, 0, 1000, 5000, 10.f},
        {10.f, 1000, 0, 3000, 5000, 10.f},
        {10.f, 0, 1000, 3000, 250, 2.5f},
        {10.f, 0, 1000, 3000, 1000, 10.f},
        // Fading replaces growing when both apply.
        {10.f, 1000, 1000, 500, 100, 1.f},
        {10.f, 0, 0, 0, 0, 10.f},
    };
    for (const Case& c : cases) {
        auto size = adopt(new CSizeParticleAffector(c.targetSize, 0.f, c.grow, c.fade));
        const u32 now = 20000;
        SParticle p = makeParticle(now - c.age, now + c.left);
        // An older particle keeps the variation it carries, and the 3 from makeParticle would
        // enter the size. A newborn needs no reset, because the affector overwrites the value.
        if (c.age != 0) p.sizeVariation = 0.f;
        size->affect(now, &p, 1);
        EXPECT_FLOAT_EQ(p.size, c.expected) << "grow " << c.grow << " fade " << c.fade << " age " << c.age;
        if (c.age == 0) EXPECT_EQ(p.sizeVariation, 0.f) << "a newborn stores its (zero) variation";
    }
}

// The variation is a percentage taken off the target. Draws from 0 to just under 50 turn 10 into
// sizes above 5 and up to 10.
TEST(ParticleAffectorTest, SizeVariationIsDrawnOnceAtBirthAndKept) {
    os::Random::setSeed(kSeed);
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    auto size = adopt(new CSizeParticleAffector(10.f, 50.f, 0, 0));
    std::vector<SParticle> particles;
    for (int i = 0; i < 64; ++i) particles.push_back(makeParticle(1000, 100000));

    // The current time equals the start time, which is what marks a particle as newborn.
    size->affect(1000, particles.data(), static_cast<u32>(particles.size()));
    std::vector<f32> atBirth;
    std::set<f32> distinct;
    for (const SParticle& p : particles) {
        EXPECT_GT(p.size, 5.f);
        EXPECT_LE(p.size, 10.f);
        EXPECT_GE(p.sizeVariation, 0.f);
        EXPECT_LT(p.sizeVariation, 50.f);
        atBirth.push_back(p.size);
        distinct.insert(p.size);
    }
    EXPECT_GT(distinct.size(), 10u) << "sizes should vary between particles";

    // With grow and fade times of 0 the size depends on the stored variation alone, so later calls
    // must reproduce it exactly. An unchanged seed also proves that no value was drawn and thrown
    // away.
    const s32 seedAfterBirth = os::Random::getSeed();
    for (u32 now : {1001u, 5000u, 90000u}) {
        size->affect(now, particles.data(), static_cast<u32>(particles.size()));
        for (size_t i = 0; i < particles.size(); ++i) EXPECT_EQ(particles[i].size, atBirth[i]) << now;
    }
    EXPECT_EQ(os::Random::getSeed(), seedAfterBirth) << "only newborns draw";
}

// The draw is next() % p / 100 with p = (s32)(variation * 100). For 50, p is 5000 and the results
// run from 0 to 49.99. For 0.01, p is 1: a number is drawn although the result can only be 0. For
// 0.009, p is 0, and the draw is skipped because a modulo by zero is undefined.
TEST(ParticleAffectorTest, BirthVariationDrawsOneRandomValuePerNewbornOnlyWhenHundredfoldIsPositive) {
    struct Case {
        f32 variation;
        bool draws;
    };
    const Case cases[] = {{50.f, true}, {0.01f, true}, {0.009f, false}, {0.f, false}, {-20.f, false}};
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << "variation " << c.variation << (kind == 0 ? " size" : " spin"));
            boost::intrusive_ptr<IParticleAffector> affector =
                kind == 0 ? adopt<IParticleAffector>(new CSizeParticleAffector(10.f, c.variation, 0, 0))
                          : adopt<IParticleAffector>(new CSpinParticleAffector(1000, c.variation));
            // Two newborns around an older particle.
            SParticle ps[3] = {makeParticle(500, 9000), makeParticle(400, 9000), makeParticle(500, 9000)};
            // The affector runs from a known seed, then the same seed is set again and the draws
            // are repeated by hand. Equal values and an equal final seed show the same number of
            // draws in the same order. For 0.01 the value is 0 either way, so the seed is what
            // shows that a draw took place.
            os::Random::setSeed(kSeed);
            affector->affect(500, ps, 3);
            const s32 seedAfter = os::Random::getSeed();

            os::Random::setSeed(kSeed);
            f32 expected[2] = {0.f, 0.f};
            if (c.draws) {
                const s32 p = static_cast<s32>(c.variation * 100.f);
                // The order matters: the first draw belongs to ps[0] and the second to ps[2],
                // since the older particle between them takes none.
                for (f32& e : expected) e = static_cast<f32>(os::Random::next() % p) / 100.f;
            }
            EXPECT_EQ(seedAfter, os::Random::getSeed()) << "one draw per newborn, none without variation";
            auto variationOf = [&](const SParticle& q) { return kind == 0 ? q.sizeVariation : q.spinVariation; };
            EXPECT_EQ(variationOf(ps[0]), expected[0]);
            // These are the values set by makeParticle.
            EXPECT_EQ(variationOf(ps[1]), kind == 0 ? 3.f : 4.f) << "an older particle keeps its variation";
            EXPECT_EQ(variationOf(ps[2]), expected[1]);
        }
    }
}

// The angle is (age % period) / period of a full turn. Age 1750 with a period of 1000 leaves 750,
// or three quarters of a turn. Age 300 with a period of 200 leaves 100, half a turn. The case with
// spin time 0 uses the 1000 that the constructor puts in its place.
TEST(ParticleAffectorTest, SpinTurnsOncePerPeriod) {
    struct Case {
        u32 spinTime;
        u32 age;
        f32 expected;
    };
    const Case cases[] = {
        {1000, 0, 0.f},       {1000, 250, kPi / 2.f}, {1000, 500, kPi}, {1000, 1000, 0.f},
        {1000, 1750, kPi * 1.5f}, {0, 500, kPi},      {200, 300, kPi},
    };
    for (const Case& c : cases) {
        auto spin = adopt(new CSpinParticleAffector(c.spinTime, 0.f));
        SParticle p = makeParticle(3000, 100000);
        // Without this the stored 4 would shorten a period of 1000 to 960.
        p.spinVariation = 0.f;
        spin->affect(3000 + c.age, &p, 1);
        EXPECT_FLOAT_EQ(p.spinAngle, c.expected) << "spin time " << c.spinTime << " age " << c.age;
    }
}

// The period is spinTime - spinTime * variation / 100, cut to a whole number. When that is 0 or
// less there is no turn to measure, and a modulo by 0 would be undefined. The angle is set to 0 in
// that case; the 0.25 from makeParticle does not remain.
TEST(ParticleAffectorTest, SpinPeriodBelowOneGivesNoAngle) {
    struct Case {
        f32 spinTime;
        f32 storedVariation;
    };
    // Periods (s32)(1 − 0.5) = 0, (s32)(0) = 0 and (s32)(1000 − 2000) < 0.
    const Case cases[] = {{1.f, 50.f}, {0.f, 0.f}, {1000.f, 200.f}};
    for (const Case& c : cases) {
        auto spin = adopt(new CSpinParticleAffector(1000, 0.f));
        // The time is set through the setter because the constructor would turn 0 into 1000.
        spin->setSpinTime(c.spinTime);
        SParticle p = makeParticle(100, 100000);
        p.spinVariation = c.storedVariation;
        spin->affect(777, &p, 1);
        EXPECT_EQ(p.spinAngle, 0.f) << c.spinTime << " / " << c.storedVariation;
    }
}

// A variation of 20, for example, shortens 1000 ms to 800, so at age 400 the particle has made
// half a turn. At birth the age is 0 and so is the angle, whatever the period.
TEST(ParticleAffectorTest, SpinVariationShortensThePeriodFixedAtBirth) {
    os::Random::setSeed(kSeed);
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    auto spin = adopt(new CSpinParticleAffector(1000, 50.f));
    std::vector<SParticle> particles(32, makeParticle(2000, 100000));
    spin->affect(2000, particles.data(), static_cast<u32>(particles.size()));
    for (const SParticle& p : particles) {
        EXPECT_EQ(p.spinAngle, 0.f);
        EXPECT_GE(p.spinVariation, 0.f);
        EXPECT_LT(p.spinVariation, 50.f);
    }
    // The state at birth is copied because the expected periods are worked out from the variation
    // drawn then, and the second call must not have replaced it.
    const std::vector<SParticle> born = particles;
    spin->affect(2400, particles.data(), static_cast<u32>(particles.size()));
    for (size_t i = 0; i < particles.size(); ++i) {
        const s32 period = static_cast<s32>(1000.f + 1000.f * born[i].spinVariation / -100.f);
        ASSERT_GT(period, 500);
        const f32 expected = static_cast<f32>(400 % period) / static_cast<f32>(period) * kPi * 2.f;
        EXPECT_FLOAT_EQ(particles[i].spinAngle, expected) << i;
        EXPECT_EQ(particles[i].spinVariation, born[i].spinVariation);
    }
}

// The direction is normalised over all three axes before unused axes are dropped, and what remains
// is not lengthened again. Pushing on Y alone therefore moves by 0.8 * 5 = 4, from 4 to 8, not by
// the full step of 5. Pulling on every axis covers the distance of 5 exactly and ends on the
// point.
TEST(ParticleAffectorTest, AttractPullsOrPushesAlongChosenAxes) {
    struct Case {
        const char* what;
        bool attract, x, y, z;
        core::vector3df expected;
    };
    // Point (0, 0, 0), particle at (3, 4, 0), speed 10 for 0.5 s: a step of 5 along (−0.6, −0.8, 0).
    const Case cases[] = {
        {"pull on every axis", true, true, true, true, {0.f, 0.f, 0.f}},
        {"push on Y only", false, false, true, false, {3.f, 8.f, 0.f}},
        {"push on X and Z", false, true, false, true, {6.f, 4.f, 0.f}},
        {"pull on no axis", true, false, false, false, {3.f, 4.f, 0.f}},
    };
    for (const Case& c : cases) {
        auto attract = adopt(new CAttractParticleAffector({0.f, 0.f, 0.f}, 10.f, c.attract, c.x, c.y, c.z));
        SParticle p = makeParticle(0, 100000);
        p.pos = {3.f, 4.f, 0.f};
        attract->affect(1000, &p, 1);
        EXPECT_EQ(p.pos, core::vector3df(3.f, 4.f, 0.f)) << c.what << ": the first call only records the time";
        attract->affect(1500, &p, 1);
        EXPECT_TRUE(p.pos.equals(c.expected, 1e-5f)) << c.what << ": " << p.pos.X << "," << p.pos.Y << "," << p.pos.Z;
    }
}

// makeParticle places the particle at (1, 2, 3), which is the affector's point, so the direction
// has zero length. The second call has 0.5 s to work with and must still not move the particle or
// leave NaN in its position.
TEST(ParticleAffectorTest, AttractLeavesAParticleAtThePointInPlace) {
    auto attract = adopt(new CAttractParticleAffector({1.f, 2.f, 3.f}, 10.f, false, true, true, true));
    SParticle p = makeParticle(0, 100000);
    attract->affect(100, &p, 1);
    attract->affect(600, &p, 1);
    EXPECT_EQ(p.pos, core::vector3df(1.f, 2.f, 3.f));
}

// The angle is speed in degrees per second times the time since the last call. In the first case
// the particle's offset from the pivot is (1, 5, 0); a quarter turn about Y makes it (0, 5, 1)
// relative to the pivot's X and Z, which gives (1, 5, 2). The order of axes shows in the "X then
// Y" case: with Y first, (0, 1, 0) would stay put and then turn about X to (0, 0, 1).
TEST(ParticleAffectorTest, RotateTurnsAboutPivotAxisByAxisAfterFirstCall) {
    struct Case {
        const char* what;
        core::vector3df speed;
        core::vector3df pivot;
        core::vector3df start;
        u32 dt;
        core::vector3df expected;
    };
    const Case cases[] = {
        {"quarter turn about Y through the pivot", {0.f, 90.f, 0.f}, {1.f, 0.f, 1.f}, {2.f, 5.f, 1.f}, 1000,
         {1.f, 5.f, 2.f}},
        {"half a quarter turn in half a second", {0.f, 90.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 500,
         {0.70710677f, 0.f, 0.70710677f}},
        {"about X", {90.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1000, {0.f, 0.f, 1.f}},
        {"about Z", {0.f, 0.f, 90.f}, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 1000, {0.f, 1.f, 0.f}},
        // X first, then Y on its result: (0, 1, 0) -> (0, 0, 1) -> (−1, 0, 0).
        {"X then Y", {90.f, 90.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1000, {-1.f, 0.f, 0.f}},
        {"no speed", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 2.f, 3.f}, 1000, {1.f, 2.f, 3.f}},
    };
    for (const Case& c : cases) {
        auto rotate = adopt(new CRotateParticleAffector(c.speed, c.pivot));
        SParticle p = makeParticle(0, 100000);
        p.pos = c.start;
        rotate->affect(4000, &p, 1);
        EXPECT_EQ(p.pos, c.start) << c.what << ": the first call only records the time";
        rotate->affect(4000 + c.dt, &p, 1);
        EXPECT_TRUE(p.pos.equals(c.expected, 1e-5f)) << c.what << ": " << p.pos.X << "," << p.pos.Y << "," << p.pos.Z;
    }
}

// The settings are chosen so that an enabled affector would have something to do. The fade time of
// 100000, for instance, is longer than the life of the particles, so they would be fading from
// birth.
TEST(ParticleAffectorTest, DisabledOrEmptyCallsLeaveParticlesUntouched) {
    struct Case {
        const char* what;
        std::function<IParticleAffector*()> make;
    };
    const Case cases[] = {
        {"Attract", [] { return new CAttractParticleAffector({9.f, 9.f, 9.f}, 5.f, true, true, true, true); }},
        {"FadeOut", [] { return new CFadeOutParticleAffector({0, 0, 0, 0}, 100000); }},
        {"Gravity", [] { return new CGravityParticleAffector({0.f, -1.f, 0.f}, 1000); }},
        {"Rotate", [] { return new CRotateParticleAffector({30.f, 60.f, 90.f}, {0.f, 0.f, 0.f}); }},
        {"Size", [] { return new CSizeParticleAffector(10.f, 50.f, 1000, 1000); }},
        {"Spin", [] { return new CSpinParticleAffector(1000, 50.f); }},
    };
    for (const Case& c : cases) {
        // Disabled: newborn and older particles alike.
        auto affector = adopt(c.make());
        affector->setEnabled(false);
        EXPECT_FALSE(affector->getEnabled());
        const SParticle original[2] = {makeParticle(1000, 3000), makeParticle(1500, 3000)};
        SParticle ps[2] = {original[0], original[1]};
        // At 1000 and 1500 one of the particles is newborn, so a variation drawn while disabled
        // would show. By 2500 attract and rotate would have had time to move both.
        for (u32 now : {1000u, 1500u, 2500u}) affector->affect(now, ps, 2);
        EXPECT_TRUE(sameParticle(ps[0], original[0]) && sameParticle(ps[1], original[1])) << c.what << " disabled";

        // Enabled but a count of 0 (or no array).
        auto enabled = adopt(c.make());
        for (u32 now : {1000u, 1500u, 2500u}) {
            enabled->affect(now, ps, 0);
            // With a count of 0 the array must not be read, so a null pointer is allowed.
            enabled->affect(now, nullptr, 0);
        }
        EXPECT_TRUE(sameParticle(ps[0], original[0]) && sameParticle(ps[1], original[1])) << c.what << " empty";
    }
}

// If the clock stood still at 1000 while disabled, the enabled call would cover 1.5 s, giving a
// turn of 135 degrees and a pull of 3. With the time kept up to date it covers 0.5 s: a turn of 45
// degrees, and a pull of 2 * 0.5 = 1 along Y.
TEST(ParticleAffectorTest, AttractAndRotateKeepTimeWhileDisabled) {
    // Recorded at 1000 and 2000 while disabled, so the enabled call at 2500 uses 0.5 s.
    auto rotate = adopt(new CRotateParticleAffector({0.f, 90.f, 0.f}, {0.f, 0.f, 0.f}));
    auto attract = adopt(new CAttractParticleAffector({0.f, 10.f, 0.f}, 2.f, true, true, true, true));
    SParticle p = makeParticle(0, 100000);
    p.pos = {1.f, 0.f, 0.f};
    // Each affector gets its own particle, so the turn and the pull do not mix.
    SParticle q = makeParticle(0, 100000);
    q.pos = {0.f, 0.f, 0.f};
    rotate->setEnabled(false);
    attract->setEnabled(false);
    for (u32 now : {1000u, 2000u}) {
        rotate->affect(now, &p, 1);
        attract->affect(now, &q, 1);
    }
    rotate->setEnabled(true);
    attract->setEnabled(true);
    rotate->affect(2500, &p, 1);
    attract->affect(2500, &q, 1);
    EXPECT_TRUE(p.pos.equals({0.70710677f, 0.f, 0.70710677f}, 1e-5f)) << p.pos.X << "," << p.pos.Z;
    EXPECT_TRUE(q.pos.equals({0.f, 1.f, 0.f}, 1e-5f)) << q.pos.Y;
}

// The time of the last call belongs to the affector, not to the node calling it. A's second call
// is 500 ms after its first but only 300 ms after B's, so it turns by 90 * 0.3 = 27 degrees
// instead of 45, and is pulled by 10 * 0.3 = 3 instead of 5.
TEST(ParticleAffectorTest, SharedAttractAndRotateMeasureTimeFromEitherCaller) {
    auto rotate = adopt(new CRotateParticleAffector({0.f, 90.f, 0.f}, {0.f, 0.f, 0.f}));
    auto attract = adopt(new CAttractParticleAffector({0.f, 100.f, 0.f}, 10.f, true, false, true, false));
    SParticle a = makeParticle(0, 100000), b = makeParticle(0, 100000);
    a.pos = b.pos = {1.f, 0.f, 0.f};
    SParticle qa = makeParticle(0, 100000), qb = makeParticle(0, 100000);
    qa.pos = qb.pos = {0.f, 0.f, 0.f};

    // Node A starts the clock; B then sees 200 ms, A afterwards 300 ms.
    rotate->affect(1000, &a, 1);
    attract->affect(1000, &qa, 1);
    // B moves on its very first call, because A has already started the shared clock.
    rotate->affect(1200, &b, 1);
    attract->affect(1200, &qb, 1);
    rotate->affect(1500, &a, 1);
    attract->affect(1500, &qa, 1);

    const f64 angleB = 18.0 * core::PI64 / 180.0, angleA = 27.0 * core::PI64 / 180.0;
    EXPECT_TRUE(b.pos.equals({static_cast<f32>(std::cos(angleB)), 0.f, static_cast<f32>(std::sin(angleB))}, 1e-5f));
    EXPECT_TRUE(a.pos.equals({static_cast<f32>(std::cos(angleA)), 0.f, static_cast<f32>(std::sin(angleA))}, 1e-5f));
    EXPECT_FLOAT_EQ(qb.pos.Y, 2.f);
    EXPECT_FLOAT_EQ(qa.pos.Y, 3.f);
}

namespace {

// One affector kind for the save and load tests. The entries of names and types belong together by
// index and stand in the order in which the affector writes them.
struct SaveCase {
    const char* what;
    // Its values must all differ from those of makeDefault. Otherwise check could not tell a
    // loaded attribute from one that kept its default.
    std::function<IParticleAffector*()> makeSaved;
    std::function<IParticleAffector*()> makeDefault;
    std::vector<std::string> names;
    std::vector<io::E_ATTRIBUTE_TYPE> types;
    // Compares the loaded affector with the saved one.
    std::function<void(IParticleAffector*, IParticleAffector*)> check;
};

// Attract and rotate are absent because they save no attributes; a test of their own covers them.
std::vector<SaveCase> saveCases() {
    return {
        {"FadeOut", [] { return new CFadeOutParticleAffector({1, 2, 3, 4}, 750); },
         [] { return new CFadeOutParticleAffector({0, 0, 0, 0}, 1000); },
         {"TargetColor", "FadeOutTime"},
         {io::EAT_COLOR, io::EAT_FLOAT},
         [](IParticleAffector* saved, IParticleAffector* loaded) {
             // The casts are unchecked, so a check must stand beside factories that make its own
             // kind. The same holds for the other entries.
             auto* s = static_cast<IFadeOutParticleAffector*>(saved);
             auto* l = static_cast<IFadeOutParticleAffector*>(loaded);
             EXPECT_EQ(l->getTargetColor(), s->getTargetColor());
             EXPECT_EQ(l->getFadeOutTime(), s->getFadeOutTime());
         }},
        {"Gravity", [] { return new CGravityParticleAffector({0.5f, -2.f, 0.25f}, 1234); },
         [] { return new CGravityParticleAffector({0.f, -0.03f, 0.f}, 1000); },
         {"Gravity", "TimeForceLost"},
         {io::EAT_VECTOR3D, io::EAT_FLOAT},
         [](IParticleAffector* saved, IParticleAffector* loaded) {
             auto* s = static_cast<IGravityParticleAffector*>(saved);
             auto* l = static_cast<IGravityParticleAffector*>(loaded);
             EXPECT_EQ(l->getGravity(), s->getGravity());
             EXPECT_EQ(l->getTimeForceLost(), s->getTimeForceLost());
         }},
        {"Size", [] { return new CSizeParticleAffector(12.5f, 30.f, 400, 600); },
         [] { return new CSizeParticleAffector(1.f, 0.f, 1000, 0); },
         {"TargetSize", "Variation", "GrowForTime", "FadeForTime"},
         {io::EAT_FLOAT, io::EAT_FLOAT, io::EAT_FLOAT, io::EAT_FLOAT},
         [](IParticleAffector* saved, IParticleAffector* loaded) {
             auto* s = static_cast<ISizeParticleAffector*>(saved);
             auto* l = static_cast<ISizeParticleAffector*>(loaded);
             EXPECT_EQ(l->getTargetSize(), s->getTargetSize());
             EXPECT_EQ(l->getVariation(), s->getVariation());
             EXPECT_EQ(l->getGrowForTime(), s->getGrowForTime());
             EXPECT_EQ(l->getFadeForTime(), s->getFadeForTime());
         }},
        {"Spin", [] { return new CSpinParticleAffector(2500, 12.f); },
         [] { return new CSpinParticleAffector(1000, 0.f); },
         {"SpinTime", "Variation"},
         {io::EAT_FLOAT, io::EAT_FLOAT},
         [](IParticleAffector* saved, IParticleAffector* loaded) {
             auto* s = static_cast<ISpinParticleAffector*>(saved);
             auto* l = static_cast<ISpinParticleAffector*>(loaded);
             EXPECT_EQ(l->getSpinTime(), s->getSpinTime());
             EXPECT_EQ(l->getVariation(), s->getVariation());
         }},
    };
}

} // namespace

// The container holds the kind at index 0, the n attributes from index 1, and a foreign attribute
// last. For the size affector n is 4, so there are 6 entries and the names are found at 1 to 4.
TEST(ParticleAffectorTest, SaveWritesNamedAttributesInOrderAndLoadReadsThemBack) {
    for (const SaveCase& c : saveCases()) {
        auto saved = adopt(c.makeSaved());
        auto attributes = adopt<io::IAttributes>(new io::CAttributes());
        // A node writes the kind first; the affector's attributes follow.
        attributes->addEnumByIndex("Affector", saved->getType(), ParticleAffectorTypeNames);
        saved->serializeAttributes(attributes.get());
        attributes->addInt("After", 1);

        const s32 n = static_cast<s32>(c.names.size());
        ASSERT_EQ(attributes->getAttributeCount(), n + 2) << c.what;
        for (s32 i = 0; i < n; ++i) {
            EXPECT_EQ(attributeName(*attributes, i + 1), c.names[i]) << c.what;
            EXPECT_EQ(attributes->getAttributeTypeAt(i + 1), c.types[i]) << c.what << " " << c.names[i];
        }

        auto loaded = adopt(c.makeDefault());
        // Loading returns the index after the last attribute it took, here that of "After". A
        // caller can go on reading from there.
        EXPECT_EQ(loaded->deserializeAttributes(1, attributes.get()), n + 1) << c.what;
        c.check(saved.get(), loaded.get());

        // The name-based form reads nothing.
        auto untouched = adopt(c.makeDefault());
        auto reference = adopt(c.makeDefault());
        // The cast selects the overload that takes options instead of a start index. The affector
        // must still equal a freshly made default afterwards.
        static_cast<io::IAttributeExchangingObject*>(untouched.get())->deserializeAttributes(attributes.get(), nullptr);
        c.check(reference.get(), untouched.get());
    }
}

// For the size affector and good = 2, the container holds Lead, Lead2, TargetSize, Variation,
// Stranger, GrowForTime, FadeForTime. Loading from 2 takes two attributes and returns 4, the index
// of the stranger. The two times behind it keep their defaults although their names are present,
// because loading does not search ahead.
TEST(ParticleAffectorTest, IndexLoadStopsAtTheFirstNameOutOfOrder) {
    for (const SaveCase& c : saveCases()) {
        const s32 n = static_cast<s32>(c.names.size());
        for (s32 good = 0; good <= n; ++good) {
            // The first `good` attributes in order, then a stranger, then the rest.
            auto saved = adopt(c.makeSaved());
            auto full = adopt<io::IAttributes>(new io::CAttributes());
            saved->serializeAttributes(full.get());
            auto attributes = adopt<io::IAttributes>(new io::CAttributes());
            attributes->addInt("Lead", 7);
            attributes->addInt("Lead2", 8);
            for (s32 i = 0; i < n; ++i) {
                // When good equals n this is never reached, so the last round loads a complete set
                // that ends with the container.
                if (i == good) attributes->addFloat("Stranger", 99.f);
                const std::string name = c.names[i];
                // Attributes are copied with the adder for their type, and whatever is neither
                // colour nor vector is treated as a float. Another type in saveCases needs a case
                // here and in the switch below.
                switch (full->getAttributeTypeAt(i)) {
                case io::EAT_COLOR: attributes->addColor(name.c_str(), full->getColorAt(i)); break;
                case io::EAT_VECTOR3D: attributes->addVector3d(name.c_str(), full->getVector3dAt(i)); break;
                default: attributes->addFloat(name.c_str(), full->getFloatAt(i)); break;
                }
            }

            auto loaded = adopt(c.makeDefault());
            EXPECT_EQ(loaded->deserializeAttributes(2, attributes.get()), 2 + good) << c.what << " good " << good;

            // Only the attributes before the stranger were taken: compare with an affector that
            // loaded a container holding just those.
            auto prefix = adopt<io::IAttributes>(new io::CAttributes());
            for (s32 i = 0; i < good; ++i) {
                switch (full->getAttributeTypeAt(i)) {
                case io::EAT_COLOR: prefix->addColor(c.names[i].c_str(), full->getColorAt(i)); break;
                case io::EAT_VECTOR3D: prefix->addVector3d(c.names[i].c_str(), full->getVector3dAt(i)); break;
                default: prefix->addFloat(c.names[i].c_str(), full->getFloatAt(i)); break;
                }
            }
            auto expected = adopt(c.makeDefault());
            // This container simply ends after the good attributes, so running out of entries must
            // stop the load just as a wrong name does. With good = 0 it is empty and the result is
            // 0.
            EXPECT_EQ(expected->deserializeAttributes(0, prefix.get()), good) << c.what;
            c.check(expected.get(), loaded.get());
        }
    }
}

TEST(ParticleAffectorTest, IndexLoadOutsideTheContainerChangesNothing) {
    for (const SaveCase& c : saveCases()) {
        auto saved = adopt(c.makeSaved());
        auto attributes = adopt<io::IAttributes>(new io::CAttributes());
        saved->serializeAttributes(attributes.get());
        const s32 count = attributes->getAttributeCount();
        // The index equal to count is the first one past the end. For this and the other starts
        // outside the container, the start index itself is returned, meaning that nothing was
        // taken.
        for (s32 start : {-1, count, count + 5}) {
            auto loaded = adopt(c.makeDefault());
            auto reference = adopt(c.makeDefault());
            EXPECT_EQ(loaded->deserializeAttributes(start, attributes.get()), start) << c.what;
            c.check(reference.get(), loaded.get());
        }
        // A null container is handled like an index outside: the start index comes back.
        auto loaded = adopt(c.makeDefault());
        EXPECT_EQ(loaded->deserializeAttributes(3, nullptr), 3) << c.what;
    }
}

// Loading applies the same limits as setSpinTime, so 1234.9 becomes 1234 and a negative time
// becomes 0. Only the spin time is stored, so the load returns 1 and the variation keeps the 3
// given to the constructor.
TEST(ParticleAffectorTest, LoadedSpinTimeIsTruncatedAndHeldToRange) {
    struct Case {
        f32 stored;
        f32 expected;
    };
    const Case cases[] = {{1234.9f, 1234.f}, {-50.f, 0.f}, {1e30f, 4294967295.f}};
    for (const Case& c : cases) {
        auto attributes = adopt<io::IAttributes>(new io::CAttributes());
        attributes->addFloat("SpinTime", c.stored);
        auto spin = adopt(new CSpinParticleAffector(1000, 3.f));
        EXPECT_EQ(spin->deserializeAttributes(0, attributes.get()), 1);
        EXPECT_EQ(spin->getSpinTime(), c.expected) << c.stored;
        EXPECT_EQ(spin->getVariation(), 3.f);
    }
}

// These two kinds write no attributes, and their load returns a plain 0 instead of handing back
// the start index as the other kinds do.
TEST(ParticleAffectorTest, AttractAndRotateSaveNothingAndLoadReturnsZero) {
    const std::function<IParticleAffector*()> makers[] = {
        [] { return new CAttractParticleAffector({1.f, 2.f, 3.f}, 4.f, true, true, false, true); },
        [] { return new CRotateParticleAffector({0.f, 90.f, 0.f}, {1.f, 1.f, 1.f}); },
    };
    for (const auto& make : makers) {
        auto affector = adopt(make());
        auto attributes = adopt<io::IAttributes>(new io::CAttributes());
        affector->serializeAttributes(attributes.get());
        EXPECT_EQ(attributes->getAttributeCount(), 0);
        // The load must return 0 even with an attribute in the container whose name would suit
        // either affector.
        attributes->addFloat("Speed", 1.f);
        EXPECT_EQ(affector->deserializeAttributes(0, attributes.get()), 0);
        EXPECT_EQ(affector->deserializeAttributes(5, attributes.get()), 0);
    }
}

}  // namespace particle_affector_test
