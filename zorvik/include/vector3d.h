/*
 * Does three-component value arithmetic in which vector-by-vector * and / work component by
 * component, while dotProduct and crossProduct give the geometric products. Lengths and distances
 * rest on getLengthSQ, so the squared forms skip the square root.
 */
#pragma once

#include "zorvikMath.h"

namespace zorvik::core {

template <typename T>
class vector3d {
public:
    T X{}, Y{}, Z{};

    constexpr vector3d() = default;
    constexpr vector3d(T x, T y, T z) : X(x), Y(y), Z(z) {}
    explicit constexpr vector3d(T n) : X(n), Y(n), Z(n) {}

    vector3d operator-() const { return {-X, -Y, -Z}; }
    vector3d operator+(const vector3d& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    vector3d operator-(const vector3d& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    vector3d operator*(const vector3d& o) const { return {X * o.X, Y * o.Y, Z * o.Z}; }
    vector3d operator/(const vector3d& o) const { return {X / o.X, Y / o.Y, Z / o.Z}; }
    vector3d operator*(T s) const { return {X * s, Y * s, Z * s}; }
    vector3d operator/(T s) const { return {X / s, Y / s, Z / s}; }
    vector3d& operator+=(const vector3d& o) { X += o.X; Y += o.Y; Z += o.Z; return *this; }
    vector3d& operator-=(const vector3d& o) { X -= o.X; Y -= o.Y; Z -= o.Z; return *this; }
    vector3d& operator*=(T s) { X *= s; Y *= s; Z *= s; return *this; }
    vector3d& operator/=(T s) { X /= s; Y /= s; Z /= s; return *this; }
    bool operator==(const vector3d& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    bool operator!=(const vector3d& o) const { return !(*this == o); }

    vector3d& set(T x, T y, T z) { X = x; Y = y; Z = z; return *this; }
    T getLengthSQ() const { return X * X + Y * Y + Z * Z; }
    T getLength() const { return static_cast<T>(std::sqrt(static_cast<f64>(getLengthSQ()))); }
    T dotProduct(const vector3d& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
    // Operand order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them flips the
    // sign.
    vector3d crossProduct(const vector3d& p) const { return {Y * p.Z - Z * p.Y, Z * p.X - X * p.Z, X * p.Y - Y * p.X}; }
    T getDistanceFromSQ(const vector3d& o) const { return (*this - o).getLengthSQ(); }
    T getDistanceFrom(const vector3d& o) const { return (*this - o).getLength(); }
    bool equals(const vector3d& o, T tolerance = static_cast<T>(ROUNDING_ERROR_f32)) const {
        // The core:: qualifier is needed because inside the class the plain name finds this
        // member, not the free function.
        return core::equals(X, o.X, tolerance) && core::equals(Y, o.Y, tolerance) && core::equals(Z, o.Z, tolerance);
    }

    // Scales to unit length; a zero vector stays unchanged.
    vector3d& normalize() {
        f64 l = static_cast<f64>(getLengthSQ());
        // Keeps the division below from a zero length. For (3, 4, 0), l goes from 25 to 0.2,
        // giving about (0.6, 0.8, 0) in f32; the s32 casts truncate that to (0, 0, 0).
        if (l == 0.0) return *this;
        l = 1.0 / std::sqrt(l);
        X = static_cast<T>(X * l);
        Y = static_cast<T>(Y * l);
        Z = static_cast<T>(Z * l);
        return *this;
    }
    // d is the weight of this vector, so 1 gives this one and 0 gives other: X 10 and other.X 20
    // at d 0.25 make 20 * 0.75 + 10 * 0.25 = 17.5. d is not clamped, so values outside 0 to 1
    // extrapolate.
    vector3d getInterpolated(const vector3d& other, f64 d) const {
        const f64 inv = 1.0 - d;
        return {static_cast<T>(other.X * inv + X * d), static_cast<T>(other.Y * inv + Y * d),
                static_cast<T>(other.Z * inv + Z * d)};
    }
};

// Allows the scalar on the left; T is deduced from both operands, so the scalar must have exactly
// the component type.
template <typename T>
inline vector3d<T> operator*(T s, const vector3d<T>& v) { return v * s; }

using vector3df = vector3d<f32>;
using vector3di = vector3d<s32>;

} // namespace zorvik::core
