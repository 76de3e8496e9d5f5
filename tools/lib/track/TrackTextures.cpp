/*
 * Paints images in memory and returns them as TGA byte strings. The tile makers hand tga a pixel
 * function, which mixes a base colour with noise blended from hashed lattice values, so the same
 * arguments give the same picture. The noise wraps at the image edge, which lets tiles join.
 * makeMinimapTexture uses none of this: it measures how far pixels lie from a line and writes its
 * own 32-bit header.
 */
#include "track/TrackTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace qxtools::track {

namespace {

constexpr int kSize = 128;

// Lattice value in 0..1 of (x, y) wrapped to the period, the same on every platform.
double lattice(int x, int y, int period, uint32_t seed) {
    // In C++ the result of % takes the sign of the left side, so the period is added before the
    // second %: with period 64, -1 becomes 63 and 64 becomes 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}

// Smooth tileable value noise of the image (period cells per side).
double noise(double x, double y, int period, uint32_t seed) {
    // Turns pixels into cells: period 64 gives cells of 2 pixels, period 4 cells of 32. Pixel 128
    // would fall on the cell numbered period, which lattice wraps to 0, so opposite edges meet.
    const double fx = x * period / kSize, fy = y * period / kSize;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // Eases with zero slope at both ends, so cell borders do not show as creases: 0.25 becomes
    // 0.15625, while 0.5 stays.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    const double c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Values out of range are pinned, not wrapped: -3 gives 0 and 300 gives 255. The bounds are long
// because lround returns long and std::clamp needs one type.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// pixel(x, y) gives RGB in 0..255; rows are written bottom to top as TGA stores them.
std::string tga(const std::function<Rgb(int, int)>& pixel) {
    std::string out(18, '\0');
    out[2] = 2; // uncompressed true colour
    out[12] = static_cast<char>(kSize & 0xFF);
    out[13] = static_cast<char>(kSize >> 8);
    out[14] = static_cast<char>(kSize & 0xFF);
    out[15] = static_cast<char>(kSize >> 8);
    out[16] = 24;
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = pixel(x, y);
            out.push_back(static_cast<char>(c[2]));
            out.push_back(static_cast<char>(c[1]));
            out.push_back(static_cast<char>(c[0]));
        }
    return out;
}

Rgb shade(const Rgb& base, double factor, double add = 0) {
    return {clampByte(base[0] * factor + add), clampByte(base[1] * factor + add), clampByte(base[2] * factor + add)};
}

} // namespace

// Underscores vanish and the letter after one is raised, so "bahamas_tunnel" gives
// "TrackBahamasTunnel.tga". Names that differ just in this way, such as "a_b" and "aB", share one
// file.
std::string surfaceTextureName(const std::string& surface) {
    std::string name = "Track";
    bool upper = true;
    for (char c : surface) {
        if (c == '_') {
            upper = true;
            continue;
        }
        name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        upper = false;
    }
    return name + ".tga";
}

std::string makeRoadTexture(const Rgb& tone) {
    return tga([&](int x, int y) {
        const double grain = 0.8 + 0.25 * noise(x, y, 64, 3) + 0.1 * noise(x, y, 16, 4);
        const double speck = lattice(x, y, kSize, 5) > 0.93 ? 18.0 : 0.0;
        Rgb c = shade(tone, grain, speck);
        // The edge lines cover pixels 4 to 7 and their mirror, 120 to 123. The dash fills half the
        // tile's length, so repeated tiles show dashes and gaps of equal length.
        const bool edge = (x >= 4 && x < 8) || (x >= 120 && x < 124);
        const bool dash = x >= 62 && x < 66 && y < 64;
        if (edge || dash) c = shade({236, 236, 228}, 0.92 + 0.08 * noise(x, y, 32, 6));
        return c;
    });
}

std::string makeSurfaceTexture(const std::string& surface) {
    struct Look {
        const char* Name;
        Rgb Base;
        int Period;
        double Contrast;
    };
    static const Look kLooks[] = {
        {"grass", {78, 128, 56}, 32, 0.35},  {"sand", {206, 186, 138}, 16, 0.15},   {"snow", {232, 238, 246}, 8, 0.06},
        {"thicksnow", {240, 244, 250}, 8, 0.05}, {"ice", {196, 222, 238}, 4, 0.12}, {"gravel", {136, 126, 110}, 64, 0.45},
        {"mud", {104, 82, 58}, 16, 0.3},     {"brick", {150, 74, 52}, 8, 0.15},     {"wood", {142, 104, 66}, 4, 0.2},
        {"apron", {170, 170, 170}, 16, 0.1}, {"air", {128, 128, 128}, 8, 0.1},      {"bahamas_tunnel", {120, 110, 96}, 8, 0.2},
    };
    // A surface that is not in the table is painted in this grey instead of being refused.
    Look look{"", {128, 128, 128}, 16, 0.2};
    for (const Look& l : kLooks)
        if (surface == l.Name) look = l;
    const bool bricks = surface == "brick", planks = surface == "wood";
    return tga([&](int x, int y) {
        // The factor is centred on 1: gravel's contrast of 0.45 gives 0.775 to 1.225, and the
        // finer noise moves it by at most 0.05 either way.
        double f = 1.0 - look.Contrast / 2 + look.Contrast * noise(x, y, look.Period, 11) +
                   0.1 * (noise(x, y, 64, 12) - 0.5);
        // Every other course is shifted by 16: the first has its upright joints at x 0, 32, 64 and
        // 96, the next at 16, 48, 80 and 112. Eight courses fit the tile, an even number, so the
        // bond continues across the edge.
        if (bricks && (y % 16 == 0 || (x + (y / 16) % 2 * 16) % 32 == 0)) f *= 0.55;
        if (planks && x % 32 == 0) f *= 0.6;
        return shade(look.Base, f);
    });
}

std::string makeBarrierTexture(const Rgb& tint) {
    return tga([&](int x, int y) {
        const double grain = 0.85 + 0.2 * noise(x, y, 32, 21);
        const bool red = ((x + y) / 16) % 2 == 0;
        const Rgb base = y >= 28 ? Rgb{176, 176, 170} : red ? Rgb{200, 40, 36} : Rgb{236, 236, 236};
        return Rgb{clampByte(base[0] * grain * tint[0] / 255.0), clampByte(base[1] * grain * tint[1] / 255.0),
                   clampByte(base[2] * grain * tint[2] / 255.0)};
    });
}

std::string makeRoadDetailTexture() {
    return tga([&](int x, int y) {
        // Two polished wheel tracks each side of the middle, across the road's width (x).
        const double track = std::min({std::fabs(x - 36.0), std::fabs(x - 92.0)});
        // The polish is 0.06 in the middle of a track, 0.03 five pixels away and gone at ten.
        const double polish = track < 10.0 ? 0.06 * (1.0 - track / 10.0) : 0.0;
        const double f = 0.88 + 0.08 * noise(x, y, 32, 31) + 0.04 * noise(x, y, 8, 32) + polish;
        // The sum can reach 0.88 + 0.08 + 0.04 + 0.06 = 1.06, hence the cap.
        return shade({255, 255, 255}, std::min(f, 1.0));
    });
}

} // namespace qxtools::track

