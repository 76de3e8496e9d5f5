/*
 * Tests decompressPVRTC, which turns PVRTC blocks of 4 or 2 bits per pixel into RGBA bytes, both
 * directly and through convertPixels. Images are built from a modulation word and a colour word
 * per block, decoded, and compared with values worked out by hand or with ReferenceDecoder, a slow
 * second decoder that computes each pixel on its own. The builders and the reference share Layout
 * and blockIndex, so the written-out order table that checks blockIndex also supports the
 * comparisons relying on it.
 */
#include "video/EPixelFormat.h"
#include "video/PixelConvert.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace pvrtc_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

using Bytes = std::vector<u8>;
using RGBA = std::array<int, 4>;

// Describes the block grid of one image. A block is 8 bytes and covers 4x4 pixels at 4 bits per
// pixel or 8x4 at 2 bits. Both directions have at least two blocks, because a pixel blends the
// colours of 2x2 blocks: even a 1x1 image takes 4 blocks, or 32 bytes.
struct Layout {
    bool twoBit;
    u32 width, height;
    u32 blockWidth() const { return twoBit ? 8 : 4; }
    u32 across() const { return std::max(2u, width / blockWidth()); }
    u32 down() const { return std::max(2u, height / 4); }
    u32 blockCount() const { return across() * down(); }
};

// Morton order over the square of the smaller side; whole squares follow each other along the
// longer side.
u32 blockIndex(const Layout& l, u32 bx, u32 by) {
    // The block counts are expected to be powers of two. The loop interleaves the bits below the
    // smaller side, y before x, so block (1, 0) gets index 2 and block (0, 1) gets index 1.
    const u32 side = std::min(l.across(), l.down());
    u32 index = 0, bit = 0;
    for (u32 s = 1; s < side; s <<= 1) {
        if (by & s) index |= 1u << bit;
        ++bit;
        if (bx & s) index |= 1u << bit;
        ++bit;
    }
    // Bits above the smaller side are not interleaved; they number the square. On a grid of 4 by 2
    // blocks, block (2, 0) is index 0 of square 2 / 2 = 1 and ends at 0 + 1 * 2 * 2 = 4.
    const u32 square = (l.across() > l.down() ? bx : by) / side;
    return index + square * side * side;
}

void putBlock(Bytes& data, const Layout& l, u32 bx, u32 by, u32 modulation, u32 colour) {
    u8* p = &data[blockIndex(l, bx, by) * 8];
    for (u32 i = 0; i < 4; ++i) {
        p[i] = static_cast<u8>(modulation >> (8 * i));
        p[4 + i] = static_cast<u8>(colour >> (8 * i));
    }
}

Bytes uniformImage(const Layout& l, u32 modulation, u32 colour) {
    Bytes data(l.blockCount() * 8);
    for (u32 by = 0; by < l.down(); ++by)
        for (u32 bx = 0; bx < l.across(); ++bx) putBlock(data, l, bx, by, modulation, colour);
    return data;
}

// Decodes into a buffer with four extra bytes of 0xCD that have to survive the call, then cuts
// them off so that results can be compared as whole vectors.
Bytes decode(const Layout& l, const Bytes& data) {
    Bytes out(l.width * l.height * 4 + 4, 0xCD);
    decompressPVRTC(data.data(), l.twoBit, l.width, l.height, out.data(), static_cast<u32>(data.size()));
    // Nothing past the last row.
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0xCD));
    out.resize(l.width * l.height * 4);
    return out;
}

