/*
 * Checks the box, sphere and cylinder shapes that hand out random emission points: whether
 * generated points pass the shape's own containment test, how many random draws a point costs, and
 * what placing and cloning do to a shape. The sampling tests pass a seed by reference to
 * generatePoint, which advances it, so a fixed start seed makes a run repeatable. Shapes start in
 * local space and place moves them with a matrix, so a test that measures against a placed base or
 * axis has to read it after that call.
 */
#include "PsTestSupport.h"

#include "ps/CBoxDomain.h"
#include "ps/CCylinderDomain.h"
#include "ps/CSphereDomain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace emitter_domain_test {

using namespace pstest;
using namespace zorvik::collada::particle_system;

namespace {

constexpr s32 kRuns = 2000;

core::matrix4 placement() {
    // Turned 30 degrees about y and moved, so the world shape differs from the local one.
    core::matrix4 m;
    const f32 c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // Elements 0 to 2 hold the image of local x and 8 to 10 that of local z, so (1, 0, 0) lands at
    // about (3.87, -2, 6.5).
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    m.setTranslation({3.f, -2.f, 7.f});
    return m;
}

TEST(EmitterDomain, EveryGeneratedPointIsContained) {
    struct Case {
        const char* What;
        std::unique_ptr<IDomain> Domain;
        bool Placed;
    };
    // The second box gets corners whose x and z run backwards, and the thick shell names its
    // smaller radius first, so containment also depends on the constructors sorting their
    // arguments.
    Case cases[] = {
        {"box", std::make_unique<CBoxDomain>(2.f, 4.f, 1.f), false},
        {"box from corners", std::make_unique<CBoxDomain>(core::vector3df(1.f, -1.f, 2.f), core::vector3df(-3.f, 5.f, 0.f)),
         false},
        {"box moved", std::make_unique<CBoxDomain>(2.f, 4.f, 1.f), true},
        {"solid ball", std::make_unique<CSphereDomain>(core::vector3df(1.f, 2.f, 3.f), 3.f, 0.f), false},
        {"thick shell", std::make_unique<CSphereDomain>(core::vector3df(), 1.f, 4.f), true},
        {"cylinder", std::make_unique<CCylinderDomain>(3.f, 2.f), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Only a translation is used here: a turned box can end up with swapped corners and then
        // contains nothing, as a later test shows.
        if (c.Placed) {
            core::matrix4 m;
            m.setTranslation({3.f, -2.f, 7.f});
            c.Domain->place(m);
        }
        // Restarting the seed for each case keeps a failure reproducible whatever cases stand
        // before it.
        s32 seed = 1357;
        for (s32 i = 0; i < kRuns; ++i) {
            const core::vector3df p = c.Domain->generatePoint(seed);
            ASSERT_TRUE(c.Domain->contains(p)) << i << ": " << p.X << " " << p.Y << " " << p.Z;
        }
    }
}

TEST(EmitterDomain, ShellPointsLieOnTheOuterRadius) {
    // Equal radii make a surface without thickness, so the measure is the area 4 x pi x 2^2, about
    // 50.27, and not a volume.
    CSphereDomain shell({1.f, 1.f, 1.f}, 2.f, 2.f);
    EXPECT_TRUE(shell.IsShell);
    EXPECT_NEAR(shell.getMeasure(), 4.f * 3.14159265f * 4.f, 1e-4f);
    s32 seed = 99;
    for (s32 i = 0; i < kRuns; ++i)
        ASSERT_NEAR((shell.generatePoint(seed) - shell.Center).getLength(), 2.f, 2e-6f) << i;
}

TEST(EmitterDomain, SphereContainsBothRadiiInclusive) {
    CSphereDomain s({}, 3.f, 1.f);
    EXPECT_EQ(s.OuterRadius, 3.f);
    EXPECT_EQ(s.InnerRadius, 1.f);
    EXPECT_FALSE(s.IsShell);
    // The volume between the radii is 4/3 x pi x (27 - 1), about 108.9.
    EXPECT_NEAR(s.getMeasure(), 4.18879f * 26.f, 1e-3f);
    EXPECT_TRUE(s.contains({1.f, 0.f, 0.f}));
    EXPECT_TRUE(s.contains({0.f, 3.f, 0.f}));
    EXPECT_FALSE(s.contains({0.f, 0.f, 0.5f}));
    EXPECT_FALSE(s.contains({0.f, 0.f, 3.01f}));
    // place moves the centre only.
    core::matrix4 m = placement();
    // Stretching x by 5 shows that the matrix's scale does not reach the radii.
    m[0] = 5.f;
    s.place(m);
    EXPECT_EQ(s.Center, core::vector3df(3.f, -2.f, 7.f));
    EXPECT_EQ(s.OuterRadius, 3.f);
}

TEST(EmitterDomain, CylinderPointsStayWithinRadiusAndEndDiscs) {
    CCylinderDomain cyl(4.f, 1.5f);
    EXPECT_NEAR(cyl.getMeasure(), 3.14159265f * 2.25f * 4.f, 1e-4f);
    // The axis runs along y and is centred on the origin, so height 4 puts the base at y = -2.
    EXPECT_EQ(cyl.Base, core::vector3df(0.f, -2.f, 0.f));
    EXPECT_EQ(cyl.V, core::vector3df(0.f, 0.f, 1.f));
    cyl.place(placement());
    const core::vector3df base = cyl.Base, axis = cyl.Axis;
    s32 seed = 2468;
    for (s32 i = 0; i < kRuns; ++i) {
        const core::vector3df p = cyl.generatePoint(seed);
        const core::vector3df d = p - base;
        // t is the fraction of the axis at which the point projects: 0 on the base disc, 1 on the
        // far one. What remains of d after removing axis * t is the distance from the axis, which
        // a turn and a move leave unchanged.
        const f32 t = axis.dotProduct(d) / axis.getLengthSQ();
        ASSERT_GE(t, -1e-6f);
        ASSERT_LE(t, 1.f + 1e-6f);
        ASSERT_LE((d - axis * t).getLength(), 1.5f * (1.f + 1e-5f));
    }
}

TEST(EmitterDomain, FlatCylinderTestsOnlyTheRadius) {
    CCylinderDomain flat(0.f, 2.f);
    // With height 0 there is no axis length to divide by; the inverse is held at 0, which makes t
    // come out as 0 instead of NaN.
    EXPECT_EQ(flat.InvAxisLengthSq, 0.f);
    EXPECT_EQ(flat.V, core::vector3df());
    EXPECT_TRUE(flat.contains({1.f, 0.f, 1.f}));
    // t is 0 for every point: only the distance from the base counts, along the axis too.
    EXPECT_TRUE(flat.contains({0.f, 1.f, 1.f}));
    EXPECT_FALSE(flat.contains({0.f, 5.f, 0.f}));
    // The distance is the square root of 5, about 2.24, just beyond the radius 2.
    EXPECT_FALSE(flat.contains({2.f, 0.f, 1.f}));
}

TEST(EmitterDomain, DrawsPerPoint) {
    struct Case {
        const char* What;
        std::unique_ptr<IDomain> Domain;
        s32 Extra; // draws on top of the multiples of three
    };
    Case cases[] = {
        {"box", std::make_unique<CBoxDomain>(1.f, 1.f, 1.f), 0},
        {"cylinder", std::make_unique<CCylinderDomain>(1.f, 1.f), 0},
        {"solid ball", std::make_unique<CSphereDomain>(core::vector3df(), 1.f, 0.f), 1},
        {"shell", std::make_unique<CSphereDomain>(core::vector3df(), 1.f, 1.f), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.What);
        s32 seed = kDefaultRandomSeed;
        bool sawRetry = false;
        for (s32 i = 0; i < 300; ++i) {
            const s32 before = seed;
            c.Domain->generatePoint(seed);
            const s32 draws = drawsBetween(before, seed, 100);
            ASSERT_GT(draws, 0);
            // A try costs three draws and the solid ball takes one more, so a ball point with one
            // rejected try costs 3 + 3 + 1 = 7.
            ASSERT_EQ((draws - c.Extra) % 3, 0) << draws;
            if (c.Domain->getDomainType() != EDT_SPHERE) ASSERT_EQ(draws, 3);
            sawRetry |= draws - c.Extra > 3;
        }
        // The ball's rejection loop does retry.
        if (c.Domain->getDomainType() == EDT_SPHERE) EXPECT_TRUE(sawRetry);
    }
}

TEST(EmitterDomain, PointsFollowTheGenerator) {
    CBoxDomain box(2.f, 4.f, 6.f);
    s32 seed = 555;
    CReferenceRandom ref(555);
    const core::vector3df p = box.generatePoint(seed);
    // The draws are named one by one because C++ leaves the evaluation order of function arguments
    // open; calling next() inside the constructor call could mix up x, y and z.
    const f32 u1 = ref.next(), u2 = ref.next(), u3 = ref.next();
    EXPECT_EQ(p, core::vector3df(-1.f + 2.f * u1, -2.f + 4.f * u2, -3.f + 6.f * u3));
}

// place has to work from the local shape. If it built on the previous placement, the second call
// would turn and move the shape again.
TEST(EmitterDomain, PlacingTwiceWithOneMatrixGivesOneShape) {
    const core::matrix4 m = placement();
    CBoxDomain box(2.f, 3.f, 4.f);
    box.place(m);
    const CBoxDomain once = box;
    box.place(m);
    EXPECT_EQ(box.MinCorner, once.MinCorner);
    EXPECT_EQ(box.MaxCorner, once.MaxCorner);
    EXPECT_EQ(box.EdgeX, once.EdgeX);
    EXPECT_EQ(box.EdgeZ, once.EdgeZ);
    EXPECT_EQ(box.Diagonal, once.Diagonal);
    // 9 equals the sum of the edge lengths 2 + 3 + 4; the volume would be 24.
    EXPECT_EQ(box.getMeasure(), 9.f);

    CCylinderDomain cyl(2.f, 1.f);
    cyl.place(m);
    const CCylinderDomain cylOnce = cyl;
    cyl.place(m);
    EXPECT_EQ(cyl.Base, cylOnce.Base);
    EXPECT_EQ(cyl.Axis, cylOnce.Axis);
    EXPECT_EQ(cyl.U, cylOnce.U);
    EXPECT_EQ(cyl.V, cylOnce.V);

    CSphereDomain ball({}, 1.f, 0.f);
    ball.place(m);
    ball.place(m);
    EXPECT_EQ(ball.Center, m.getTranslation());
}

TEST(EmitterDomain, ARotationThatSwapsBoxCornersLeavesNothingInside) {
    CBoxDomain box(2.f, 2.f, 2.f);
    core::matrix4 m;
    // 90 degrees about z: x of the min corner becomes larger than x of the max corner.
    m[0] = 0.f;
    m[1] = 1.f;
    m[4] = -1.f;
    m[5] = 0.f;
    box.place(m);
    // The min corner's x becomes 1 and the max corner's -1, and no x is both at least 1 and at
    // most -1. If this fails, the checks below prove nothing.
    ASSERT_GT(box.MinCorner.X, box.MaxCorner.X);
    s32 seed = 77;
    for (s32 i = 0; i < 500; ++i) ASSERT_FALSE(box.contains(box.generatePoint(seed)));
    for (const core::vector3df& p : {core::vector3df(), core::vector3df(1.f), core::vector3df(-1.f)})
        EXPECT_FALSE(box.contains(p));
}

TEST(EmitterDomain, ClonesAreIndependentCopies) {
    std::unique_ptr<IDomain> box = std::make_unique<CBoxDomain>(1.f, 2.f, 3.f);
    std::unique_ptr<IDomain> copy(box->clone());
    // The original moves after the copy is made, so state shared between the two would show in the
    // copy's corner.
    box->place(placement());
    EXPECT_EQ(copy->getDomainType(), EDT_BOX);
    EXPECT_EQ(static_cast<CBoxDomain&>(*copy).MinCorner, core::vector3df(-0.5f, -1.f, -1.5f));
    // The cloned temporary is gone after this statement, so the clone must stand on its own.
    std::unique_ptr<IDomain> ball(CSphereDomain({}, 2.f, 1.f).clone());
    std::unique_ptr<IDomain> cyl(CCylinderDomain(1.f, 1.f).clone());
    EXPECT_EQ(ball->getDomainType(), EDT_SPHERE);
    EXPECT_EQ(cyl->getDomainType(), EDT_CYLINDER);
    EXPECT_EQ(ball->getMeasure(), CSphereDomain({}, 1.f, 2.f).getMeasure());
}

} // namespace

}  // namespace emitter_domain_test
