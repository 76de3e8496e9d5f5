/*
 * Paints a texture from a JSON description and encodes it as TGA or PNG. generateTexture allocates
 * a float RGBA canvas and paintTextureLayers runs the layer list in order, looking up each "type"
 * in kKinds. Most painters read and check their settings, then hand paintPixels a function that
 * gives a colour for a place in the region; paintAtlas instead calls paintTextureLayers again for
 * each cell. Layers share nothing but the canvas, so their order decides the result. Values stay
 * floats until textureBytes rounds them. Errors gain a prefix at each level on the way out.
 */
#include "TextureGenerator.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include "CMemoryWriteFile.h"
#include "video/CImage.h"
#include "video/IImageWriter.h"

#include "scene/EffectCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace qxtools {

namespace {

using namespace zorvik;

// At this limit the canvas takes 4096 * 4096 * 16 bytes, which is 256 MiB.
constexpr int kMaxSide = 4096;

// Red, green, blue and alpha from 0 to 1. The colour is not multiplied by alpha; blendInto relies
// on that.
struct Colour {
    float C[4] = {0.f, 0.f, 0.f, 1.f};
};

// The order must match the names in paintPixels, which casts an index into that list to this type.
enum class Blend { Over, Add, Multiply, Replace };

bool layerFail(std::string* error, const char* type, const std::string& what) {
    return fail(error, std::string(type) + " layer: " + what);
}

// Takes numbers on the 0 to 255 scale and clamps them instead of refusing, so 300 counts as 255. A
// missing key arrives as null, which is not an array, so a painter that needs a colour fails
// without it.
bool readColour(const Json::Value& v, Colour& out) {
    if (!v.isArray() || (v.size() != 3 && v.size() != 4)) return false;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        if (!v[i].isNumeric() || !std::isfinite(v[i].asDouble())) return false;
        out.C[i] = std::clamp(static_cast<float>(v[i].asDouble()) / 255.f, 0.f, 1.f);
    }
    // Three numbers mean opaque, whatever alpha the caller's variable held before.
    if (v.size() == 3) out.C[3] = 1.f;
    return true;
}

// A missing key is a success that leaves out alone, so the painter's initial value is the default.
// Both limits are allowed, and out changes only when the value is accepted.
bool readNumber(const Json::Value& layer, const char* key, float& out, float min, float max) {
    if (!layer.isMember(key)) return true;
    const Json::Value& v = layer[key];
    if (!v.isNumeric() || !std::isfinite(v.asDouble())) return false;
    const double d = v.asDouble();
    if (d < min || d > max) return false;
    out = static_cast<float>(d);
    return true;
}

