// PVRTC version 1 decoder (2 and 4 bits per pixel) into 8-bit R, G, B, A pixels.
// Every pixel blends the colours of the four blocks whose centres surround it; each such group
// of four blocks is unpacked once and decodes all of its pixels straight into the destination.
#include "video/PixelConvert.h"

#include <cstring>

namespace zorvik::video {

namespace {

// 5-bit colour channels and a 4-bit alpha.
struct SColour {
    s32 c[4];
};

u32 widen4To5(u32 v) { return (v << 1) | (v >> 3); }

void unpackColourA(u32 word, SColour& out) {
    if (word & 0x8000) {
        out.c[0] = (word >> 10) & 31;
        out.c[1] = (word >> 5) & 31;
        out.c[2] = widen4To5((word >> 1) & 15);
        out.c[3] = 15;
    } else {
        const u32 b = (word >> 1) & 7;
        out.c[0] = widen4To5((word >> 8) & 15);
        out.c[1] = widen4To5((word >> 4) & 15);
        out.c[2] = (b << 2) | (b >> 1);
        out.c[3] = ((word >> 12) & 7) << 1;
    }
}

void unpackColourB(u32 word, SColour& out) {
    if (word & 0x80000000u) {
        out.c[0] = (word >> 26) & 31;
        out.c[1] = (word >> 21) & 31;
        out.c[2] = (word >> 16) & 31;
        out.c[3] = 15;
    } else {
        out.c[0] = widen4To5((word >> 24) & 15);
        out.c[1] = widen4To5((word >> 20) & 15);
        out.c[2] = widen4To5((word >> 16) & 15);
        out.c[3] = ((word >> 28) & 7) << 1;
    }
}

constexpr s32 kWeights[4] = {0, 3, 5, 8};
constexpr s32 kPunchWeights[4] = {0, 4, 4, 8};

// Averaging of the unstored pixels of a 2-bpp interpolated block.
enum EInterpolation : u8 { EI_NONE, EI_BOTH, EI_HORIZONTAL, EI_VERTICAL };

template <bool TwoBit>
class CDecoder {
public:
    static constexpr u32 BlockWidth = TwoBit ? 8 : 4;

    CDecoder(const u8* src, u32 width, u32 height, u8* dst, u32 sourceBytes)
        : m_src(src), m_width(width), m_height(height), m_dst(dst), m_sourceBlocks(sourceBytes / 8) {
        m_across = width / BlockWidth < 2 ? 2 : width / BlockWidth;
        m_down = height / 4 < 2 ? 2 : height / 4;
        const u32 m = m_across < m_down ? m_across : m_down;
        while ((1u << m_twiddleBits) < m) ++m_twiddleBits;
    }

    // Pixels are produced group by group: the pixels whose four surrounding blocks are the
    // same share one unpacking. A pixel's value does not depend on the order.
    void run() {
        if (!m_width || !m_height) return;
        const u32 paddedW = m_across * BlockWidth, paddedH = m_down * 4;
        for (u32 upper = 0; upper < m_down; ++upper) {
            const u32 lower = (upper + 1) % m_down;
            for (u32 left = 0; left < m_across; ++left) {
                const u32 right = (left + 1) % m_across;
                bool unpacked = false;
                for (u32 v = 0; v < 4; ++v) {
                    for (u32 y = (upper * 4 + 2 + v) % paddedH; y < m_height; y += paddedH) {
                        if (!unpacked) {
                            unpackGroup(left, right, upper, lower);
                            unpacked = true;
                        }
                        decodeRow(v, left, paddedW, m_dst + static_cast<size_t>(y) * m_width * 4);
                    }
                }
            }
        }
    }

private:
    struct SBlock {
        u32 modulation;
        u32 colour;
    };

