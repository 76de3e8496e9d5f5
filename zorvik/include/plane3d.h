// Plane N . p + D = 0; the default plane has the normal (0, 1, 0) and D = -0.
#pragma once

#include "vector3d.h"

namespace zorvik::core {

template <typename T>
class plane3d {
public:
    vector3d<T> Normal{static_cast<T>(0), static_cast<T>(1), static_cast<T>(0)};
    T D = -static_cast<T>(0);

    constexpr plane3d() = default;
    constexpr plane3d(const vector3d<T>& normal, T d) : Normal(normal), D(d) {}
    constexpr plane3d(T nx, T ny, T nz, T d) : Normal(nx, ny, nz), D(d) {}
    plane3d(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c) { setPlane(a, b, c); }

    bool operator==(const plane3d& o) const { return Normal == o.Normal && D == o.D; }
    bool operator!=(const plane3d& o) const { return !(*this == o); }

    void setPlane(const vector3d<T>& point, const vector3d<T>& normal) {
        Normal = normal;
        D = -point.dotProduct(Normal);
    }
    // Normal (c - a) x (b - a), scaled to unit length unless it is zero; D = -(N . a).
    void setPlane(const vector3d<T>& a, const vector3d<T>& b, const vector3d<T>& c) {
        Normal = (c - a).crossProduct(b - a);
        const T lengthSQ = Normal.dotProduct(Normal);
        if (lengthSQ != static_cast<T>(0)) Normal *= static_cast<T>(1) / static_cast<T>(std::sqrt(lengthSQ));
        D = -Normal.dotProduct(a);
    }
    T getDistanceTo(const vector3d<T>& p) const { return p.dotProduct(Normal) + D; }
    vector3d<T> getMemberPoint() const { return Normal * -D; }

    // The line where this plane meets another: false for parallel planes (outputs untouched).
    bool getIntersectionWithPlane(const plane3d& other, vector3d<T>& linePoint, vector3d<T>& lineVect) const {
        const T a = Normal.getLength();
        const T b = other.Normal.getLength();
        const T c = Normal.dotProduct(other.Normal);
        const f64 det = static_cast<f64>(a * b - c * c);
        if (std::fabs(det) < 1e-8) return false;
        const f64 invdet = 1.0 / det;
        const T k1 = static_cast<T>(static_cast<f64>(other.D * c - b * D) * invdet);
        const T k2 = static_cast<T>(static_cast<f64>(D * c - a * other.D) * invdet);
        lineVect = other.Normal.crossProduct(Normal);
        linePoint = Normal * k1 + other.Normal * k2;
        return true;
    }
};

using plane3df = plane3d<f32>;

} // namespace zorvik::core