bool readPoint(const Json::Value& layer, const char* key, float out[2]) {
    if (!layer.isMember(key)) return true;
    const Json::Value& v = layer[key];
    if (!v.isArray() || v.size() != 2 || !v[0].isNumeric() || !v[1].isNumeric()) return false;
    out[0] = v[0].asFloat();
    out[1] = v[1].asFloat();
    // Checked after the conversion, since a number that is finite as a double can become infinite
    // as a float.
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

// "colors": two or more colours spread evenly from t = 0 to 1.
bool readStops(const Json::Value& layer, std::vector<Colour>& out) {
    const Json::Value& list = layer["colors"];
    // stopAt interpolates between two neighbours and computes size - 2, so fewer than two colours
    // must not get through.
    if (!list.isArray() || list.size() < 2 || list.size() > 64) return false;
    for (const Json::Value& c : list) {
        Colour colour;
        if (!readColour(c, colour)) return false;
        out.push_back(colour);
    }
    return true;
}

// With three stops, t = 0.75 scales to 1.5 and gives the colour halfway between stops 1 and 2.
// Values outside 0 to 1 take the nearest end colour, which the gradients rely on.
Colour stopAt(const std::vector<Colour>& stops, float t) {
    t = std::clamp(t, 0.f, 1.f) * static_cast<float>(stops.size() - 1);
    // At t = 1 the scaled value is the last index, which has no right neighbour. The cap picks the
    // last pair instead, and f = 1 then gives exactly the last colour.
    const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
    const float f = t - static_cast<float>(i);
    Colour c;
    for (int k = 0; k < 4; ++k) c.C[k] = stops[i].C[k] + (stops[i + 1].C[k] - stops[i].C[k]) * f;
    return c;
}

// An ease curve that is flat at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5. Painters pass
// values well outside 0 to 1, so the clamp is part of what they rely on.
float smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

void blendInto(float* d, const Colour& s, float opacity, Blend mode) {
    // The layer's opacity acts only through this product, so in the over, add and multiply modes a
    // colour with alpha 0 leaves the pixel's visible result as it was.
    const float a = s.C[3] * opacity;
    switch (mode) {
    case Blend::Over: {
        const float outA = a + d[3] * (1.f - a);
        // Dividing by the resulting alpha keeps the colour unmultiplied. White at alpha 0.5 over
        // opaque black gives 0.5; over an empty pixel it stays 1 with alpha 0.5. The test avoids 0
        // / 0 when both are transparent.
        for (int k = 0; k < 3; ++k)
            d[k] = outA > 0.f ? (s.C[k] * a + d[k] * d[3] * (1.f - a)) / outA : 0.f;
        d[3] = outA;
        break;
    }
    case Blend::Add:
        for (int k = 0; k < 3; ++k) d[k] = std::min(1.f, d[k] + s.C[k] * a);
        d[3] = std::min(1.f, d[3] + a);
        break;
    case Blend::Multiply:
        // Fades the factor towards 1 as alpha drops. The alpha of the canvas is kept, so this mode
        // never makes an empty pixel visible.
        for (int k = 0; k < 3; ++k) d[k] *= 1.f - a + s.C[k] * a;
        break;
    case Blend::Replace:
        // Nothing is mixed here: the pixel is overwritten even where the layer's alpha is 0, so a
        // shape painted this way also clears the region around it.
        for (int k = 0; k < 3; ++k) d[k] = s.C[k];
        d[3] = a;
        break;
    }
}

// Paints every pixel of the region with the colour shade(u, v) gives, by the layer's "blend"
// (over, add, multiply, replace) and "opacity" (0 to 1).
bool paintPixels(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error,
                 const std::function<Colour(float, float)>& shade) {
    static const char* const names[] = {"over", "add", "multiply", "replace"};
    const std::string type = layer["type"].asString();
    Blend mode = Blend::Over;
    if (layer.isMember("blend")) {
        const std::string name = layer["blend"].asString();
        int found = -1;
        for (int i = 0; i < 4; ++i)
            if (name == names[i]) found = i;
        if (found < 0) return layerFail(error, type.c_str(), "\"blend\" is over, add, multiply or replace");
        mode = static_cast<Blend>(found);
    }
    float opacity = 1.f;
    // The last check before painting; from here on the layer cannot fail.
    if (!readNumber(layer, "opacity", opacity, 0.f, 1.f))
        return layerFail(error, type.c_str(), "\"opacity\" must be a number from 0 to 1");
    for (int y = 0; y < region.Height; ++y) {
        // Samples lie at pixel centres: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875. They
        // are relative to the region, so a layer inside an atlas cell sees its own 0 to 1 range,
        // with v growing downwards.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(region.Height);
        for (int x = 0; x < region.Width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(region.Width);
            blendInto(canvas.at(region.X + x, region.Y + y), shade(u, v), opacity, mode);
        }
    }
    return true;
}

bool paintFill(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    if (!readColour(layer["color"], c)) return layerFail(error, "fill", "\"color\" must be 3 or 4 numbers from 0 to 255");
    return paintPixels(layer, canvas, region, error, [c](float, float) { return c; });
}

bool paintLinearGradient(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region,
                         std::string* error) {
    std::vector<Colour> stops;
    float from[2] = {0.f, 0.f}, to[2] = {0.f, 1.f};
    if (!readStops(layer, stops)) return layerFail(error, "linearGradient", "\"colors\" must hold 2 to 64 colours");
    if (!readPoint(layer, "from", from) || !readPoint(layer, "to", to))
        return layerFail(error, "linearGradient", "\"from\" and \"to\" must be two numbers each");
    // Here length is the squared distance between the points. Dividing the dot product below by it
    // gives 0 at "from" and 1 at "to" without a square root; by default that is simply v.
    const float dx = to[0] - from[0], dy = to[1] - from[1], length = dx * dx + dy * dy;
    // Written as a negation so that a NaN is refused as well.
    if (!(length > 0.f)) return layerFail(error, "linearGradient", "\"from\" and \"to\" must differ");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        return stopAt(stops, ((u - from[0]) * dx + (v - from[1]) * dy) / length);
    });
}

