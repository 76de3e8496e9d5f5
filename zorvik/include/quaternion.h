#pragma once

#include "vector3d.h"

namespace zorvik::core {

template <typename T>
class CMatrix4;

class quaternion {
public:
    f32 X = 0.f, Y = 0.f, Z = 0.f, W = 1.f;

    constexpr quaternion() = default;
    constexpr quaternion(f32 x, f32 y, f32 z, f32 w) : X(x), Y(y), Z(z), W(w) {}

    bool operator==(const quaternion& o) const { return X == o.X && Y == o.Y && Z == o.Z && W == o.W; }
    bool operator!=(const quaternion& o) const { return !(*this == o); }
    quaternion operator*(const quaternion& o) const;
    quaternion& set(f32 x, f32 y, f32 z, f32 w) { X = x; Y = y; Z = z; W = w; return *this; }
    quaternion& makeIdentity() { return set(0.f, 0.f, 0.f, 1.f); }
    quaternion& normalize();
    f32 dotProduct(const quaternion& o) const { return X * o.X + Y * o.Y + Z * o.Z + W * o.W; }

    // The rotation that turns the direction from into the direction to.
    quaternion& rotationFromTo(const vector3df& from, const vector3df& to);
    quaternion& fromAngleAxis(f32 angle, const vector3df& axis);
    // Euler angles in radians about x, y and z; the half-angle sines and cosines are taken in
    // double precision and the result is made unit length.
    quaternion& setFromEuler(f64 x, f64 y, f64 z);
    // Spherical interpolation from q1 (t = 0) to q2 (t = 1), written into this quaternion (which
    // may be q1 or q2). q1 is negated first when the two lie in opposite half-spaces; nearly equal
    // quaternions are blended linearly and made unit length.
    quaternion& slerp(quaternion q1, quaternion q2, f32 t);
    // Rotation part of a matrix (defined with the numbers attribute values).
    quaternion& setFromMatrix(const CMatrix4<f32>& m);
    void getMatrix(CMatrix4<f32>& m) const;
    vector3df operator*(const vector3df& v) const;
};

} // namespace zorvik::core
