// The force objects of the force nodes on the particles of both families: gravity's planar and
// spherical pulls with decay, the wind's drift with turbulence from an injected source, the
// deflector's crossing test, bounce, friction, chaos and inherited velocity, and the force list's
// order.
#include "zorvik/ps/PsTestSupport.h"

#include "ps/CForceModel.h"
#include "ps/ColladaParticleSystem.h"
#include "ps/ForceSceneNodes.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace force_objects_test {

using namespace zorvik;
namespace fs = zorvik::collada::particle_system;

// Both families: the system type and its core.
template <class TSystem, class TCore>
struct SFamily {
    using System = TSystem;
    using Core = TCore;
};
using Families = ::testing::Types<SFamily<ps::CBillboardParticleSystem, ps::IParticleSystemCore>,
                                  SFamily<fs::CBillboardParticleSystem, fs::IParticleSystemCore>>;

core::matrix4 translation(f32 x, f32 y, f32 z) {
    core::matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A tolerance of 0 demands equal components, which the tests use for values a force must leave
// alone. A NaN fails at any tolerance.
void expectNear(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

// The fixture gives each test a new system of the family under test, with a step of 0.5 that the
// expected numbers below rely on. Tests reach its members through this->, because the base class
// depends on the template parameter.
template <class TFamily>
class ForceObjects : public ::testing::Test {
protected:
    using Core = typename TFamily::Core;
    using Particle = typename Core::ParticleType;

    void SetUp() override { System.DeltaTime = 0.5f; }

    // One particle at p with velocity v.
    Particle& only(const core::vector3df& p, const core::vector3df& v) {
        // The list is replaced, not extended, so a test can call this repeatedly. The returned
        // reference points into the list: read it before the next call or a resize.
        System.Particles.assign(1, Particle{});
        System.Particles[0].Position = p;
        System.Particles[0].Velocity = v;
        return System.Particles[0];
    }

    // The force keeps only the address of params, which therefore has to outlive the call. The
    // force is driven directly here, without going through the system's force list, and may carry
    // state from one run to the next.
    template <class TForce, class TParams>
    void run(TForce& force, const TParams& params) {
        force.Params = &params;
        force.apply(System.begin(), System.end(), static_cast<Core&>(System));
    }

    typename TFamily::System System;
};

TYPED_TEST_SUITE(ForceObjects, Families);

TYPED_TEST(ForceObjects, GravityPullsAlongTheAxisOrTowardsThePointWithDecay) {
    using Core = typename TypeParam::Core;
    // Both decaying cases are chosen so that decay times distance is 1: planar 0.5 x |1 - 3| and
    // spherical 0.25 x 4. The undecayed change of velocity is 2 x 0.5 = 1, so exp(-1) is left.
    const f32 e = std::exp(-1.f);
    // Type 0 is planar, while both 1 and 5 give the spherical pull. A negative decay acts like
    // none, even 90 units away. The last two cases have no direction to normalise and expect a
    // zero pull.
    struct Case {
        const char* what;
        s32 type;
        f32 decay;
        core::vector3df zAxis, node, p, expectedV; // strength 0.002 (S = 2), dt 0.5
    } cases[] = {
        {"planar, no decay, near", 0, 0.f, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {"planar, no decay, far", 0, 0.f, {0, 0, 1}, {0, 0, 0}, {7, -3, 400}, {0, 0, 1}},
        {"planar, negative decay, far", 0, -2.f, {0, 0, 1}, {0, 0, 0}, {0, 0, -90}, {0, 0, 1}},
        {"planar, axis normalised", 0, 0.f, {0, 4, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}},
        {"planar, decay over the distance to the plane", 0, 0.5f, {0, 0, 1}, {0, 0, 3}, {9, 9, 1}, {0, 0, e}},
        {"spherical, no decay", 1, 0.f, {0, 0, 1}, {0, 0, 0}, {0, 8, 0}, {0, -1, 0}},
        {"spherical, decay over the distance", 5, 0.25f, {0, 0, 1}, {4, 0, 0}, {0, 0, 0}, {e, 0, 0}},
        {"spherical, at the point", 1, 0.5f, {0, 0, 1}, {2, 2, 2}, {2, 2, 2}, {0, 0, 0}},
        {"planar, zero axis", 0, 0.f, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::matrix4 m = translation(c.node.X, c.node.Y, c.node.Z);
        // Elements 8 to 10 are the node's z axis, the direction of the planar pull. An axis of
        // length 4 still yields a change of 1, so its length does not scale the force.
        m[8] = c.zAxis.X;
        m[9] = c.zAxis.Y;
        m[10] = c.zAxis.Z;
        fs::SGravityForceParams params{&m, 0.002f, c.decay, c.type};
        fs::CGravityForce<Core> gravity;
        auto& p = this->only(c.p, {0, 0, 0});
        this->run(gravity, params);
        expectNear(p.Velocity, c.expectedV);
        // Gravity changes the velocity only; moving the particle is not its job.
        expectNear(p.Position, c.p, 0.f);
    }
}

int fixedRandom() { return 1 << 30; } // half of 2^31
// The source is a plain function pointer and cannot capture anything, so the count has to live
// outside the test. Tests reset it before each counted run.
int s_calls = 0;
int countingRandom() {
    ++s_calls;
    return 0;
}

TYPED_TEST(ForceObjects, WindDriftsThePositionWithTurbulenceFromTheSource) {
    using Core = typename TypeParam::Core;
    core::matrix4 m; // planar along +z
    fs::SWindForceParams params{&m, 0.004f, 0.f, 0.f, 2.f, 9.f, 0};
    fs::CWindForce<Core> wind;
    // w = (0, 0, 4) x 0.5 = (0, 0, 2); p += w x dt.
    auto& p = this->only({1, 1, 1}, {3, 0, 0});
    s_calls = 0;
    // The source is set through a free function and not on the force, so it outlasts this test
    // unless it is put back at the end.
    fs::setWindRandomSource(&countingRandom);
    this->run(wind, params);
    EXPECT_EQ(s_calls, 0) << "no draws without turbulence";
    expectNear(p.Position, {1, 1, 2});
    // Wind shifts the position directly and leaves the particle's own velocity as it was.
    expectNear(p.Velocity, {3, 0, 0}, 0.f);

    // Turbulence 3, frequency 2: each component gains 0.5 x 2 x 0.5 x 3 = 1.5 before the step.
    params.Turbulence = 3.f;
    fs::setWindRandomSource(&fixedRandom);
    this->run(wind, params);
    // The second run starts from (1, 1, 2). The wind is now (1.5, 1.5, 3.5), and half of that is
    // added: 1 + 0.75 = 1.75 and 2 + 1.75 = 3.75.
    expectNear(p.Position, {1.75f, 1.75f, 3.75f});
    s_calls = 0;
    fs::setWindRandomSource(&countingRandom);
    // Three particles join the first, and 4 x 3 components make 12 draws. The reference p must not
    // be used after this.
    this->System.Particles.resize(4);
    this->run(wind, params);
    EXPECT_EQ(s_calls, 12) << "x, y, z per particle";
    // Passing null restores std::rand, so later tests do not inherit the counting source.
    fs::setWindRandomSource(nullptr);
    EXPECT_EQ(fs::getWindRandomSource(), &std::rand);
}

// A deflector 4 wide (x) and 2 long (y) at the origin facing +z; dt 0.5.
TYPED_TEST(ForceObjects, DeflectorBouncesParticlesThatCrossItsRectangle) {
    using Core = typename TypeParam::Core;
    core::matrix4 m;
    // In each case that hits, the expected position is the crossing point with z at 0.3, whatever
    // the speed. From (0.5, 0.25, 0.5) with velocity (2, 0, -2) the plane is reached after 0.25,
    // half the step, at x = 0.5 + 2 x 0.25 = 1. The rectangle reaches 2 in x and 1 in y from its
    // centre, so 2.2 and 1.1 miss. Bounce scales the normal speed, friction the tangential one.
    struct Case {
        const char* what;
        f32 bounce, friction;
        core::vector3df p, v, expectedP, expectedV;
    } cases[] = {
        {"moving parallel", 1, 0, {0, 0, 0.1f}, {1, 0, 0}, {0, 0, 0.1f}, {1, 0, 0}},
        {"reaching the plane after the step (t just above 1)", 1, 0, {0, 0, 1.0001f}, {0, 0, -2}, {0, 0, 1.0001f}, {0, 0, -2}},
        {"reaching the plane at the end of the step (t = 1)", 1, 0, {0, 0, 1}, {0, 0, -2}, {0, 0, 0.3f}, {0, 0, 2}},
        {"moving away", 1, 0, {0, 0, 0.5f}, {0, 0, 2}, {0, 0, 0.5f}, {0, 0, 2}},
        {"bounce 1 from the front", 1, 0, {0.5f, 0.25f, 0.5f}, {2, 0, -2}, {1, 0.25f, 0.3f}, {2, 0, 2}},
        {"bounce 1 from the back", 1, 0, {0, -0.25f, -0.5f}, {0, 2, 2}, {0, 0.25f, 0.3f}, {0, 2, -2}},
        {"bounce 0.5", 0.5f, 0, {0, 0, 0.5f}, {1, 0, -2}, {0.25f, 0, 0.3f}, {1, 0, 1}},
        {"friction 1 stops the tangential motion", 1, 1, {0, 0, 0.5f}, {2, 0, -2}, {0.5f, 0, 0.3f}, {0, 0, 2}},
        {"friction 0.5", 1, 0.5f, {0, 0, 0.5f}, {2, 0, -2}, {0.5f, 0, 0.3f}, {1, 0, 2}},
        {"friction above 1 counts as 1", 1, 7, {0, 0, 0.5f}, {2, 0, -2}, {0.5f, 0, 0.3f}, {0, 0, 2}},
        {"outside the width", 1, 0, {2.2f, 0, 0.5f}, {0, 0, -2}, {2.2f, 0, 0.5f}, {0, 0, -2}},
        {"outside the length", 1, 0, {0, 1.1f, 0.5f}, {0, 0, -2}, {0, 1.1f, 0.5f}, {0, 0, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::SDeflectorForceParams params{&m, c.bounce, 0.f, 0.f, c.friction, 0.f, 4.f, 2.f};
        // A deflector remembers the transform of its last run, so each case gets a new one.
        fs::CDeflectorForce<Core> deflector;
        auto& p = this->only(c.p, c.v);
        // getRandomState returns a pointer to the live state; the value has to be copied before
        // the run for the comparison to mean anything.
        const s32 seed = *this->System.getRandomState();
        this->run(deflector, params);
        expectNear(p.Position, c.expectedP);
        expectNear(p.Velocity, c.expectedV);
        EXPECT_FALSE(std::isnan(p.Velocity.X));
        EXPECT_EQ(*this->System.getRandomState(), seed) << "no draws without variation or chaos";
    }
}

TYPED_TEST(ForceObjects, FrictionWithASlowBounceFadesByTheRestOfTheStep) {
    using Core = typename TypeParam::Core;
    core::matrix4 m;
    // rn = 0.2 is below 0.035 x |vt| = 0.35: f = (1 - 0.5)^((1 - t) x dt), t = 0.5.
    fs::SDeflectorForceParams params{&m, 1.f, 0.f, 0.f, 0.5f, 0.f, 100.f, 100.f};
    fs::CDeflectorForce<Core> deflector;
    // The plane is reached after 0.05 / 0.2 = 0.25, half the step. By then the particle has slid
    // 2.5 in x, which the 100 wide rectangle easily covers.
    auto& p = this->only({0, 0, 0.05f}, {10, 0, -0.2f});
    this->run(deflector, params);
    // The remaining time is 0.25, so the factor is 0.5^0.25, about 0.84, and x falls from 10 to
    // about 8.41. Plain friction would leave 5.
    expectNear(p.Velocity, {10.f * std::pow(0.5f, 0.25f), 0, 0.2f});
    // Between 0.035 and 0.07 x |vt| the factor blends: rn = 0.525, k = 0.5.
    auto& q = this->only({0, 0, 0.13125f}, {10, 0, -0.525f});
    this->run(deflector, params);
    // k is (0.525 - 0.35) / (0.7 - 0.35) = 0.5, so the plain factor 0.5 and the fading 0.84 count
    // equally, giving about 6.70.
    expectNear(q.Velocity, {10.f * (0.5f * 0.5f + 0.5f * std::pow(0.5f, 0.25f)), 0, 0.525f});
}

TYPED_TEST(ForceObjects, DeflectionStepsTheSeedThreeTimesWithChaosAndOnceMoreWithVariation) {
    using Core = typename TypeParam::Core;
    core::matrix4 m;
    // draws is the cost of one deflected particle: three for chaos plus one for variation. The
    // last case shows that a bounce of 0 skips the variation draw, since there is nothing to vary.
    struct Case {
        f32 bounce, variation, chaos;
        s32 draws;
    } cases[] = {{1, 0, 0, 0}, {1, 0, 0.5f, 3}, {1, 0.4f, 0, 1}, {1, 0.4f, 0.5f, 4}, {0, 0.4f, 0.5f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bounce << " " << c.variation << " " << c.chaos);
        fs::SDeflectorForceParams params{&m, c.bounce, c.variation, c.chaos, 0.f, 0.f, 4.f, 4.f};
        fs::CDeflectorForce<Core> deflector;
        this->only({0, 0, 0.5f}, {0.5f, 0, -2});
        this->System.Particles.push_back(this->System.Particles[0]);
        // A third particle misses the rectangle and draws nothing.
        this->System.Particles.push_back(this->System.Particles[0]);
        this->System.Particles[2].Position.X = 50.f;
        const s32 before = *this->System.getRandomState();
        this->run(deflector, params);
        // Two of the three particles hit, hence the factor 2. A draw for the one that misses would
        // shift the random sequence and break the count.
        EXPECT_EQ(pstest::drawsBetween(before, *this->System.getRandomState()), 2 * c.draws);
        for (u32 i = 0; i < 2; ++i)
            EXPECT_GE(this->System.Particles[i].Velocity.Z, 0.f) << "chaos keeps the bounce on the normal's side";
    }
}

TYPED_TEST(ForceObjects, AMovingDeflectorLendsItsMotionAndKeepsItsLastTransform) {
    using Core = typename TypeParam::Core;
    core::matrix4 m = translation(1, 0, 0);
    fs::SDeflectorForceParams params{&m, 1.f, 0.f, 0.f, 0.f, 0.5f, 4.f, 4.f};
    fs::CDeflectorForce<Core> deflector;
    // The previous transform is set by hand, so that the first run already sees a movement.
    deflector.PreviousTransform = translation(0, 0, 0);
    auto& p = this->only({1, 0, 0.5f}, {0, 0, -2});
    this->run(deflector, params);
    // The same point of the rectangle moved by (1, 0, 0) since the previous step.
    expectNear(p.Velocity, {0.5f, 0, 2});
    // The run itself has to store the current transform; otherwise the second run would see the
    // same movement again and lend speed once more.
    EXPECT_EQ(deflector.PreviousTransform[12], 1.f);
    auto& q = this->only({1, 0, 0.5f}, {0, 0, -2});
    this->run(deflector, params);
    // A deflector at rest lends nothing.
    expectNear(q.Velocity, {0, 0, 2});
}

TYPED_TEST(ForceObjects, PullsAddedAfterADeflectorStillRunBeforeIt) {
    using Core = typename TypeParam::Core;
    // Gravity down -z with magnitude 2 (dt 0.5: dv = -1); the deflector at the origin facing +z.
    core::matrix4 down;
    down[10] = -1.f;
    core::matrix4 plane;
    fs::SGravityForceParams gravity{&down, 0.002f, 0.f, 0};
    fs::SDeflectorForceParams deflector{&plane, 1.f, 0.f, 0.f, 0.f, 0.f, 4.f, 4.f};
    auto* d = new fs::CDeflectorForce<Core>();
    // Gravity keeps its default order, so the deflector, though added first, sorts behind it.
    d->Order = 1;
    d->Params = &deflector;
    d->OwnerKey = &deflector;
    auto* g = new fs::CGravityForce<Core>();
    g->Params = &gravity;
    g->OwnerKey = &gravity;
    Core& core = this->System;
    EXPECT_EQ(core.addForce(d), 1);
    EXPECT_EQ(core.addForce(g), 2);
    auto& p = this->only({0, 0, 0.4f}, {0, 0, 0});
    // The pull makes the speed -1, which covers the 0.4 to the plane within the step of 0.5. In
    // the other order the deflector would see a resting particle and do nothing, and the velocity
    // would end at -1.
    core.applyForces(core.begin(), core.end());
    // Gravity first gives (0, 0, -1), which the deflector then turns back.
    expectNear(p.Velocity, {0, 0, 1});
    expectNear(p.Position, {0, 0, 0.3f});
    // Removal by owner takes the deflector out.
    core.removeForce(d);
    auto& q = this->only({0, 0, 0.4f}, {0, 0, 0});
    core.applyForces(core.begin(), core.end());
    // With the deflector gone, the pull's -1 stays as it is, which also shows that gravity is
    // still in the list.
    expectNear(q.Velocity, {0, 0, -1});
}

} // namespace force_objects_test