bool paintRadialGradient(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region,
                         std::string* error) {
    std::vector<Colour> stops;
    float centre[2] = {0.5f, 0.5f}, radius = 0.5f;
    if (!readStops(layer, stops)) return layerFail(error, "radialGradient", "\"colors\" must hold 2 to 64 colours");
    if (!readPoint(layer, "center", centre) || !readNumber(layer, "radius", radius, 1e-6f, 1e6f))
        return layerFail(error, "radialGradient", "\"center\" must be two numbers and \"radius\" positive");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        // Distances are measured in u and v, so on a region that is not square the rings become
        // ellipses. Beyond the radius the last colour continues.
        return stopAt(stops, std::hypot(u - centre[0], v - centre[1]) / radius);
    });
}

// Alpha 1 inside, fading to 0 over the outer "softness" part of the radius.
bool paintDisc(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float centre[2] = {0.5f, 0.5f}, radius = 0.5f, softness = 0.f;
    if (!readColour(layer["color"], c)) return layerFail(error, "disc", "\"color\" must be 3 or 4 numbers from 0 to 255");
    if (!readPoint(layer, "center", centre) || !readNumber(layer, "radius", radius, 1e-6f, 1e6f) ||
        !readNumber(layer, "softness", softness, 0.f, 1.f))
        return layerFail(error, "disc", "\"center\" two numbers, \"radius\" positive, \"softness\" from 0 to 1");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        const float t = std::hypot(u - centre[0], v - centre[1]) / radius;
        Colour out = c;
        // With softness 0.25 the alpha is full up to t = 0.75, one half at t = 0.875 and 0 from t
        // = 1 on. Softness 0 has its own branch, which avoids the division and gives a hard edge.
        const float edge = softness > 0.f ? smooth((1.f - t) / softness) : (t <= 1.f ? 1.f : 0.f);
        out.C[3] *= edge;
        return out;
    });
}

// A rectangle of half extents "size" around the centre with corners rounded by "radius"; alpha
// fades to 0 over "softness" (a distance in u, v) inside its edge.
bool paintRoundedRect(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float centre[2] = {0.5f, 0.5f}, size[2] = {0.4f, 0.4f}, radius = 0.1f, softness = 0.f;
    if (!readColour(layer["color"], c))
        return layerFail(error, "roundedRect", "\"color\" must be 3 or 4 numbers from 0 to 255");
    if (!readPoint(layer, "center", centre) || !readPoint(layer, "size", size) || size[0] <= 0.f || size[1] <= 0.f ||
        !readNumber(layer, "radius", radius, 0.f, 1e6f) || !readNumber(layer, "softness", softness, 0.f, 1e6f))
        return layerFail(error, "roundedRect",
                         "\"center\" two numbers, \"size\" two positive numbers, \"radius\" and \"softness\" not negative");
    // A corner cannot be rounder than the shorter half extent. Without this cap the inner box
    // below would get a negative size; at the cap the short sides become half circles.
    radius = std::min(radius, std::min(size[0], size[1]));
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        // Signed distance to the rounded rectangle (negative inside).
        const float qx = std::fabs(u - centre[0]) - (size[0] - radius);
        const float qy = std::fabs(v - centre[1]) - (size[1] - radius);
        // The distance to an inner box that is smaller by the corner radius; it is 0 within that
        // box.
        const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
        // The second term counts how deep a point lies in the inner box, and taking off the radius
        // moves the zero line out to the rounded edge. With size 0.4 and radius 0.1 the centre
        // gives 0 - 0.3 - 0.1 = -0.4.
        const float distance = outside + std::min(std::max(qx, qy), 0.f) - radius;
        Colour out = c;
        const float edge = softness > 0.f ? smooth(-distance / softness) : (distance <= 0.f ? 1.f : 0.f);
        out.C[3] *= edge;
        return out;
    });
}

