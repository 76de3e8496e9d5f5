// The Collada particle systems without a node: births with a carry and no random draw, caps,
// resets, lives, the removal of the dead, size growth and fade, colour tracks along the particle's
// animation time, directions turned by the node, spin, the per-frame box and order, and the
// family's orientation routines.
#include "zorvik/ps/PsTestSupport.h"

#include "collada/AnimationChannel.h"
#include "ps/ColladaParticleSystem.h"
#include "ps/ParticleOrientation.h"
#include "quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace collada_particle_system_test {

using namespace zorvik;
using namespace zorvik::collada::particle_system;
using pstest::drawsBetween;

namespace {

constexpr f32 kPi = 3.14159265f;

// Draws a new particle takes with no emitter shape (type 5), no track and no spread: life 1,
// size 1, direction 3 (random), spin axis 3 (random).
constexpr s32 kDrawsPerParticle = 8;

std::unique_ptr<CBillboardParticleSystem> makeSystem(f32 birthRate = 0.f, s32 maxParticles = 0, f32 life = 100.f) {
    auto system = std::make_unique<CBillboardParticleSystem>();
    system->setProperty("EmitterType", 5);
    system->setProperty("BirthRate", birthRate);
    system->setProperty("MaxParticles", maxParticles);
    system->setProperty("Life", life);
    system->reset();
    return system;
}

SParticle particleAt(const core::vector3df& position, f32 age = 0.f, f32 life = 10.f) {
    SParticle p = kDefaultParticle;
    p.Position = position;
    p.Age = age;
    p.LifeTime = life;
    return p;
}

// A colour channel from red at 0 ms to blue at 1000 ms.
collada::SAnimationChannel redToBlue() {
    collada::SAnimationChannel c;
    c.Type = collada::EATT_COLOR;
    c.Components = 4;
    c.Times = {0, 1000};
    c.Values = {1.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f};
    return c;
}

// The rotation of angle radians about the axis.
core::matrix4 rotation(f32 angle, const core::vector3df& axis) {
    core::quaternion q;
    q.fromAngleAxis(angle, axis);
    core::matrix4 m;
    q.getMatrix(m);
    return m;
}

void expectNear(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-5f) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

} // namespace

TEST(ColladaParticleSystem, StartsFromTheDefaultSeedWithTheCoresSpinAnswers) {
    CBillboardParticleSystem system;
    EXPECT_EQ(*system.getRandomState(), ps::kDefaultRandomSeed);
    EXPECT_EQ(system.RandomSeed, ps::kDefaultRandomSeed);
    EXPECT_EQ(system.getNodeTransform(), nullptr);
    const IParticleSystemCore& core = system;
    EXPECT_FALSE(core.isSpinAxisInLocalSpace());
    EXPECT_TRUE(core.isAlignUpToVelocity());
    EXPECT_TRUE(core.isKeepAlignUpToVelocity());
    EXPECT_EQ(core.getUpVector(), nullptr);
    // Defaults of the composition.
    EXPECT_EQ(*static_cast<f32*>(system.getProperty("BirthRate")), 1.f);
    EXPECT_EQ(*static_cast<s32*>(system.getProperty("MaxParticles")), 1);
    EXPECT_EQ(*static_cast<f32*>(system.getProperty("TargetSize")), 1.f);
    EXPECT_EQ(*static_cast<f32*>(system.getProperty("RadiusLength")), 2.f);
    EXPECT_EQ(*static_cast<s32*>(system.getProperty("EmitterType")), 0);
    EXPECT_TRUE(system.getProperty("AnimationDatabase"));
    // The scalar size of this family, not the other family's vector.
    EXPECT_EQ(system.Properties.lookup("TargetSize").Type, ps::EPT_F32);
    EXPECT_EQ(system.Properties.lookup("DirectionVariation").Type, ps::EPT_F32);
}