    SBlock readBlock(u32 bx, u32 by) const {
        u64 index = 0;
        for (u32 k = 0; k < m_twiddleBits; ++k) {
            index |= static_cast<u64>((by >> k) & 1) << (2 * k);
            index |= static_cast<u64>((bx >> k) & 1) << (2 * k + 1);
        }
        const u32 larger = m_across > m_down ? bx : by;
        index += static_cast<u64>(larger >> m_twiddleBits) << (2 * m_twiddleBits);
        SBlock b{0, 0};
        if (index < m_sourceBlocks) {
            const u8* p = m_src + index * 8;
            b.modulation = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
                           static_cast<u32>(p[3]) << 24;
            b.colour = static_cast<u32>(p[4]) | static_cast<u32>(p[5]) << 8 | static_cast<u32>(p[6]) << 16 |
                       static_cast<u32>(p[7]) << 24;
        }
        return b;
    }

    // Quadrant q: 0 upper-left, 1 upper-right, 2 lower-left, 3 lower-right; its pixels sit at
    // window columns (q & 1) * block width and rows (q >> 1) * 4.
    void unpackGroup(u32 left, u32 right, u32 upper, u32 lower) {
        const u32 cols[2] = {left, right};
        const u32 rows[2] = {upper, lower};
        SColour a[4], b[4];
        s8 weight[8][2 * BlockWidth];
        u8 interp[8][2 * BlockWidth];
        for (u32 q = 0; q < 4; ++q) {
            const SBlock blk = readBlock(cols[q & 1], rows[q >> 1]);
            unpackColourA(blk.colour & 0xFFFF, a[q]);
            unpackColourB(blk.colour, b[q]);
            const bool modeFlag = (blk.colour & 1) != 0;
            const u32 ox = (q & 1) * BlockWidth, oy = (q >> 1) * 4;
            u32 mod = blk.modulation;
            if constexpr (!TwoBit) {
                for (u32 py = 0; py < 4; ++py)
                    for (u32 px = 0; px < 4; ++px, mod >>= 2) {
                        const u32 index = mod & 3;
                        weight[oy + py][ox + px] = static_cast<s8>(modeFlag ? kPunchWeights[index] : kWeights[index]);
                        interp[oy + py][ox + px] = modeFlag && index == 2;  // punch-through: alpha 0
                    }
            } else if (!modeFlag) {
                for (u32 py = 0; py < 4; ++py)
                    for (u32 px = 0; px < 8; ++px, mod >>= 1) {
                        weight[oy + py][ox + px] = static_cast<s8>((mod & 1) ? 8 : 0);
                        interp[oy + py][ox + px] = EI_NONE;
                    }
            } else {
                // Interpolated mode: the low bit of pixel (0, 0) chooses between averaging all
                // four neighbours and one direction, which the low bit of pixel (4, 2) then
                // names; both flag bits are replaced by copies of the bit above them.
                u8 mode = EI_BOTH;
                if (mod & 1) {
                    mode = (mod & (1u << 20)) ? EI_VERTICAL : EI_HORIZONTAL;
                    mod = (mod & ~(1u << 20)) | ((mod >> 1) & (1u << 20));
                }
                mod = (mod & ~1u) | ((mod >> 1) & 1u);
                for (u32 py = 0; py < 4; ++py)
                    for (u32 px = 0; px < 8; ++px) {
                        if (((px ^ py) & 1) == 0) {
                            weight[oy + py][ox + px] = static_cast<s8>(kWeights[mod & 3]);
                            interp[oy + py][ox + px] = EI_NONE;
                            mod >>= 2;
                        } else {
                            weight[oy + py][ox + px] = 0;
                            interp[oy + py][ox + px] = mode;
                        }
                    }
            }
        }
        // Final weights of the pixels this group decodes: window columns from half a block
        // to one and a half blocks, rows 2 to 5. Averaged neighbours stay inside the window.
        for (u32 v = 0; v < 4; ++v)
            for (u32 u = 0; u < BlockWidth; ++u) {
                const u32 wx = u + BlockWidth / 2, wy = v + 2;
                s32 w = weight[wy][wx];
                bool punch = false;
                if constexpr (TwoBit) {
                    switch (interp[wy][wx]) {
                    case EI_BOTH:
                        w = (weight[wy][wx - 1] + weight[wy][wx + 1] + weight[wy - 1][wx] + weight[wy + 1][wx] + 2) / 4;
                        break;
                    case EI_HORIZONTAL: w = (weight[wy][wx - 1] + weight[wy][wx + 1] + 1) / 2; break;
                    case EI_VERTICAL: w = (weight[wy - 1][wx] + weight[wy + 1][wx] + 1) / 2; break;
                    default: break;
                    }
                } else {
                    punch = interp[wy][wx] != 0;
                }
                m_weight[v][u] = static_cast<u8>(w);
                m_punch[v][u] = punch;
            }
        // Per channel of A and B: the corner values, for the bilinear blend along a row.
        for (u32 c = 0; c < 4; ++c) {
            for (u32 k = 0; k < 2; ++k) {
                const SColour* set = k ? b : a;
                SCorners& t = m_corners[k * 4 + c];
                t.p = set[0].c[c];
                t.dq = set[1].c[c] - set[0].c[c];
                t.r = set[2].c[c];
                t.ds = set[3].c[c] - set[2].c[c];
            }
        }
    }

