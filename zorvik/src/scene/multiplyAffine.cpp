/*
 * Multiplies affine matrices as a × b, taking the bottom row of both as 0, 0, 0, 1 without reading
 * it; a known identity on either side reduces to a copy.
 */
#include "scene/multiplyAffine.h"

namespace zorvik::scene {

void multiplyAffine(const core::matrix4& a, const core::matrix4& b, core::matrix4& out) {
    if (a.getDefinitelyIdentityMatrix()) {
        out = b;
        return;
    }
    if (b.getDefinitelyIdentityMatrix()) {
        out = a;
        return;
    }
    const f32* x = a.pointer();
    const f32* y = b.pointer();
    // Collected here first, so out may be the same matrix as a or b.
    f32 m[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row)
            m[row + 4 * col] = x[row] * y[4 * col] + x[row + 4] * y[4 * col + 1] + x[row + 8] * y[4 * col + 2];
        m[3 + 4 * col] = 0.f;
    }
    // b's implied bottom-right 1 brings in a's translation, in the last column alone.
    for (int row = 0; row < 3; ++row) m[row + 12] += x[row + 12];
    m[15] = 1.f;
    f32* o = out.pointer();
    for (int i = 0; i < 16; ++i) o[i] = m[i];
}

} // namespace zorvik::scene