TEST(ColladaParticleSystem, BirthsCarryTheFractionAndDrawNothing) {
    const struct {
        f32 Rate;
        f32 Step;
        s32 Births[4];
    } cases[] = {
        {2.5f, 1.f, {2, 3, 2, 3}},
        {10.f, 0.25f, {2, 3, 2, 3}},
        {0.75f, 1.f, {0, 1, 1, 1}},
        {0.f, 1.f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rate);
        auto system = makeSystem(c.Rate);
        s32 total = 0;
        for (u32 i = 0; i < 4; ++i) {
            const s32 before = static_cast<s32>(system->getParticleCount());
            const s32 state = system->RandomState;
            system->update(c.Step * static_cast<f32>(i + 1));
            const s32 born = static_cast<s32>(system->getParticleCount()) - before;
            EXPECT_EQ(born, c.Births[i]) << i;
            // Only the new particles' models draw: births themselves take no value.
            EXPECT_EQ(drawsBetween(state, system->RandomState, 200), born * kDrawsPerParticle) << i;
            total += born;
        }
        EXPECT_EQ(static_cast<s32>(system->getParticleCount()), total);
    }
}

TEST(ColladaParticleSystem, CapsTheCountUnlessMaxParticlesIsZero) {
    const struct {
        s32 Max;
        f32 Rate;
        u32 AfterOne;
        u32 AfterTwo;
    } cases[] = {
        {0, 30000.f, 30000u, 60000u},
        {5, 100.f, 5u, 5u},
        {1, 1000.f, 1u, 1u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Max);
        auto system = makeSystem(c.Rate, c.Max);
        system->update(1.f);
        EXPECT_EQ(system->getParticleCount(), c.AfterOne);
        const s32 state = system->RandomState;
        system->update(2.f);
        EXPECT_EQ(system->getParticleCount(), c.AfterTwo);
        if (c.AfterOne == c.AfterTwo) EXPECT_EQ(system->RandomState, state);
    }
}

TEST(ColladaParticleSystem, ACapLoweredByNameCutsTheArrayWithoutANewParticle) {
    auto system = makeSystem(10.f, 20);
    system->update(1.f);
    ASSERT_EQ(system->getParticleCount(), 10u);
    ASSERT_TRUE(system->setProperty("MaxParticles", 4));
    system->update(1.5f);
    ASSERT_EQ(system->getParticleCount(), 4u);
    // Every survivor was born before: a new one would be 0.5 s old.
    for (const SParticle& p : system->Particles) EXPECT_GT(p.Age, 0.6f);
    // A negative cap counts as one.
    ASSERT_TRUE(system->setProperty("MaxParticles", -3));
    system->update(2.f);
    EXPECT_EQ(system->getParticleCount(), 1u);
}

TEST(ColladaParticleSystem, ATimeSetBackRestartsFromTheSeed) {
    auto system = makeSystem(7.f);
    system->update(2.f);
    ASSERT_EQ(system->getParticleCount(), 14u);
    system->update(1.f);
    EXPECT_EQ(system->DeltaTime, 1.f);
    auto fresh = makeSystem(7.f);
    fresh->update(1.f);
    ASSERT_EQ(system->getParticleCount(), 7u);
    EXPECT_EQ(system->RandomState, fresh->RandomState);
    for (u32 i = 0; i < 7; ++i) {
        EXPECT_EQ(system->Particles[i].Velocity, fresh->Particles[i].Velocity) << i;
        EXPECT_EQ(system->Particles[i].Age, fresh->Particles[i].Age) << i;
    }
    // A time that is not finite is ignored.
    system->update(std::nanf(""));
    EXPECT_EQ(system->Time, 1.f);
}

TEST(ColladaParticleSystem, LivesSpreadByTheVariationInSeconds) {
    auto system = makeSystem(2000.f, 0, 2.f);
    system->setProperty("LifeVariation", 1.f);
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 1000u);
    f32 low = 10.f, high = 0.f;
    for (const SParticle& p : system->Particles) {
        low = std::min(low, p.LifeTime);
        high = std::max(high, p.LifeTime);
    }
    EXPECT_GE(low, 1.5f);
    EXPECT_LE(high, 2.5f);
    EXPECT_LT(low, 1.55f);
    EXPECT_GT(high, 2.45f);
}

