/*
 * Builds the six planes of a view frustum from a matrix, derives the far corners and a bounding
 * box from them, and tests boxes against the result. Plane normals point outward, so a point p
 * with n · p + D above 0 lies outside. setFrom ends by rebuilding the bounding box, which starts
 * from CameraPosition, so that position has to be set beforehand.
 */
#include "scene/SViewFrustum.h"

#include <cmath>

namespace zorvik::scene {

namespace {

// The corner where the far plane, one of top/bottom and one of left/right meet; (0, 0, 0) when
// the planes do not meet in a point.
core::vector3df farCorner(const core::plane3df& farPlane, const core::plane3df& vertical,
                          const core::plane3df& side) {
    // Takes the line shared by the first two planes, then the t at which it meets side. For side X
    // = 5 (normal (1, 0, 0), D = -5), a line point at X = 2 and direction (1, 0, 0), t = -(2 - 5)
    // / 1 = 3.
    core::vector3df point;
    core::vector3df direction;
    if (!farPlane.getIntersectionWithPlane(vertical, point, direction)) return core::vector3df(0.f, 0.f, 0.f);
    const f32 d = side.Normal.dotProduct(direction);
    // The line runs parallel to side, and dividing by d would fail.
    if (d == 0.f) return core::vector3df(0.f, 0.f, 0.f);
    const f32 t = -(side.Normal.dotProduct(point) + side.D) / d;
    return point + direction * t;
}

} // namespace

void SViewFrustum::setFrom(const core::matrix4& m) {
    // m[3], m[7], m[11] and m[15] form clip w; the x, y or z row is added to it or subtracted from
    // it. The near plane is the z row alone, which fits a depth range from 0 to w.
    Planes[VF_LEFT_PLANE] = core::plane3df(m[3] + m[0], m[7] + m[4], m[11] + m[8], m[15] + m[12]);
    Planes[VF_RIGHT_PLANE] = core::plane3df(m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]);
    Planes[VF_TOP_PLANE] = core::plane3df(m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]);
    Planes[VF_BOTTOM_PLANE] = core::plane3df(m[3] + m[1], m[7] + m[5], m[11] + m[9], m[15] + m[13]);
    Planes[VF_FAR_PLANE] = core::plane3df(m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]);
    Planes[VF_NEAR_PLANE] = core::plane3df(m[2], m[6], m[10], m[14]);

    for (core::plane3df& p : Planes) {
        const f32 length = p.Normal.getLength();
        // a zero normal (far plane at infinity) gives NaN terms: a plane that culls nothing
        const f32 scale = -1.f / length;
        // Dividing by the length turns plane values into distances, and the minus sign turns the
        // inward normals outward. D needs the same factor, or the plane would move.
        p.Normal *= scale;
        p.D *= scale;
    }
    recalculateBoundingBox();
}

// Encloses the camera and the four far corners; needed again after a change to the planes or
// CameraPosition.
void SViewFrustum::recalculateBoundingBox() {
    BoundingBox.reset(CameraPosition);
    BoundingBox.addInternalPoint(getFarLeftUp());
    BoundingBox.addInternalPoint(getFarRightUp());
    BoundingBox.addInternalPoint(getFarLeftDown());
    BoundingBox.addInternalPoint(getFarRightDown());
}

core::vector3df SViewFrustum::getFarLeftUp() const {
    return farCorner(Planes[VF_FAR_PLANE], Planes[VF_TOP_PLANE], Planes[VF_LEFT_PLANE]);
}

core::vector3df SViewFrustum::getFarRightUp() const {
    return farCorner(Planes[VF_FAR_PLANE], Planes[VF_TOP_PLANE], Planes[VF_RIGHT_PLANE]);
}

core::vector3df SViewFrustum::getFarLeftDown() const {
    return farCorner(Planes[VF_FAR_PLANE], Planes[VF_BOTTOM_PLANE], Planes[VF_LEFT_PLANE]);
}

core::vector3df SViewFrustum::getFarRightDown() const {
    return farCorner(Planes[VF_FAR_PLANE], Planes[VF_BOTTOM_PLANE], Planes[VF_RIGHT_PLANE]);
}

// Tests the far, left and right planes, so EFR_INSIDE says nothing about top, bottom and near. Per
// plane, the box corner least far along the normal decides outside and the opposite one crossing:
// with normal (1, 0, 0), D = -5 and X from 4 to 6 the values are -1 and 1, hence EFR_CROSSING.
E_FRUSTUM_RELATION SViewFrustum::intersectsExWithoutBoxTest3(const core::aabbox3df& box) const {
    static constexpr u32 kPlanes[3] = {VF_FAR_PLANE, VF_LEFT_PLANE, VF_RIGHT_PLANE};
    E_FRUSTUM_RELATION result = EFR_INSIDE;
    for (u32 index : kPlanes) {
        const core::plane3df& p = Planes[index];
        const core::vector3df& n = p.Normal;
        const core::vector3df nearCorner(n.X >= 0.f ? box.MinEdge.X : box.MaxEdge.X,
                                         n.Y >= 0.f ? box.MinEdge.Y : box.MaxEdge.Y,
                                         n.Z >= 0.f ? box.MinEdge.Z : box.MaxEdge.Z);
        if (n.dotProduct(nearCorner) + p.D > 0.f) return EFR_OUTSIDE;
        const core::vector3df farCornerOfBox(n.X >= 0.f ? box.MaxEdge.X : box.MinEdge.X,
                                             n.Y >= 0.f ? box.MaxEdge.Y : box.MinEdge.Y,
                                             n.Z >= 0.f ? box.MaxEdge.Z : box.MinEdge.Z);
        if (n.dotProduct(farCornerOfBox) + p.D > 0.f) result = EFR_CROSSING;
    }
    return result;
}

// Yes-or-no test with the same three planes, after a first rejection by bounding box; true means
// not ruled out, inside or crossing alike.
bool SViewFrustum::intersectsBoxThreePlanes(const core::aabbox3df& box) const {
    if (isBoxOutsideBoundingBox(box)) return false;
    return !isBoxOutsidePlane(box, Planes[VF_LEFT_PLANE]) && !isBoxOutsidePlane(box, Planes[VF_RIGHT_PLANE]) &&
           !isBoxOutsidePlane(box, Planes[VF_FAR_PLANE]);
}

} // namespace zorvik::scene
