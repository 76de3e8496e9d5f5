/*
 * Checks the player's rectangle, matrix, colour and colour transform types, both as parsers and as
 * arithmetic. The parsing tests feed bytes, literal or made by SwfBuffer, through a Reader and
 * often read one more value to show that the record consumed exactly its own bytes. The arithmetic
 * tests set matrix cells directly and compare against results that can be worked out by hand.
 */
#include "SwfTestSupport.h"

#include "swfplayer/stream.h"
#include "swfplayer/swf_types.h"

#include "swf/SwfBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace swf_types_test {

using namespace swfplayer;

namespace {

// The member order matters: in is built from file, and members initialise in declaration order.
struct Reader {
    explicit Reader(std::vector<std::uint8_t> bytes) : file(swftest::makeMemoryFile(std::move(bytes))), in(file, false) {}
    ~Reader() { delete file; }
    rt_file* file;
    stream in;
};

} // namespace

TEST(SwfTypes, ZeroMatrixRecordIsIdentity) {
    // Two clear flag bits and a 5-bit translation width of zero take seven bits; the eighth is
    // padding, so 0x99 must be the next byte. The matrix is preset to show that reading replaces
    // old values.
    Reader r({0x00, 0x99});
    matrix m;
    m.set_scale_rotation(3, 3, 1);
    m.read(&r.in);
    EXPECT_TRUE(m.is_identity());
    EXPECT_EQ(r.in.read_u8(), 0x99);
}

TEST(SwfTypes, ZeroSizeRectConsumesFiveBits) {
    // The five bits hold a field width of 0, so all four sides are 0 and the other three bits are
    // skipped before 0x42.
    Reader r({0x00, 0x42});
    rect box(1, 2, 3, 4);
    box.read(&r.in);
    EXPECT_EQ(box.m_x_min, 0);
    EXPECT_EQ(box.m_y_max, 0);
    EXPECT_EQ(r.in.read_u8(), 0x42);
}

TEST(SwfTypes, WrittenRecordsReadBack) {
    qxtools::swf::SwfBuffer b;
    b.rect(-100, 8001, 0, 6400);
    qxtools::swf::Matrix m;
    m.hasScale = true;
    m.scaleX = 2;
    m.scaleY = 0.5;
    m.hasRotate = true;
    m.rotateSkew0 = 0.25;  // m10
    m.rotateSkew1 = -0.75; // m01
    m.translateX = -300;
    m.translateY = 40;
    b.matrix(m);
    qxtools::swf::CxForm c;
    c.hasMult = true;
    c.mult[0] = 0.5;
    c.mult[3] = 0.25;
    c.hasAdd = true;
    c.add[1] = -20;
    // Nothing in the bytes marks where a record starts, so the reads below must follow the order
    // of these writes.
    b.cxform(c, true);
    b.cxform(c, false);
    b.rgb({1, 2, 3, 0});
    b.rgba({4, 5, 6, 7});
    Reader r(b.bytes());

    rect box;
    box.read(&r.in);
    EXPECT_EQ(box.m_x_min, -100);
    EXPECT_EQ(box.m_x_max, 8001);
    EXPECT_EQ(box.m_y_max, 6400);
    matrix mm;
    mm.read(&r.in);
    EXPECT_FLOAT_EQ(mm.m_[0][0], 2);
    EXPECT_FLOAT_EQ(mm.m_[1][1], 0.5f);
    EXPECT_FLOAT_EQ(mm.m_[1][0], 0.25f);
    EXPECT_FLOAT_EQ(mm.m_[0][1], -0.75f);
    EXPECT_FLOAT_EQ(mm.m_[0][2], -300);
    EXPECT_FLOAT_EQ(mm.m_[1][2], 40);
    cxform with_alpha;
    with_alpha.read_rgba(&r.in);
    EXPECT_FLOAT_EQ(with_alpha.m_[0][0], 0.5f);
    EXPECT_FLOAT_EQ(with_alpha.m_[3][0], 0.25f);
    EXPECT_FLOAT_EQ(with_alpha.m_[1][1], -20);
    cxform without_alpha;
    without_alpha.read_rgb(&r.in);
    EXPECT_NEAR(without_alpha.m_[0][0], 0.5f, 0.003f); // stored as 128 / 255
    EXPECT_FLOAT_EQ(without_alpha.m_[3][0], 1);
    EXPECT_FLOAT_EQ(without_alpha.m_[1][1], -20);
    EXPECT_FLOAT_EQ(without_alpha.m_[3][1], 1); // the alpha addend of a record with addends
    rgba col;
    col.read_rgb(&r.in);
    EXPECT_EQ(col, rgba(1, 2, 3, 255));
    col.read(&r.in, 32);
    EXPECT_EQ(col, rgba(4, 5, 6, 7));
}

TEST(SwfTypes, ColourReadForATagTypeHasAlphaAfterDefineShape2) {
    Reader r({9, 8, 7, 9, 8, 7, 6});
    rgba c;
    // Type 22 takes three bytes and fills alpha with 255; type 32 takes the remaining four.
    c.read(&r.in, 22);
    EXPECT_EQ(c, rgba(9, 8, 7, 255));
    c.read(&r.in, 32);
    EXPECT_EQ(c, rgba(9, 8, 7, 6));
}

