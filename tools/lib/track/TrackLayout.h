// The geometry of a generated track before it becomes meshes: the centre loop resampled into
// evenly spaced points with heights, directions and banking, the floor's cross-section, and the
// features (jump, killzone patch, shortcut ribbon, wall openings, navigation lines). Built and
// checked from a description; every mesh of the track's files is made from it.
#pragma once

#include "track/TrackDescription.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::track {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    double lengthXZ() const { return std::sqrt(x * x + z * z); }
    Vec3 normalized() const {
        const double l = length();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
};

// Deterministic generator of the track's random choices (the same on every platform).
class TrackRandom {
public:
    explicit TrackRandom(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // 0 <= unit() < 1
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }

private:
    uint32_t m_state;
};

// What kind of floor a strip of the cross-section is.
enum class StripKind : uint8_t { Road, Kerb, Verge };

struct NavLineData {
    std::string Name;
    std::vector<Vec3> Points;
};

struct ShortcutData {
    bool Present = false;
    double HalfWidth = 0;
    uint32_t From = 0, To = 0;   // centre points where the ribbon leaves and rejoins
    int Side = 1;                // side of the centre route the ribbon runs on
    std::vector<Vec3> Points;    // ribbon centre, from the leaving point to the rejoining point
    std::vector<Vec3> Sides;     // horizontal unit side per ribbon point
    std::vector<std::vector<double>> Heights; // per ribbon point: heights at -1, 0 and +1 half width
    std::vector<uint8_t> WallKept[2];         // per ribbon segment and side (0: -side, 1: +side)
    uint32_t Gate = 0;                        // ribbon point the gate stands across

    // Ribbon point k moved to its left edge (c = -1), centre (0) or right edge (+1), at the
    // ribbon's height there.
    Vec3 point(size_t k, int c) const {
        Vec3 p = Points[k] + Sides[k] * (c * HalfWidth);
        p.y = Heights[k][static_cast<size_t>(c + 1)];
        return p;
    }
};

struct TrackLayout {
    const TrackDescription* Desc = nullptr;
    uint32_t N = 0;
    double Length = 0;    // loop length (horizontal)
    double Spacing = 0;   // between centre points
    double FloorHalf = 0; // road half width + verge
    std::vector<Vec3> Centre, Dir, Side;
    std::vector<double> Slope; // height per unit lateral (banking)
    // The floor's vertex rows: row k lies a quarter spacing after centre point k, so that no point
    // of the navigation lines falls on an edge of the floor's triangles.
    std::vector<Vec3> RowCentre, RowSide;
    std::vector<double> RowSlope;
    std::vector<double> Laterals; // cross-section vertex offsets, from -FloorHalf to +FloorHalf
    std::vector<StripKind> Strips; // per strip between two laterals
    int OutsideSide = 1;           // the lateral side facing away from the infield
    Vec3 Middle;                   // centre of the loop's bounding box (at height 0)
    double Extent = 0;             // half diagonal of the loop's bounding box
    Vec3 SunDirection;

    uint32_t JumpStart = 0, JumpLip = 0, JumpEnd = 0; // centre points of the ramp (when present)
    uint32_t KillzoneFrom = 0, KillzoneTo = 0;        // rows [from, to] of the patch
    uint32_t SectionFrom = 0, SectionTo = 0;          // row segments [from, to) of the other surface
    ShortcutData Shortcut;
    std::vector<uint8_t> WallOpen[2]; // per row segment and side (0: -1, 1: +1): no wall there

    std::vector<NavLineData> NavLines; // in scene order: centre, camera, starts, traffic, side route

    int sideIndex(int side) const { return side < 0 ? 0 : 1; }
    uint32_t next(uint32_t i) const { return i + 1 < N ? i + 1 : 0; }
    // Centre point i moved sideways along its banked cross-section.
    Vec3 floorPoint(uint32_t i, double lateral) const {
        return Centre[i] + Side[i] * lateral + Vec3{0, lateral * Slope[i], 0};
    }
    // A vertex of the floor: row k moved sideways.
    Vec3 rowPoint(uint32_t k, double lateral) const {
        return RowCentre[k % N] + RowSide[k % N] * lateral + Vec3{0, lateral * RowSlope[k % N], 0};
    }
    // Distance of row k along the loop (rows past N continue the lap).
    double rowAlong(uint32_t k) const { return (k + 0.25) * Spacing; }
    // The point of the floor's triangles at a distance along the loop (wrapping) and a lateral
    // offset (clamped to the floor).
    Vec3 surfacePoint(double distance, double lateral) const;
    // The direction of driving at a distance along the loop.
    Vec3 directionAtDistance(double distance) const;
    // Nearest centre point (horizontal) of a position, with its horizontal distance.
    uint32_t nearestCentre(const Vec3& p, double* distance = nullptr) const;
    // The main floor's height under a position, its lateral offset clamped to the floor, and how
    // far the position lies outside the floor sideways (0 inside).
    double floorHeightNear(const Vec3& p, double* outside = nullptr) const;
    bool inSection(uint32_t segment) const { return segment >= SectionFrom && segment < SectionTo; }
    bool inKillzone(uint32_t segment) const { return segment >= KillzoneFrom && segment < KillzoneTo; }
};

bool buildTrackLayout(const TrackDescription& description, TrackLayout& layout, std::string* error);

} // namespace qxtools::track