// A band "width" wide around the radius, its edges fading over "softness" of the half width.
bool paintRing(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float centre[2] = {0.5f, 0.5f}, radius = 0.35f, width = 0.1f, softness = 0.f;
    if (!readColour(layer["color"], c)) return layerFail(error, "ring", "\"color\" must be 3 or 4 numbers from 0 to 255");
    if (!readPoint(layer, "center", centre) || !readNumber(layer, "radius", radius, 0.f, 1e6f) ||
        !readNumber(layer, "width", width, 1e-6f, 1e6f) || !readNumber(layer, "softness", softness, 0.f, 1.f))
        return layerFail(error, "ring",
                         "\"center\" two numbers, \"radius\" and \"width\" positive, \"softness\" from 0 to 1");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        // 0 in the middle of the band and 1 at either edge: radius 0.35 and width 0.1 put the
        // edges at distances 0.3 and 0.4.
        const float t = std::fabs(std::hypot(u - centre[0], v - centre[1]) - radius) / (width / 2.f);
        Colour out = c;
        out.C[3] *= softness > 0.f ? smooth((1.f - t) / softness) : (t <= 1.f ? 1.f : 0.f);
        return out;
    });
}

// Mixes a lattice point and a seed into 32 bits by wrapping unsigned arithmetic alone, so a
// description gives the same values on each machine. Noise and streaks both draw from it, so a
// change here alters the look of existing descriptions.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Value noise over a lattice of "scale" cells per side that wraps, so the region tiles; octaves
// double the frequency and scale the amplitude by "persistence". The value runs through "colors".
bool paintNoise(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    std::vector<Colour> stops;
    float scale = 8.f, octaves = 3.f, persistence = 0.5f, seed = 1.f;
    if (!readStops(layer, stops)) return layerFail(error, "noise", "\"colors\" must hold 2 to 64 colours");
    if (!readNumber(layer, "scale", scale, 1.f, 1024.f) || !readNumber(layer, "octaves", octaves, 1.f, 8.f) ||
        !readNumber(layer, "persistence", persistence, 0.f, 1.f) || !readNumber(layer, "seed", seed, 0.f, 4294967295.f))
        return layerFail(error, "noise",
                         "\"scale\" 1 to 1024, \"octaves\" 1 to 8, \"persistence\" 0 to 1, \"seed\" a whole number");
    // Fractions are cut off: 2.9 octaves paint two.
    const uint32_t cells = static_cast<uint32_t>(scale), layers = static_cast<uint32_t>(octaves);
    const uint32_t s = static_cast<uint32_t>(seed);
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        float sum = 0.f, total = 0.f, amplitude = 1.f;
        for (uint32_t o = 0; o < layers; ++o) {
            // Each octave doubles the cells per side: a scale of 8 gives 8, 16 and 32.
            const uint32_t period = cells << o;
            const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
            const uint32_t x0 = static_cast<uint32_t>(std::floor(x)), y0 = static_cast<uint32_t>(std::floor(y));
            // Easing the position within a cell flattens the slope at lattice points, which hides
            // the cell borders that plain linear blending would show.
            const float fx = smooth(x - std::floor(x)), fy = smooth(y - std::floor(y));
            auto value = [&](uint32_t i, uint32_t j) {
                // The modulo makes the neighbour beyond the last cell the first one again, which
                // is what lets the region tile. The offset on the seed keeps octaves from
                // repeating one pattern. Only 24 bits are kept because a float holds integers of
                // that size exactly; the result runs from 0 to 1.
                return static_cast<float>(hash(i % period, j % period, s + o * 7919u) & 0xFFFFFFu) / 16777215.f;
            };
            const float top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * fx;
            const float bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * fx;
            sum += (top + (bottom - top) * fy) * amplitude;
            total += amplitude;
            amplitude *= persistence;
        }
        // Dividing by the summed amplitudes brings the value back to 0 to 1: three octaves at
        // persistence 0.5 add up to 1.75.
        return stopAt(stops, total > 0.f ? sum / total : 0.f);
    });
}

