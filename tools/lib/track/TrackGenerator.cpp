/*
 * Builds every file of a generated track in memory and, on request, writes them to a folder.
 * generateTrack turns the description into a layout and hands both to one Generator, whose run
 * picks the effects, fills the terrain heights, assembles four scenes and then adds the object
 * file and the textures. The terrain has to exist before the scenes, because the drawn ground, the
 * collision ground, the trees and the turbine all read the same height grid. Drawn and collision
 * meshes take their corners from the same layout points, so a change of shape belongs in the
 * layout or in a helper both use. Errors travel as a false result with a text in the optional
 * error string.
 */
#include "track/TrackGenerator.h"

#include "CMemoryWriteFile.h"
#include "ContentFolder.h"
#include "scene/EffectCompiler.h"
#include "track/TrackEffects.h"
#include "track/TrackGround.h"
#include "track/TrackLayout.h"
#include "track/TrackMeshes.h"
#include "track/TrackTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace qxtools::track {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kChunk = 96; // centre segments per graphics mesh
// The barrier's inner face stands on the floor's edge, and this thickness is added outwards, so it
// takes nothing from the drivable width.
constexpr double kWallThickness = 50.0;
// How far the barrier's outer face reaches below the floor's edge. makeTerrain lets the ground
// near the floor drop to 980 under it (80 + 900) unless a lower stretch nearby pulls it further
// down, so a skirt shorter than that would leave a visible gap under the barrier.
constexpr double kWallSkirt = 1000.0;
// The collision walls reach this far below the floor's edge, so that a probe along a banked floor
// towards the barrier meets it even where the floor rises to its foot.
constexpr double kCollisionWallSkirt = 100.0;
const Vec3 kUp{0, 1, 0};

// Returns false in every case so that a caller can write "return fail(...)". A null error pointer
// just drops the text.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = "track: " + text;
    return false;
}

// Pads to two digits: ("track_road", 3) gives "track_road_03", and 100 or more simply takes three.
// The result is cut at 63 characters.
std::string numbered(const char* prefix, uint32_t n) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s_%02u", prefix, n);
    return text;
}

// Non-tiling value noise of the ground (0..1), the same on every platform.
double worldNoise(double x, double z, double cell, uint32_t seed) {
    // Hashes a lattice point and the seed to a value from 0 to 1, both included. The unsigned
    // arithmetic wraps in a defined way, also for negative lattice indices, which is what makes
    // the result repeatable.
    auto lattice = [&](int64_t ix, int64_t iz) {
        uint32_t h = static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iz) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return (h & 0xFFFFFF) / 16777215.0;
    };
    const double fx = x / cell, fz = z / cell;
    // floor rather than a plain cast, as a cast rounds towards zero and would fold the cells on
    // both sides of an axis together. With x = -100 and a cell of 14000 the index is -1 and the
    // fraction about 0.993.
    const int64_t ix = static_cast<int64_t>(std::floor(fx)), iz = static_cast<int64_t>(std::floor(fz));
    const double tx = fx - ix, tz = fz - iz;
    // Smoothed fractions with zero slope at both ends, so the ground shows no creases along the
    // lattice lines. A fraction of 0.25 becomes 0.15625.
    const double sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    const double a = lattice(ix, iz), b = lattice(ix + 1, iz), c = lattice(ix, iz + 1), d = lattice(ix + 1, iz + 1);
    return (a + (b - a) * sx) * (1 - sz) + (c + (d - c) * sx) * sz;
}

// Scales the colour channels and leaves alpha alone. The clamp matters because the factor may
// exceed 1: the terrain passes up to 1.05, and 250 would become 263, which does not fit a byte.
Rgba tinted(const Rgb& c, double light, uint8_t alpha = 255) {
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v * light), 0L, 255L)); };
    return {ch(c[0]), ch(c[1]), ch(c[2]), alpha};
}

// Works on references, so the description and the layout must outlive it. Use one object for one
// run: the triangle and line counts are added up in m_stats and are not reset. Apart from the
// scene builders, makeTerrain and run, the methods are const and write into the builder they are
// given.
class Generator {
public:
    Generator(const TrackDescription& d, const TrackLayout& l) : D(d), L(l) {}
    bool run(GeneratedTrack& out, std::string* error);

private:
    // Light of a surface: sun and sky, times the shade bands along the track.
    double light(const Vec3& normal, double along = -1.0) const;
    // The floor's normal at row k (of its banked cross-section).
    Vec3 floorNormal(uint32_t k) const;
    // Callers pass the row without wrapping it, up to L.N, while positions use row % L.N. With a
    // wrapped row the texture would run backwards over the whole lap within the last segment.
    double distanceAt(uint32_t row) const { return L.rowAlong(row); }

    void addBox(MeshBuilder& m, const std::string& material, const Vec3& centre, const Vec3& right, const Vec3& up,
                const Vec3& half, const Rgb& colour) const;

    // The scene builders share one pattern: begin with effects and materials, add nodes, then
    // finish. The bytes are assigned at the very end, so a failure leaves the caller's string as
    // it was.
    bool trackScene(std::string& bytes, std::string* error);
    bool collisionScene(std::string& bytes, std::string* error);
    bool nitroScene(std::string& bytes, std::string* error);
    bool extraScene(std::string& bytes, std::string* error);
    void previewCamera(SceneAssembler& scene) const;

    // The chunk builders cover the segments from first up to, but not including, last. Smooth
    // surfaces also need the vertex row at last, which the next chunk creates again for itself.
    void roadChunk(MeshBuilder& m, uint32_t first, uint32_t last) const;
    void kerbChunk(MeshBuilder& m, uint32_t first, uint32_t last) const;
    void vergeChunk(MeshBuilder& m, uint32_t first, uint32_t last) const;
    void wallChunk(MeshBuilder& m, uint32_t first, uint32_t last) const;
    void wallFaces(MeshBuilder& m, const Vec3& a, const Vec3& b, const Vec3& inward, double along) const;
    // The shortcut's floor (three vertices across per ribbon point) and its barriers, which the
    // wall function receives as (start, end, inward, distance along the ribbon).
    void shortcutFloor(MeshBuilder& m, const std::string& material) const;
    template <typename Wall>
    void shortcutWalls(Wall&& wall) const;
    // Fills the grid members below. It has to run before terrainAt, terrainMesh and
    // collisionGround, which read the heights without checking that they exist.
    void makeTerrain();
    double terrainAt(double x, double z) const;
    void terrainMesh(MeshBuilder& m) const;
    void trees(MeshBuilder& m) const;
    void gantry(MeshBuilder& m) const;
    void lamp(MeshBuilder& m, double along) const;
    void mountains(MeshBuilder& m) const;
    void killzoneWater(MeshBuilder& m) const;

    void collisionFloor(MeshBuilder& m) const;
    void collisionWalls(MeshBuilder& m) const;
    // The terrain as the ground a car that leaves the track lands on, of the verge's surface.
    void collisionGround(MeshBuilder& m) const;
    // Builds one single-sided face. "toward" is the side it faces, so a wall that must stop cars
    // from both sides needs two calls.
    void collisionWallFace(MeshBuilder& m, const Vec3& a, const Vec3& b, double ha, double hb, const Vec3& toward) const;

    std::string sectionSurface() const { return D.SurfaceSection.Present ? D.SurfaceSection.Surface : std::string(); }

    const TrackDescription& D;
    const TrackLayout& L;
    TrackStats m_stats;
    // Either the built-in effects or the content of the description's effects file. A replacement
    // has to offer the same effect names, because the materials name them in the code below.
    Json::Value m_effects;
    // The folder handed to each scene together with the effects; "." for the built-in ones and for
    // a file path without a folder part.
    std::string m_effectsDir;
    // The terrain grid.
    double m_terrainX0 = 0, m_terrainZ0 = 0, m_cell = 1;
    // Cells per side, which makes m_cells + 1 vertices per side.
    uint32_t m_cells = 0;
    // Heights row by row: the vertex (ix, iz) is at iz * (m_cells + 1) + ix, with x running
    // fastest.
    std::vector<double> m_heights;
    // The mean height of the centre route less 250. The hills are added to it and the mountain
    // ring stands on it.
    double m_baseLevel = 0;
};

double Generator::light(const Vec3& normal, double along) const {
    // With lighting kind 1 the sun is hidden: light falls straight down with more ambient and less
    // diffuse, so surfaces differ less. Level ground then gets 0.62 + 0.22 = 0.84 and a vertical
    // face 0.62.
    const bool hidden = D.Header[::track::WORD_LIGHTING_KIND] == 1;
    const double ambient = hidden ? 0.62 : 0.48, diffuse = hidden ? 0.22 : 0.56;
    const Vec3 n = normal.normalized();
    const Vec3 sun = hidden ? kUp : L.SunDirection;
    double value = ambient + diffuse * std::max(0.0, n.dot(sun));
    // The default of -1 switches the shade bands off for things that do not run along the track,
    // such as boxes, trees and the terrain.
    if (along >= 0.0) {
        // Stretches in the shade of the scenery along the track.
        const double phase = std::fmod(along, 9000.0) / 9000.0;
        // The shade covers distances 5400 to 8100 of every 9000 units and fades over 500 units at
        // each end. At 5650 the phase is about 0.628 and the band 0.5, so the light is multiplied
        // by 0.89; in the middle of the band it is 0.78.
        const double edge = 500.0 / 9000.0;
        double band = 0.0;
        if (phase > 0.6 && phase < 0.9) band = std::min({1.0, (phase - 0.6) / edge, (0.9 - phase) / edge});
        value *= 1.0 - 0.22 * band;
    }
    // The floor of 0.15 keeps shaded surfaces from going black. The ceiling is needed as well,
    // since a face turned right at the sun reaches 0.48 + 0.56 = 1.04.
    return std::clamp(value, 0.15, 1.0);
}

