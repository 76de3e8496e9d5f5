#pragma once

#include "zorvikTypes.h"

namespace zorvik::core {

template <typename T>
class dimension2d {
public:
    T Width{}, Height{};

    constexpr dimension2d() = default;
    constexpr dimension2d(T width, T height) : Width(width), Height(height) {}

    bool operator==(const dimension2d& o) const { return Width == o.Width && Height == o.Height; }
    bool operator!=(const dimension2d& o) const { return !(*this == o); }
    T getArea() const { return Width * Height; }
};

using dimension2di = dimension2d<s32>;
using dimension2du = dimension2d<u32>;
using dimension2df = dimension2d<f32>;

} // namespace zorvik::core