TEST(ColladaParticleSystem, TheDeadAreSwappedWithTheLastLiveOneInTheSameUpdate) {
    // Equal distances keep their order in the sort, so the order is the removal's.
    auto system = makeSystem();
    const core::vector3df a(1.f, 0.f, 0.f), b(0.f, 1.f, 0.f), c(0.f, 0.f, 1.f);
    system->Particles = {particleAt(a, 0.f, 0.05f), particleAt(b), particleAt(c)};
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->Particles[0].Position, c);
    EXPECT_EQ(system->Particles[1].Position, b);

    // Dead ones at both ends and in the middle; lives run out at exactly the age too.
    system->Particles = {particleAt(a, 0.f, 0.1f), particleAt(b), particleAt(a, 0.f, 0.05f), particleAt(c),
                         particleAt(b, 0.f, 0.01f)};
    system->update(0.2f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->Particles[0].Position, c);
    EXPECT_EQ(system->Particles[1].Position, b);

    // A life of 0: born and gone in one update.
    auto brief = makeSystem(10.f, 0, 0.f);
    brief->update(1.f);
    EXPECT_EQ(brief->getParticleCount(), 0u);
}

TEST(ColladaParticleSystem, SizeGrowsAndFadesWithTheFadeWinning) {
    CBillboardParticleSystem system;
    system.setProperty("SizeGrowthTime", 1.f);
    system.setProperty("SizeFadeTime", 1.f);
    const struct {
        f32 Age;
        f32 Size;
    } cases[] = {{0.25f, 0.5f}, {0.75f, 1.5f}, {1.4f, 0.2f}, {0.f, 0.f}};
    for (const auto& c : cases) {
        SParticle p = particleAt({}, c.Age, 1.5f);
        p.TargetSize = 2.f;
        system.updateSize(&p, &p + 1);
        EXPECT_NEAR(p.Size, c.Size, 1e-6f) << c.Age;
    }
    // Without growth and fade the size is the target at once.
    CBillboardParticleSystem plain;
    SParticle p = particleAt({}, 0.3f, 1.f);
    p.TargetSize = 3.f;
    plain.updateSize(&p, &p + 1);
    EXPECT_EQ(p.Size, 3.f);
}

TEST(ColladaParticleSystem, SizesAtBirthTakeOneDrawEachEvenWithoutVariation) {
    for (const f32 variation : {0.f, 0.5f}) {
        CBillboardParticleSystem system;
        system.setProperty("TargetSize", 2.f);
        system.setProperty("SizeVariation", variation);
        system.setProperty("SizeGrowthTime", variation);
        system.Particles.assign(50, kDefaultParticle);
        const s32 state = system.RandomState;
        system.initSize(system.begin(), system.end());
        EXPECT_EQ(drawsBetween(state, system.RandomState), 50);
        for (const SParticle& p : system.Particles) {
            EXPECT_GE(p.TargetSize, 2.f - variation);
            EXPECT_LE(p.TargetSize, 2.f + variation);
            if (variation == 0.f) EXPECT_EQ(p.TargetSize, 2.f);
            // Growing particles start at nothing.
            EXPECT_EQ(p.Size, variation > 0.f ? 0.f : p.TargetSize);
        }
    }
}

TEST(ColladaParticleSystem, WithoutTracksColoursStayWhiteAndNothingIsDrawn) {
    CBillboardParticleSystem system;
    system.setProperty("AnimOffset", 2.f);
    system.setProperty("AnimOffsetVariation", 0.5f);
    system.setProperty("AnimLength", 1.f);
    system.setProperty("AnimLengthVariation", 0.5f);
    system.Particles.assign(10, particleAt({}, 0.5f, 1.f));
    const s32 state = system.RandomState;
    system.initColor(system.begin(), system.end());
    system.updateColor(system.begin(), system.end());
    EXPECT_EQ(system.RandomState, state);
    EXPECT_FALSE(system.hasDiffuseColorTrack());
    for (const SParticle& p : system.Particles) {
        EXPECT_EQ(p.Color, 0xFFFFFFFFu);
        EXPECT_EQ(p.AnimOffset, 0.f);
    }
    // With a track: one draw for each spread that is not 0.
    const collada::SAnimationChannel track = redToBlue();
    system.setProperty("DiffuseColorTrack", &track);
    system.initColor(system.begin(), system.end());
    EXPECT_EQ(drawsBetween(state, system.RandomState), 20);
    system.setProperty("AnimLengthVariation", 0.f);
    const s32 again = system.RandomState;
    system.initColor(system.begin(), system.end());
    EXPECT_EQ(drawsBetween(again, system.RandomState), 10);
    for (const SParticle& p : system.Particles) EXPECT_EQ(p.AnimLength, 1.f);
}