Vec3 Generator::floorNormal(uint32_t k) const {
    // Adding L.N before subtracting 1 keeps the unsigned index from wrapping below zero at row 0,
    // whose predecessor is the last row of the loop.
    const uint32_t i = k % L.N, a = (i + L.N - 1) % L.N, b = L.next(i);
    // The direction spans both neighbouring rows, which smooths the light over crests and dips.
    // The other axis is the side vector tilted by the row's slope, so banking tips the normal too.
    const Vec3 along = L.RowCentre[b] - L.RowCentre[a];
    const Vec3 across = L.RowSide[i] + Vec3{0, L.RowSlope[i], 0};
    Vec3 n = across.cross(along).normalized();
    // The sign of the cross product depends on the order of its operands; a floor must face up, so
    // a downward result is turned over.
    if (n.y < 0) n = n * -1.0;
    return n;
}

// Builds a box from its centre, two axes and half extents. The axes are normalised here but must
// not be parallel, as the third comes from their cross product. A half extent of {40, 150, 40}
// gives a box 80 wide and 300 high.
void Generator::addBox(MeshBuilder& m, const std::string& material, const Vec3& c, const Vec3& right, const Vec3& up,
                       const Vec3& half, const Rgb& colour) const {
    const Vec3 forward = right.cross(up).normalized();
    const Vec3 axes[3] = {right.normalized() * half.x, up.normalized() * half.y, forward * half.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            // The face normal still has the length of the half extent, which light() evens out by
            // normalising. Both faces of an axis use the same corner order, so one of them is
            // wound the other way; the normal passed along tells which side is outside.
            const Vec3 n = axes[axis] * sign;
            const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const Vec3 base = c + n;
            const Vec3 corners[4] = {base - u - v, base + u - v, base + u + v, base - u + v};
            const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            m.flatQuad(material, corners, n, tinted(colour, light(n)), uv);
        }
}

void Generator::roadChunk(MeshBuilder& m, uint32_t first, uint32_t last) const {
    // The laterals list the strips across the whole floor, so the road's columns start after the
    // verge strips of one side. With 2 verge and 3 road segments these are columns 2 to 5, four in
    // all.
    const uint32_t c0 = D.VergeSegments, c1 = c0 + D.RoadSegments;
    const uint32_t columns = c1 - c0 + 1;
    const double w = D.RoadHalfWidth;
    // The row at last is included to close the final segment. For the last chunk it is row L.N,
    // which takes the position of row 0 but keeps its own texture distance.
    for (uint32_t row = first; row <= last; ++row) {
        const uint32_t i = row % L.N;
        const Vec3 n = floorNormal(i);
        for (uint32_t c = c0; c <= c1; ++c) {
            const double lateral = L.Laterals[c];
            // The texture spans the road once in width (-w gives 0, the centre 0.5, +w gives 1)
            // and repeats along it every 2 * w units, so its tiles are square.
            m.vertex(L.rowPoint(i, lateral), n, (lateral + w) / (2 * w), distanceAt(row) / (2 * w),
                     tinted({255, 255, 255}, light(n, distanceAt(row))));
        }
    }
    const std::string section = sectionSurface();
    for (uint32_t row = first; row < last; ++row) {
        // The surface changes from one segment to the next without new vertices, as both materials
        // index the same rows.
        const std::string material = L.inSection(row) ? "road_section" : "road";
        // Counts from vertex 0, so the builder must be empty on entry. trackScene gives every
        // chunk its own.
        const uint32_t base = (row - first) * columns;
        // cut along the same diagonal as the collision floor
        for (uint32_t c = 0; c + 1 < columns; ++c)
            m.quad(material, base + c, base + c + 1, base + columns + c + 1, base + columns + c, kUp);
    }
}

// Gives each segment four vertices of its own, because shared ones would blend the colours of
// neighbouring stripes. A floor with one verge segment may have no kerb strip, and then the mesh
// stays empty.
void Generator::kerbChunk(MeshBuilder& m, uint32_t first, uint32_t last) const {
    for (uint32_t k = 0; k < L.Strips.size(); ++k) {
        if (L.Strips[k] != StripKind::Kerb) continue;
        for (uint32_t row = first; row < last; ++row) {
            const uint32_t i = row % L.N, j = L.next(i);
            const Vec3 n = floorNormal(i);
            const Vec3 corners[4] = {L.rowPoint(i, L.Laterals[k]), L.rowPoint(i, L.Laterals[k + 1]),
                                     L.rowPoint(j, L.Laterals[k + 1]), L.rowPoint(j, L.Laterals[k])};
            // The colour changes every second segment: rows 0 and 1 are red, 2 and 3 white, 4 and
            // 5 red again.
            const Rgb colour = (row / 2) % 2 ? Rgb{236, 236, 232} : Rgb{196, 34, 30};
            const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            m.flatQuad("paint", corners, n, tinted(colour, light(n, distanceAt(row))), uv);
        }
    }
}

void Generator::vergeChunk(MeshBuilder& m, uint32_t first, uint32_t last) const {
    for (uint32_t k = 0; k < L.Strips.size(); ++k) {
        if (L.Strips[k] != StripKind::Verge) continue;
        // Several strips go into one builder, so each one's indices start at the vertices already
        // there.
        const uint32_t base = m.vertexCount();
        for (uint32_t row = first; row <= last; ++row) {
            const uint32_t i = row % L.N;
            const Vec3 n = floorNormal(i);
            const Rgba colour = tinted(D.VergeTint, light(n, distanceAt(row)));
            // Each strip gets its own two columns. The texture is laid out in world units, one
            // tile per 500 in both directions, so it runs on without a break between neighbouring
            // strips.
            for (uint32_t c = k; c <= k + 1; ++c)
                m.vertex(L.rowPoint(i, L.Laterals[c]), n, L.Laterals[c] / 500.0, distanceAt(row) / 500.0, colour);
        }
        for (uint32_t row = first; row < last; ++row) {
            const uint32_t v = base + (row - first) * 2;
            m.quad("verge", v, v + 1, v + 3, v + 2, kUp);
        }
    }
}

// Draws one barrier segment as inner face, top and outer face, with a and b at the foot of the
// inner one. "inward" must have length 1, since the thickness is measured along it. There is no
// bottom or end face.
void Generator::wallFaces(MeshBuilder& m, const Vec3& a, const Vec3& b, const Vec3& inward, double along) const {
    const Vec3 out = inward * -kWallThickness;
    const Vec3 h{0, D.WallHeight, 0}, skirt{0, -kWallSkirt, 0};
    // The texture repeats every 300 units along the wall, starting from the distance travelled, so
    // that it continues from the segment before.
    const double length = (b - a).lengthXZ() / 300.0, u0 = along / 300.0;
    const Vec3 faceIn[4] = {a, b, b + h, a + h};
    const double uvIn[8] = {u0, 1, u0 + length, 1, u0 + length, 0, u0, 0};
    m.flatQuad("barrier", faceIn, inward, tinted(D.BarrierTint, light(inward)), uvIn);
    // The top takes a thin slice of the texture (v from 0 to 0.05), the part that also borders the
    // upper edge of the inner face.
    const Vec3 top[4] = {a + h, b + h, b + h + out, a + h + out};
    const double uvTop[8] = {u0, 0, u0 + length, 0, u0 + length, 0.05, u0, 0.05};
    m.flatQuad("barrier", top, kUp, tinted(D.BarrierTint, light(kUp)), uvTop);
    // The outer face starts at the top and runs down past the floor to the skirt, hiding the drop
    // to the terrain. It is drawn a tenth darker than its light alone would give.
    const Vec3 faceOut[4] = {a + h + out, b + h + out, b + skirt + out, a + skirt + out};
    const double uvOut[8] = {u0, 0, u0 + length, 0, u0 + length, 1, u0, 1};
    m.flatQuad("barrier", faceOut, inward * -1.0, tinted(D.BarrierTint, light(inward * -1.0) * 0.9), uvOut);
}

void Generator::wallChunk(MeshBuilder& m, uint32_t first, uint32_t last) const {
    for (int side = -1; side <= 1; side += 2)
        for (uint32_t row = first; row < last; ++row) {
            const uint32_t i = row % L.N;
            // Open segments get no barrier. collisionWalls applies the same test, so what is drawn
            // and what stops a car agree.
            if (L.WallOpen[L.sideIndex(side)][i]) continue;
            // The side vector points to the positive side, hence the minus sign: the wall at
            // +FloorHalf has to face the negative side and the one at -FloorHalf the positive.
            wallFaces(m, L.rowPoint(i, side * L.FloorHalf), L.rowPoint(L.next(i), side * L.FloorHalf),
                      L.RowSide[i] * -static_cast<double>(side), distanceAt(row));
        }
}