    // top = P * w + (Q - P) * u, bottom = R * w + (S - R) * u, t = 4 * top + v * (bottom - top):
    // along a row t grows by a constant step per pixel.
    void decodeRow(u32 v, u32 left, u32 paddedW, u8* row) const {
        s32 t[8], step[8];
        const s32 sv = static_cast<s32>(v), bw = static_cast<s32>(BlockWidth);
        for (u32 i = 0; i < 8; ++i) {
            const SCorners& k = m_corners[i];
            const s32 top = k.p * bw, bottom = k.r * bw;
            t[i] = 4 * top + sv * (bottom - top);
            step[i] = 4 * k.dq + sv * (k.ds - k.dq);
        }
        const u32 firstX = left * BlockWidth + BlockWidth / 2;
        for (u32 u = 0; u < BlockWidth; ++u) {
            s32 value[8];
            for (u32 i = 0; i < 8; ++i) value[i] = expand(t[i] + static_cast<s32>(u) * step[i], (i & 3) == 3);
            const s32 w = m_weight[v][u];
            u8 out[4];
            for (u32 c = 0; c < 4; ++c) out[c] = static_cast<u8>(((value[4 + c] - value[c]) * w + value[c] * 8) >> 3);
            if (m_punch[v][u]) out[3] = 0;
            for (u32 x = (firstX + u) % paddedW; x < m_width; x += paddedW) std::memcpy(row + static_cast<size_t>(x) * 4, out, 4);
        }
    }

    // The blend sum of 5-bit colour or 4-bit alpha corners to 8 bits.
    static s32 expand(s32 t, bool alpha) {
        if (alpha) {
            if constexpr (TwoBit) {
                const s32 t1 = t >> 1;
                return t1 + (t1 >> 4);
            } else {
                return t + (t >> 4);
            }
        }
        const s32 t1 = TwoBit ? t >> 2 : t >> 1;
        return t1 + (t1 >> 5);
    }

    struct SCorners {
        s32 p, dq, r, ds;
    };

    const u8* m_src;
    u32 m_width, m_height;
    u8* m_dst;
    u64 m_sourceBlocks;
    u32 m_across = 2, m_down = 2;
    u32 m_twiddleBits = 0;

    // The current group: corners of A (0..3) and B (4..7) per channel, and the final weight
    // and punch-through flag of each of its pixels.
    SCorners m_corners[8]{};
    u8 m_weight[4][BlockWidth]{};
    bool m_punch[4][BlockWidth]{};
};

} // namespace

void decompressPVRTC(const void* src, bool twoBit, u32 width, u32 height, void* dst, u32 sourceBytes) {
    if (twoBit)
        CDecoder<true>(static_cast<const u8*>(src), width, height, static_cast<u8*>(dst), sourceBytes).run();
    else
        CDecoder<false>(static_cast<const u8*>(src), width, height, static_cast<u8*>(dst), sourceBytes).run();
}

} // namespace zorvik::video
