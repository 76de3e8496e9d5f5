/*
 * Holds a 2-D pair and combines it per component: the binary operators return a new value, the
 * compound ones change the left side. With position2di, sums and differences must fit s32.
 */
#pragma once

#include "zorvikTypes.h"

namespace zorvik::core {

template <typename T>
class position2d {
public:
    T X{}, Y{};

    constexpr position2d() = default;
    constexpr position2d(T x, T y) : X(x), Y(y) {}

    position2d operator+(const position2d& o) const { return {X + o.X, Y + o.Y}; }
    position2d operator-(const position2d& o) const { return {X - o.X, Y - o.Y}; }
    position2d& operator+=(const position2d& o) { X += o.X; Y += o.Y; return *this; }
    position2d& operator-=(const position2d& o) { X -= o.X; Y -= o.Y; return *this; }
    // Exact on both components, so position2df values that differ only by rounding are unequal.
    bool operator==(const position2d& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const position2d& o) const { return !(*this == o); }
};

using position2di = position2d<s32>;
using position2df = position2d<f32>;

} // namespace zorvik::core