// Serves both the drawn ribbon and its collision floor, differing just in the material name, so
// the two cannot drift apart. The indices count from 0 and need an empty builder.
void Generator::shortcutFloor(MeshBuilder& m, const std::string& material) const {
    const ShortcutData& s = L.Shortcut;
    double along = 0;
    for (size_t k = 0; k < s.Points.size(); ++k) {
        if (k) along += (s.Points[k] - s.Points[k - 1]).lengthXZ();
        const Rgba colour = tinted({255, 255, 255}, light(kUp, along));
        // The length is divided by the main road's width, not the ribbon's, so the texture is not
        // stretched along the side route compared with the lap.
        for (int c = -1; c <= 1; ++c) m.vertex(s.point(k, c), kUp, (c + 1) / 2.0, along / (2 * D.RoadHalfWidth), colour);
    }
    for (uint32_t k = 0; k + 1 < s.Points.size(); ++k)
        for (uint32_t c = 0; c < 2; ++c) m.quad(material, k * 3 + c, k * 3 + c + 1, k * 3 + 4 + c, k * 3 + 3 + c, kUp);
}

// Walks the ribbon's segments and calls back for each side that keeps its wall, which lets the
// drawn and the collision barriers share one selection. With fewer than two ribbon points nothing
// is called, so collisionWalls needs no test of its own.
template <typename Wall>
void Generator::shortcutWalls(Wall&& wall) const {
    const ShortcutData& s = L.Shortcut;
    double along = 0;
    for (size_t k = 0; k + 1 < s.Points.size(); ++k) {
        along += (s.Points[k + 1] - s.Points[k]).lengthXZ();
        for (int r = 0; r < 2; ++r) {
            const int c = r == 0 ? -1 : 1;
            if (s.WallKept[r][k]) wall(s.point(k, c), s.point(k + 1, c), s.Sides[k] * -static_cast<double>(c), along);
        }
    }
}

void Generator::makeTerrain() {
    // The grid reaches 24000 beyond the track's extent, past the foot of the mountain ring at
    // 20000, so there is no hole between the two.
    const double half = L.Extent + 24000.0;
    // Aims at cells of 4000 and then fits their size to a whole number. An extent of 41000 gives a
    // side of 130000, 33 cells and about 3939 per cell. The cap of 160 limits the work on huge
    // tracks by letting the cells grow.
    m_cells = static_cast<uint32_t>(std::clamp(std::ceil(2 * half / 4000.0), 16.0, 160.0));
    m_cell = 2 * half / m_cells;
    m_terrainX0 = L.Middle.x - half;
    m_terrainZ0 = L.Middle.z - half;
    double sum = 0;
    for (const Vec3& p : L.Centre) sum += p.y;
    m_baseLevel = sum / L.N - 250.0;
    // Heights the ground must stay under near the floor.
    struct Sample {
        double x, z, h;
    };
    std::vector<Sample> samples;
    for (uint32_t i = 0; i < L.N; ++i) {
        const Vec3 a = L.rowPoint(i, -L.FloorHalf), b = L.rowPoint(i, L.FloorHalf), c = L.RowCentre[i];
        // All three samples of a row use its lowest point. On a banked floor the ground under the
        // high side is therefore held down as well and cannot rise through the low one.
        const double low = std::min({a.y, b.y, c.y});
        for (const Vec3& p : {a, c, b}) samples.push_back({p.x, p.z, low});
        // The killzone's far edge counts as floor too, 150 below the row as in collisionFloor;
        // otherwise a hill could come up through the patch.
        if (D.KillzonePatch.Present && L.inKillzone(i)) {
            const Vec3 o = L.rowPoint(i, L.OutsideSide * (L.FloorHalf + D.KillzonePatch.Width));
            samples.push_back({o.x, o.z, o.y - 150.0});
        }
    }
    for (size_t k = 0; k < L.Shortcut.Points.size(); ++k) {
        const auto& h = L.Shortcut.Heights[k];
        samples.push_back({L.Shortcut.Points[k].x, L.Shortcut.Points[k].z, std::min({h[0], h[1], h[2]})});
    }
    // Within this distance of a sample the limits apply in full. A cell's diagonal is about 1.41
    // cells, so at 1.5 all corners of the cell holding a sample are included and the ground
    // between them stays under the floor as well.
    const double near = 1.5 * m_cell + L.Spacing;
    // Each vertex is compared with every sample. That is affordable since this runs once per
    // track, but the cost grows with cells times centre points.
    m_heights.assign((m_cells + 1) * (m_cells + 1), 0.0);
    for (uint32_t iz = 0; iz <= m_cells; ++iz)
        for (uint32_t ix = 0; ix <= m_cells; ++ix) {
            const double x = m_terrainX0 + ix * m_cell, z = m_terrainZ0 + iz * m_cell;
            // A broad and a finer noise, each with its own seed. The sum runs from -0.35 to 0.65,
            // so with Hills at 1200 the ground lies between 420 below and 780 above the base
            // level.
            double base = m_baseLevel + D.Hills * (0.7 * worldNoise(x, z, 14000.0, D.Seed + 1) +
                                                    0.3 * worldNoise(x, z, 5000.0, D.Seed + 2) - 0.35);
            // the edge of the grid sinks under the mountain ring
            const double edge = std::max(std::fabs(x - L.Middle.x), std::fabs(z - L.Middle.z));
            const double fade = std::clamp((half - edge) / 6000.0, 0.0, 1.0);
            // Over the last 6000 units the hills flatten out to 400 below the base level, whatever
            // the noise says.
            base = m_baseLevel - 400.0 + (base - m_baseLevel + 400.0) * fade;
            double high = 1e300, low = -1e300;
            for (const Sample& s : samples) {
                const double dx = s.x - x, dz = s.z - z;
                const double d = std::sqrt(dx * dx + dz * dz);
                const double beyond = std::max(0.0, d - near);
                // Beyond the near distance the ceiling climbs by 0.4 per unit and the lower limit
                // falls by 0.6. For a sample at height 0, 1000 units further out, the ground may
                // lie between -1580 and 320.
                high = std::min(high, s.h - 80.0 + beyond * 0.4);
                low = std::max(low, s.h - 80.0 - 900.0 - beyond * 0.6);
            }
            // The ceiling is applied last and so wins when the two limits conflict, for instance
            // where a low and a high stretch run close together. Swapping the order could bury the
            // lower road.
            m_heights[iz * (m_cells + 1) + ix] = std::min(high, std::max(low, base));
        }
}

double Generator::terrainAt(double x, double z) const {
    // A point outside the grid takes the height at its rim. Subtracting 1e-9 keeps the cell index
    // at m_cells - 1 or less, so the ix + 1 and iz + 1 used below still exist.
    const double fx = std::clamp((x - m_terrainX0) / m_cell, 0.0, m_cells - 1e-9);
    const double fz = std::clamp((z - m_terrainZ0) / m_cell, 0.0, m_cells - 1e-9);
    const uint32_t ix = static_cast<uint32_t>(fx), iz = static_cast<uint32_t>(fz);
    const double tx = fx - ix, tz = fz - iz;
    auto h = [&](uint32_t a, uint32_t b) { return m_heights[b * (m_cells + 1) + a]; };
    return (h(ix, iz) * (1 - tx) + h(ix + 1, iz) * tx) * (1 - tz) + (h(ix, iz + 1) * (1 - tx) + h(ix + 1, iz + 1) * tx) * tz;
}

void Generator::terrainMesh(MeshBuilder& m) const {
    const uint32_t row = m_cells + 1;
    std::vector<GroundVertex> grid;
    grid.reserve(static_cast<size_t>(row) * row);
    for (uint32_t iz = 0; iz <= m_cells; ++iz)
        for (uint32_t ix = 0; ix <= m_cells; ++ix) {
            // Caps the indices at the upper rim, where ix + 1 or iz + 1 would run past the row;
            // the lower rim is handled in the calls.
            auto h = [&](uint32_t a, uint32_t b) {
                return m_heights[std::min(b, m_cells) * row + std::min(a, m_cells)];
            };
            const double x = m_terrainX0 + ix * m_cell, z = m_terrainZ0 + iz * m_cell;
            // The normal comes from the height differences of the neighbours on both sides, two
            // cells apart, which is why its y part is 2 * m_cell.
            const Vec3 n = Vec3{h(ix > 0 ? ix - 1 : 0, iz) - h(ix + 1, iz), 2 * m_cell,
                                h(ix, iz > 0 ? iz - 1 : 0) - h(ix, iz + 1)}
                               .normalized();
            // Brightness patches between 0.85 and 1.05 break up the repeating ground texture.
            const double variation = 0.85 + 0.2 * worldNoise(x, z, 3000.0, D.Seed + 3);
            const Rgba c = tinted(D.GroundTint, light(n) * variation);
            grid.push_back({{x, h(ix, iz), z}, n, {double(c[0]), double(c[1]), double(c[2]), double(c[3])}});
        }
    // The drawn ground passes through drawnGround together with the layout, while collisionGround
    // uses the grid as it is. Both start from m_heights, so they keep the same relief.
    drawnGround(m, grid, m_cells, 1500.0, HiddenGround(L));
}

