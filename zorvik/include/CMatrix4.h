// 4x4 float matrix with an is-identity flag; element (row i, column j) at i + 4*j.
#pragma once

#include "aabbox3d.h"
#include "vector3d.h"

#include <cmath>
#include <cstring>

namespace zorvik::core {

// Holds sixteen elements with a flag that, when true, lets products, inverses and identity tests
// skip arithmetic. Writers and the non-const accessors clear the flag, so false means only that
// nothing is known, and isIdentity then compares the elements. Vectors are columns, so in a * b
// the matrix b acts first and the translation sits in elements 12 to 14. Products write straight
// into the result while reading the operands, whereas the inverses work in a temporary and copy
// back on success.
template <typename T>
class CMatrix4 {
public:
    enum eConstructor { EM4CONST_NOTHING, EM4CONST_IDENTITY };

    CMatrix4() { makeIdentity(); }
    // EM4CONST_NOTHING gives all zeros, not uninitialised memory, with the flag off; it suits
    // results that are filled in afterwards.
    explicit CMatrix4(eConstructor c) {
        if (c == EM4CONST_IDENTITY) makeIdentity();
        else { std::memset(M, 0, sizeof(M)); m_isIdentity = false; }
    }

    // The non-const overload clears the flag even for a plain read, because the returned reference
    // may be written through. Read through a const matrix to keep the shortcuts. A reference kept
    // from here must not be written after the flag has been set again, since nothing would clear
    // it.
    T& operator[](u32 index) { m_isIdentity = false; return M[index]; }
    const T& operator[](u32 index) const { return M[index]; }
    T& operator()(u32 row, u32 col) { m_isIdentity = false; return M[row + 4 * col]; }
    const T& operator()(u32 row, u32 col) const { return M[row + 4 * col]; }

    const T* pointer() const { return M; }
    T* pointer() { m_isIdentity = false; return M; }

    // Compares bytes, not values: 0.0 and -0.0 count as different, and the flag takes no part.
    bool operator==(const CMatrix4& o) const { return std::memcmp(M, o.M, sizeof(M)) == 0; }
    bool operator!=(const CMatrix4& o) const { return !(*this == o); }

    CMatrix4& makeIdentity() {
        std::memset(M, 0, sizeof(M));
        M[0] = M[5] = M[10] = M[15] = static_cast<T>(1);
        m_isIdentity = true;
        return *this;
    }
    // The flag: true promises the identity.
    bool getDefinitelyIdentityMatrix() const { return m_isIdentity; }
    // Stores the flag without looking at M. Passing true for other contents makes isIdentity,
    // setProduct and both inverses treat the matrix as the identity.
    void setDefinitelyIdentityMatrix(bool flag) { m_isIdentity = flag; }
    bool isIdentity() const {
        if (m_isIdentity) return true;
        // Indices 0, 5, 10 and 15 are the diagonal, hence the test on i % 5. The comparison is
        // exact, without tolerance, and a match does not set the flag.
        for (int i = 0; i < 16; ++i)
            if (M[i] != ((i % 5) == 0 ? static_cast<T>(1) : static_cast<T>(0))) return false;
        return true;
    }

    // this = a * b; must be a third matrix.
    CMatrix4& setProduct(const CMatrix4& a, const CMatrix4& b) {
        // The copy takes over the other operand's flag too, so the product of two flagged matrices
        // stays flagged.
        if (a.m_isIdentity) { *this = b; return *this; }
        if (b.m_isIdentity) { *this = a; return *this; }
        // Each element is row i of a times column j of b. For matrices with bottom row 0 0 0 1,
        // element 12 becomes a's rotated b translation plus a's own: a[0]*b[12] + a[4]*b[13] +
        // a[8]*b[14] + a[12].
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                M[i + 4 * j] = a.M[i] * b.M[4 * j] + a.M[i + 4] * b.M[1 + 4 * j] + a.M[i + 8] * b.M[2 + 4 * j] +
                               a.M[i + 12] * b.M[3 + 4 * j];
        m_isIdentity = false;
        return *this;
    }
    // this = a * b without the identity shortcuts; clears the identity flag.
    CMatrix4& setbyproduct_nocheck(const CMatrix4& a, const CMatrix4& b) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                M[i + 4 * j] = a.M[i] * b.M[4 * j] + a.M[i + 4] * b.M[1 + 4 * j] + a.M[i + 8] * b.M[2 + 4 * j] +
                               a.M[i + 12] * b.M[3 + 4 * j];
        m_isIdentity = false;
        return *this;
    }
    CMatrix4 operator*(const CMatrix4& o) const { CMatrix4 r(EM4CONST_NOTHING); r.setProduct(*this, o); return r; }
    CMatrix4& operator*=(const CMatrix4& o) { CMatrix4 t(*this); return setProduct(t, o); }

