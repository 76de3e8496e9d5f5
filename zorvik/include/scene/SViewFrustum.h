// A camera's view volume: six planes with outward normals, a box around the eye and the far
// corners, and the camera's matrices. A point is inside when N . p + D <= 0 for all six planes.
#pragma once

#include "CMatrix4.h"
#include "aabbox3d.h"
#include "plane3d.h"

namespace zorvik::scene {

// Result of classifying a box against frustum planes.
enum E_FRUSTUM_RELATION : s32 { EFR_OUTSIDE = 0, EFR_CROSSING = 1, EFR_INSIDE = 2 };

struct SViewFrustum {
    enum VFPLANES : u32 {
        VF_FAR_PLANE = 0,
        VF_NEAR_PLANE = 1,
        VF_LEFT_PLANE = 2,
        VF_RIGHT_PLANE = 3,
        VF_BOTTOM_PLANE = 4,
        VF_TOP_PLANE = 5,
        VF_PLANE_COUNT = 6
    };

    // Matrix slots, indexed like the driver's transform states.
    enum E_MATRIX : u32 {
        ETS_VIEW = 0,
        ETS_PROJECTION = 2,
        ETS_VIEW_PROJECTION = 3,
        ETS_VIEW_INVERSE = 4,
        ETS_MATRIX_COUNT = 6
    };

    // Eye position the planes were built for; set before setFrom.
    core::vector3df CameraPosition;
    core::plane3df Planes[VF_PLANE_COUNT] = {
        core::plane3df(0.f, 1.f, 0.f, 0.f), core::plane3df(0.f, 1.f, 0.f, 0.f), core::plane3df(0.f, 1.f, 0.f, 0.f),
        core::plane3df(0.f, 1.f, 0.f, 0.f), core::plane3df(0.f, 1.f, 0.f, 0.f), core::plane3df(0.f, 1.f, 0.f, 0.f)};
    core::aabbox3df BoundingBox;
    core::matrix4 Matrices[ETS_MATRIX_COUNT];

    // Rebuilds the six planes from a combined projection * view matrix (clip space
    // 0 <= z <= w), then the bounding box.
    void setFrom(const core::matrix4& m);
    // The box around CameraPosition and the four far corners.
    void recalculateBoundingBox();
    // Far corners where the far, top (bottom) and left (right) planes meet; (0, 0, 0) when they
    // do not meet in a point.
    core::vector3df getFarLeftUp() const;
    core::vector3df getFarRightUp() const;
    core::vector3df getFarLeftDown() const;
    core::vector3df getFarRightDown() const;

    // The box against the far, left and right planes only, in that order; the bounding box is
    // not consulted.
    E_FRUSTUM_RELATION intersectsExWithoutBoxTest3(const core::aabbox3df& box) const;
    // True when the box overlaps BoundingBox and is not wholly outside the left, right or far
    // plane.
    bool intersectsBoxThreePlanes(const core::aabbox3df& box) const;

    // True when the box lies wholly beyond BoundingBox on some axis.
    bool isBoxOutsideBoundingBox(const core::aabbox3df& box) const {
        return box.MinEdge.X > BoundingBox.MaxEdge.X || box.MinEdge.Y > BoundingBox.MaxEdge.Y ||
               box.MinEdge.Z > BoundingBox.MaxEdge.Z || box.MaxEdge.X < BoundingBox.MinEdge.X ||
               box.MaxEdge.Y < BoundingBox.MinEdge.Y || box.MaxEdge.Z < BoundingBox.MinEdge.Z;
    }
    // True when the box corner furthest against the plane's normal is outside it.
    static bool isBoxOutsidePlane(const core::aabbox3df& box, const core::plane3df& plane) {
        const core::vector3df& n = plane.Normal;
        const f32 x = n.X >= 0.f ? box.MinEdge.X : box.MaxEdge.X;
        const f32 y = n.Y >= 0.f ? box.MinEdge.Y : box.MaxEdge.Y;
        const f32 z = n.Z >= 0.f ? box.MinEdge.Z : box.MaxEdge.Z;
        return n.X * x + n.Y * y + n.Z * z + plane.D > 0.f;
    }
    // True when the box is wholly outside one of the six planes.
    bool isBoxOutsideAnyPlane(const core::aabbox3df& box) const {
        for (const core::plane3df& p : Planes)
            if (isBoxOutsidePlane(box, p)) return true;
        return false;
    }
};

} // namespace zorvik::scene