void Generator::trees(MeshBuilder& m) const {
    TrackRandom random(D.Seed * 7 + 5);
    const double half = L.Extent + 14000.0;
    uint32_t placed = 0;
    // Random spots are tried until enough trees stand. The limit of 30 tries per tree (1800 for
    // 60) ends the search when a track leaves little room, and the forest is then just smaller.
    for (uint32_t attempt = 0; attempt < D.Trees * 30 && placed < D.Trees; ++attempt) {
        // All four random values are drawn before the spot is judged, so each try uses the same
        // amount of the sequence. Moving a draw below a "continue" would change every later tree
        // of a given seed.
        const double x = L.Middle.x + (2 * random.unit() - 1) * half;
        const double z = L.Middle.z + (2 * random.unit() - 1) * half;
        const double size = 0.7 + 0.6 * random.unit();
        const double shade = 0.8 + 0.3 * random.unit();
        double distance = 0;
        L.nearestCentre({x, 0, z}, &distance);
        if (distance < L.FloorHalf + 900.0) continue;
        bool clear = true;
        // Measures to the ribbon's points and ignores height. Without this test trees could stand
        // on the side route, which lies away from the centre route.
        for (const Vec3& p : L.Shortcut.Points)
            if ((p - Vec3{x, p.y, z}).lengthXZ() < D.ShortcutRoute.HalfWidth + 900.0) clear = false;
        if (D.KillzonePatch.Present) {
            const uint32_t i = L.nearestCentre({x, 0, z});
            // The distance does not tell the side, so next to a killzone the wider margin holds on
            // both sides of the track.
            if (L.inKillzone(i) && distance < L.FloorHalf + D.KillzonePatch.Width + 900.0) clear = false;
        }
        if (!clear) continue;
        ++placed;
        // Sunk by 40, so the foot does not hang free on a slope or where the drawn triangles
        // differ a little from the interpolated height.
        const double ground = terrainAt(x, z) - 40.0;
        addBox(m, "paint", {x, ground + 150 * size, z}, {1, 0, 0}, kUp, {40 * size, 150 * size, 40 * size}, {96, 70, 44});
        // the crown: a cone of seven sides
        const Vec3 apex{x, ground + 900 * size, z};
        const double radius = 260 * size, bottom = ground + 220 * size;
        // The shade goes up to 1.1, so a bright leaf colour can pass 255 and has to be capped
        // before it is cast to a byte.
        const Rgb leaf{static_cast<uint8_t>(std::min(255.0, D.Foliage[0] * shade)),
                       static_cast<uint8_t>(std::min(255.0, D.Foliage[1] * shade)),
                       static_cast<uint8_t>(std::min(255.0, D.Foliage[2] * shade))};
        for (int k = 0; k < 7; ++k) {
            const double a0 = 2 * kPi * k / 7, a1 = 2 * kPi * (k + 1) / 7;
            const Vec3 p0{x + radius * std::sin(a0), bottom, z + radius * std::cos(a0)};
            const Vec3 p1{x + radius * std::sin(a1), bottom, z + radius * std::cos(a1)};
            // The normal of the triangle itself, turned over when it points against the outward
            // direction, so the light is right whatever the winding.
            const Vec3 n = (p1 - apex).cross(p0 - apex).normalized();
            const Vec3 outward = Vec3{std::sin((a0 + a1) / 2), 0.4, std::cos((a0 + a1) / 2)};
            const Vec3 facing = n.dot(outward) >= 0 ? n : n * -1.0;
            const Rgba colour = tinted(leaf, light(facing));
            const uint32_t v0 = m.vertex(apex, facing, 0.5, 0, colour);
            const uint32_t v1 = m.vertex(p0, facing, 0, 1, colour);
            const uint32_t v2 = m.vertex(p1, facing, 1, 1, colour);
            // Repeating the last index leaves a quad with three distinct corners, which is how
            // this file makes single triangles.
            m.quad("paint", v0, v1, v2, v2, facing);
        }
    }
}

void Generator::gantry(MeshBuilder& m) const {
    const Vec3 c = L.surfacePoint(0.0, 0.0), side = L.Side[0];
    // The posts stand 160 outside the floor's edges, clear of the barriers, which are 50 thick.
    const double reach = L.FloorHalf + 160.0;
    // Posts start 200 below the lower edge and end 950 above the higher one, so on a banked start
    // neither floats and the banner keeps its clearance.
    const double base = std::min(L.floorPoint(0, -L.FloorHalf).y, L.floorPoint(0, L.FloorHalf).y) - 200.0;
    const double top = std::max(L.floorPoint(0, -L.FloorHalf).y, L.floorPoint(0, L.FloorHalf).y) + 950.0;
    for (int s = -1; s <= 1; s += 2) {
        const Vec3 foot = c + side * (s * reach);
        addBox(m, "paint", {foot.x, (base + top) / 2, foot.z}, side, kUp, {45, (top - base) / 2, 45}, {60, 60, 66});
    }
    // the checkered banner: 16 cells across, 2 rows
    const int across = 16;
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < across; ++k) {
            const double l0 = -reach + 2 * reach * k / across, l1 = -reach + 2 * reach * (k + 1) / across;
            // The two rows fill the space from 260 to 40 below the post tops, each 110 high.
            const double y0 = top - 260 + 110 * row, y1 = y0 + 110;
            const Vec3 corners[4] = {c + side * l0 + Vec3{0, y0 - c.y, 0}, c + side * l1 + Vec3{0, y0 - c.y, 0},
                                     c + side * l1 + Vec3{0, y1 - c.y, 0}, c + side * l0 + Vec3{0, y1 - c.y, 0}};
            const Rgb colour = (k + row) % 2 ? Rgb{240, 240, 240} : Rgb{24, 24, 24};
            const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            // Each cell is added twice with opposite normals, so the banner can be seen and is lit
            // from both driving directions.
            for (int face = -1; face <= 1; face += 2) {
                const Vec3 n = L.Dir[0] * static_cast<double>(face);
                m.flatQuad("paint", corners, n, tinted(colour, light(n)), uv);
            }
        }
}

void Generator::lamp(MeshBuilder& m, double along) const {
    const int s = L.OutsideSide;
    // Direction cross up gives the horizontal side vector, the same one as "side" below. The foot
    // stands 150 outside the floor's edge on the outer side of the track.
    const Vec3 foot = L.surfacePoint(along, s * L.FloorHalf) + L.directionAtDistance(along).cross({0, 1, 0}) * (s * 150.0);
    const Vec3 dir = L.directionAtDistance(along);
    const Vec3 side{-dir.z, 0, dir.x};
    const double height = 900.0;
    // The pole runs from 200 below the foot, buried against uneven ground, up to the full height
    // of 900.
    addBox(m, "paint", foot + Vec3{0, height / 2 - 100, 0}, side, kUp, {30, height / 2 + 100, 30}, {110, 112, 118});
    // Subtracting along the side leads back over the track. The lamp head ends up 470 from the
    // pole, which is 320 inside the floor's edge.
    const Vec3 arm = foot + Vec3{0, height, 0} - side * (s * 250.0);
    addBox(m, "paint", arm, side, kUp, {260, 20, 20}, {110, 112, 118});
    const Vec3 head = foot + Vec3{0, height - 35, 0} - side * (s * 470.0);
    addBox(m, "paint", head, side, kUp, {90, 18, 45}, {255, 244, 190});
}

void Generator::mountains(MeshBuilder& m) const {
    const uint32_t segments = 64;
    const double r0 = L.Extent + 20000.0, r1 = L.Extent + 32000.0, r2 = L.Extent + 46000.0;
    TrackRandom random(D.Seed * 13 + 1);
    std::vector<double> peaks(segments);
    // Each peak lies between 0.45 and 1.0 of the given height: 3150 to 7000 for the default of
    // 7000. Crests above 0.7 of it, here 4900, are painted as snow.
    for (double& p : peaks) p = D.Mountains * (0.45 + 0.55 * random.unit());
    // One column more than there are segments: the last repeats the first angle and, through the
    // modulo, the first peak, so the ring closes without a step. Each column holds foot, crest and
    // back slope, and the indices below assume an empty builder.
    for (uint32_t k = 0; k <= segments; ++k) {
        const double a = 2 * kPi * k / segments;
        const double peak = peaks[k % segments];
        const Vec3 dir{std::sin(a), 0, std::cos(a)};
        const Vec3 inward = dir * -1.0 + Vec3{0, 0.8, 0};
        const double low = m_baseLevel - 600.0;
        const Rgb rock{112, 104, 96}, snow{236, 240, 246};
        const Rgb crest = peak > 0.7 * D.Mountains ? snow : Rgb{128, 120, 108};
        m.vertex(L.Middle + dir * r0 + Vec3{0, low, 0}, inward, 0, 0, tinted(D.GroundTint, 0.7 * light(inward)));
        m.vertex(L.Middle + dir * r1 + Vec3{0, low + peak, 0}, inward, 0, 0, tinted(crest, light(inward)));
        m.vertex(L.Middle + dir * r2 + Vec3{0, low + 0.55 * peak, 0}, inward, 0, 0, tinted(rock, 0.8 * light(inward)));
    }
    for (uint32_t k = 0; k < segments; ++k) {
        const double a = 2 * kPi * (k + 0.5) / segments;
        const Vec3 inward{-std::sin(a), 0.5, -std::cos(a)};
        for (uint32_t r = 0; r < 2; ++r) m.quad("paint", k * 3 + r, k * 3 + r + 1, k * 3 + r + 4, k * 3 + r + 3, inward);
    }
}

