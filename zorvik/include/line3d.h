// 3-D segment; the default runs from (0, 0, 0) to (1, 1, 1).
#pragma once

#include "vector3d.h"

namespace zorvik::core {

template <typename T>
class line3d {
public:
    vector3d<T> start{static_cast<T>(0), static_cast<T>(0), static_cast<T>(0)};
    vector3d<T> end{static_cast<T>(1), static_cast<T>(1), static_cast<T>(1)};

    constexpr line3d() = default;
    constexpr line3d(T xa, T ya, T za, T xb, T yb, T zb) : start(xa, ya, za), end(xb, yb, zb) {}
    constexpr line3d(const vector3d<T>& s, const vector3d<T>& e) : start(s), end(e) {}

    bool operator==(const line3d& o) const { return start == o.start && end == o.end; }
    bool operator!=(const line3d& o) const { return !(*this == o); }

    // start is written before e is read, so e must not refer to this line's own start.
    void setLine(const vector3d<T>& s, const vector3d<T>& e) { start = s; end = e; }
    vector3d<T> getVector() const { return end - start; }
    T getLength() const { return getVector().getLength(); }
    // For (0, 0, 0) to (1, 2, 2) this is 9 where getLength gives 3.
    T getLengthSQ() const { return getVector().getLengthSQ(); }
    // The ends are summed before halving, so with line3di each pair of coordinates must add up
    // within s32, even where the middle itself would fit.
    vector3d<T> getMiddle() const { return (start + end) / static_cast<T>(2); }
};

using line3df = line3d<f32>;
using line3di = line3d<s32>;

} // namespace zorvik::core
