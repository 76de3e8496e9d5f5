/*
 * Checks the matrix product, identity flag and inverse, the quaternion arc and slerp, and the
 * table of built-in renderer names. A matrix holds 16 floats in column-major order plus a flag
 * claiming that it is the identity. The product trusts that flag and copies the other operand
 * without looking at the values, so the tests check values and flag separately. Matrices built
 * with EM4CONST_NOTHING serve as targets and have to be written before they are read.
 */
#include "CMatrix4.h"
#include "video/EBuiltInRenderers.h"
#include "quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

// Everything below stays inside this file when unity builds join test files.
namespace matrix_quaternion_test {

using namespace zorvik::core;

namespace {

// Gives all 16 elements different values, so a transposed or misplaced element shows up in a
// comparison.
matrix4 numbered(float base) {
    matrix4 m(matrix4::EM4CONST_NOTHING);
    for (int i = 0; i < 16; ++i) m[i] = base + static_cast<float>(i);
    return m;
}

TEST(Matrix, IdentityFlagSkipsTheProduct) {
    const matrix4 b = numbered(1.f);
    matrix4 r1(matrix4::EM4CONST_NOTHING), r2(matrix4::EM4CONST_NOTHING);
    r1.setProduct(kIdentityMatrix, b);
    // The copy has to match bit for bit, and it takes over the clear flag of b as well.
    EXPECT_EQ(std::memcmp(r1.pointer(), b.pointer(), sizeof(float) * 16), 0);
    EXPECT_FALSE(r1.getDefinitelyIdentityMatrix());
    r2.setProduct(b, kIdentityMatrix);
    EXPECT_TRUE(r2 == b);

    // A flagged identity whose values were changed behind the flag is still copied as is.
    matrix4 fake;
    // Writing through the const pointer goes around the element access that would clear the flag.
    // The matrix then claims to be the identity while element 3 is 9.
    const_cast<float*>(fake.pointer())[3] = 9.f;
    fake.setDefinitelyIdentityMatrix(true);
    matrix4 r3(matrix4::EM4CONST_NOTHING);
    r3.setProduct(b, fake);
    EXPECT_TRUE(r3 == b);
    // Both operands are flagged here, so the order of the checks decides. The left one is looked
    // at first, which copies the real identity; the other order would leave 9 in element 3.
    r3.setProduct(fake, kIdentityMatrix);
    EXPECT_TRUE(r3.getDefinitelyIdentityMatrix()) << "a flagged: b is copied";
    EXPECT_EQ(std::as_const(r3)[3], 0.f);
}

TEST(Matrix, ProductIsColumnMajorAndClearsFlag) {
    // Small whole numbers keep each product and sum exact in float, so the results can be compared
    // with plain equality.
    const matrix4 a = numbered(0.f), b = numbered(16.f);
    matrix4 r(matrix4::EM4CONST_NOTHING);
    r.setProduct(a, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.f;
            // Row i, column j lies at i + 4 * j. For element 0 the sum is 0 * 16 + 4 * 17 + 8 * 18
            // + 12 * 19 = 440.
            for (int k = 0; k < 4; ++k) s += a[i + 4 * k] * b[k + 4 * j];
            EXPECT_EQ(r[i + 4 * j], s) << i << "," << j;
        }
    EXPECT_FALSE(r.getDefinitelyIdentityMatrix());

    // Unflagged matrices whose product is the identity keep the flag clear.
    matrix4 s(matrix4::EM4CONST_NOTHING), inv(matrix4::EM4CONST_NOTHING);
    s.makeIdentity();
    // This write has to drop the flag set by makeIdentity; otherwise the product would be a plain
    // copy of inv, with 0.5 in element 0.
    s[0] = 2.f;
    inv.makeIdentity();
    inv[0] = 0.5f;
    matrix4 p(matrix4::EM4CONST_NOTHING);
    p.setProduct(s, inv);
    // isIdentity compares the values, while the flag only records what is known without looking at
    // them.
    EXPECT_TRUE(p.isIdentity());
    EXPECT_FALSE(p.getDefinitelyIdentityMatrix());
}

TEST(Matrix, GlobalIdentityConstant) {
    EXPECT_TRUE(kIdentityMatrix.getDefinitelyIdentityMatrix());
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kIdentityMatrix[i], (i % 5 == 0) ? 1.f : 0.f);
}

struct ArcCase {
    vector3df from, to;
    quaternion expected;
};

TEST(Quaternion, RotationFromToCases) {
    const float h = std::sqrt(2.f) / 2.f;
    // Opposite vectors give a half turn about a perpendicular axis, and the tiny W is the cosine
    // of pi / 2 in single precision. A zero vector has dot product 0, which gives W = sqrt((1 + 0)
    // / 2) and no axis, so that result is not of unit length. The last row shows that the lengths
    // 2 and 3 do not matter.
    const ArcCase cases[] = {
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 1}, {0, 0, -1}, {0, 1, 0, -4.371139e-8f}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1, -4.371139e-8f}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0, h}},
        {{2, 0, 0}, {0, 3, 0}, {0, 0, h, h}},
    };
    for (const ArcCase& c : cases) {
        quaternion q;
        q.rotationFromTo(c.from, c.to);
        EXPECT_NEAR(q.X, c.expected.X, 1e-6f);
        EXPECT_NEAR(q.Y, c.expected.Y, 1e-6f);
        EXPECT_NEAR(q.Z, c.expected.Z, 1e-6f);
        EXPECT_NEAR(q.W, c.expected.W, 1e-6f);
    }
}