void Generator::killzoneWater(MeshBuilder& m) const {
    if (!D.KillzonePatch.Present) return;
    const int s = L.OutsideSide;
    const double width = D.KillzonePatch.Width;
    for (uint32_t i = L.KillzoneFrom; i < L.KillzoneTo; ++i) {
        const uint32_t j = L.next(i);
        // The water of a segment is level, 110 below the lower of its two floor edges, so it
        // cannot reach the road even where the track climbs or is banked.
        const double surface = std::min(L.rowPoint(i, s * L.FloorHalf).y, L.rowPoint(j, s * L.FloorHalf).y) - 110.0;
        Vec3 corners[4] = {L.rowPoint(i, s * (L.FloorHalf + 60)), L.rowPoint(j, s * (L.FloorHalf + 60)),
                           L.rowPoint(j, s * (L.FloorHalf + width)), L.rowPoint(i, s * (L.FloorHalf + width))};
        // The corners first follow the banked cross-section; overwriting the height levels them.
        for (Vec3& c : corners) c.y = surface;
        const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        m.flatQuad("paint", corners, kUp, tinted({40, 96, 150}, light(kUp)), uv);
    }
}

bool Generator::trackScene(std::string& bytes, std::string* error) {
    Json::Value images(Json::arrayValue), materials(Json::arrayValue);
    auto image = [&](const std::string& id, const std::string& file) {
        Json::Value i(Json::objectValue);
        i["id"] = id;
        i["file"] = file;
        images.append(i);
    };
    auto material = [&](const std::string& name, const char* effect, const char* imageId,
                        const char* secondImageId = nullptr) {
        Json::Value m(Json::objectValue);
        m["name"] = name;
        m["effect"] = effect;
        if (imageId) m["values"]["texture0"]["image"] = imageId;
        if (secondImageId) m["values"]["texture1"]["image"] = secondImageId;
        materials.append(m);
    };
    image("road", D.RoadTexture + ".tga");
    image("road_detail", kRoadDetailTexture);
    image("verge", surfaceTextureName(D.VergeSurface));
    image("barrier", kBarrierTexture);
    // The materials refer to images by the ids declared above. The file names have to match those
    // under which run stores the textures.
    material("road", "Track Road", "road", "road_detail");
    if (D.SurfaceSection.Present) {
        image("section", surfaceTextureName(D.SurfaceSection.Surface));
        material("road_section", "Track Faded", "section");
    }
    material("verge", "Track Faded", "verge");
    // The ground shows the verge's image under a material name of its own.
    material("ground", "Track Faded", "verge");
    material("barrier", "Track Faded", "barrier");
    material("paint", "Track Colored", nullptr);
    SceneAssembler scene;
    if (!scene.begin(m_effects, m_effectsDir, materials, images, error)) return false;
    auto add = [&](const std::string& name, const MeshBuilder& mesh, bool road) {
        // A negative result counts as failure just for a mesh that has content. Empty ones are
        // normal here: no kerb strip, no killzone, or a chunk whose walls are all open.
        if (scene.meshNode(-1, name, mesh, error) < 0 && !mesh.empty()) return false;
        m_stats.SceneTriangles += mesh.triangleCount();
        if (road) m_stats.RoadTriangles += mesh.triangleCount();
        return true;
    };
    // Rounded up so that the remainder gets a chunk too: 600 points give 7 chunks, the last with
    // 24 segments.
    const uint32_t chunks = (L.N + kChunk - 1) / kChunk;
    for (uint32_t c = 0; c < chunks; ++c) {
        const uint32_t first = c * kChunk, last = std::min(L.N, first + kChunk);
        MeshBuilder road, kerb, verge, wall;
        roadChunk(road, first, last);
        kerbChunk(kerb, first, last);
        vergeChunk(verge, first, last);
        wallChunk(wall, first, last);
        if (!add(numbered("track_road", c), road, true) || !add(numbered("track_kerb", c), kerb, false) ||
            !add(numbered("track_verge", c), verge, false) || !add(numbered("track_wall", c), wall, false))
            return false;
    }
    if (L.Shortcut.Present) {
        MeshBuilder road, walls;
        shortcutFloor(road, "road");
        shortcutWalls([&](const Vec3& a, const Vec3& b, const Vec3& inward, double along) {
            wallFaces(walls, a, b, inward, along);
        });
        if (!add("shortcut_road", road, true) || !add("shortcut_wall", walls, false)) return false;
    }
    MeshBuilder water, ground, forest, start;
    killzoneWater(water);
    terrainMesh(ground);
    trees(forest);
    gantry(start);
    if (!add("killzone_water", water, false) || !add("terrain", ground, false) || !add("trees", forest, false) ||
        !add("start_gantry", start, false))
        return false;
    const double lamps[4] = {-2400.0, -800.0, 800.0, 2400.0};
    for (uint32_t k = 0; k < 4; ++k) {
        MeshBuilder m;
        // A full lap is added so that the lamps before the start line get a positive distance as
        // well.
        lamp(m, L.Length + lamps[k]);
        if (!add(numbered("lamp_dynamiclight", k), m, false)) return false;
    }
    MeshBuilder ring;
    mountains(ring);
    if (!add("LOD_low", ring, false)) return false;
    // A node without a mesh that marks the sun's direction by its place, 90000 from the middle of
    // the track.
    const Vec3 sun = L.Middle + L.SunDirection * 90000.0;
    scene.node(-1, "track_sun", &sun);
    // One node per driving line, named after it. The collision scene refers to the side route's
    // line by this same name.
    for (const NavLineData& line : L.NavLines) {
        MeshBuilder m;
        m.linePoints(line.Points);
        if (scene.meshNode(-1, line.Name, m, error) < 0) return false;
        ++m_stats.NavLines;
    }
    bytes = scene.finish();
    return true;
}

void Generator::collisionWallFace(MeshBuilder& m, const Vec3& a, const Vec3& b, double ha, double hb,
                                  const Vec3& toward) const {
    // WallSegments must be at least 1, as it is the divisor of the row heights.
    const uint32_t rows = D.WallSegments;
    const uint32_t first = m.vertexCount();
    for (uint32_t r = 0; r <= rows; ++r) {
        const double f = static_cast<double>(r) / rows;
        // Rows are spread evenly from the skirt to the top. A height of 150 with two segments puts
        // them at -100, 25 and 150.
        m.vertex(a + Vec3{0, (ha + kCollisionWallSkirt) * f - kCollisionWallSkirt, 0}, toward, 0, f, {150, 150, 150, 255});
        m.vertex(b + Vec3{0, (hb + kCollisionWallSkirt) * f - kCollisionWallSkirt, 0}, toward, 1, f, {150, 150, 150, 255});
    }
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t v = first + r * 2;
        m.quad("wall", v, v + 1, v + 3, v + 2, toward);
    }
}