TEST(ColladaParticleSystem, KeyMappingOneCoversTheWholeTrackOverAnyLife) {
    const collada::SAnimationChannel track = redToBlue();
    const struct {
        s32 Mapping;
        f32 Age;
        f32 Life;
        u32 Red;
        u32 Blue;
    } cases[] = {
        // Life mapped onto the one-second track: half a life is its middle, the end its end.
        {1, 0.25f, 0.5f, 127, 127}, {1, 2.f, 4.f, 127, 127}, {1, 3.99f, 4.f, 0, 254}, {1, 0.f, 4.f, 255, 0},
        // Other mappings run the track over the age in seconds.
        {0, 0.25f, 0.5f, 191, 63},  {0, 2.f, 4.f, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mapping << " " << c.Age << " " << c.Life);
        CBillboardParticleSystem system;
        system.setProperty("DiffuseColorTrack", &track);
        system.setProperty("AnimKeyMappingType", c.Mapping);
        system.setProperty("AnimLength", 1.f);
        SParticle p = particleAt({}, 0.f, c.Life);
        system.initColor(&p, &p + 1);
        p.Age = c.Age;
        system.updateColor(&p, &p + 1);
        EXPECT_NEAR(static_cast<f64>(p.Color & 0xFF), c.Red, 1.0);
        EXPECT_NEAR(static_cast<f64>((p.Color >> 16) & 0xFF), c.Blue, 1.0);
        EXPECT_EQ(p.Color >> 24, 0xFFu);
    }
}

TEST(ColladaParticleSystem, DirectionsTurnWithTheNodeExceptRandomOnes) {
    const core::matrix4 node = rotation(kPi / 2.f, {0.f, 1.f, 0.f});
    const auto velocities = [&](const core::vector3df& direction, const core::matrix4* transform) {
        CBillboardParticleSystem system;
        system.setNodeTransform(transform);
        system.setProperty("Direction", direction);
        system.setProperty("Speed", 2.f);
        system.Particles.assign(5, kDefaultParticle);
        system.initMotion(system.begin(), system.end());
        std::vector<core::vector3df> out;
        for (const SParticle& p : system.Particles) out.push_back(p.Velocity);
        return out;
    };
    // A given direction is turned with the node and scaled to the speed.
    core::vector3df turned(1.f, 0.f, 0.f);
    node.rotateVect(turned);
    for (const core::vector3df& v : velocities({3.f, 0.f, 0.f}, &node)) expectNear(v, turned * 2.f);
    // A zero direction gives random directions the node does not turn.
    const std::vector<core::vector3df> free = velocities({}, nullptr), withNode = velocities({}, &node);
    for (size_t i = 0; i < free.size(); ++i) {
        EXPECT_EQ(free[i], withNode[i]) << i;
        EXPECT_NEAR(free[i].getLength(), 2.f, 1e-5f);
    }
    EXPECT_NE(free[0], free[1]);
}

TEST(ColladaParticleSystem, DirectionVariationDeviatesWithinAQuarterTurnPerAxis) {
    CBillboardParticleSystem system;
    system.setProperty("Direction", core::vector3df(0.f, 1.f, 0.f));
    system.setProperty("DirectionVariation", 0.1f);
    system.setProperty("Speed", 1.f);
    system.Particles.assign(200, kDefaultParticle);
    const s32 state = system.RandomState;
    system.initMotion(system.begin(), system.end());
    EXPECT_EQ(drawsBetween(state, system.RandomState, 1000), 600);
    // Three turns of at most 9 degrees each stay within 27 degrees of the direction.
    f32 widest = 0.f;
    for (const SParticle& p : system.Particles) {
        const f32 angle = std::acos(std::clamp(p.Velocity.Y, -1.f, 1.f));
        widest = std::max(widest, angle);
        EXPECT_NEAR(p.Velocity.getLength(), 1.f, 1e-5f);
    }
    EXPECT_LE(widest, 27.f * kPi / 180.f);
    EXPECT_GT(widest, 3.f * kPi / 180.f);
}