// "columns" x "rows" cells, each painted by its own layer list in "cells" (row by row from the
// top left, the order of a flip-book's frames); missing cells stay as they are.
bool paintAtlas(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    const Json::Value& columns = layer["columns"];
    const Json::Value& rows = layer["rows"];
    const Json::Value& cells = layer["cells"];
    // Limiting the counts to the region's size in pixels gives each cell at least one pixel each
    // way.
    if (!columns.isUInt() || !rows.isUInt() || columns.asUInt() < 1 || rows.asUInt() < 1 ||
        columns.asUInt() > static_cast<unsigned>(region.Width) || rows.asUInt() > static_cast<unsigned>(region.Height))
        return layerFail(error, "atlas", "\"columns\" and \"rows\" must be whole numbers from 1 to the size");
    // A shorter list is fine, and an empty list within it skips a cell in the middle.
    if (!cells.isArray() || cells.size() > columns.asUInt() * rows.asUInt())
        return layerFail(error, "atlas", "\"cells\" must be a list of at most columns x rows layer lists");
    const int c = static_cast<int>(columns.asUInt()), r = static_cast<int>(rows.asUInt());
    for (Json::ArrayIndex i = 0; i < cells.size(); ++i) {
        const int col = static_cast<int>(i) % c, row = static_cast<int>(i) / c;
        TextureRegion cell;
        // Each edge is computed from the full width instead of adding up a rounded cell width, so
        // neighbours meet without gaps: 10 pixels in 3 columns have edges at 0, 3, 6 and 10,
        // giving widths 3, 3 and 4.
        cell.X = region.X + col * region.Width / c;
        cell.Y = region.Y + row * region.Height / r;
        cell.Width = region.X + (col + 1) * region.Width / c - cell.X;
        cell.Height = region.Y + (row + 1) * region.Height / r - cell.Y;
        // The cell's own layers carry their blend and opacity; those keys are not read on the
        // atlas layer itself. Cells painted before a failing one stay painted.
        if (!paintTextureLayers(cells[i], canvas, cell, "atlas cell " + std::to_string(i), error)) return false;
    }
    return true;
}

// A normal map of water drops: each of "drops" ([u, v, radius] in the region) is a half sphere
// whose normal is written as colour (n * 0.5 + 0.5) with alpha 1 inside, fading over "softness"
// of the radius; elsewhere the flat normal (0.5, 0.5, 1) with alpha 0. The later drop wins.
bool paintDrops(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    struct Drop {
        float U, V, R;
    };
    std::vector<Drop> drops;
    float softness = 0.15f;
    const Json::Value& list = layer["drops"];
    if (!list.isArray() || list.empty() || list.size() > 256)
        return layerFail(error, "drops", "\"drops\" must hold 1 to 256 [u, v, radius] entries");
    for (const Json::Value& d : list) {
        if (!d.isArray() || d.size() != 3 || !d[0].isNumeric() || !d[1].isNumeric() || !d[2].isNumeric())
            return layerFail(error, "drops", "a drop is [u, v, radius]");
        const Drop drop{d[0].asFloat(), d[1].asFloat(), d[2].asFloat()};
        if (!std::isfinite(drop.U) || !std::isfinite(drop.V) || !(drop.R > 0.f) || !std::isfinite(drop.R))
            return layerFail(error, "drops", "a drop needs a finite place and a positive radius");
        drops.push_back(drop);
    }
    if (!readNumber(layer, "softness", softness, 0.f, 1.f)) return layerFail(error, "drops", "\"softness\" from 0 to 1");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        Colour out;
        // The value for a pixel no drop covers. With alpha 0 the default blend leaves the canvas
        // as it is there.
        out.C[0] = 0.5f, out.C[1] = 0.5f, out.C[2] = 1.f, out.C[3] = 0.f;
        for (const Drop& d : drops) {
            const float x = (u - d.U) / d.R, y = (v - d.V) / d.R, t = x * x + y * y;
            // Beyond the drop's edge there is no sphere, and the square root below would get a
            // negative number.
            if (t >= 1.f) continue;
            // The height of a unit sphere above the point: x = 0.6 and y = 0 give z = 0.8, stored
            // as the colour (0.8, 0.5, 0.9).
            const float z = std::sqrt(1.f - t);
            out.C[0] = x * 0.5f + 0.5f;
            // v grows downwards while the green channel is to grow upwards, hence the sign.
            out.C[1] = -y * 0.5f + 0.5f;
            out.C[2] = z * 0.5f + 0.5f;
            out.C[3] = softness > 0.f ? smooth((1.f - std::sqrt(t)) / softness) : 1.f;
        }
        return out;
    });
}