void Generator::collisionFloor(MeshBuilder& m) const {
    const uint32_t columns = static_cast<uint32_t>(L.Laterals.size());
    // Here the loop closes through the indices: the last row connects back to row 0. No repeated
    // row is needed, because these vertices carry no texture distance.
    for (uint32_t i = 0; i < L.N; ++i) {
        const Vec3 n = floorNormal(i);
        const double l = light(n, distanceAt(i));
        for (uint32_t c = 0; c < columns; ++c) {
            // the light and shade of the floor, darker towards the verge edges
            const double edge = std::fabs(L.Laterals[c]) > D.RoadHalfWidth ? 0.9 : 1.0;
            // The light is at most 1 and the edge factor only lowers it, so the product fits a
            // byte.
            const uint8_t v = static_cast<uint8_t>(std::lround(255.0 * l * edge));
            m.vertex(L.rowPoint(i, L.Laterals[c]), n, 0, 0, {v, v, v, 255});
        }
    }
    const std::string section = sectionSurface();
    for (uint32_t i = 0; i < L.N; ++i) {
        const uint32_t j = L.next(i);
        for (uint32_t c = 0; c + 1 < columns; ++c) {
            std::string surface;
            // The material name is what carries the surface of a strip. Each name used here also
            // has to be in the list that collisionScene declares.
            switch (L.Strips[c]) {
            case StripKind::Road: surface = L.inSection(i) ? section : "quorvex"; break;
            case StripKind::Kerb: surface = "apron"; break;
            case StripKind::Verge: surface = D.VergeSurface; break;
            }
            m.quad(surface, i * columns + c, i * columns + c + 1, j * columns + c + 1, j * columns + c, kUp);
        }
    }
    if (D.KillzonePatch.Present) {
        const int s = L.OutsideSide;
        const uint32_t first = m.vertexCount();
        // Goes on to the row at KillzoneTo to close the last segment, with the index wrapped in
        // case that is the end of the lap.
        for (uint32_t i = L.KillzoneFrom; i <= L.KillzoneTo; ++i) {
            const uint32_t k = i % L.N;
            const Vec3 edge = L.rowPoint(k, s * L.FloorHalf);
            // The patch starts on the floor's edge and falls away from it, 60 lower in the middle
            // and 150 at the far side, so there is no gap or step to catch a car as it leaves the
            // road.
            const Vec3 mid = L.rowPoint(k, s * (L.FloorHalf + D.KillzonePatch.Width / 2)) + Vec3{0, -60, 0};
            const Vec3 outer = L.rowPoint(k, s * (L.FloorHalf + D.KillzonePatch.Width)) + Vec3{0, -150, 0};
            for (const Vec3& p : {edge, mid, outer}) m.vertex(p, kUp, 0, 0, {70, 80, 110, 255});
        }
        for (uint32_t r = 0; r < L.KillzoneTo - L.KillzoneFrom; ++r)
            for (uint32_t c = 0; c < 2; ++c) {
                const uint32_t v = first + r * 3 + c;
                m.quad("killzone", v, v + 1, v + 4, v + 3, kUp);
            }
    }
}

void Generator::collisionWalls(MeshBuilder& m) const {
    for (int side = -1; side <= 1; side += 2)
        for (uint32_t i = 0; i < L.N; ++i) {
            if (L.WallOpen[L.sideIndex(side)][i]) continue;
            // A single face along the barrier's inner side. The thickness and outer face of the
            // drawn wall have no counterpart here.
            collisionWallFace(m, L.rowPoint(i, side * L.FloorHalf), L.rowPoint(L.next(i), side * L.FloorHalf),
                              D.WallHeight, D.WallHeight, L.RowSide[i] * -static_cast<double>(side));
        }
    shortcutWalls([&](const Vec3& a, const Vec3& b, const Vec3& inward, double) {
        collisionWallFace(m, a, b, D.WallHeight, D.WallHeight, inward);
    });
}

// Uses the full grid, also under the road, where makeTerrain has kept it at least 80 below the
// floor.
void Generator::collisionGround(MeshBuilder& m) const {
    const uint32_t row = m_cells + 1;
    for (uint32_t iz = 0; iz <= m_cells; ++iz)
        for (uint32_t ix = 0; ix <= m_cells; ++ix)
            m.vertex({m_terrainX0 + ix * m_cell, m_heights[iz * row + ix], m_terrainZ0 + iz * m_cell}, kUp, 0, 0,
                     {200, 200, 200, 255});
    for (uint32_t iz = 0; iz < m_cells; ++iz)
        for (uint32_t ix = 0; ix < m_cells; ++ix) {
            const uint32_t a = iz * row + ix;
            m.quad(D.VergeSurface, a, a + 1, a + row + 1, a + row, kUp);
        }
}

bool Generator::collisionScene(std::string& bytes, std::string* error) {
    Json::Value materials(Json::arrayValue);
    std::vector<std::string> names = {"quorvex", "apron", D.VergeSurface, "killzone", "wall"};
    if (D.SurfaceSection.Present) names.push_back(D.SurfaceSection.Surface);
    // The verge, the section and the fixed names can coincide, and each material should be
    // declared once. unique removes equal neighbours alone, hence the sort.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        Json::Value m(Json::objectValue);
        m["name"] = name;
        m["effect"] = "Track Colored";
        materials.append(m);
    }
    SceneAssembler scene;
    if (!scene.begin(m_effects, m_effectsDir, materials, Json::Value(Json::arrayValue), error)) return false;
    MeshBuilder floor, walls, ground;
    collisionFloor(floor);
    collisionWalls(walls);
    collisionGround(ground);
    // Taken before the side route is added, so the counts cover the main floor with its killzone
    // and the barriers, but not the terrain, the ribbon or its gate.
    m_stats.FloorTriangles = floor.triangleCount();
    m_stats.WallTriangles = walls.triangleCount();
    if (scene.meshNode(-1, "Collision_Floor", floor, error) < 0 || scene.meshNode(-1, "Collision_Wall", walls, error) < 0 ||
        scene.meshNode(-1, "Collision_Ground", ground, error) < 0)
        return false;
    if (L.Shortcut.Present) {
        const ShortcutData& s = L.Shortcut;
        MeshBuilder ribbon, gate;
        shortcutFloor(ribbon, "quorvex");
        const Vec3 a = s.point(s.Gate, -1), b = s.point(s.Gate, 1);
        // Reads the points on both sides of the gate, so the gate must not be the ribbon's first
        // or last point. The height is dropped to keep the faces' direction level on a slope.
        Vec3 forward = s.Points[s.Gate + 1] - s.Points[s.Gate - 1];
        forward.y = 0;
        // Two faces in the same place, one for each driving direction, close the ribbon from both
        // sides. They form a node of their own, apart from the other walls.
        collisionWallFace(gate, a, b, D.WallHeight, D.WallHeight, forward.normalized() * -1.0);
        collisionWallFace(gate, a, b, D.WallHeight, D.WallHeight, forward.normalized());
        // Relies on the layout listing the side route's line last. Appending another line after it
        // would tie the ribbon to the wrong route.
        const std::string route = L.NavLines.back().Name;
        if (scene.meshNode(-1, "CollisionFloor_shortcut", ribbon, error, route.c_str()) < 0 ||
            scene.meshNode(-1, "CollisionWall_shortcut_gate", gate, error) < 0)
            return false;
    }
    bytes = scene.finish();
    return true;
}

bool Generator::nitroScene(std::string& bytes, std::string* error) {
    Json::Value materials(Json::arrayValue);
    Json::Value glow(Json::objectValue);
    glow["name"] = "glow";
    glow["effect"] = "Track Glow";
    materials.append(glow);
    SceneAssembler scene;
    if (!scene.begin(m_effects, m_effectsDir, materials, Json::Value(Json::arrayValue), error)) return false;
    MeshBuilder arrows;
    // An arrow at every fifth centre point, 120 of them for 600 points. Each is 300 long and 240
    // wide and points in the driving direction.
    for (uint32_t i = 0; i < L.N; i += 5) {
        const Vec3 d = L.Dir[i], s = L.Side[i];
        // Lifted 6 above the surface, so that it does not flicker against the road at the same
        // depth.
        const Vec3 c = L.surfacePoint(i * L.Spacing, 0.0) + Vec3{0, 6, 0};
        const Rgba colour{80, 180, 255, 170};
        const uint32_t tip = arrows.vertex(c + d * 150.0, kUp, 0.5, 0, colour);
        const uint32_t left = arrows.vertex(c - d * 150.0 - s * 120.0, kUp, 0, 1, colour);
        const uint32_t right = arrows.vertex(c - d * 150.0 + s * 120.0, kUp, 1, 1, colour);
        arrows.quad("glow", tip, left, right, right, kUp);
    }
    if (scene.meshNode(-1, "NitroLine", arrows, error) < 0) return false;
    bytes = scene.finish();
    return true;
}

