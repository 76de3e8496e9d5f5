// Axis-aligned rectangle given by two corners; the lower-right edges are exclusive.
#pragma once

#include "dimension2d.h"
#include "position2d.h"

namespace zorvik::core {

// Half-open box arithmetic on two stored corners: sizes are plain differences, so edges need no
// plus-one correction. Corners are kept exactly as given, never swapped, so reversed ones yield
// negative sizes until clipAgainst collapses them.
template <typename T>
class rect {
public:
    position2d<T> UpperLeftCorner, LowerRightCorner;

    constexpr rect() = default;
    constexpr rect(T x0, T y0, T x1, T y1) : UpperLeftCorner(x0, y0), LowerRightCorner(x1, y1) {}
    constexpr rect(const position2d<T>& upperLeft, const position2d<T>& lowerRight)
        : UpperLeftCorner(upperLeft), LowerRightCorner(lowerRight) {}
    constexpr rect(const position2d<T>& pos, const dimension2d<T>& size)
        : UpperLeftCorner(pos), LowerRightCorner(pos.X + size.Width, pos.Y + size.Height) {}

    bool operator==(const rect& o) const { return UpperLeftCorner == o.UpperLeftCorner && LowerRightCorner == o.LowerRightCorner; }
    bool operator!=(const rect& o) const { return !(*this == o); }

    T getWidth() const { return LowerRightCorner.X - UpperLeftCorner.X; }
    T getHeight() const { return LowerRightCorner.Y - UpperLeftCorner.Y; }
    dimension2d<T> getSize() const { return {getWidth(), getHeight()}; }
    // An empty rectangle still counts as valid; only reversed corners fail.
    bool isValid() const { return LowerRightCorner.X >= UpperLeftCorner.X && LowerRightCorner.Y >= UpperLeftCorner.Y; }
    // Because the right and bottom edges are excluded, adjoining rectangles never both claim a
    // point on their shared edge, and a zero-width or zero-height one contains none.
    bool isPointInside(const position2d<T>& p) const {
        return p.X >= UpperLeftCorner.X && p.Y >= UpperLeftCorner.Y && p.X < LowerRightCorner.X && p.Y < LowerRightCorner.Y;
    }
    // Shrinks this rectangle to its overlap with other (an empty rectangle when they do not meet).
    void clipAgainst(const rect& other) {
        if (other.LowerRightCorner.X < LowerRightCorner.X) LowerRightCorner.X = other.LowerRightCorner.X;
        if (other.LowerRightCorner.Y < LowerRightCorner.Y) LowerRightCorner.Y = other.LowerRightCorner.Y;
        if (other.UpperLeftCorner.X > UpperLeftCorner.X) UpperLeftCorner.X = other.UpperLeftCorner.X;
        if (other.UpperLeftCorner.Y > UpperLeftCorner.Y) UpperLeftCorner.Y = other.UpperLeftCorner.Y;
        // With no overlap the corners have crossed by now, so the upper-left is pulled back to
        // keep sizes from going negative: x range 0..10 clipped against 20..30 becomes 20..10,
        // then 10..10, width 0.
        if (UpperLeftCorner.Y > LowerRightCorner.Y) UpperLeftCorner.Y = LowerRightCorner.Y;
        if (UpperLeftCorner.X > LowerRightCorner.X) UpperLeftCorner.X = LowerRightCorner.X;
    }
};

using recti = rect<s32>;
using rectf = rect<f32>;

} // namespace zorvik::core