RGBA pixel(const Bytes& image, const Layout& l, u32 x, u32 y) {
    const u8* p = &image[(y * l.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Opaque colours: A in the low half (blue 4 bits), B in the high half.
u32 opaqueA(u32 r, u32 g, u32 b4) { return 0x8000 | r << 10 | g << 5 | b4 << 1; }
// Blue of B has five bits, while bit 0 of A's half stays clear: it is the mode flag of the block,
// which tests set with | 1. Bit 15 of each half marks the colour as opaque.
u32 opaqueB(u32 r, u32 g, u32 b) { return (0x8000 | r << 10 | g << 5 | b) << 16; }

// With A black and B white the grey level shows the modulation weight: 3 eighths give 255 * 3 / 8
// = 95.
const u32 kBlackWhite = opaqueA(0, 0, 0) | opaqueB(31, 31, 31);

// --- A straightforward decoder: every pixel from scratch, neighbours found by wrapping
// coordinates on the padded image.

class ReferenceDecoder {
public:
    // Keeps a reference to the data, so the vector has to outlive the decoder.
    ReferenceDecoder(const Layout& l, const Bytes& data) : m_l(l), m_data(data) {}

    RGBA decodePixel(int x, int y) const {
        const int bw = static_cast<int>(m_l.blockWidth());
        // Block colours sit at block centres, so the position is shifted back by half a block. For
        // x = 0 and 4-pixel blocks cx is -2, giving left = -1 and u = 2: halfway between the last
        // column, reached by wrapping, and the first.
        const int cx = x - bw / 2, cy = y - 2;
        const int left = floorDiv(cx, bw), top = floorDiv(cy, 4);
        const int u = cx - left * bw, v = cy - top * 4;
        const u32 cols[2] = {wrap(left, m_l.across()), wrap(left + 1, m_l.across())};
        const u32 rows[2] = {wrap(top, m_l.down()), wrap(top + 1, m_l.down())};
        int a[4][4], b[4][4];  // [corner][channel]
        for (int k = 0; k < 4; ++k) {
            const u32 colour = word(cols[k & 1], rows[k >> 1], 4);
            unpack(colour & 0xFFFF, false, a[k]);
            unpack(colour >> 16, true, b[k]);
        }
        const auto [weight, punch] = modulation(x, y);
        RGBA out{};
        for (int c = 0; c < 4; ++c) {
            const int ca = blend(a, c, u, v, bw), cb = blend(b, c, u, v, bw);
            out[c] = (ca * (8 - weight) + cb * weight) / 8;
        }
        if (punch) out[3] = 0;
        return out;
    }

private:
    // Plain division rounds toward zero, so -2 / 4 would give 0. This gives -((2 + 3) / 4) = -1,
    // the block to the left.
    static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    // % keeps the sign of its left operand, hence the second round: with n = 4, -1 stays -1 and
    // then becomes 3.
    static u32 wrap(int v, u32 n) { return static_cast<u32>((v % static_cast<int>(n) + static_cast<int>(n)) % static_cast<int>(n)); }

    u32 word(u32 bx, u32 by, u32 offset) const {
        const u8* p = &m_data[blockIndex(m_l, bx, by) * 8 + offset];
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
    }

    // Widens to 5 bits by repeating the top bits at the bottom: 1000 becomes 10001 = 17, and the
    // 3-bit 100 becomes 10010 = 18.
    static int rep(int v, int bits) { return bits == 4 ? v << 1 | v >> 3 : v << 2 | v >> 1; }

    // 16 bits of one colour to 5-bit r, g, b and 4-bit alpha.
    static void unpack(u32 half, bool isB, int* out) {
        // Bit 15 chooses between the opaque layout and one that trades colour bits for a 3-bit
        // alpha. In both, blue of A is one bit shorter than blue of B, because bit 0 is the mode
        // flag.
        if (half & 0x8000) {
            out[0] = half >> 10 & 31;
            out[1] = half >> 5 & 31;
            out[2] = isB ? (half & 31) : rep(half >> 1 & 15, 4);
            out[3] = 15;
        } else {
            out[0] = rep(half >> 8 & 15, 4);
            out[1] = rep(half >> 4 & 15, 4);
            out[2] = isB ? rep(half & 15, 4) : rep(half >> 1 & 7, 3);
            out[3] = (half >> 12 & 7) * 2;
        }
    }

    int blend(const int (*corner)[4], int c, int u, int v, int bw) const {
        const int top = corner[0][c] * (bw - u) + corner[1][c] * u;
        const int bottom = corner[2][c] * (bw - u) + corner[3][c] * u;
        const int t = top * (4 - v) + bottom * v;
        // The corner weights add up to 16, or to 32 for 8-pixel blocks. Full alpha is then 15 * 16
        // = 240, and 240 + 240 / 16 = 255; the larger sum is halved first.
        if (c == 3) return m_l.twoBit ? (t / 2) + (t / 2) / 16 : t + t / 16;
        const int t1 = m_l.twoBit ? t / 4 : t / 2;
        return t1 + t1 / 32;
    }

    struct Mod {
        int weight;
        bool punch;
    };

    // The weight a pixel stores itself (direct pixels and the checkerboard of interpolated blocks).
    Mod storedModulation(int x, int y, bool& interpolated, int& mode) const {
        const int bw = static_cast<int>(m_l.blockWidth());
        // Coordinates wrap on the padded grid, not on the image, so the left neighbour of the
        // first column comes from the last block of the row.
        const u32 px = wrap(x, m_l.across() * bw), py = wrap(y, m_l.down() * 4);
        const u32 bx = px / bw, by = py / 4, lx = px % bw, ly = py % 4;
        const u32 mod = word(bx, by, 0);
        // The same flag means punch-through at 4 bits per pixel and interpolated modulation at 2
        // bits.
        const bool flag = word(bx, by, 4) & 1;
        interpolated = false;
        static const int weights[4] = {0, 3, 5, 8};
        if (!m_l.twoBit) {
            const u32 index = mod >> (2 * (ly * 4 + lx)) & 3;
            // Indices 0 to 3 give weights 0, 4, 4 and 8; 1 and 2 differ only in that 2 makes the
            // pixel transparent.
            if (flag) return {index == 0 ? 0 : index == 3 ? 8 : 4, index == 2};
            return {weights[index], false};
        }
        if (!flag) return {(mod >> (ly * 8 + lx) & 1) ? 8 : 0, false};
        // Interpolated block: the checkerboard stores 2 bits per pixel, in order of position.
        mode = (mod & 1) ? ((mod >> 20 & 1) ? 3 : 2) : 1;
        // Mode 1 averages all four neighbours, 2 those across, 3 those above and below. Pixels
        // with an odd x + y are not stored, so the weight returned for them means nothing and the
        // caller has to average.
        if ((lx + ly) % 2 == 1) {
            interpolated = true;
            return {0, false};
        }
        // Each row stores four of its eight pixels, so halving the position numbers them without
        // gaps: pixel (4, 2) is position 20, slot 10, bits 20 and 21.
        const u32 slot = (ly * 8 + lx) / 2;
        u32 value = mod >> (2 * slot) & 3;
        // The low bit of slot 0 is a mode signal, not data, so the high bit is copied over it: 2
        // and 3 both read as 3, 0 and 1 as 0. Slot 10 gives up its low bit only when bit 0 is set.
        if (slot == 0) value = (value & 2) | (value >> 1);
        if (slot == 10 && (mod & 1)) value = (value & 2) | (value >> 1);
        return {weights[value], false};
    }

    std::pair<int, bool> modulation(int x, int y) const {
        bool interpolated = false;
        int mode = 0;
        const Mod own = storedModulation(x, y, interpolated, mode);
        if (!interpolated) return {own.weight, own.punch};
        bool unused;
        int unusedMode;
        // One step is enough: the neighbours of an unstored pixel have an even x + y, and since
        // block sides are even this holds across block borders too. A neighbour in a direct block
        // gives its own bit.
        const int l = storedModulation(x - 1, y, unused, unusedMode).weight;
        const int r = storedModulation(x + 1, y, unused, unusedMode).weight;
        const int up = storedModulation(x, y - 1, unused, unusedMode).weight;
        const int dn = storedModulation(x, y + 1, unused, unusedMode).weight;
        // The averages round halves up: weights 3 and 8 give (3 + 8 + 1) / 2 = 6.
        if (mode == 2) return {(l + r + 1) / 2, false};
        if (mode == 3) return {(up + dn + 1) / 2, false};
        return {(l + r + up + dn + 2) / 4, false};
    }

    Layout m_l;
    const Bytes& m_data;
};

void expectMatchesReference(const Layout& l, const Bytes& data, const char* what) {
    const Bytes out = decode(l, data);
    const ReferenceDecoder ref(l, data);
    int mismatches = 0;
    for (u32 y = 0; y < l.height; ++y)
        for (u32 x = 0; x < l.width; ++x) {
            const RGBA expected = ref.decodePixel(static_cast<int>(x), static_cast<int>(y));
            const RGBA got = pixel(out, l, x, y);
            if (got != expected && ++mismatches <= 5)
                ADD_FAILURE() << what << " " << (l.twoBit ? "2bpp " : "4bpp ") << l.width << "x" << l.height << " pixel (" << x
                              << "," << y << ") got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3]
                              << " expected " << expected[0] << "," << expected[1] << "," << expected[2] << "," << expected[3];
        }
    EXPECT_EQ(mismatches, 0) << what;
}

// --- Uniform images: every block the same, so every pixel shows the same blend.

struct UniformCase {
    bool twoBit;
    u32 modulation;
    u32 colour;
    RGBA expected;
};

// When all blocks are equal, blending four corners returns the colour itself, so the result
// depends on the two words alone, whatever the block order.
TEST(PVRTCDecode, UniformBlocksGiveTheirColourAndModulation) {
    const UniformCase cases[] = {
        // opaque colours, any modulation
        {false, 0x12345678, opaqueA(31, 0, 0) | opaqueB(31, 0, 0), {255, 0, 0, 255}},
        {true, 0x9ABCDEF0, opaqueA(0, 31, 0) | opaqueB(0, 31, 0), {0, 255, 0, 255}},
        {false, 0, opaqueA(0, 0, 15) | opaqueB(0, 0, 31), {0, 0, 255, 255}},
        // 4 bpp modulation indices 0..3 between black and white
        {false, 0x00000000, kBlackWhite, {0, 0, 0, 255}},
        {false, 0x55555555, kBlackWhite, {95, 95, 95, 255}},
        {false, 0xAAAAAAAA, kBlackWhite, {159, 159, 159, 255}},
        {false, 0xFFFFFFFF, kBlackWhite, {255, 255, 255, 255}},
        // punch-through: index 2 is half way and transparent
        {false, 0xAAAAAAAA, kBlackWhite | 1, {127, 127, 127, 0}},
        {false, 0x55555555, kBlackWhite | 1, {127, 127, 127, 255}},
        {false, 0xFFFFFFFF, kBlackWhite | 1, {255, 255, 255, 255}},
        // 2 bpp direct mode: one bit per pixel
        {true, 0xFFFFFFFF, kBlackWhite, {255, 255, 255, 255}},
        {true, 0x00000000, kBlackWhite, {0, 0, 0, 255}},
        // translucent B: blue 1111 widens to 31, 1000 to 17; alpha 7 -> 14 -> 238
        {false, 0xFFFFFFFF, 0x700F0000, {0, 0, 255, 238}},
        {false, 0xFFFFFFFF, 0x70080000, {0, 0, 140, 238}},
        // translucent A: alpha 7, red 1111 -> 31, blue 100 -> 18
        {false, 0x00000000, 0x7F08, {255, 0, 148, 238}},
        {true, 0x00000000, 0x7F08, {255, 0, 148, 238}},
    };
    for (const UniformCase& c : cases) {
        for (auto [w, h] : {std::pair<u32, u32>{16, 16}, {32, 8}}) {
            const Layout l{c.twoBit, w, h};
            const Bytes out = decode(l, uniformImage(l, c.modulation, c.colour));
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x)
                    ASSERT_EQ(pixel(out, l, x, y), c.expected)
                        << std::hex << "modulation " << c.modulation << " colour " << c.colour << std::dec << " at " << x << "," << y;
        }
    }
}

TEST(PVRTCDecode, TwoBitDirectModeReadsOneBitPerPixelRowByRow) {
    // Bit n of the word is pixel (n % 8, n / 8) of the block: odd columns set.
    const Layout l{true, 16, 8};
    const Bytes out = decode(l, uniformImage(l, 0xAAAAAAAA, kBlackWhite));
    for (u32 y = 0; y < l.height; ++y)
        for (u32 x = 0; x < l.width; ++x) EXPECT_EQ(pixel(out, l, x, y)[0], x % 2 ? 255 : 0) << x << "," << y;
    // Rows 1 and 3 of each block set.
    const Bytes rows = decode(l, uniformImage(l, 0xFF00FF00, kBlackWhite));
    for (u32 y = 0; y < l.height; ++y) EXPECT_EQ(pixel(rows, l, 3, y)[1], y % 2 ? 255 : 0) << y;
}

struct InterpolationCase {
    const char* name;
    u32 modulation;
    int oddColumnEvenRow;  // unstored pixels between two white neighbours across, black ones above and below
    int evenColumnOddRow;
};

// 0x00FF00FE has bit 0 clear, so all four neighbours count, and slot 0 still reads as 3 because
// its high bit is copied down. 0x00EF00FF clears bit 20 and selects horizontal averaging;
// 0x00FF00FF sets it and selects vertical.
TEST(PVRTCDecode, TwoBitInterpolatedModeAveragesTheSignalledNeighbours) {
    // Stored pixels of even rows hold index 3, of odd rows index 0. The low bit of pixel (0, 0)
    // and, when it is set, of pixel (4, 2) signal the averaging.
    const InterpolationCase cases[] = {
        {"all four", 0x00FF00FE, 127, 127},
        {"horizontal", 0x00EF00FF, 255, 0},
        {"vertical", 0x00FF00FF, 0, 255},
    };
    const Layout l{true, 16, 16};
    for (const InterpolationCase& c : cases) {
        const Bytes out = decode(l, uniformImage(l, c.modulation, kBlackWhite | 1));
        for (u32 y = 0; y < l.height; ++y)
            for (u32 x = 0; x < l.width; ++x) {
                int expected;
                if ((x + y) % 2 == 0)
                    expected = y % 2 ? 0 : 255;
                else
                    expected = y % 2 ? c.evenColumnOddRow : c.oddColumnEvenRow;
                ASSERT_EQ(pixel(out, l, x, y), (RGBA{expected, expected, expected, 255})) << c.name << " at " << x << "," << y;
            }
    }
}

// --- Blocks in twiddled order: every block centre shows its own colour.

TEST(PVRTCDecode, BlocksAreReadInTwiddledOrder) {
    struct Case {
        Layout layout;
        std::vector<u32> indexOfBlock;  // row by row
    };
    const Case cases[] = {
        {{false, 8, 8}, {0, 2, 1, 3}},
        {{false, 16, 8}, {0, 2, 4, 6, 1, 3, 5, 7}},
        {{false, 8, 16}, {0, 2, 1, 3, 4, 6, 5, 7}},
        {{true, 32, 8}, {0, 2, 4, 6, 1, 3, 5, 7}},
        {{false, 16, 16}, {0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15}},
    };
    for (const Case& c : cases) {
        const Layout& l = c.layout;
        ASSERT_EQ(c.indexOfBlock.size(), l.blockCount());
        Bytes data(l.blockCount() * 8);
        // Block number i (in storage) gets the opaque grey level i on both colours.
        for (u32 i = 0; i < l.blockCount(); ++i) {
            const u32 grey = 2 * i;
            const u32 colour = opaqueA(grey, grey, grey / 2) | opaqueB(grey, grey, grey);
            // Stored straight at position i, without blockIndex. The modulation bytes remain 0, so
            // the decoded pixel shows colour A.
            for (u32 k = 0; k < 4; ++k) data[i * 8 + 4 + k] = static_cast<u8>(colour >> (8 * k));
        }
        const Bytes out = decode(l, data);
        for (u32 by = 0; by < l.down(); ++by)
            for (u32 bx = 0; bx < l.across(); ++bx) {
                const u32 i = c.indexOfBlock[by * l.across() + bx];
                EXPECT_EQ(blockIndex(l, bx, by), i);
                // At this pixel u and v are 0, so no neighbouring block mixes into the colour.
                const u32 x = bx * l.blockWidth() + l.blockWidth() / 2, y = by * 4 + 2;
                // Widens 5 bits to 8: level 10 gives 80 | 2 = 82. Green alone is compared because
                // the 4-bit blue of A does not widen back to the same level: 8 becomes 17, not 16.
                const int grey8 = static_cast<int>((2 * i) << 3 | (2 * i) >> 2);
                EXPECT_EQ(pixel(out, l, x, y)[1], grey8) << "block " << bx << "," << by << " size " << l.width << "x" << l.height;
            }
    }
}

// --- Gradients and random blocks against the reference decoder.

TEST(PVRTCDecode, GradientMatchesTheReferenceDecoder) {
    for (bool twoBit : {false, true}) {
        for (auto [w, h] : {std::pair<u32, u32>{32, 32}, {64, 16}, {16, 64}}) {
            const Layout l{twoBit, w, h};
            std::mt19937 rng(1234 + w + h + twoBit);
            Bytes data(l.blockCount() * 8);
            for (u32 by = 0; by < l.down(); ++by)
                for (u32 bx = 0; bx < l.across(); ++bx) {
                    const u32 r = bx * 31 / (l.across() - 1), g = by * 31 / (l.down() - 1);
                    // The random low bit lands on the mode flag, which opaqueA leaves clear, so
                    // blocks of both modes lie side by side and averaging crosses between them.
                    const u32 colour = opaqueA(r, g, 0) | opaqueB(31 - r, 31 - g, 31) | (rng() & 1);
                    putBlock(data, l, bx, by, static_cast<u32>(rng()), colour);
                }
            expectMatchesReference(l, data, "gradient");
        }
    }
}

TEST(PVRTCDecode, RandomBlocksMatchTheReferenceDecoder) {
    for (bool twoBit : {false, true}) {
        // The small sizes include grids padded up to two blocks, where wrapping makes the left and
        // right neighbours of a block the same one.
        for (auto [w, h] : {std::pair<u32, u32>{32, 32}, {8, 8}, {16, 4}, {4, 4}, {8, 32}}) {
            const Layout l{twoBit, w, h};
            const u32 seed = 99 + w * 7 + h + twoBit;
            std::mt19937 rng(seed);
            Bytes data(l.blockCount() * 8);
            for (u8& b : data) b = static_cast<u8>(rng());
            SCOPED_TRACE("seed " + std::to_string(seed));
            expectMatchesReference(l, data, "random");
        }
    }
}

// A small image is stored as a full 2x2 grid and takes its neighbours from there, so it has to
// decode to the top-left pixels of the full image, even when it is smaller than one block.
TEST(PVRTCDecode, SmallImagesAreTheCornerOfTheirPaddedImage) {
    std::mt19937 rng(7);
    Bytes data(32);
    for (u8& b : data) b = static_cast<u8>(rng());
    for (bool twoBit : {false, true}) {
        const u32 fullW = twoBit ? 16 : 8;
        const Bytes full = decode({twoBit, fullW, 8}, data);
        for (auto [w, h] : {std::pair<u32, u32>{fullW / 2, 4}, {1, 1}, {3, 2}}) {
            const Layout small{twoBit, w, h};
            const Bytes part = decode(small, data);
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x)
                    EXPECT_EQ(pixel(part, small, x, y), pixel(full, {twoBit, fullW, 8}, x, y)) << w << "x" << h << " at " << x << "," << y;
        }
    }
}

TEST(PVRTCDecode, BlocksPastTheGivenDataReadAsZero) {
    // A 4 x 16 image needs 2 x 4 blocks, but a level of that size holds only 32 bytes.
    const Layout l{false, 4, 16};
    std::mt19937 rng(3);
    // The full grid is 8 blocks or 64 bytes. Its second half stays zero, which is what the decoder
    // has to assume when it is told of 32 bytes.
    Bytes full(l.blockCount() * 8, 0);
    for (size_t i = 0; i < 32; ++i) full[i] = static_cast<u8>(rng());
    const Bytes shortData(full.begin(), full.begin() + 32);
    Bytes fromShort(l.width * l.height * 4), fromFull(l.width * l.height * 4);
    decompressPVRTC(shortData.data(), false, l.width, l.height, fromShort.data(), static_cast<u32>(shortData.size()));
    decompressPVRTC(full.data(), false, l.width, l.height, fromFull.data(), static_cast<u32>(full.size()));
    EXPECT_EQ(fromShort, fromFull);

    // The same through convertPixels, which passes the size of the rows it was given.
    Bytes converted(l.width * l.height * 4);
    ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGB_PVRTC_4BPP, shortData.data(), 0, EPF_R8G8B8A8, converted.data(), 0, l.width, l.height, false));
    EXPECT_EQ(converted, fromFull);
}