bool Generator::extraScene(std::string& bytes, std::string* error) {
    Json::Value materials(Json::arrayValue);
    for (const char* name : {"sky", "paint"}) {
        Json::Value m(Json::objectValue);
        m["name"] = name;
        m["effect"] = std::string(name) == "sky" ? "Track Sky" : "Track Colored";
        materials.append(m);
    }
    SceneAssembler scene;
    if (!scene.begin(m_effects, m_effectsDir, materials, Json::Value(Json::arrayValue), error)) return false;
    // The sky dome around the camera: the horizon colour up to the zenith's, with the sun's glow.
    MeshBuilder dome;
    const uint32_t around = 24, rows = 10;
    const double radius = 20000.0;
    // The rows run from 0.2 radians below the horizon to straight up, about 0.177 apart. The extra
    // column at k = around repeats the first direction with u = 1, so the texture coordinate does
    // not run back at the seam.
    for (uint32_t r = 0; r <= rows; ++r) {
        const double elevation = -0.2 + (kPi / 2 + 0.2) * r / rows;
        for (uint32_t k = 0; k <= around; ++k) {
            const double a = 2 * kPi * k / around;
            const Vec3 dir{std::cos(elevation) * std::sin(a), std::sin(elevation), std::cos(elevation) * std::cos(a)};
            // The exponent below 1 brings the zenith colour in quickly above the horizon: at a
            // height of 0.5 the blend is already about 0.66.
            const double up = std::pow(std::max(0.0, dir.y), 0.6);
            double c[3];
            for (int ch = 0; ch < 3; ++ch) c[ch] = D.SkyHorizon[ch] + (D.SkyZenith[ch] - D.SkyHorizon[ch]) * up;
            // A high power keeps the glow close to the sun: a cosine of 0.97 leaves about 0.48.
            // With a hidden sun there is none.
            const double glow = D.Header[::track::WORD_LIGHTING_KIND] == 1 ? 0.0
                                                                            : std::pow(std::max(0.0, dir.dot(L.SunDirection)), 24.0);
            const double warm[3] = {255, 240, 205};
            for (int ch = 0; ch < 3; ++ch) c[ch] += (warm[ch] - c[ch]) * 0.7 * glow;
            if (dir.y < 0) for (double& ch : c) ch *= 0.9;
            dome.vertex(dir * radius, dir * -1.0, static_cast<double>(k) / around, static_cast<double>(r) / rows,
                        {static_cast<uint8_t>(std::clamp(c[0], 0.0, 255.0)), static_cast<uint8_t>(std::clamp(c[1], 0.0, 255.0)),
                         static_cast<uint8_t>(std::clamp(c[2], 0.0, 255.0)), 255});
        }
    }
    // The first row ends at about -0.023 and is skipped, the second at about 0.154 and is drawn.
    // The skipped row's vertices stay, so the index arithmetic holds.
    for (uint32_t r = 0; r < rows; ++r) {
        // A row wholly under the horizon lies behind the ground and the mountain ring wherever the
        // camera is: drawn first over the whole width of the screen, it only cost fragments.
        if (-0.2 + (kPi / 2 + 0.2) * (r + 1) / rows < 0) continue;
        for (uint32_t k = 0; k < around; ++k) {
            const uint32_t a = r * (around + 1) + k;
            const double az = 2 * kPi * (k + 0.5) / around, el = -0.2 + (kPi / 2 + 0.2) * (r + 0.5) / rows;
            const Vec3 inward{-std::cos(el) * std::sin(az), -std::sin(el), -std::cos(el) * std::cos(az)};
            dome.quad("sky", a, a + 1, a + around + 2, a + around + 1, inward);
        }
    }
    if (scene.meshNode(-1, "track_skybox", dome, error) < 0) return false;
    // A wind turbine beside the start whose rotor turns ("spin", looped by the extra scene's
    // animator).
    const double along = 2600.0;
    const int s = L.OutsideSide;
    Vec3 foot = L.surfacePoint(along, s * L.FloorHalf) + L.directionAtDistance(along).cross({0, 1, 0}) * (s * 2600.0);
    // The tower stands 2600 outside the track, well off the floor, so its height comes from the
    // terrain, less 50 to bury the foot.
    foot.y = terrainAt(foot.x, foot.z) - 50.0;
    const double height = 2600.0;
    MeshBuilder tower, rotor;
    addBox(tower, "paint", foot + Vec3{0, height / 2, 0}, {1, 0, 0}, kUp, {70, height / 2, 70}, {226, 228, 232});
    addBox(tower, "paint", foot + Vec3{0, height + 60, 0}, {1, 0, 0}, kUp, {90, 80, 180}, {210, 212, 218});
    // The rotor sits 200 in front of the housing's centre, just clear of its front at 180.
    const Vec3 hub = foot + Vec3{0, height + 60, 200};
    for (int blade = 0; blade < 3; ++blade) {
        const double a = 2 * kPi * blade / 3;
        const Vec3 along3{std::sin(a), std::cos(a), 0};
        // Blades are built around the origin, from 20 to 1220 units out, because the node turns
        // about its own origin. The hub's position is given to the node, not to the vertices.
        addBox(rotor, "paint", along3 * 620.0, along3.cross({0, 0, 1}), along3, {55, 600, 12}, {240, 240, 244});
    }
    addBox(rotor, "paint", {0, 0, 0}, {1, 0, 0}, kUp, {60, 60, 40}, {200, 200, 206});
    const int turbine = scene.meshNode(-1, "deco_turbine", tower, error);
    // The rotor is a child of the tower. The tower's vertices are in world coordinates and its
    // node has no offset, so the hub can be given in world coordinates too.
    if (turbine < 0 || scene.meshNode(turbine, "deco_turbine_rotor", rotor, error, nullptr, &hub) < 0) return false;
    std::vector<uint32_t> times;
    std::vector<float> values;
    // A full turn in quarter steps, as half angles in a quaternion (x, y, z, w). With just a start
    // and an end key both would mean the same orientation and nothing would turn. The last key is
    // at 1500 * 4 = 6000, where the clip ends.
    for (uint32_t k = 0; k <= 4; ++k) {
        const double a = -kPi / 2 * k;
        times.push_back(1500 * k);
        values.insert(values.end(), {0.f, 0.f, static_cast<float>(std::sin(a / 2)), static_cast<float>(std::cos(a / 2))});
    }
    scene.channel("deco_turbine_rotor", "rotation", 4, times, values);
    scene.clip("spin", 0, 6000);
    previewCamera(scene);
    bytes = scene.finish();
    return true;
}

void Generator::previewCamera(SceneAssembler& scene) const {
    // The track preview: a camera flying over the first stretch of the track, high above the road
    // and looking down ahead along it ("trackpreview", after the turbine's clip).
    constexpr uint32_t kStart = 10000, kStep = 2000, kKeys = 4;
    constexpr double kHeight = 2500.0, kBehind = 1800.0, kPitch = 0.5;
    std::vector<uint32_t> times;
    std::vector<float> positions, rotations;
    for (uint32_t k = 0; k < kKeys; ++k) {
        const double along = 1500.0 + 2500.0 * k;
        const Vec3 dir = L.directionAtDistance(along);
        // 1800 behind the road point and 2500 above it. With a pitch of 0.5 radians the view meets
        // a level road about 4580 ahead of the camera, so roughly 2780 past that point.
        const Vec3 p = L.surfacePoint(along, 0.0) - Vec3{dir.x, 0, dir.z} * kBehind + Vec3{0, kHeight, 0};
        times.push_back(kStart + kStep * k);
        positions.insert(positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        // Yaw turns the camera's -Z onto the road's direction, the pitch tips it down; stored
        // conjugated, as the engine's node rotations turn vectors the other way round.
        const double yaw = std::atan2(-dir.x, -dir.z);
        const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
        const double cp = std::cos(-kPitch / 2), sp = std::sin(-kPitch / 2);
        // The product of yaw and pitch with x, y and z negated; the order is x, y, z, w.
        rotations.insert(rotations.end(), {static_cast<float>(-cy * sp), static_cast<float>(-sy * cp),
                                           static_cast<float>(sy * sp), static_cast<float>(cy * cp)});
    }
    // The node rests at the first key, so it has a sensible place when no clip is playing.
    const Vec3 first{positions[0], positions[1], positions[2]};
    scene.cameraNode(-1, "PreviewCam_node", first, 0.9, 50.0, 100000.0);
    scene.channel("PreviewCam_node", "translation", 3, times, positions);
    scene.channel("PreviewCam_node", "rotation", 4, times, rotations);
    scene.clip("trackpreview", kStart, kStart + kStep * (kKeys - 1));
}

bool Generator::run(GeneratedTrack& out, std::string* error) {
    m_effects = builtInTrackEffects();
    m_effectsDir = ".";
    if (!D.EffectsFile.empty()) {
        // A relative name is taken from the description's folder; an absolute one replaces that
        // folder.
        const std::filesystem::path path = std::filesystem::path(D.BaseDir) / D.EffectsFile;
        if (!scene::readJsonFile(path.string(), m_effects, error)) return false;
        m_effectsDir = path.parent_path().string();
        if (m_effectsDir.empty()) m_effectsDir = ".";
    }
    // Must come before the scenes and once is enough: they all read the finished grid.
    makeTerrain();
    out.BaseName = D.BaseName;
    // Cleared so a reused output holds no files of an earlier track. All steps that can fail come
    // before the first file is added, so after a failure the list is empty.
    out.Files.clear();
    std::string track, collision, nitro, extra;
    if (!trackScene(track, error) || !collisionScene(collision, error) || !nitroScene(nitro, error) ||
        !extraScene(extra, error))
        return false;
    TrackObjectList objects;
    // The objects need the layout but not the scenes. Their section is written to memory first and
    // then goes behind the header in the ".track" file.
    if (!placeTrackObjects(D, L, objects, error)) return false;
    zorvik::io::CMemoryWriteFile section;
    if (!WriteTrackObjects(&section, objects)) return fail(error, "the object section could not be written");
    out.Files.push_back({D.BaseName + ".bdae", track});
    out.Files.push_back({D.BaseName + "Col.bdae", collision});
    out.Files.push_back({D.BaseName + "NitroLine.bdae", nitro});
    out.Files.push_back({D.BaseName + "Extra.bdae", extra});
    out.Files.push_back({D.BaseName + ".track",
                         buildTrackFile(D.Header, std::string(reinterpret_cast<const char*>(section.getData()),
                                                              static_cast<size_t>(section.getSize())))});
    // Keyed by file name, so a section with the same surface as the verge gives one file and not
    // two. The map's order also makes the list of files the same on each run.
    std::map<std::string, std::string> textures;
    textures[D.RoadTexture + ".tga"] = makeRoadTexture(D.RoadTone);
    textures[surfaceTextureName(D.VergeSurface)] = makeSurfaceTexture(D.VergeSurface);
    if (D.SurfaceSection.Present)
        textures[surfaceTextureName(D.SurfaceSection.Surface)] = makeSurfaceTexture(D.SurfaceSection.Surface);
    textures[kBarrierTexture] = makeBarrierTexture(D.BarrierTint);
    textures[kRoadDetailTexture] = makeRoadDetailTexture();
    if (D.Map.Present) {
        // The map is drawn from the centre line in the ground plane. Both sizes get the same scale
        // and offsets, so they show the same area.
        std::vector<std::pair<double, double>> centre;
        centre.reserve(L.Centre.size());
        for (const Vec3& p : L.Centre) centre.emplace_back(p.x, p.z);
        textures[D.Map.Name + ".tga"] =
            makeMinimapTexture(centre, D.Map.Scale, D.Map.OffsetX, D.Map.OffsetZ, 128, D.Map.Backdrop);
        textures[D.Map.Name + "_hr.tga"] =
            makeMinimapTexture(centre, D.Map.Scale, D.Map.OffsetX, D.Map.OffsetZ, 256, D.Map.Backdrop);
    }
    for (auto& t : textures) out.Files.push_back(t);
    m_stats.CentrePoints = L.N;
    out.Stats = m_stats;
    return true;
}

} // namespace

