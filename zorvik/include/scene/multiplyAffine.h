// Product of two affine matrices.
#pragma once

#include "CMatrix4.h"

namespace zorvik::scene {

// out = a x b over the 3x4 part (last row 0, 0, 0, 1); when one operand carries the identity mark
// the other is copied. out may be a or b.
void multiplyAffine(const core::matrix4& a, const core::matrix4& b, core::matrix4& out);

} // namespace zorvik::scene
