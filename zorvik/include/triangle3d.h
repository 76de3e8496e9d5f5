#pragma once

#include "aabbox3d.h"
#include "plane3d.h"

namespace zorvik::core {

template <typename T>
class triangle3d {
public:
    vector3d<T> pointA, pointB, pointC;

    constexpr triangle3d() = default;
    constexpr triangle3d(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c) : pointA(a), pointB(b), pointC(c) {}

    bool operator==(const triangle3d& o) const { return pointA == o.pointA && pointB == o.pointB && pointC == o.pointC; }
    bool operator!=(const triangle3d& o) const { return !(*this == o); }

    void set(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c) { pointA = a; pointB = b; pointC = c; }
    plane3d<T> getPlane() const { return plane3d<T>(pointA, pointB, pointC); }
    vector3d<T> getNormal() const { return (pointB - pointA).crossProduct(pointC - pointA); }
    aabbox3d<T> getBoundingBox() const {
        aabbox3d<T> box(pointA);
        box.addInternalPoint(pointB);
        box.addInternalPoint(pointC);
        return box;
    }
};

using triangle3df = triangle3d<f32>;

} // namespace zorvik::core
