// 2-D segment; the default runs from (0, 0) to (1, 1).
#pragma once

#include "vector2d.h"

namespace zorvik::core {

template <typename T>
class line2d {
public:
    vector2d<T> start{static_cast<T>(0), static_cast<T>(0)};
    vector2d<T> end{static_cast<T>(1), static_cast<T>(1)};

    constexpr line2d() = default;
    constexpr line2d(T xa, T ya, T xb, T yb) : start(xa, ya), end(xb, yb) {}
    constexpr line2d(const vector2d<T>& s, const vector2d<T>& e) : start(s), end(e) {}

    // The ends are compared in order, so a segment and its reverse are unequal unless both ends
    // coincide.
    bool operator==(const line2d& o) const { return start == o.start && end == o.end; }
    bool operator!=(const line2d& o) const { return !(*this == o); }

    void setLine(T xa, T ya, T xb, T yb) { start.set(xa, ya); end.set(xb, yb); }
    // Points from start to end with its length kept: (1, 2) to (4, 6) gives (3, 4), hence a
    // getLength of 5.
    vector2d<T> getVector() const { return end - start; }
    // The result is a T, so line2di cannot return a fractional length.
    T getLength() const { return getVector().getLength(); }
    vector2d<T> getMiddle() const { return (start + end) / static_cast<T>(2); }
};

using line2df = line2d<f32>;
using line2di = line2d<s32>;

} // namespace zorvik::core