    // Overwrites only the three translation elements; the flag goes off even for a zero vector.
    CMatrix4& setTranslation(const vector3d<T>& t) { M[12] = t.X; M[13] = t.Y; M[14] = t.Z; m_isIdentity = false; return *this; }
    vector3d<T> getTranslation() const { return {M[12], M[13], M[14]}; }
    // Overwrites the diagonal instead of multiplying, so a rotation already stored there is not
    // scaled but loses its diagonal terms.
    CMatrix4& setScale(const vector3d<T>& s) { M[0] = s.X; M[5] = s.Y; M[10] = s.Z; m_isIdentity = false; return *this; }

    // Point transform (column vectors, translation in the last column).
    void transformVect(vector3d<T>& v) const {
        // The copy is needed because v.X is overwritten before the Y and Z rows read it. The
        // bottom row is ignored and there is no division by w.
        const vector3d<T> in = v;
        v.X = M[0] * in.X + M[4] * in.Y + M[8] * in.Z + M[12];
        v.Y = M[1] * in.X + M[5] * in.Y + M[9] * in.Z + M[13];
        v.Z = M[2] * in.X + M[6] * in.Y + M[10] * in.Z + M[14];
    }
    // For directions: translation is left out, but any scale in the upper 3x3 still applies.
    void rotateVect(vector3d<T>& v) const {
        const vector3d<T> in = v;
        v.X = M[0] * in.X + M[4] * in.Y + M[8] * in.Z;
        v.Y = M[1] * in.X + M[5] * in.Y + M[9] * in.Z;
        v.Z = M[2] * in.X + M[6] * in.Y + M[10] * in.Z;
    }

    CMatrix4 getTransposed() const {
        CMatrix4 r(EM4CONST_NOTHING);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.M[i + 4 * j] = M[j + 4 * i];
        // The identity is its own transpose, so the flag can be carried over.
        r.m_isIdentity = m_isIdentity;
        return r;
    }

