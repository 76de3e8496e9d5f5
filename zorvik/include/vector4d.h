/*
 * Carries four components as a plain value with exact comparison and component-wise sums, treating
 * W like the other three: nothing here divides by it or normalizes.
 */
#pragma once

#include "zorvikMath.h"

namespace zorvik::core {

template <typename T>
class vector4d {
public:
    T X{}, Y{}, Z{}, W{};

    constexpr vector4d() = default;
    constexpr vector4d(T x, T y, T z, T w) : X(x), Y(y), Z(z), W(w) {}

    vector4d operator+(const vector4d& o) const { return {X + o.X, Y + o.Y, Z + o.Z, W + o.W}; }
    vector4d operator-(const vector4d& o) const { return {X - o.X, Y - o.Y, Z - o.Z, W - o.W}; }
    vector4d operator*(T s) const { return {X * s, Y * s, Z * s, W * s}; }
    bool operator==(const vector4d& o) const { return X == o.X && Y == o.Y && Z == o.Z && W == o.W; }
    bool operator!=(const vector4d& o) const { return !(*this == o); }

    vector4d& set(T x, T y, T z, T w) { X = x; Y = y; Z = z; W = w; return *this; }
    // W takes part in the sum, so (1, 2, 3, 1) with (0, 0, 1, -3) gives 3 - 3 = 0.
    T dotProduct(const vector4d& o) const { return X * o.X + Y * o.Y + Z * o.Z + W * o.W; }
};

using vector4df = vector4d<f32>;
using vector4di = vector4d<s32>;

} // namespace zorvik::core
