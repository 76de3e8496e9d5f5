// The small math types and the quaternion read from a rotation matrix.
#include "CMatrix4.h"
#include "video/SColor.h"
#include "aabbox3d.h"
#include "line2d.h"
#include "line3d.h"
#include "plane3d.h"
#include "quaternion.h"
#include "rect.h"
#include "triangle3d.h"
#include "vector4d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace math_types_test {

using namespace zorvik;
using namespace zorvik::core;

namespace {

// Same rotation when equal up to sign.
void expectSameRotation(const quaternion& a, const quaternion& b, const char* what) {
    // A negative dot product puts the two in opposite half-spaces, so b is negated first; (0, 0,
    // 0, 1) and (0, 0, 0, -1) then compare as equal.
    const float sign = a.dotProduct(b) < 0.f ? -1.f : 1.f;
    EXPECT_NEAR(a.X, sign * b.X, 1e-5f) << what;
    EXPECT_NEAR(a.Y, sign * b.Y, 1e-5f) << what;
    EXPECT_NEAR(a.Z, sign * b.Z, 1e-5f) << what;
    EXPECT_NEAR(a.W, sign * b.W, 1e-5f) << what;
}

TEST(MathQuaternion, SetFromMatrixInvertsGetMatrixInEveryBranch) {
    struct Case {
        const char* what;
        quaternion q;
    };
    // A quaternion stores the sine and cosine of half the angle, so a quarter turn has two
    // components of about 0.7071.
    const float h = std::sqrt(0.5f);
    // The identity takes the trace branch; the half turns take the x, y and z branches.
    const Case cases[] = {
        {"identity", {0, 0, 0, 1}},
        {"quarter turn about z", {0, 0, h, h}},
        {"half turn about x", {1, 0, 0, 0}},
        {"half turn about y", {0, 1, 0, 0}},
        {"half turn about z", {0, 0, 1, 0}},
        {"near half turn about a diagonal", quaternion(0.6f, 0.7f, 0.38f, 0.05f).normalize()},
    };
    // Each case goes to a matrix and back. A half turn has w = 0 and a rotation diagonal summing
    // to 1 - 1 - 1 = -1, so its axis cannot be recovered by dividing by w.
    for (const Case& c : cases) {
        matrix4 m;
        c.q.getMatrix(m);
        quaternion back;
        back.setFromMatrix(m);
        expectSameRotation(back, c.q, c.what);
    }

    const unsigned seed = 1234u;
    // The fixed seed repeats the same draws on each run, so a reported case number can be
    // reproduced.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.f, 1.f);
    for (int i = 0; i < 200; ++i) {
        quaternion q(d(rng), d(rng), d(rng), d(rng));
        // A quaternion this short has no dependable direction to normalise. The skipped draw still
        // uses up one of the 200 rounds.
        if (q.dotProduct(q) < 1e-3f) continue;
        q.normalize();
        matrix4 m;
        q.getMatrix(m);
        quaternion back;
        back.setFromMatrix(m);
        expectSameRotation(back, q, "random rotation");
        EXPECT_NEAR(back.dotProduct(back), 1.f, 1e-5f) << "seed " << seed << " case " << i;
    }
}

TEST(MathQuaternion, SetFromMatrixNormalisesAndMatchesTheColumnConvention) {
    // Column vectors: a quarter turn about z takes x to y, so element 1 (row 1, column 0) is 1.
    matrix4 m;
    // Only the upper left 2x2 part changes; the rest keeps the identity values of a default
    // matrix.
    m[0] = 0.f;
    m[1] = 1.f;
    m[4] = -1.f;
    m[5] = 0.f;
    quaternion q;
    q.setFromMatrix(m);
    const vector3df turned = q * vector3df(1, 0, 0);
    EXPECT_NEAR(turned.X, 0.f, 1e-6f);
    EXPECT_NEAR(turned.Y, 1.f, 1e-6f);

    matrix4 scaled;
    // The rotation diagonal now sums to 4 instead of 3, so the matrix is no pure rotation and the
    // result has unit length only if it is normalised.
    scaled[0] = 2.f;
    quaternion s;
    s.setFromMatrix(scaled);
    EXPECT_NEAR(s.dotProduct(s), 1.f, 1e-6f);
}

TEST(MathTypes, DefaultsOfTheValueTypes) {
    // The default box is a cube around the origin, not an empty box. Code that grows a box around
    // points has to start from the first point, as the growing test below does.
    EXPECT_EQ(aabbox3df(), aabbox3df(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(line3df(), line3df(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(line2df(), line2df(0, 0, 1, 1));
    const plane3df p;
    EXPECT_EQ(p.Normal, vector3df(0, 1, 0));
    // D is minus zero, which compares equal to zero, so the sign bit is what has to be tested.
    EXPECT_TRUE(std::signbit(p.D));
    EXPECT_EQ(recti(), recti(0, 0, 0, 0));
    EXPECT_EQ(video::SColorf(), video::SColorf(0, 0, 0, 1));
    EXPECT_EQ(vector4df(), vector4df(0, 0, 0, 0));
}

TEST(MathTypes, ColourBytesLieRedFirstInMemory) {
    const video::SColor c(0x11, 0x22, 0x33, 0x44);
    u8 bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(sizeof(video::SColor), 4u);
    // Red sits in the lowest byte: 0x11 + (0x22 << 8) + (0x33 << 16) + (0x44 << 24). Together with
    // red lying first in memory this holds on a little-endian machine.
    EXPECT_EQ(c.toRGBA(), 0x44332211u);
    EXPECT_EQ(video::SColor::fromRGBA(0x44332211u), c);
    EXPECT_EQ(video::SColor(0x1FF, 0, 0, 0).getRed(), 0xFFu);
    const video::SColorf f(video::SColor(255, 0, 51, 255));
    // The expected value uses the same multiplication by the rounded reciprocal, since that
    // product need not be exactly 1.
    EXPECT_FLOAT_EQ(f.r, 255 * video::kInv255);
    EXPECT_NEAR(f.b, 0.2f, 1e-6f);
}

TEST(MathTypes, PlaneFromThreePointsAndDistances) {
    plane3df p(vector3df(0, 0, 0), vector3df(1, 0, 0), vector3df(0, 1, 0));
    // The normal is (p3 - p1) x (p2 - p1), here (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Swapping the
    // last two points flips it.
    EXPECT_EQ(p.Normal, vector3df(0, 0, -1));
    EXPECT_EQ(p.getDistanceTo({5, 5, -2}), 2.f);
    plane3df lifted(vector3df(0, 0, 3), vector3df(0, 3, 3), vector3df(3, 0, 3));
    EXPECT_EQ(lifted.Normal, vector3df(0, 0, 1));
    // D is minus the dot product of the normal and a point on the plane: -(1 * 3) = -3.
    EXPECT_EQ(lifted.D, -3.f);
    const triangle3df degenerate({1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    // Points on one line give a zero cross product, and normalising it has to leave zeros instead
    // of dividing by a zero length.
    EXPECT_EQ(degenerate.getPlane().Normal, vector3df(0, 0, 0));
}

TEST(MathTypes, BoxesAndRectanglesGrowAndClip) {
    aabbox3df box(vector3df(0, 0, 0));
    box.addInternalPoint({1, -2, 3});
    box.addInternalPoint({-1, 5, 0});
    EXPECT_EQ(box, aabbox3df(-1, -2, 0, 1, 5, 3));
    EXPECT_TRUE(box.isPointInside({0, 0, 1}));
    EXPECT_FALSE(box.isPointInside({0, 6, 1}));
    EXPECT_EQ(box.getCenter(), vector3df(0, 1.5f, 1.5f));

    recti r(0, 0, 100, 50);
    // Clipping keeps the overlap: the larger of the left and top edges (20, 10) and the smaller of
    // the right and bottom ones (100, 30).
    r.clipAgainst(recti(20, 10, 200, 30));
    EXPECT_EQ(r, recti(20, 10, 100, 30));
    EXPECT_EQ(r.getSize(), dimension2di(80, 20));
    recti apart(0, 0, 10, 10);
    apart.clipAgainst(recti(20, 20, 30, 30));
    // Without overlap the left edge would be 20 and the right 10; the size collapses to 0 instead
    // of becoming -10.
    EXPECT_EQ(apart.getWidth(), 0);
    EXPECT_EQ(apart.getHeight(), 0);
    EXPECT_TRUE(recti(0, 0, 2, 2).isPointInside({1, 1}));
    // The right edge is exclusive, so x = 2 lies outside a rectangle that ends at 2.
    EXPECT_FALSE(recti(0, 0, 2, 2).isPointInside({2, 1}));
}

} // namespace

}  // namespace math_types_test
