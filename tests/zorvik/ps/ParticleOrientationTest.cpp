/*
 * Checks particle geometry against values worked out by hand: the corners of a billboard quad, the
 * spin and alignment of a mesh copy, and the placing of a single mesh vertex. Particles are filled
 * in directly and passed to the functions under test, without running a simulation. The
 * orientation tests for meshes work in two steps: computeMeshOrientation yields Spin and
 * Alignment, and transformMeshVertex applies them to a vertex whose result is compared.
 */
#include "PsTestSupport.h"

#include "ps/ParticleOrientation.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace particle_orientation_test {

using namespace pstest;

namespace {

// As a float this is not exactly pi, so its sine is near 1e-7 instead of 0; the corner checks
// therefore need a tolerance.
constexpr f32 kPi = 3.14159265f;
// Half-unit axes: a Size.X of 2 spans x from -1 to 1.
const core::vector3df kR(0.5f, 0.f, 0.f), kU(0.f, 0.5f, 0.f);

// Width and height differ so that swapped axes would show in the corners.
SParticle sized(f32 angle, core::vector3df pivot = {}) {
    SParticle p;
    p.Size = {2.f, 4.f, 0.f};
    p.Angle = angle;
    p.Pivot = pivot;
    return p;
}

// Corners run top left, bottom left, bottom right, top right in the unturned quad: -R+U, -R-U,
// R-U, R+U, each axis scaled by its size.
void expectCorners(const SBillboardCorners& c, const core::vector3df (&want)[4]) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.Corners[i].equals(want[i], 1e-5f)) << "corner " << i;
}