namespace qxtools::track {

// An empty line leaves just the backdrop, which must point to four bytes when given. The header
// stores size in 16 bits, so it must not exceed 65535.
std::string makeMinimapTexture(const std::vector<std::pair<double, double>>& centre, double scale, double offsetX,
                               double offsetZ, int size, const uint8_t* backdrop) {
    // Distance of each pixel centre to the line, in pixels.
    std::vector<double> distance(static_cast<size_t>(size) * size, 1e9);
    const size_t n = centre.size();
    auto toPixel = [&](const std::pair<double, double>& p) {
        // With scale 20000, size 128 and no offset, an x of 5000 lands at (0.5 + 0.25) * 128 = 96.
        return std::pair<double, double>{(0.5 + (p.first + offsetX * 100.0) / scale) * size,
                                         (0.5 + (p.second + offsetZ * 100.0) / scale) * size};
    };
    for (size_t k = 0; k < n; ++k) {
        const auto a = toPixel(centre[k]);
        const auto b = toPixel(centre[(k + 1) % n]);
        // Only the segment's own box, widened by 4 pixels and clipped to the image, is visited; a
        // segment far outside gives an empty loop. Pixels that no segment visits keep the distance
        // 1e9.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.first, b.first) - 4)));
        const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(a.first, b.first) + 4)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.second, b.second) - 4)));
        const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(a.second, b.second) + 4)));
        const double dx = b.first - a.first, dy = b.second - a.second, len2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.first, py = y + 0.5 - a.second;
                // The nearest point is held between the segment's ends. Two equal points have
                // length zero, and t = 0 then avoids the division and measures to the point
                // itself.
                const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx, ey = py - t * dy;
                double& d = distance[static_cast<size_t>(y) * size + x];
                d = std::min(d, std::sqrt(ex * ex + ey * ey));
            }
    }
    // For size 128 the road reaches 1.6 pixels to each side of the line and the outline 2.8.
    const double road = size / 128.0 * 1.6, outline = road + size / 128.0 * 1.2;
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(size & 0xFF);
    out[13] = static_cast<char>(size >> 8);
    out[14] = static_cast<char>(size & 0xFF);
    out[15] = static_cast<char>(size >> 8);
    out[16] = 32;
    out[17] = 8; // alpha bits, rows bottom to top
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const double d = distance[static_cast<size_t>(y) * size + x];
            uint8_t r = 0, g = 0, b = 0, a = 0;
            if (backdrop) r = backdrop[0], g = backdrop[1], b = backdrop[2], a = backdrop[3];
            // The road is tested first because its pixels would pass the outline test as well.
            // Both replace the backdrop, alpha included, without blending.
            if (d <= road) {
                r = 235, g = 235, b = 225, a = 255;
            } else if (d <= outline) {
                r = 30, g = 40, b = 60, a = 230;
            }
            out.push_back(static_cast<char>(b));
            out.push_back(static_cast<char>(g));
            out.push_back(static_cast<char>(r));
            out.push_back(static_cast<char>(a));
        }
    return out;
}

} // namespace qxtools::track