// Sizes such as 28x16 give 7 by 4 blocks, which are not powers of two. No pixel values are
// expected; the conversion has to succeed with input sized by getPixelFormatDataSize.
TEST(PVRTCDecode, NonPowerOfTwoSizesStayInsideTheirData) {
    for (bool twoBit : {false, true}) {
        for (auto [w, h] : {std::pair<u32, u32>{28, 16}, {12, 12}, {40, 20}, {13, 7}}) {
            const E_PIXEL_FORMAT format = twoBit ? EPF_COMPRESSED_RGBA_PVRTC_2BPP : EPF_COMPRESSED_RGBA_PVRTC_4BPP;
            std::mt19937 rng(w * h);
            Bytes data(getPixelFormatDataSize(format, w, h, 1));
            for (u8& b : data) b = static_cast<u8>(rng());
            Bytes out(w * h * 4);
            EXPECT_TRUE(convertPixels(format, data.data(), 0, EPF_R8G8B8A8, out.data(), 0, w, h, false));
        }
    }
}

// An RGB format can still hold punch-through blocks, and the conversion has to hand on the alpha
// it decodes instead of forcing 255.
TEST(PVRTCDecode, RgbFormatsKeepTheAlphaOfTheirBlocks) {
    const Layout l{false, 8, 8};
    // Index 2 with the flag set has weight 4: 255 * 4 / 8 = 127, with alpha 0.
    const Bytes data = uniformImage(l, 0xAAAAAAAA, kBlackWhite | 1);
    for (E_PIXEL_FORMAT format : {EPF_COMPRESSED_RGB_PVRTC_4BPP, EPF_COMPRESSED_RGBA_PVRTC_4BPP}) {
        Bytes out(8 * 8 * 4);
        ASSERT_TRUE(convertPixels(format, data.data(), 0, EPF_R8G8B8A8, out.data(), 0, 8, 8, false));
        EXPECT_EQ(pixel(out, l, 5, 5), (RGBA{127, 127, 127, 0})) << getPixelFormatName(format);
    }
    const Bytes opaque = uniformImage(l, 0x12345678, kBlackWhite);
    Bytes out(8 * 8 * 4);
    ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGB_PVRTC_4BPP, opaque.data(), 0, EPF_R8G8B8A8, out.data(), 0, 8, 8, false));
    for (u32 i = 0; i < 64; ++i) EXPECT_EQ(out[i * 4 + 3], 255);
}

} // namespace

}  // namespace pvrtc_test
