#pragma once

#include "aabbox3d.h"
#include "line3d.h"
#include "plane3d.h"

#include <cmath>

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

    // Same-side tests against each edge with the third corner; points on an edge are inside.
    bool isPointInside(const vector3d<T>& p) const {
        return isOnSameSide(p, pointA, pointB, pointC) && isOnSameSide(p, pointB, pointA, pointC) &&
               isOnSameSide(p, pointC, pointA, pointB);
    }

    // Where the line (point, direction) meets the plane of normal (C - A) x (B - A); false when
    // the line runs parallel to it (out untouched).
    bool getIntersectionOfPlaneWithLine(const vector3d<T>& linePoint, const vector3d<T>& lineVect,
                                        vector3d<T>& outIntersection) const {
        vector3d<T> normal = (pointC - pointA).crossProduct(pointB - pointA);
        normal.normalize();
        const T t2 = normal.dotProduct(lineVect);
        if (std::fabs(static_cast<f64>(t2)) <= 1e-6) return false;
        const T d = pointA.dotProduct(normal);
        const T t = -(normal.dotProduct(linePoint) - d) / t2;
        outIntersection = linePoint + lineVect * t;
        return true;
    }

    // Hit of a segment with the triangle, given the segment's squared length, unit direction and
    // box once per segment. The hit must lie strictly between the ends.
    bool getIntersectionWithLimitedLine(const line3d<T>& line, T lineLengthSQ, const vector3d<T>& lineDirection,
                                        const aabbox3d<T>& lineBox, vector3d<T>& outIntersection) const {
        if (isTotalOutsideBox(lineBox)) return false;
        vector3d<T> hit;
        if (!getIntersectionOfPlaneWithLine(line.start, lineDirection, hit)) return false;
        if (!isPointInside(hit)) return false;
        if (!(hit.getDistanceFromSQ(line.start) < lineLengthSQ) || !(hit.getDistanceFromSQ(line.end) < lineLengthSQ))
            return false;
        outIntersection = hit;
        return true;
    }

    // Hit of a segment with the triangle where both ends count: the plane hit of the line through
    // start along end - start, inside the triangle (edges included) and no farther from either end
    // than the segment is long.
    bool getIntersectionWithLimitedLine(const line3d<T>& line, vector3d<T>& outIntersection) const {
        const vector3d<T> vect = line.end - line.start;
        vector3d<T> hit;
        if (!getIntersectionOfPlaneWithLine(line.start, vect, hit)) return false;
        if (!isPointInside(hit)) return false;
        const T lengthSQ = vect.getLengthSQ();
        if (!(hit.getDistanceFromSQ(line.start) <= lengthSQ) || !(hit.getDistanceFromSQ(line.end) <= lengthSQ))
            return false;
        outIntersection = hit;
        return true;
    }

    // All three corners strictly beyond one face of the box.
    bool isTotalOutsideBox(const aabbox3d<T>& box) const {
        return (pointA.X < box.MinEdge.X && pointB.X < box.MinEdge.X && pointC.X < box.MinEdge.X) ||
               (pointA.X > box.MaxEdge.X && pointB.X > box.MaxEdge.X && pointC.X > box.MaxEdge.X) ||
               (pointA.Y < box.MinEdge.Y && pointB.Y < box.MinEdge.Y && pointC.Y < box.MinEdge.Y) ||
               (pointA.Y > box.MaxEdge.Y && pointB.Y > box.MaxEdge.Y && pointC.Y > box.MaxEdge.Y) ||
               (pointA.Z < box.MinEdge.Z && pointB.Z < box.MinEdge.Z && pointC.Z < box.MinEdge.Z) ||
               (pointA.Z > box.MaxEdge.Z && pointB.Z > box.MaxEdge.Z && pointC.Z > box.MaxEdge.Z);
    }

private:
    static bool isOnSameSide(const vector3d<T>& p, const vector3d<T>& c, const vector3d<T>& a, const vector3d<T>& b) {
        const vector3d<T> edge = b - a;
        return edge.crossProduct(p - a).dotProduct(edge.crossProduct(c - a)) >= static_cast<T>(0);
    }
};

using triangle3df = triangle3d<f32>;

} // namespace zorvik::core
