/*
 * Checks how SViewFrustum derives its planes and bounding box and how boxes are classified against
 * them, along with the look-at, plane intersection and box transform math. Frustums come from
 * setFrom with a matrix, from makeFrustum with an eye and a target, or from planes set by hand. In
 * the last case recalculateBoundingBox has to run after the planes and CameraPosition are in
 * place. Plane normals point outwards, so a point is inside a plane where the dot product of
 * Normal and the point, plus D, is at most 0.
 */
#include "SceneNodeTestSupport.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace view_frustum_test {

using namespace scenetest;

namespace {

using VF = SViewFrustum;

void expectPlane(const core::plane3df& p, const core::vector3df& normal, f32 d, f32 tolerance = 1e-6f) {
    expectNear(p.Normal, normal, tolerance);
    EXPECT_NEAR(p.D, d, tolerance);
}

TEST(ViewFrustum, IdentityMatrixGivesTheClipCube) {
    SViewFrustum f;
    // The near plane sits at z = 0 rather than -1: clip depth runs from 0 to 1 here, while x and y
    // run from -1 to 1.
    f.setFrom(core::matrix4());
    {
        SCOPED_TRACE("far");
        expectPlane(f.Planes[VF::VF_FAR_PLANE], {0, 0, 1}, -1);
    }
    {
        SCOPED_TRACE("near");
        expectPlane(f.Planes[VF::VF_NEAR_PLANE], {0, 0, -1}, 0);
    }
    {
        SCOPED_TRACE("left");
        expectPlane(f.Planes[VF::VF_LEFT_PLANE], {-1, 0, 0}, -1);
    }
    {
        SCOPED_TRACE("right");
        expectPlane(f.Planes[VF::VF_RIGHT_PLANE], {1, 0, 0}, -1);
    }
    {
        SCOPED_TRACE("bottom");
        expectPlane(f.Planes[VF::VF_BOTTOM_PLANE], {0, -1, 0}, -1);
    }
    {
        SCOPED_TRACE("top");
        expectPlane(f.Planes[VF::VF_TOP_PLANE], {0, 1, 0}, -1);
    }
    EXPECT_EQ(f.BoundingBox, core::aabbox3df(-1.f, -1.f, 0.f, 1.f, 1.f, 1.f));
}

TEST(ViewFrustum, NewFrustumHasTheCameraDefaults) {
    SViewFrustum f;
    EXPECT_EQ(f.CameraPosition, core::vector3df(0.f, 0.f, 0.f));
    for (const core::plane3df& p : f.Planes) EXPECT_EQ(p, core::plane3df(0.f, 1.f, 0.f, 0.f));
    // Differs from the box of an identity matrix: z starts at -1 here, but at 0 once setFrom has
    // run with the identity.
    EXPECT_EQ(f.BoundingBox, core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
    for (const core::matrix4& m : f.Matrices) EXPECT_TRUE(m.getDefinitelyIdentityMatrix());
}

TEST(ViewFrustum, PerspectiveCameraPlanesAndBox) {
    const SViewFrustum f = makeFrustum({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f});
    // 1 / sqrt(2), the size of the components of a unit normal for a side at 45 degrees: x <= z
    // becomes s * x - s * z <= 0.
    const f32 s = 0.70710677f;
    {
        SCOPED_TRACE("near z >= 1");
        expectPlane(f.Planes[VF::VF_NEAR_PLANE], {0, 0, -1}, 1, 1e-5f);
    }
    {
        SCOPED_TRACE("far z <= 100");
        // A looser tolerance, because D is near 100 and float rounding grows with the value.
        expectPlane(f.Planes[VF::VF_FAR_PLANE], {0, 0, 1}, -100, 1e-3f);
    }
    {
        SCOPED_TRACE("left x <= z (view x mirrors world x)");
        expectPlane(f.Planes[VF::VF_LEFT_PLANE], {s, 0, -s}, 0);
    }
    {
        SCOPED_TRACE("right x >= -z");
        expectPlane(f.Planes[VF::VF_RIGHT_PLANE], {-s, 0, -s}, 0);
    }
    {
        SCOPED_TRACE("top y <= z");
        expectPlane(f.Planes[VF::VF_TOP_PLANE], {0, s, -s}, 0);
    }
    {
        SCOPED_TRACE("bottom y >= -z");
        expectPlane(f.Planes[VF::VF_BOTTOM_PLANE], {0, -s, -s}, 0);
    }
    // The box starts at the eye, z = 0, and not at the near plane, z = 1. The far corners lie at z
    // = 100, where sides at 45 degrees reach 100 in x and y.
    expectNear(f.BoundingBox.MinEdge, {-100.f, -100.f, 0.f}, 1e-2f);
    expectNear(f.BoundingBox.MaxEdge, {100.f, 100.f, 100.f}, 1e-2f);
}

TEST(ViewFrustum, MovedCameraCarriesItsBoxAlong) {
    const SViewFrustum f = makeFrustum({50.f, 0.f, 0.f}, {50.f, 0.f, 10.f});
    expectNear(f.BoundingBox.MinEdge, {-50.f, -100.f, 0.f}, 1e-2f);
    expectNear(f.BoundingBox.MaxEdge, {150.f, 100.f, 100.f}, 1e-2f);
    EXPECT_FALSE(f.isBoxOutsideAnyPlane(core::aabbox3df(49.f, -1.f, 20.f, 51.f, 1.f, 21.f)));
    // At z = 20 to 21 the frustum covers x from about 29 to 71, so this box lies beside it
    // although it is within the bounding box, which spans x from -50 to 150.
    EXPECT_TRUE(f.isBoxOutsideAnyPlane(core::aabbox3df(-1.f, -1.f, 20.f, 1.f, 1.f, 21.f)));
}

struct BoxCase {
    const char* what;
    core::aabbox3df box;
    bool outsideBox;       // beyond the frustum's bounding box
    bool outsideAnyPlane;  // wholly outside one of the six planes
    bool threePlanes;      // intersectsBoxThreePlanes
    // Comes from planes alone, without the bounding box. The rows past the top, below the bottom
    // and before the near plane still read EFR_INSIDE, so those planes take no part.
    E_FRUSTUM_RELATION relation3;
};

// Camera at the origin looking along +Z, 90 degrees, near 1, far 100: inside means
// |x| <= z, |y| <= z, 1 <= z <= 100.
const BoxCase kBoxes[] = {
    {"inside", {-1, -1, 10, 1, 1, 12}, false, false, true, EFR_INSIDE},
    {"beyond the far plane", {-1, -1, 150, 1, 1, 160}, true, true, false, EFR_OUTSIDE},
    {"between eye and near plane", {-0.1f, -0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, false, true, true, EFR_INSIDE},
    {"past the left plane, in the box", {20, 0, 10, 21, 1, 11}, false, true, false, EFR_OUTSIDE},
    {"past the top plane only", {0, 20, 10, 1, 21, 11}, false, true, true, EFR_INSIDE},
    {"cut by the left plane", {5, 0, 4, 6, 1, 10}, false, false, true, EFR_CROSSING},
    {"touching the left plane from inside", {-1, 0, 5, 5, 1, 6}, false, false, true, EFR_INSIDE},
    {"touching the left plane from outside", {5, 0, 2, 6, 1, 5}, false, false, true, EFR_CROSSING},
    {"below the box, inside the three planes", {-1, -500, 50, 1, -400, 51}, true, true, false, EFR_INSIDE},
    {"enclosing the whole frustum", {-200, -200, -200, 200, 200, 200}, false, false, true, EFR_CROSSING},
    {"behind the eye", {-1, -1, -10, 1, 1, -5}, true, true, false, EFR_OUTSIDE},
};

TEST(ViewFrustum, ClassifiesBoxesAgainstPlanesAndBox) {
    const SViewFrustum f = makeFrustum({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f});
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.isBoxOutsideBoundingBox(c.box), c.outsideBox);
        EXPECT_EQ(f.isBoxOutsideAnyPlane(c.box), c.outsideAnyPlane);
        // In the table this is true when the box is not outside the bounding box and relation3 is
        // not EFR_OUTSIDE. The row at y -500 to -400 needs the first half, as its planes alone say
        // EFR_INSIDE.
        EXPECT_EQ(f.intersectsBoxThreePlanes(c.box), c.threePlanes);
        // Touching does not make a crossing by itself. The inner box reaches x = 5 at z = 5, where
        // x - z is 0, and stays EFR_INSIDE; the outer one has its nearest corner there and the
        // rest beyond, so it is EFR_CROSSING.
        EXPECT_EQ(f.intersectsExWithoutBoxTest3(c.box), c.relation3);
    }
}

TEST(ViewFrustum, TouchingAPlaneCountsAsInside) {
    SViewFrustum f;
    f.setFrom(core::matrix4());
    // The clip cube: x in [-1, 1], y in [-1, 1], z in [0, 1].
    struct Case {
        core::aabbox3df box;
        bool outside;
    };
    const Case cases[] = {
        {{1.f, 0.f, 0.2f, 2.f, 0.5f, 0.3f}, false},
        {{1.0001f, 0.f, 0.2f, 2.f, 0.5f, 0.3f}, true},
        {{-2.f, 0.f, 0.2f, -1.f, 0.5f, 0.3f}, false},
        {{-2.f, 0.f, 0.2f, -1.0001f, 0.5f, 0.3f}, true},
        {{0.f, 0.f, 1.f, 0.5f, 0.5f, 2.f}, false},
        {{0.f, 0.f, -1.f, 0.5f, 0.5f, 0.f}, false},
        {{0.f, 0.f, -1.f, 0.5f, 0.5f, -0.0001f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.isBoxOutsideAnyPlane(c.box), c.outside) << c.box.MinEdge.X << " " << c.box.MinEdge.Z;
        // The clip cube's planes are parallel to the axes, so both tests have to agree; in a
        // perspective frustum they can differ, as kBoxes shows.
        EXPECT_EQ(f.isBoxOutsideBoundingBox(c.box), c.outside);
    }
}

TEST(ViewFrustum, FarPlaneParallelToTopGivesCornersAtTheOrigin) {
    SViewFrustum f;
    f.CameraPosition.set(2.f, 2.f, 2.f);
    f.Planes[VF::VF_FAR_PLANE] = core::plane3df(0.f, 1.f, 0.f, -5.f);
    f.Planes[VF::VF_TOP_PLANE] = core::plane3df(0.f, 1.f, 0.f, -1.f);
    f.Planes[VF::VF_BOTTOM_PLANE] = core::plane3df(0.f, 0.f, 1.f, -3.f);
    f.Planes[VF::VF_LEFT_PLANE] = core::plane3df(1.f, 0.f, 0.f, -1.f);
    f.Planes[VF::VF_RIGHT_PLANE] = core::plane3df(-1.f, 0.f, 0.f, -1.f);
    f.recalculateBoundingBox();
    // Far is y = 5 and top is y = 1, so they share no line and their two corners become the
    // origin. The far/bottom corners are (1, 5, 3) and (-1, 5, 3), and the camera adds (2, 2, 2).
    // Leaving out the failed corners would give a lower edge of (-1, 2, 2).
    EXPECT_EQ(f.BoundingBox, core::aabbox3df(-1.f, 0.f, 0.f, 2.f, 5.f, 3.f));
}

TEST(ViewFrustum, SideParallelToTheCornerLineGivesTheOrigin) {
    SViewFrustum f;
    f.CameraPosition.set(3.f, 3.f, 3.f);
    f.Planes[VF::VF_FAR_PLANE] = core::plane3df(0.f, 0.f, 1.f, -4.f);
    f.Planes[VF::VF_TOP_PLANE] = core::plane3df(0.f, 1.f, 0.f, -4.f);
    f.Planes[VF::VF_BOTTOM_PLANE] = core::plane3df(0.f, -1.f, 0.f, -4.f);
    // the far/top line runs along X; a side plane with normal along Y never meets it
    f.Planes[VF::VF_LEFT_PLANE] = core::plane3df(0.f, 1.f, 0.f, -2.f);
    f.Planes[VF::VF_RIGHT_PLANE] = core::plane3df(0.f, 1.f, 0.f, -2.f);
    f.recalculateBoundingBox();
    // The far/bottom line runs along X as well, so all four corners become the origin and the box
    // spans that point and the camera position.
    EXPECT_EQ(f.BoundingBox, core::aabbox3df(0.f, 0.f, 0.f, 3.f, 3.f, 3.f));
}

TEST(ViewFrustum, PlaneIntersectionsGiveTheSharedLine) {
    struct Case {
        const char* what;
        core::plane3df a, b;
        bool meets;
        core::vector3df point, direction;
    };
    const Case cases[] = {
        {"z = 0 and y = 0", {0, 0, 1, 0}, {0, 1, 0, 0}, true, {0, 0, 0}, {1, 0, 0}},
        {"z = 2 and y = 3", {0, 0, 1, -2}, {0, 1, 0, -3}, true, {0, 3, 2}, {1, 0, 0}},
        {"x = 1 and z = 0", {1, 0, 0, -1}, {0, 0, 1, 0}, true, {1, 0, 0}, {0, 1, 0}},
        {"parallel", {0, 0, 1, 0}, {0, 0, 1, -3}, false, {}, {}},
        {"opposite", {0, 1, 0, 0}, {0, -1, 0, 5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values that no case produces, so a write on the failing path is noticed.
        core::vector3df point(7.f, 7.f, 7.f);
        core::vector3df direction(9.f, 9.f, 9.f);
        EXPECT_EQ(c.a.getIntersectionWithPlane(c.b, point, direction), c.meets);
        if (c.meets) {
            expectNear(point, c.point);
            // The expected sign follows the second normal crossed with the first: for z = 0 and y
            // = 0, (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
            expectNear(direction, c.direction);
        } else {
            EXPECT_EQ(point, core::vector3df(7.f, 7.f, 7.f)) << "outputs untouched";
            EXPECT_EQ(direction, core::vector3df(9.f, 9.f, 9.f));
        }
    }
}

TEST(ViewFrustum, LookAtMatrixMirrorsWorldX) {
    const core::matrix4 m = core::buildCameraLookAtMatrix(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 10.f),
                                                          core::vector3df(0.f, 1.f, 0.f));
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    struct Case {
        core::vector3df world;
        core::vector3df view;
    };
    // The x axis is z cross up, (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), hence the mirroring: (2, 3, 0)
    // seen from z = -5 is (-2, 3, 5).
    const Case cases[] = {{{0, 0, -5}, {0, 0, 0}},   {{1, 0, -5}, {-1, 0, 0}}, {{0, 1, -5}, {0, 1, 0}},
                          {{0, 0, 5}, {0, 0, 10}},   {{2, 3, 0}, {-2, 3, 5}}};
    for (const Case& c : cases) {
        core::vector3df v = c.world;
        m.transformVect(v);
        expectNear(v, c.view);
    }
    EXPECT_EQ(m[3], 0.f);
    EXPECT_EQ(m[7], 0.f);
    EXPECT_EQ(m[11], 0.f);
    EXPECT_EQ(m[15], 1.f);
}

TEST(ViewFrustum, LookAtMatrixKeepsDegenerateAxesZero) {
    // Eye at the target: z stays (0, 0, 0), and so do x and y.
    const core::matrix4 same = core::buildCameraLookAtMatrix(core::vector3df(1.f, 2.f, 3.f), core::vector3df(1.f, 2.f, 3.f),
                                                             core::vector3df(0.f, 1.f, 0.f));
    // Elements 12 to 14 are 0 too, although the eye is at (1, 2, 3), because the translation is
    // measured along axes that are zero.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) EXPECT_EQ(same[i], 0.f) << i;
    EXPECT_EQ(same[15], 1.f);

    // Looking along the up vector: x = z cross up is zero.
    const core::matrix4 up = core::buildCameraLookAtMatrix(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 5.f, 0.f),
                                                           core::vector3df(0.f, 1.f, 0.f));
    EXPECT_EQ(up[0], 0.f);
    EXPECT_EQ(up[4], 0.f);
    EXPECT_EQ(up[8], 0.f);
    EXPECT_EQ(up[6], 1.f) << "z axis along +Y";
    // With a zero x axis there is nothing to build y from, and normalising a zero vector must not
    // leave NaN or infinity.
    EXPECT_TRUE(std::isfinite(up[1]) && std::isfinite(up[5]) && std::isfinite(up[9]));
}

TEST(ViewFrustum, TransformedBoxesSpanTheTransformedCorners) {
    struct Case {
        const char* what;
        core::matrix4 m;
        core::aabbox3df expected;
    };
    core::matrix4 moved;
    moved.setTranslation(core::vector3df(10.f, -5.f, 1.f));
    core::matrix4 mirrored;
    // A negative factor swaps the ends of an axis: x from 0 to 3 becomes 0 to -6, and the edges
    // have to be sorted to -6 and 0.
    mirrored.setScale(core::vector3df(-2.f, 1.f, 3.f));
    core::matrix4 turned; // quarter turn about Z: x' = y, y' = -x
    turned[0] = 0.f;
    turned[1] = -1.f;
    turned[4] = 1.f;
    turned[5] = 0.f;
    const Case cases[] = {
        {"identity", core::matrix4(), {0, 1, 2, 3, 4, 5}},
        {"moved", moved, {10, -4, 3, 13, -1, 6}},
        {"mirrored and scaled", mirrored, {-6, 1, 6, 0, 4, 15}},
        {"turned", turned, {1, -3, 2, 4, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // transformBoxEx changes the box in place, so each case starts from a new one.
        core::aabbox3df box(0.f, 1.f, 2.f, 3.f, 4.f, 5.f);
        c.m.transformBoxEx(box);
        expectNear(box.MinEdge, c.expected.MinEdge);
        expectNear(box.MaxEdge, c.expected.MaxEdge);
    }
}

} // namespace

}  // namespace view_frustum_test