// Light streaks: "count" rays from "center" at angles and strengths drawn from "seed", each
// "width" radians wide, in "color" with alpha fading from the centre to "length".
bool paintStreaks(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float centre[2] = {0.5f, 0.5f}, count = 12.f, seed = 1.f, width = 0.05f, length = 0.7f;
    if (!readColour(layer["color"], c)) return layerFail(error, "streaks", "\"color\" must be 3 or 4 numbers from 0 to 255");
    if (!readPoint(layer, "center", centre) || !readNumber(layer, "count", count, 1.f, 256.f) ||
        !readNumber(layer, "seed", seed, 0.f, 4294967295.f) || !readNumber(layer, "width", width, 1e-4f, 3.f) ||
        !readNumber(layer, "length", length, 1e-4f, 1e6f))
        return layerFail(error, "streaks",
                         "\"center\" two numbers, \"count\" 1 to 256, \"width\" 0.0001 to 3, \"length\" positive");
    struct Ray {
        float Angle, Strength;
    };
    std::vector<Ray> rays;
    const uint32_t s = static_cast<uint32_t>(seed);
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        // The second argument separates the two draws, so a ray's strength does not follow from
        // its angle.
        const float a = static_cast<float>(hash(i, 1, s) & 0xFFFFFFu) / 16777215.f;
        const float b = static_cast<float>(hash(i, 2, s) & 0xFFFFFFu) / 16777215.f;
        // Angles cover the full circle in radians and strengths run from 0.4 to 1, so no ray
        // vanishes entirely.
        rays.push_back({a * 6.2831853f, 0.4f + 0.6f * b});
    }
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        const float dx = u - centre[0], dy = v - centre[1];
        const float distance = std::hypot(dx, dy), angle = std::atan2(dy, dx);
        float best = 0.f;
        for (const Ray& r : rays) {
            // atan2 gives -pi to pi while the rays use 0 to 2 pi, so the plain difference can
            // exceed a full turn. The remainder and the shorter way round fix that: angle -0.1
            // against a ray at 6.2 differs by 6.3, which becomes about 0.017.
            float diff = std::fmod(std::fabs(angle - r.Angle), 6.2831853f);
            diff = std::min(diff, 6.2831853f - diff);
            // The strongest ray wins instead of the sum, so crossing rays do not add up to a
            // brighter patch. A ray fades to 0 at "width" radians on either side of its middle.
            best = std::max(best, smooth(1.f - diff / width) * r.Strength);
        }
        Colour out = c;
        // Full strength at the centre, easing to nothing at "length".
        out.C[3] *= best * smooth(1.f - distance / length);
        return out;
    });
}

// The pixels whose centres lie in [from, to) of u and v, hard-edged, so a mask keeps exact
// channel values.
bool paintRect(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float from[2] = {0.f, 0.f}, to[2] = {1.f, 1.f};
    if (!readColour(layer["color"], c)) return layerFail(error, "rect", "\"color\" must be 3 or 4 numbers from 0 to 255");
    // Equal corners are allowed and select no pixel.
    if (!readPoint(layer, "from", from) || !readPoint(layer, "to", to) || to[0] < from[0] || to[1] < from[1])
        return layerFail(error, "rect", "\"from\" and \"to\" two numbers each, \"to\" not left of or above \"from\"");
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        Colour out = c;
        // The upper limits are left out so that two rectangles sharing an edge neither overlap nor
        // leave a gap: on 8 pixels, 0 to 0.5 takes the first four and 0.5 to 1 the rest.
        if (u < from[0] || u >= to[0] || v < from[1] || v >= to[1]) out.C[3] = 0.f;
        return out;
    });
}