    // Replaces the box by the box of its eight transformed corners.
    void transformBoxEx(aabbox3d<T>& box) const {
        const T srcMin[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
        const T srcMax[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
        T outMin[3];
        T outMax[3];
        // Works per output axis without building corners: start at the translation, then add the
        // smaller product of each term to the minimum and the larger to the maximum. With M[0] =
        // -2, M[12] = 10, no other X terms and X from 1 to 3, the products are -2 and -6, giving 4
        // to 8.
        for (int i = 0; i < 3; ++i) {
            outMin[i] = outMax[i] = M[12 + i];
            for (int j = 0; j < 3; ++j) {
                const T a = M[4 * j + i] * srcMin[j];
                const T b = M[4 * j + i] * srcMax[j];
                if (a < b) { outMin[i] += a; outMax[i] += b; }
                else { outMin[i] += b; outMax[i] += a; }
            }
        }
        box.MinEdge.set(outMin[0], outMin[1], outMin[2]);
        box.MaxEdge.set(outMax[0], outMax[1], outMax[2]);
    }

    // Euler angles of the rotation part in degrees, each in [0, 360); X = 0 at gimbal lock.
    vector3d<T> getRotationDegrees() const {
        // Reads M[2] as minus the sine of Y, so the upper 3x3 must be free of scale. Y lies within
        // -90 to 90 degrees, which keeps the cosine from being negative and the quadrants below
        // intact.
        const double y = -std::asin(static_cast<double>(M[2]));
        const double c = std::cos(y);
        double x;
        double z;
        if (std::fabs(c) > 1e-8) {
            const double inv = 1.0 / c;
            x = std::atan2(M[6] * inv, M[10] * inv);
            z = std::atan2(M[1] * inv, M[0] * inv);
        } else {
            x = 0.0;
            // With Y at 90 or -90 degrees, X and Z turn about the same axis; X is fixed at 0 and Z
            // takes the whole turn.
            z = std::atan2(-static_cast<double>(M[4]), static_cast<double>(M[5]));
        }
        double angles[3] = {x * 57.29577951308232, y * 57.29577951308232, z * 57.29577951308232};
        // For example, M[2] = 0.5 gives Y = -30, returned as 330.
        for (double& a : angles)
            if (a < 0.0) a += 360.0;
        return {static_cast<T>(angles[0]), static_cast<T>(angles[1]), static_cast<T>(angles[2])};
    }

    // General inverse; false (and this unchanged) when singular.
    bool makeInverse();

    // Inverse into out; a copy for the identity mark; false (out untouched)
    // when the absolute determinant is at most 1e-6.
    bool getInverse(CMatrix4& out) const;

private:
    // Columns are contiguous: elements 0 to 3 are the first column.
    T M[16];
    bool m_isIdentity = true;
};

// Builds the transposed cofactors in inv, then divides by the determinant. M stays intact until
// that has passed the zero test, which is exact, so a tiny determinant is still inverted.
template <typename T>
bool CMatrix4<T>::makeInverse() {
    if (m_isIdentity) return true;
    const T* m = M;
    T inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // First column of M times first row of inv, which reuses the cofactors just computed.
    const f64 det = static_cast<f64>(m[0]) * inv[0] + static_cast<f64>(m[1]) * inv[4] + static_cast<f64>(m[2]) * inv[8] +
                    static_cast<f64>(m[3]) * inv[12];
    if (det == 0.0) return false;
    const f64 r = 1.0 / det;
    for (int i = 0; i < 16; ++i) M[i] = static_cast<T>(inv[i] * r);
    m_isIdentity = false;
    return true;
}

// Stricter than makeInverse: a uniform scale of 0.005 has determinant 1.25e-7 and is refused here.
// Since out is written last, it may be this matrix.
template <typename T>
bool CMatrix4<T>::getInverse(CMatrix4& out) const {
    if (m_isIdentity) {
        out = *this;
        return true;
    }
    CMatrix4 tmp(*this);
    // the cofactor expansion below; the determinant test is on its magnitude
    const T* m = M;
    const f64 d = static_cast<f64>(m[0]) * (m[5] * (m[10] * m[15] - m[11] * m[14]) - m[9] * (m[6] * m[15] - m[7] * m[14]) + m[13] * (m[6] * m[11] - m[7] * m[10])) -
                  static_cast<f64>(m[4]) * (m[1] * (m[10] * m[15] - m[11] * m[14]) - m[9] * (m[2] * m[15] - m[3] * m[14]) + m[13] * (m[2] * m[11] - m[3] * m[10])) +
                  static_cast<f64>(m[8]) * (m[1] * (m[6] * m[15] - m[7] * m[14]) - m[5] * (m[2] * m[15] - m[3] * m[14]) + m[13] * (m[2] * m[7] - m[3] * m[6])) -
                  static_cast<f64>(m[12]) * (m[1] * (m[6] * m[11] - m[7] * m[10]) - m[5] * (m[2] * m[11] - m[3] * m[10]) + m[9] * (m[2] * m[7] - m[3] * m[6]));
    if (std::fabs(d) <= 1e-6) return false;
    if (!tmp.makeInverse()) return false;
    out = tmp;
    return true;
}

// View matrix of a camera at position looking at target. The x axis is z cross up, so world +X
// maps to view -X for a camera looking along +Z; zero axes are left unnormalised.
template <typename T>
CMatrix4<T> buildCameraLookAtMatrix(const vector3d<T>& position, const vector3d<T>& target, const vector3d<T>& up) {
    // If target equals position, or up is parallel to the view direction, x and y come out zero
    // and the result cannot be inverted.
    vector3d<T> z = target - position;
    if (z.getLengthSQ() != static_cast<T>(0)) z.normalize();
    vector3d<T> x = z.crossProduct(up);
    if (x.getLengthSQ() != static_cast<T>(0)) x.normalize();
    // Already unit length when x and z are perpendicular unit vectors, so it needs no normalising.
    const vector3d<T> y = x.crossProduct(z);
    CMatrix4<T> m(CMatrix4<T>::EM4CONST_NOTHING);
    // The axes form the rows, which turns world coordinates into view coordinates.
    m[0] = x.X; m[1] = y.X; m[2] = z.X; m[3] = 0;
    m[4] = x.Y; m[5] = y.Y; m[6] = z.Y; m[7] = 0;
    m[8] = x.Z; m[9] = y.Z; m[10] = z.Z; m[11] = 0;
    // These offsets move the camera to the origin: at (0, 0, -10) looking along +Z, m[14] is 10,
    // so the world origin lies 10 ahead.
    m[12] = -x.dotProduct(position);
    m[13] = -y.dotProduct(position);
    m[14] = -z.dotProduct(position);
    m[15] = 1;
    return m;
}

using matrix4 = CMatrix4<f32>;

// The process-wide identity: flag set.
extern const matrix4 kIdentityMatrix;

} // namespace zorvik::core