TEST(Quaternion, ArcTurnsFromOntoTo) {
    const vector3df pairs[][2] = {{{1, 2, 3}, {-3, 1, 0.5f}}, {{0, 1, 0}, {0, 0.2f, 1}}, {{5, 0, 0}, {1, 1, 1}}};
    for (const auto& p : pairs) {
        quaternion q;
        q.rotationFromTo(p[0], p[1]);
        // A rotation keeps the length, so both directions are brought to unit length before they
        // are compared.
        vector3df f = p[0], t = p[1];
        f.normalize();
        t.normalize();
        const vector3df r = q * f;
        EXPECT_TRUE(r.equals(t, 1e-5f)) << r.X << " " << r.Y << " " << r.Z;
    }
}

// Compares sign for sign, because the slerp cases fix which of q and -q comes out.
void expectQuaternionNear(const quaternion& q, const quaternion& e, float tolerance) {
    EXPECT_NEAR(q.X, e.X, tolerance);
    EXPECT_NEAR(q.Y, e.Y, tolerance);
    EXPECT_NEAR(q.Z, e.Z, tolerance);
    EXPECT_NEAR(q.W, e.W, tolerance);
}

// The ends of the interpolation, with q1 negated when it lies in the other half-space, the
// midpoint of a quarter turn, and the linear path of nearly equal quaternions.
TEST(Quaternion, SlerpEndsMidpointAndNearlyEqualInputs) {
    quaternion a;
    a.fromAngleAxis(0.4f, vector3df(0, 1, 0));
    quaternion b;
    b.fromAngleAxis(2.1f, vector3df(0, 1, 0));
    // The same rotation as b, but with a negative dot product with a, which makes slerp negate its
    // first input to take the short way.
    const quaternion negatedB(-b.X, -b.Y, -b.Z, -b.W);
    struct Case {
        const char* name;
        quaternion q1, q2;
        float t;
        quaternion expected;
    };
    const float h = std::sqrt(0.5f);
    // 0.7854 is about pi / 4, half of the quarter turn about x used in the table.
    quaternion mid;
    mid.fromAngleAxis(0.7854f, vector3df(1, 0, 0));
    const Case cases[] = {
        {"t 0 gives q1", a, b, 0.f, a},
        {"t 1 gives q2", a, b, 1.f, b},
        {"t 0 gives q1 negated when the dot is negative", a, negatedB, 0.f, quaternion(-a.X, -a.Y, -a.Z, -a.W)},
        {"t 1 gives q2 when the dot is negative", a, negatedB, 1.f, negatedB},
        {"half of a quarter turn", quaternion(0, 0, 0, 1), quaternion(h, 0, 0, h), 0.5f, mid},
        {"nearly equal inputs blend and normalise", quaternion(0, 0, 0, 1), quaternion(0.02f, 0, 0, 0.9998f), 0.5f,
         quaternion(0.01f, 0, 0, 0.99995f)},
    };
    // In the last case the plain average is (0.01, 0, 0, 0.9999) with length 0.99995, so
    // normalising gives W = 0.99995.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quaternion r;
        r.slerp(c.q1, c.q2, c.t);
        expectQuaternionNear(r, c.expected, 1e-4f);
        EXPECT_NEAR(r.dotProduct(r), 1.f, 1e-5f);
    }
    // The chase camera passes its own orientation as q1 and as the result.
    quaternion self = a;
    // Input and result are one object here, so slerp must not read a component of q1 after
    // overwriting it.
    self.slerp(self, b, 1.f);
    expectQuaternionNear(self, b, 1e-5f);
}

TEST(BuiltInRenderers, NamesTableInOrderWithTheUnusedSlot) {
    const char* const* names = zorvik::video::getBuiltInRendererNames();
    EXPECT_STREQ(names[0], "Unlit Non Textured");
    // The empty slot's fixed marker name, which the renderer manager skips.
    EXPECT_STREQ(names[zorvik::video::EBR_UNUSED_SLOT], "**** TODO ****");
    EXPECT_STREQ(names[8], "Unlit Textured Additive Blend No Depth No Culling");
    EXPECT_STREQ(names[16], "Force Commit Texture");
    // The first character is read, so no entry may be null; the unused slot passes because of its
    // marker name.
    for (zorvik::u32 i = 0; i < zorvik::video::EBR_COUNT; ++i) EXPECT_NE(names[i][0], 0);
}

} // namespace

namespace {

TEST(Matrix, InverseRefusesNearSingularAndCopiesIdentity) {
    matrix4 out(matrix4::EM4CONST_NOTHING);
    EXPECT_TRUE(kIdentityMatrix.getInverse(out));
    EXPECT_TRUE(out.getDefinitelyIdentityMatrix());

    matrix4 m;
    m.setTranslation(vector3df(1, 2, 3));
    // The determinant is 2, far from the limit. The inverse halves x and has the translation
    // (-0.5, -2, -3).
    m[0] = 2.f;
    ASSERT_TRUE(m.getInverse(out));
    matrix4 p(matrix4::EM4CONST_NOTHING);
    p.setProduct(m, out);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], (i % 5 == 0) ? 1.f : 0.f, 1e-6f);

    matrix4 tiny;
    tiny[0] = tiny[5] = tiny[10] = 0.01f; // determinant 1e-6
    matrix4 untouched(matrix4::EM4CONST_NOTHING);
    // A marker value that shows whether a refused inverse writes to its target.
    untouched[0] = 42.f;
    // The inverse exists on paper, a scale by 100, but the determinant is too small. Callers have
    // to check the result, as the target keeps its old contents.
    EXPECT_FALSE(tiny.getInverse(untouched));
    EXPECT_EQ(untouched[0], 42.f);
}

} // namespace

}  // namespace matrix_quaternion_test