TEST(ColladaParticleSystem, SpinsOneTurnPerPeriodAboutTheAxisOfItsType) {
    const struct {
        s32 Type;
        core::vector3df Given;
        core::vector3df Velocity;
        core::vector3df Axis;
    } axes[] = {
        {1, {0.f, 3.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
        {2, {0.f, 3.f, 0.f}, {0.f, 0.f, 5.f}, {0.f, 0.f, 1.f}},
        // A particle at rest has no axis to spin about.
        {2, {0.f, 3.f, 0.f}, {}, {}},
        {7, {4.f, 0.f, 0.f}, {}, {1.f, 0.f, 0.f}},
    };
    for (const auto& c : axes) {
        SCOPED_TRACE(c.Type);
        CBillboardParticleSystem system;
        system.setProperty("SpinAxisType", c.Type);
        system.setProperty("SpinAxis", c.Given);
        system.setProperty("SpinTime", 2.f);
        system.setProperty("SpinPhase", 0.5f);
        SParticle p = kDefaultParticle;
        p.Velocity = c.Velocity;
        const s32 state = system.RandomState;
        system.initSpin(&p, &p + 1);
        EXPECT_EQ(system.RandomState, state);
        expectNear(p.SpinAxis, c.Axis);
        EXPECT_EQ(p.SpinPeriod, 2.f);
        EXPECT_EQ(p.SpinAngle, 0.5f);
        system.DeltaTime = 0.5f;
        system.updateSpin(&p, &p + 1);
        EXPECT_NEAR(p.SpinAngle, 0.5f + kPi / 2.f, 1e-5f);
    }
    // Type 0: a random unit axis (three draws); a period of 0 keeps the start angle.
    CBillboardParticleSystem system;
    system.setProperty("SpinPhase", 0.75f);
    SParticle p = kDefaultParticle;
    const s32 state = system.RandomState;
    system.initSpin(&p, &p + 1);
    EXPECT_EQ(drawsBetween(state, system.RandomState), 3);
    EXPECT_NEAR(p.SpinAxis.getLength(), 1.f, 1e-5f);
    system.DeltaTime = 3.f;
    system.updateSpin(&p, &p + 1);
    EXPECT_EQ(p.SpinAngle, 0.75f);
}

TEST(ColladaParticleSystem, UpdatesBoundAndOrderTheParticlesFarthestFirst) {
    auto system = makeSystem();
    const core::matrix4 view =
        core::buildCameraLookAtMatrix(core::vector3df(0.f, 0.f, -10.f), core::vector3df(), core::vector3df(0.f, 1.f, 0.f));
    system->setProperty("ViewMatrix", view);
    const auto* box = static_cast<core::aabbox3df*>(system->getProperty("BBox"));

    // No particle: the box is empty.
    system->update(0.1f);
    EXPECT_EQ(box->MinEdge, core::vector3df(3.4028235e38f));
    EXPECT_EQ(box->MaxEdge, core::vector3df(-3.4028235e38f));

    // At distances 3 and 5 from the eye: 5 first.
    system->Particles = {particleAt({0.f, 0.f, -7.f}), particleAt({0.f, 0.f, -5.f})};
    system->update(0.2f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->Particles[0].Position.Z, -5.f);
    EXPECT_FLOAT_EQ(system->Particles[0].SortKey, 25.f);
    EXPECT_EQ(system->Particles[1].Position.Z, -7.f);

    // One particle of size 2 at (1, 1, 1): the box (0, 0, 0)-(2, 2, 2).
    SParticle one = particleAt({1.f, 1.f, 1.f});
    one.TargetSize = 2.f;
    system->Particles = {one};
    system->update(0.3f);
    EXPECT_EQ(box->MinEdge, core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(box->MaxEdge, core::vector3df(2.f, 2.f, 2.f));
}

TEST(ColladaParticleOrientation, BillboardCornersTurnByTheSpinAngle) {
    CBillboardParticleSystem system;
    const core::vector3df right(0.5f, 0.f, 0.f), up(0.f, 0.5f, 0.f);
    SParticle p = kDefaultParticle;
    p.Size = 2.f;
    const core::vector3df upright[4] = {{-1.f, 1.f, 0.f}, {-1.f, -1.f, 0.f}, {1.f, -1.f, 0.f}, {1.f, 1.f, 0.f}};
    const struct {
        f32 Angle;
        f32 AxisX;
        // Corner i of the upright quad that corner 0 becomes.
        u32 Shift;
    } cases[] = {{0.f, 0.f, 0}, {kPi, 0.f, 2}, {kPi / 2.f, 0.f, 1}, {kPi / 2.f, 1.f, 3}, {-kPi / 2.f, 0.f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Angle << " " << c.AxisX);
        p.SpinAngle = c.Angle;
        p.SpinAxis.set(c.AxisX, 0.f, 0.f);
        const ps::SBillboardCorners quad = computeBillboardCorners(system, p, right, up);
        for (u32 i = 0; i < 4; ++i) expectNear(quad.Corners[i], upright[(i + c.Shift) % 4]);
        expectNear(quad.PivotOffset, {});
    }
}

TEST(ColladaParticleOrientation, MeshCopiesAlignZToTheVelocityThenSpinAndScale) {
    const struct {
        core::vector3df Velocity;
        core::vector3df Z;
    } alignments[] = {
        {{3.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {{0.f, 2.f, 0.f}, {0.f, 1.f, 0.f}},
        {{0.f, 0.f, 4.f}, {0.f, 0.f, 1.f}},
        // Straight down -z the copy still turns over.
        {{0.f, 0.f, -4.f}, {0.f, 0.f, -1.f}},
        // At rest nothing turns.
        {{}, {0.f, 0.f, 1.f}},
    };
    for (const auto& c : alignments) {
        SCOPED_TRACE(testing::Message() << c.Velocity.X << " " << c.Velocity.Y << " " << c.Velocity.Z);
        SParticle p = kDefaultParticle;
        p.Velocity = c.Velocity;
        p.Size = 1.f;
        expectNear(transformMeshVertex(p, {0.f, 0.f, 1.f}, nullptr, computeMeshOrientation(p)), c.Z);
    }
    // The spin about y by a quarter turn takes x to -z; an axis with a positive x is negated.
    SParticle p = kDefaultParticle;
    p.Velocity.set(0.f, 0.f, 1.f);
    p.Size = 1.f;
    p.SpinAngle = kPi / 2.f;
    p.SpinAxis.set(0.f, 1.f, 0.f);
    expectNear(transformMeshVertex(p, {1.f, 0.f, 0.f}, nullptr, computeMeshOrientation(p)), {0.f, 0.f, -1.f});
    p.SpinAxis.set(1.f, 0.f, 0.f);
    expectNear(transformMeshVertex(p, {0.f, 1.f, 0.f}, nullptr, computeMeshOrientation(p)), {0.f, 0.f, -1.f});

    // Scaled by the size, turned by the node, placed at the position; size 0 collapses the copy.
    core::matrix4 node = rotation(kPi / 2.f, {0.f, 0.f, 1.f});
    node.setTranslation({100.f, 0.f, 0.f});
    SParticle q = kDefaultParticle;
    q.Velocity.set(0.f, 0.f, 1.f);
    q.Position.set(1.f, 2.f, 3.f);
    q.Size = 2.f;
    core::vector3df expected(2.f, 0.f, 0.f);
    node.rotateVect(expected);
    expectNear(transformMeshVertex(q, {1.f, 0.f, 0.f}, &node, computeMeshOrientation(q)), expected + q.Position);
    q.Size = 0.f;
    for (const core::vector3df v : {core::vector3df(1.f, 5.f, -2.f), core::vector3df(-3.f, 0.f, 7.f)})
        expectNear(transformMeshVertex(q, v, &node, computeMeshOrientation(q)), q.Position);
}

} // namespace collada_particle_system_test