TEST(SwfTypes, MatrixInversion) {
    matrix m;
    m.m_[0][0] = 2;
    m.m_[1][1] = 4;
    m.m_[0][2] = 10;
    m.m_[1][2] = 20;
    matrix inv;
    // x' = 2x + 10 inverts to x = x'/2 - 5, and y' = 4y + 20 to y = y'/4 - 5.
    inv.invert(m);
    EXPECT_FLOAT_EQ(inv.m_[0][0], 0.5f);
    EXPECT_FLOAT_EQ(inv.m_[1][1], 0.25f);
    EXPECT_FLOAT_EQ(inv.m_[0][2], -5);
    EXPECT_FLOAT_EQ(inv.m_[1][2], -5);

    matrix singular;
    singular.m_[0][0] = singular.m_[1][1] = 0;
    singular.m_[0][2] = 3;
    singular.m_[1][2] = 4;
    // With a determinant of 0 there is no inverse; the result is unit scale with the translation
    // negated.
    inv.invert(singular);
    EXPECT_FLOAT_EQ(inv.m_[0][0], 1);
    EXPECT_FLOAT_EQ(inv.m_[1][1], 1);
    EXPECT_FLOAT_EQ(inv.m_[0][2], -3);
    EXPECT_FLOAT_EQ(inv.m_[1][2], -4);
}

TEST(SwfTypes, ScaleRotationAndMirroredRotation) {
    matrix m;
    m.set_scale_rotation(2, 3, 0);
    EXPECT_FLOAT_EQ(m.m_[0][0], 2);
    EXPECT_FLOAT_EQ(m.m_[1][1], 3);
    EXPECT_FLOAT_EQ(m.m_[0][1], 0);
    EXPECT_FLOAT_EQ(m.m_[1][0], 0);
    EXPECT_FLOAT_EQ(m.get_rotation(), 0);
    matrix mirrored;
    // Only x is flipped, which makes the determinant negative; the angle must stay 0 and not be
    // taken for a half turn.
    mirrored.m_[0][0] = -1;
    EXPECT_FLOAT_EQ(mirrored.get_rotation(), 0);
    m.m_[0][2] = 77;
    m.set_scale_rotation(1, 1, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(m.m_[0][2], 77);
    EXPECT_NEAR(m.get_rotation(), M_PI / 2, 1e-6);
}

TEST(SwfTypes, RectangleTransformIsTheBoundingBox) {
    matrix m;
    m.set_scale_rotation(1, 1, static_cast<float>(M_PI / 2));
    rect r(0, 20, 0, 10);
    // A quarter turn maps (x, y) to (-y, x), so y of 0..10 becomes x of -10..0.
    m.transform(&r);
    EXPECT_NEAR(r.m_x_min, -10, 1e-4);
    EXPECT_NEAR(r.m_x_max, 0, 1e-4);
    EXPECT_NEAR(r.m_y_min, 0, 1e-4);
    EXPECT_NEAR(r.m_y_max, 20, 1e-4);
}

TEST(SwfTypes, InterpolationOfMatricesAndColours) {
    matrix a, b, m;
    b.m_[0][2] = 100;
    b.m_[0][0] = 3;
    m.interpolate(a, b, 0.25f);
    EXPECT_FLOAT_EQ(m.m_[0][2], 25);
    EXPECT_FLOAT_EQ(m.m_[0][0], 1.5f);
    rgba c;
    c.interpolate(rgba(0, 0, 0, 0), rgba(255, 255, 255, 255), 0.5f);
    // The midpoint 127.5 rounds up.
    EXPECT_EQ(c.m_r, 128);
}

TEST(SwfTypes, ColourTransformArithmetic) {
    cxform c;
    c.m_[0][0] = 2;
    c.m_[0][1] = 100;
    // 200 * 2 + 100 = 500 is capped at 255, while 10 * 2 + 100 = 120 fits.
    EXPECT_EQ(c.transform(rgba(200, 0, 0, 0)).m_r, 255);
    EXPECT_EQ(c.transform(rgba(10, 0, 0, 0)).m_r, 120);

    cxform clamped;
    clamped.m_[0][0] = 1.5f;
    clamped.m_[0][1] = -300;
    clamped.clamp();
    EXPECT_FLOAT_EQ(clamped.m_[0][0], 1);
    EXPECT_FLOAT_EQ(clamped.m_[0][1], -255);

    cxform outer;
    outer.m_[1][0] = 0.5f;
    outer.m_[1][1] = 10;
    cxform inner;
    inner.m_[1][0] = 2;
    inner.m_[1][1] = 20;
    // The inner transform applies first: (2v + 20) * 0.5 + 10 = v + 20.
    outer.combine(inner);
    EXPECT_FLOAT_EQ(outer.m_[1][0], 1);
    EXPECT_FLOAT_EQ(outer.m_[1][1], 20);
}

TEST(SwfTypes, NonFiniteResultsAreStoredAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    cxform c;
    c.set(0, 0, nan);
    c.set(1, 1, inf);
    EXPECT_EQ(c.m_[0][0], 0);
    EXPECT_EQ(c.m_[1][1], 0);
    matrix m;
    m.set_scale_rotation(inf, 1, 0);
    EXPECT_EQ(m.m_[0][0], 0);
    matrix huge;
    huge.m_[0][0] = 3e38f;
    huge.m_[1][1] = 3e38f;
    matrix prod = huge;
    // 3e38 squared exceeds the float range, so the product becomes infinite and is stored as 0.
    prod.concatenate(huge);
    EXPECT_EQ(prod.m_[0][0], 0);
    cxform big;
    big.m_[0][0] = 3e38f;
    cxform twice = big;
    twice.combine(big);
    EXPECT_EQ(twice.m_[0][0], 0);
}

}  // namespace swf_types_test
