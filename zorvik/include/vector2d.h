/*
 * Holds a pair of components as a plain value: the arithmetic operators return new vectors, while
 * the compound ones and set() change the object and return it for chaining. Equality is exact,
 * without a tolerance.
 */
#pragma once

#include "zorvikMath.h"

namespace zorvik::core {

template <typename T>
class vector2d {
public:
    T X{}, Y{};

    constexpr vector2d() = default;
    constexpr vector2d(T x, T y) : X(x), Y(y) {}
    explicit constexpr vector2d(T n) : X(n), Y(n) {}

    vector2d operator-() const { return {-X, -Y}; }
    vector2d operator+(const vector2d& o) const { return {X + o.X, Y + o.Y}; }
    vector2d operator-(const vector2d& o) const { return {X - o.X, Y - o.Y}; }
    vector2d operator*(T s) const { return {X * s, Y * s}; }
    vector2d operator/(T s) const { return {X / s, Y / s}; }
    vector2d& operator+=(const vector2d& o) { X += o.X; Y += o.Y; return *this; }
    vector2d& operator-=(const vector2d& o) { X -= o.X; Y -= o.Y; return *this; }
    bool operator==(const vector2d& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const vector2d& o) const { return !(*this == o); }

    vector2d& set(T x, T y) { X = x; Y = y; return *this; }
    T getLengthSQ() const { return X * X + Y * Y; }
    // The squared sum is formed in T before it is widened to f64, so T's range limits it; for s32
    // the root is truncated, so (1, 1) gives 1.
    T getLength() const { return static_cast<T>(std::sqrt(static_cast<f64>(getLengthSQ()))); }
    T dotProduct(const vector2d& o) const { return X * o.X + Y * o.Y; }
};

using vector2df = vector2d<f32>;
using vector2di = vector2d<s32>;

} // namespace zorvik::core
