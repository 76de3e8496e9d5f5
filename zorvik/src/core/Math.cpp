/*
 * Implements rotations as quaternions with vector part X, Y, Z and scalar part W, with angles in
 * radians. The building methods overwrite the object and return it for chaining. getMatrix and
 * setFromMatrix share one element layout, so a rotation survives the trip both ways. Turning a
 * vector and writing a matrix assume unit length and do not normalise first.
 */
#include "CMatrix4.h"
#include "quaternion.h"

namespace zorvik::core {

const matrix4 kIdentityMatrix(matrix4::EM4CONST_IDENTITY);

// The product order matters: for unit quaternions (a * b) * v equals a * (b * v), so the right
// operand turns first.
quaternion quaternion::operator*(const quaternion& o) const {
    return {W * o.X + X * o.W + Y * o.Z - Z * o.Y, W * o.Y + Y * o.W + Z * o.X - X * o.Z,
            W * o.Z + Z * o.W + X * o.Y - Y * o.X, W * o.W - X * o.X - Y * o.Y - Z * o.Z};
}

quaternion& quaternion::normalize() {
    const f32 n = X * X + Y * Y + Z * Z + W * W;
    // A zero quaternion is returned unchanged, as it has no direction and would cause a division
    // by zero.
    if (n == 1.f || n == 0.f) return *this;
    const f32 inv = 1.f / std::sqrt(n);
    X *= inv; Y *= inv; Z *= inv; W *= inv;
    return *this;
}

quaternion& quaternion::rotationFromTo(const vector3df& from, const vector3df& to) {
    vector3df v0 = from;
    vector3df v1 = to;
    v0.normalize();
    v1.normalize();
    const f32 d = v0.dotProduct(v1);
    // The dot product of two unit vectors can round to slightly over 1, hence the comparison by
    // range.
    if (d >= 1.0f) return makeIdentity();
    if (d <= -1.0f) {
        // Opposite vectors have no cross product to serve as axis, so any perpendicular will do:
        // the one with the X axis, or with the Y axis when from lies along X.
        vector3df axis = from.crossProduct(vector3df(1.f, 0.f, 0.f));
        if (axis.getLengthSQ() == 0.f) axis = from.crossProduct(vector3df(0.f, 1.f, 0.f));
        axis.normalize();
        // A half turn: the float cosine of a quarter turn.
        return set(axis.X, axis.Y, axis.Z, -4.371139e-8f);
    }
    // With d the cosine of the angle, s is twice the cosine of half of it. From (1,0,0) to
    // (0,1,0), d is 0, s is 1.414, and the result is Z = W = 0.707, a quarter turn about Z.
    const f32 s = std::sqrt((1.f + d) * 2.f);
    const f32 invs = 1.f / s;
    const vector3df c = v0.crossProduct(v1) * invs;
    return set(c.X, c.Y, c.Z, s * 0.5f);
}

// Both inputs are copies, so the object may be one of its own operands. A t of 0 gives the
// rotation of q1, and 1 that of q2.
quaternion& quaternion::slerp(quaternion q1, quaternion q2, f32 t) {
    f32 d = q1.dotProduct(q2);
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter way round.
    if (d < 0.f) {
        q1.set(-q1.X, -q1.Y, -q1.Z, -q1.W);
        d = -d;
    }
    // Up to d = 0.95, about 18 degrees between the quaternions, the sine is large enough to divide
    // by. Halfway from identity to a quarter turn about Z, a and b are both 0.541 and Z becomes
    // 0.383, a turn of 45 degrees.
    if (1.f - d >= 0.05f) {
        const f32 theta = std::acos(d);
        const f32 inverseSin = 1.f / std::sin(theta);
        const f32 a = std::sin((1.f - t) * theta) * inverseSin;
        const f32 b = std::sin(t * theta) * inverseSin;
        return set(q1.X * a + q2.X * b, q1.Y * a + q2.Y * b, q1.Z * a + q2.Z * b, q1.W * a + q2.W * b);
    }
    // Nearly equal inputs would divide by a sine close to zero, so they are blended linearly and
    // brought back to unit length.
    const f32 a = 1.f - t;
    set(q1.X * a + q2.X * t, q1.Y * a + q2.Y * t, q1.Z * a + q2.Z * t, q1.W * a + q2.W * t);
    return normalize();
}

// The axis must have unit length, since it is not normalised here; a longer one gives a quaternion
// that is not a pure rotation.
quaternion& quaternion::fromAngleAxis(f32 angle, const vector3df& axis) {
    const f32 half = 0.5f * angle;
    const f32 s = std::sin(half);
    return set(s * axis.X, s * axis.Y, s * axis.Z, std::cos(half));
}

// The turns apply about the fixed axes X, then Y, then Z. The work stays in double precision and
// is narrowed at the end.
quaternion& quaternion::setFromEuler(f64 x, f64 y, f64 z) {
    const f64 sr = std::sin(x * 0.5), cr = std::cos(x * 0.5);
    const f64 sp = std::sin(y * 0.5), cp = std::cos(y * 0.5);
    const f64 sy = std::sin(z * 0.5), cy = std::cos(z * 0.5);
    f64 qx = sr * cp * cy - cr * sp * sy;
    f64 qy = cr * sp * cy + sr * cp * sy;
    f64 qz = cr * cp * sy - sr * sp * cy;
    f64 qw = cr * cp * cy + sr * sp * sy;
    const f64 lengthSq = qx * qx + qy * qy + qz * qz + qw * qw;
    if (lengthSq != 1.0 && lengthSq > 0.0) {
        const f64 inverse = 1.0 / std::sqrt(lengthSq);
        qx *= inverse;
        qy *= inverse;
        qz *= inverse;
        qw *= inverse;
    }
    return set(static_cast<f32>(qx), static_cast<f32>(qy), static_cast<f32>(qz), static_cast<f32>(qw));
}

quaternion& quaternion::setFromMatrix(const matrix4& m) {
    const f32 diag = m[0] + m[5] + m[10] + 1.f;
    // For a rotation matrix this sum is four times W squared, so near zero W cannot be the divisor
    // and the largest diagonal element picks X, Y or Z instead. A half turn about X has diagonal
    // 1, -1, -1: the sum is 0, the next branch gets scale 4 and X = 1.
    if (diag > 0.0f) {
        const f32 scale = std::sqrt(diag) * 2.0f;
        X = (m[6] - m[9]) / scale;
        Y = (m[8] - m[2]) / scale;
        Z = (m[1] - m[4]) / scale;
        W = 0.25f * scale;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        const f32 scale = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 2.0f;
        X = 0.25f * scale;
        Y = (m[4] + m[1]) / scale;
        Z = (m[2] + m[8]) / scale;
        W = (m[6] - m[9]) / scale;
    } else if (m[5] > m[10]) {
        const f32 scale = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 2.0f;
        X = (m[4] + m[1]) / scale;
        Y = 0.25f * scale;
        Z = (m[9] + m[6]) / scale;
        W = (m[8] - m[2]) / scale;
    } else {
        const f32 scale = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 2.0f;
        X = (m[8] + m[2]) / scale;
        Y = (m[9] + m[6]) / scale;
        Z = 0.25f * scale;
        W = (m[1] - m[4]) / scale;
    }
    return normalize();
}

// Column-vector convention: element (row i, column j) at i + 4j.
void quaternion::getMatrix(matrix4& dest) const {
    f32* m = dest.pointer();
    m[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
    m[1] = 2.0f * X * Y + 2.0f * Z * W;
    m[2] = 2.0f * X * Z - 2.0f * Y * W;
    m[3] = 0.0f;
    m[4] = 2.0f * X * Y - 2.0f * Z * W;
    m[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
    m[6] = 2.0f * Z * Y + 2.0f * X * W;
    m[7] = 0.0f;
    m[8] = 2.0f * X * Z + 2.0f * Y * W;
    m[9] = 2.0f * Z * Y - 2.0f * X * W;
    m[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
    m[11] = 0.0f;
    // The translation is cleared too, so nothing of the matrix's former content remains.
    m[12] = m[13] = m[14] = 0.f;
    m[15] = 1.f;
    // The elements were written through the raw pointer, so an identity flag left from before must
    // be cleared by hand.
    dest.setDefinitelyIdentityMatrix(false);
}

// Gives the same result as multiplying by the quaternion, the vector and the conjugate, with two
// cross products instead of two full products.
vector3df quaternion::operator*(const vector3df& v) const {
    const vector3df qv(X, Y, Z);
    vector3df uv = qv.crossProduct(v);
    vector3df uuv = qv.crossProduct(uv);
    uv *= 2.0f * W;
    uuv *= 2.0f;
    return v + uv + uuv;
}

} // namespace zorvik::core