// A star of "points" tips: the polygon through the tips at "radius" and the notches at "inner"
// times it, the first tip "rotation" degrees clockwise from straight up; hard-edged.
bool paintStar(const Json::Value& layer, TextureCanvas& canvas, const TextureRegion& region, std::string* error) {
    Colour c;
    float centre[2] = {0.5f, 0.5f}, radius = 0.45f, inner = 0.45f, points = 5.f, rotation = 0.f;
    if (!readColour(layer["color"], c)) return layerFail(error, "star", "\"color\" must be 3 or 4 numbers from 0 to 255");
    // The number of points is read as a float like the other settings, so whole numbers are
    // enforced separately by the comparison with floor.
    if (!readPoint(layer, "center", centre) || !readNumber(layer, "radius", radius, 1e-6f, 1e6f) ||
        !readNumber(layer, "inner", inner, 0.f, 1.f) || !readNumber(layer, "points", points, 2.f, 32.f) ||
        !readNumber(layer, "rotation", rotation, -360.f, 360.f) || points != std::floor(points))
        return layerFail(error, "star",
                         "\"center\" two numbers, \"radius\" positive, \"inner\" from 0 to 1, \"points\" a whole "
                         "number from 2 to 32, \"rotation\" degrees");
    // Tips and notches alternate around the centre: five points make ten corners, with tips at the
    // even ones.
    const int n = static_cast<int>(points) * 2;
    std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Neighbouring corners are pi / points apart, so with five points a notch follows a tip
        // after 36 degrees and the next tip after 72.
        const double a = (rotation / 180.0 + static_cast<double>(k) / points) * M_PI;
        const double r = k % 2 == 0 ? radius : radius * inner;
        xs[static_cast<size_t>(k)] = centre[0] + static_cast<float>(std::sin(a) * r);
        // Subtracting turns the first tip upwards, because v grows downwards.
        ys[static_cast<size_t>(k)] = centre[1] - static_cast<float>(std::cos(a) * r);
    }
    return paintPixels(layer, canvas, region, error, [&](float u, float v) {
        // Even-odd rule over the polygon's edges.
        bool inside = false;
        // j trails i by one corner and starts at the last, which closes the polygon.
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const float yi = ys[static_cast<size_t>(i)], yj = ys[static_cast<size_t>(j)];
            // Skips edges that do not cross the pixel's height. This also drops horizontal edges,
            // so yj - yi below is never 0.
            if ((yi > v) == (yj > v)) continue;
            const float xi = xs[static_cast<size_t>(i)], xj = xs[static_cast<size_t>(j)];
            // Counts the crossings to the right of the pixel; an odd number means it lies inside.
            if (u < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
        }
        Colour out = c;
        if (!inside) out.C[3] = 0.f;
        return out;
    });
}

// Searches walk this table up to the null entry, so that entry must stay last. A new layer type
// needs its painter and a line here.
const TextureLayerKind kKinds[] = {
    {"fill", paintFill},   {"linearGradient", paintLinearGradient}, {"radialGradient", paintRadialGradient},
    {"disc", paintDisc},   {"ring", paintRing},                     {"noise", paintNoise},
    {"atlas", paintAtlas}, {"drops", paintDrops},                   {"streaks", paintStreaks},
    {"roundedRect", paintRoundedRect}, {"rect", paintRect}, {"star", paintStar},
    {nullptr, nullptr}};

} // namespace

// Hands out the table itself; a caller finds its end by the null Name, as no count is given.
const TextureLayerKind* textureLayerKinds() { return kKinds; }