// The pointer leads into Files and is lost when that list changes. A name that is not there gives
// null.
const std::string* GeneratedTrack::file(const std::string& name) const {
    for (const auto& f : Files)
        if (f.first == name) return &f.second;
    return nullptr;
}

// Each object is placed by the first rule that fits: an explicit position, then the side route,
// then an anchor or a fraction of the lap. A failure stops the loop and leaves the objects placed
// so far in the list.
bool placeTrackObjects(const TrackDescription& d, const TrackLayout& l, TrackObjectList& out, std::string* error) {
    out.clear();
    for (size_t k = 0; k < d.Objects.size(); ++k) {
        const TrackObjectDesc& o = d.Objects[k];
        auto object = std::make_unique<TrackObject>();
        object->m_type = o.Type;
        object->m_name = o.Name.c_str();
        object->m_rotation = {o.Rotation[0], o.Rotation[1], o.Rotation[2]};
        object->m_scale = {o.Scale[0], o.Scale[1], o.Scale[2]};
        if (o.HasPosition) {
            object->m_position = {o.Position[0], o.Position[1], o.Position[2]};
        } else if (o.Route == "shortcut") {
            // Along the side route's ribbon: the nearest ribbon point to the fraction.
            if (!l.Shortcut.Present || l.Shortcut.Points.size() < 2)
                return fail(error, "object " + std::to_string(k) + " stands on the side route, which the track lacks");
            const size_t n = l.Shortcut.Points.size();
            // At = 0.5 on a ribbon of 21 points gives point 10; anything above 1 ends at the last
            // point.
            const size_t p = std::min(n - 1, static_cast<size_t>(std::lround(o.At * static_cast<double>(n - 1))));
            const Vec3 at = l.Shortcut.point(p, 0) + l.Shortcut.Sides[p] * o.Lateral + Vec3{0, o.Lift, 0};
            object->m_position = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
            if (o.FaceTrack) {
                // The last point has no successor and takes the segment before it. The check above
                // for at least two points makes that possible.
                const Vec3 dir = l.Shortcut.Points[std::min(n - 1, p + 1)] - l.Shortcut.Points[p == n - 1 ? p - 1 : p];
                // Heading in degrees: 0 along +Z and 90 along +X. It is added to the described
                // rotation, which thus works as an offset from the driving direction.
                object->m_rotation.Y += static_cast<float>(std::atan2(dir.x, dir.z) * 180.0 / kPi);
            }
        } else {
            // A known anchor replaces this distance altogether, so At has no effect beside it; an
            // unknown anchor name leaves the fraction in force.
            double along = o.At * l.Length;
            if (o.Anchor == "start") {
                along = 0;
            } else if (o.Anchor == "jump") {
                if (!d.JumpRamp.Present) return fail(error, "object " + std::to_string(k) + " stands at the jump, which the track lacks");
                along = l.JumpLip * l.Spacing;
            } else if (o.Anchor == "shortcut") {
                if (!l.Shortcut.Present)
                    return fail(error, "object " + std::to_string(k) + " stands at the shortcut, which the track lacks");
                along = l.Shortcut.From * l.Spacing;
            } else if (o.Anchor == "killzone") {
                if (!d.KillzonePatch.Present)
                    return fail(error, "object " + std::to_string(k) + " stands at the killzone, which the track lacks");
                // The middle of the killzone. Dividing by 2.0 keeps the half step when the number
                // of segments is odd.
                along = (l.KillzoneFrom + l.KillzoneTo) / 2.0 * l.Spacing;
            }
            // on the floor; places beside it keep the height of the floor's edge
            const double edge = std::clamp(o.Lateral, -l.FloorHalf, l.FloorHalf);
            const Vec3 side = l.directionAtDistance(along).cross({0, 1, 0});
            // With a floor half of 1150 and a lateral of 2000, the point on the surface is taken
            // at 1150 and the other 850 are added level, so banking is not carried on beyond the
            // floor.
            const Vec3 p = l.surfacePoint(along, edge) + side * (o.Lateral - edge) + Vec3{0, o.Lift, 0};
            object->m_position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            if (o.FaceTrack) {
                const Vec3 dir = l.directionAtDistance(along);
                object->m_rotation.Y += static_cast<float>(std::atan2(dir.x, dir.z) * 180.0 / kPi);
            }
        }
        // Has to follow the placement, as FaceTrack may have changed the rotation by then.
        object->m_orientation = TrackObject::OrientationFromRotation(object->m_rotation);
        for (const ObjectAttributeDesc& a : o.Attributes) {
            Attribute* attribute = Attribute::Create(a.Kind);
            attribute->m_id = a.Id;
            switch (a.Kind) {
            case Attribute::KIND_INT: static_cast<AttributeInt*>(attribute)->m_value = a.Int; break;
            case Attribute::KIND_FLOAT: static_cast<AttributeFloat*>(attribute)->m_value = a.Float; break;
            case Attribute::KIND_STRING: static_cast<AttributeString*>(attribute)->m_value = a.Text.c_str(); break;
            // The casts rely on the object having been created from the same kind. Whatever is not
            // an int, float or string is filled in as a bool.
            default: static_cast<AttributeBool*>(attribute)->m_value = a.Bool ? 1 : 0; break;
            }
            object->m_attributes.push_back(attribute);
        }
        out.push_back(std::move(object));
    }
    return true;
}

// Joins the sections behind a small table: a count byte, a zero byte and, for each section, a
// 32-bit offset with two zero bytes. With two sections that is 14 bytes, and the offsets count
// from the end of the table, so the first is 0.
std::string buildTrackFile(const int32_t (&header)[::track::kHeaderWords], const std::string& objectSection) {
    // Writes the lowest byte first on every machine: 0x01020304 becomes 04 03 02 01.
    auto word = [](std::string& out, uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    std::string headerSection(1, '\1'); // the byte before the header: the layout version
    for (int32_t w : header) word(headerSection, static_cast<uint32_t>(w));
    std::string out;
    out.push_back(static_cast<char>(::track::SECTION_COUNT));
    out.push_back(0);
    // The objects begin right after the header section, which is one byte plus four per header
    // word. Another section would need an entry here as well as a matching count.
    const uint32_t offsets[2] = {0, static_cast<uint32_t>(headerSection.size())};
    for (uint32_t offset : offsets) {
        word(out, offset);
        out.append(2, '\0');
    }
    return out + headerSection + objectSection;
}

// The layout lives on this stack frame, which is long enough for the Generator that refers to it.
bool generateTrack(const TrackDescription& description, GeneratedTrack& out, std::string* error) {
    TrackLayout layout;
    if (!buildTrackLayout(description, layout, error)) return false;
    return Generator(description, layout).run(out, error);
}

// Stops at the first file that cannot be written; those before it stay in the folder.
bool writeGeneratedTrack(const GeneratedTrack& track, const std::string& folder, std::string* error) {
    for (const auto& f : track.Files)
        if (!writeWholeFile((std::filesystem::path(folder) / f.first).string(), f.second, error)) return false;
    return true;
}

bool makeTrackFromFile(const std::string& descriptionPath, const std::string& folder, std::string* error,
                       TrackStats* stats) {
    TrackDescription description;
    GeneratedTrack track;
    if (!readTrackDescription(descriptionPath, description, error)) return false;
    if (!generateTrack(description, track, error)) {
        // generateTrack knows nothing of the file it came from, so the path is put in front here.
        if (error) *error = descriptionPath + ": " + *error;
        return false;
    }
    // Filled in before writing, so the caller has the figures even when the folder cannot be
    // written to.
    if (stats) *stats = track.Stats;
    return writeGeneratedTrack(track, folder, error);
}

} // namespace qxtools::track