TEST(BillboardCorners, Cases) {
    auto s = makeSystem();
    // Corners exclude the pivot, which is returned apart in PivotOffset. The pivot is not scaled
    // by Size: in the last case its y part has length 2 * 0.5 = 1, though Size.Y is 4.
    struct Case {
        const char* What;
        f32 Angle;
        core::vector3df Pivot;
        core::vector3df Corners[4];
        core::vector3df PivotOffset;
    } cases[] = {
        {"angle 0", 0.f, {}, {{-1.f, 2.f, 0.f}, {-1.f, -2.f, 0.f}, {1.f, -2.f, 0.f}, {1.f, 2.f, 0.f}}, {}},
        {"angle pi flips both signs", kPi, {}, {{1.f, -2.f, 0.f}, {1.f, 2.f, 0.f}, {-1.f, 2.f, 0.f}, {-1.f, -2.f, 0.f}}, {}},
        {"pivot (1, 0, 0) offsets by 2R", 0.f, {1.f, 0.f, 0.f},
         {{-1.f, 2.f, 0.f}, {-1.f, -2.f, 0.f}, {1.f, -2.f, 0.f}, {1.f, 2.f, 0.f}}, {1.f, 0.f, 0.f}},
        {"pivot turns with the quad", kPi, {1.f, 1.f, 0.f},
         {{1.f, -2.f, 0.f}, {1.f, 2.f, 0.f}, {-1.f, 2.f, 0.f}, {-1.f, -2.f, 0.f}}, {-1.f, -1.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const SBillboardCorners out = computeBillboardCorners(*s, sized(c.Angle, c.Pivot), kR, kU);
        expectCorners(out, c.Corners);
        EXPECT_TRUE(out.PivotOffset.equals(c.PivotOffset, 1e-5f));
    }
}

TEST(BillboardCorners, QuarterTurnDependsOnTheSpinAxisSide) {
    auto s = makeSystem();
    SParticle p = sized(kPi / 2.f);
    p.Size = {1.f, 1.f, 0.f};
    const SBillboardCorners a = computeBillboardCorners(*s, p, kR, kU);
    p.SpinAxis = {1.f, 0.f, 0.f};
    const SBillboardCorners b = computeBillboardCorners(*s, p, kR, kU);
    // Opposite turns: corner 0 (top left) goes to opposite sides.
    EXPECT_TRUE(a.Corners[0].equals(-b.Corners[0], 1e-5f));
    // Two collapsed quads would pass the check above, since zero equals its own negation; this one
    // rules that out.
    EXPECT_FALSE(a.Corners[0].equals(b.Corners[0], 1e-3f));
    // A quarter turn keeps the corners on the square.
    for (const auto& c : a.Corners) EXPECT_NEAR(c.getLength(), std::sqrt(0.5f), 1e-5f);
}

TEST(BillboardCorners, AlignedToVelocityStandAlongTheMotion) {
    auto s = makeSystem();
    s->AlignToVelocity = true;
    SParticle p = sized(0.f);
    p.Size = {1.f, 1.f, 0.f};
    // The speed of 3 must not stretch the quad: the expected U keeps length 0.5.
    p.Velocity = {0.f, 0.f, 3.f};
    const SBillboardCorners out = computeBillboardCorners(*s, p, kR, kU);
    // U = (0, 0, 0.5); R = -0.5 normalise((0, 1, 0) x U) = (-0.5, 0, 0).
    const core::vector3df want[4] = {{0.5f, 0.f, 0.5f}, {0.5f, 0.f, -0.5f}, {-0.5f, 0.f, -0.5f}, {-0.5f, 0.f, 0.5f}};
    expectCorners(out, want);
    // At rest both axes are zero: a collapsed quad, no NaN.
    p.Velocity = {};
    const SBillboardCorners rest = computeBillboardCorners(*s, p, kR, kU);
    for (const auto& c : rest.Corners) EXPECT_EQ(c, core::vector3df());
}

// With Size 1 and no pivot, position or node, the result is the pure rotation held in o. Callers
// set Size, as a zero size would collapse the vertex.
core::vector3df turned(const SParticle& p, const core::vector3df& v, const SMeshOrientation& o,
                       const core::matrix4* node = nullptr) {
    return transformMeshVertex(p, v, node, o);
}

TEST(MeshOrientation, AlignmentTurnsTheUpVectorToTheMotion) {
    struct Case {
        const char* What;
        // Align switches the turn on; Keep picks its target, the current Velocity when 1 and the
        // start Direction when 0.
        s32 Align, Keep;
        core::vector3df Velocity, Direction;
        core::vector3df UpBecomes;
    } cases[] = {
        {"velocity along up: identity", 1, 1, {0.f, 5.f, 0.f}, {}, {0.f, 1.f, 0.f}},
        {"velocity along x", 1, 1, {3.f, 0.f, 0.f}, {}, {1.f, 0.f, 0.f}},
        {"start direction when not kept", 1, 0, {3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
        {"not aligned", 0, 1, {3.f, 0.f, 0.f}, {}, {0.f, 1.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->AlignUpToVelocity = c.Align;
        s->KeepAlignUpToVelocity = c.Keep;
        s->UpVector = {0.f, 1.f, 0.f};
        SParticle p;
        p.Size = core::vector3df(1.f);
        p.Velocity = c.Velocity;
        p.Direction = c.Direction;
        const SMeshOrientation o = computeMeshOrientation(*s, p);
        EXPECT_TRUE(o.Spin.isIdentity());
        EXPECT_TRUE(turned(p, {0.f, 1.f, 0.f}, o).equals(c.UpBecomes, 1e-5f));
    }
    // Velocity along up gives the identity exactly.
    auto s = makeSystem();
    s->AlignUpToVelocity = 1;
    s->KeepAlignUpToVelocity = 1;
    s->UpVector = {0.f, 1.f, 0.f};
    SParticle p;
    p.Velocity = {0.f, 1.f, 0.f};
    // The loop follows only the up vector, which a turn about Y would leave in place; testing the
    // matrix catches such a turn too.
    EXPECT_TRUE(computeMeshOrientation(*s, p).Alignment.isIdentity());
}

TEST(MeshOrientation, ASecondSystemIsNotTurnedByTheFirstsAlignment) {
    auto aligned = makeSystem(), plain = makeSystem();
    aligned->AlignUpToVelocity = 1;
    aligned->KeepAlignUpToVelocity = 1;
    aligned->UpVector = {0.f, 1.f, 0.f};
    SParticle p;
    p.Size = core::vector3df(1.f);
    p.Velocity = {1.f, 0.f, 0.f};
    const SMeshOrientation first = computeMeshOrientation(*aligned, p);
    // The order matters: the aligned system goes first, so any state kept between calls would show
    // up in this result.
    const SMeshOrientation second = computeMeshOrientation(*plain, p);
    EXPECT_FALSE(first.Alignment.isIdentity());
    EXPECT_TRUE(second.Alignment.isIdentity());
    EXPECT_EQ(turned(p, {0.f, 1.f, 0.f}, second), core::vector3df(0.f, 1.f, 0.f));
}

TEST(MeshOrientation, SpinTurnsAboutTheParticleAxis) {
    auto s = makeSystem();
    SParticle p;
    p.Size = core::vector3df(1.f);
    p.SpinAxis = {0.f, 0.f, 1.f};
    p.Angle = kPi / 2.f;
    const SMeshOrientation o = computeMeshOrientation(*s, p);
    const core::vector3df x = turned(p, {1.f, 0.f, 0.f}, o);
    EXPECT_NEAR(x.getLength(), 1.f, 1e-6f);
    EXPECT_NEAR(x.X, 0.f, 1e-6f);
    // Either sense of rotation is accepted; only the quarter turn from x onto the y axis is fixed.
    EXPECT_NEAR(std::fabs(x.Y), 1.f, 1e-6f);
    // The axis itself stays.
    EXPECT_TRUE(turned(p, {0.f, 0.f, 1.f}, o).equals({0.f, 0.f, 1.f}, 1e-6f));
    p.Angle = 0.f;
    EXPECT_TRUE(computeMeshOrientation(*s, p).Spin.isIdentity());
}

TEST(MeshVertex, ScalesMovesTurnsAndPlaces) {
    core::matrix4 node;
    // A quarter turn about Z that takes x to y and y to -x.
    node[0] = 0.f;
    node[1] = 1.f;
    node[4] = -1.f;
    node[5] = 0.f;
    node.setTranslation({100.f, 0.f, 0.f}); // only the rotation part applies
    SParticle p;
    p.Size = core::vector3df(2.f);
    p.Pivot = {1.f, 0.f, 0.f};
    p.Position = {10.f, 0.f, 0.f};
    const SMeshOrientation identity;
    // Scale, pivot, turn, then place: 1 * 2 - 1 = 1 along x, turned to (0, 1, 0), plus the
    // position gives (10, 1, 0). The position itself is not turned.
    EXPECT_TRUE(transformMeshVertex(p, {1.f, 0.f, 0.f}, &node, identity).equals({10.f, 1.f, 0.f}));
    EXPECT_TRUE(transformMeshVertex(p, {1.f, 0.f, 0.f}, nullptr, identity).equals({11.f, 0.f, 0.f}));
    // Size 0 collapses the copy onto its position (less the pivot).
    p.Size = {};
    // With the old pivot the node's turn would put the copy at (10, -1, 0).
    p.Pivot = {};
    EXPECT_EQ(transformMeshVertex(p, {3.f, 4.f, 5.f}, &node, identity), p.Position);
}

} // namespace

}  // namespace particle_orientation_test
