// Attribute names that carry an element index as one character (tables, context menus).
#pragma once

#include "zorvikString.h"
#include "zorvikTypes.h"

namespace zorvik::gui {

// Appends the index character of index: one character of that code for 1 to 255. Index 0 in
// the middle of a name (midName) and every index above 255 cannot be carried by a
// zero-terminated name as one character: they are written as character 1, the decimal index
// and ';'. Nothing that follows an index in a name starts with a digit, so names stay distinct.
// Index 0 at the end of a name (!midName) is the bare name.
inline void appendIndexCharacter(core::stringc& name, u32 index, bool midName) {
    if (index >= 1 && index <= 255) {
        name.push_back(static_cast<char>(static_cast<unsigned char>(index)));
        return;
    }
    if (index == 0 && !midName) return;
    name.push_back('\x01');
    name += std::to_string(index).c_str();
    name.push_back(';');
}

// Pointer tests that include the right and bottom edges.
template <typename R, typename P>
bool containsInclusive(const R& r, const P& p) {
    return p.X >= r.UpperLeftCorner.X && p.X <= r.LowerRightCorner.X && p.Y >= r.UpperLeftCorner.Y &&
           p.Y <= r.LowerRightCorner.Y;
}

} // namespace zorvik::gui