// Layers are checked one at a time as they are painted, so an error in a later layer leaves the
// earlier ones on the canvas. The atlas calls this again with a cell as the region.
bool paintTextureLayers(const Json::Value& layers, TextureCanvas& canvas, const TextureRegion& region,
                        const std::string& where, std::string* error) {
    if (!layers.isArray()) return fail(error, where + ": \"layers\" must be a list");
    for (Json::ArrayIndex i = 0; i < layers.size(); ++i) {
        const Json::Value& layer = layers[i];
        const std::string place = where + " layer " + std::to_string(i);
        if (!layer.isObject() || !layer["type"].isString()) return fail(error, place + ": a layer needs a \"type\"");
        const TextureLayerKind* kind = kKinds;
        while (kind->Name && layer["type"].asString() != kind->Name) ++kind;
        if (!kind->Name) return fail(error, place + ": unknown layer type \"" + layer["type"].asString() + "\"");
        std::string what;
        // Each level puts its place before the message from below, so a fault in a cell reads like
        // "texture layer 0: atlas cell 3 layer 1: fill layer: ...".
        if (!kind->Paint(layer, canvas, region, &what)) return fail(error, place + ": " + what);
    }
    return true;
}

bool generateTexture(const Json::Value& description, TextureCanvas& out, std::string* error) {
    if (!description.isObject()) return fail(error, "a texture description must be an object");
    const Json::Value& w = description["width"];
    const Json::Value& h = description["height"];
    // The type tests come first, so a negative or fractional size is refused before its value is
    // read.
    if (!w.isUInt() || !h.isUInt() || w.asUInt() < 1 || h.asUInt() < 1 || w.asUInt() > kMaxSide || h.asUInt() > kMaxSide)
        return fail(error, "\"width\" and \"height\" must be whole numbers from 1 to 4096");
    out.Width = static_cast<int>(w.asUInt());
    out.Height = static_cast<int>(h.asUInt());
    // The canvas starts fully transparent and black, and old contents are dropped. A multiply
    // layer has nothing to work on until another layer has painted.
    out.Pixels.assign(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height) * 4, 0.f);
    // An empty list is valid and gives a transparent image, while a missing "layers" key is an
    // error.
    return paintTextureLayers(description["layers"], out, TextureRegion{0, 0, out.Width, out.Height}, "texture", error);
}

std::vector<unsigned char> textureBytes(const TextureCanvas& canvas) {
    // Clamps and rounds to the nearest step, so 0.5 becomes 128. The bytes keep the canvas order
    // of four channels per pixel.
    std::vector<unsigned char> bytes(canvas.Pixels.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(canvas.Pixels[i], 0.f, 1.f) * 255.f));
    return bytes;
}

bool writeTextureFile(const std::string& descriptionPath, const std::string& outPath, std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(descriptionPath, description, error)) return false;
    if (writeTextureImage(description, outPath, error)) return true;
    // The image functions do not know where the description came from, so its path is added here.
    if (error) *error = descriptionPath + ": " + *error;
    return false;
}

bool writeTextureImage(const Json::Value& description, const std::string& outPath, std::string* error) {
    const std::string extension = std::filesystem::path(outPath).extension().string();
    // The extension is compared as written, in lower case, and before any painting, so a wrong
    // name fails without the cost of generating the image.
    video::IImageWriter* rawWriter = extension == ".tga" ? video::createTGAWriter()
                                     : extension == ".png" ? video::createPNGWriter()
                                                           : nullptr;
    if (!rawWriter) return fail(error, outPath + ": the image is written as .tga or .png");
    auto writer = adopt(rawWriter);
    TextureCanvas canvas;
    if (!generateTexture(description, canvas, error)) return false;
    // Declared before the image that is given its buffer, so the pixels outlive it.
    std::vector<unsigned char> bytes = textureBytes(canvas);
    const core::dimension2d<u32> size(static_cast<u32>(canvas.Width), static_cast<u32>(canvas.Height));
    auto image = adopt(new video::CImage(video::EPF_R8G8B8A8, size, bytes.data(), true, false));
    // Encoding goes to memory first, so a failed encode never touches the file at outPath.
    auto file = adopt(new io::CMemoryWriteFile());
    if (!writer->writeImage(file.get(), image.get())) return fail(error, "cannot encode " + outPath);
    const std::string data(reinterpret_cast<const char*>(file->getData()), static_cast<std::size_t>(file->getSize()));
    return writeWholeFile(outPath, data, error);
}

} // namespace qxtools
