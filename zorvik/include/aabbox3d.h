// Axis-aligned box; the default box spans (-1, -1, -1) to (1, 1, 1).
#pragma once

#include "line3d.h"
#include "vector3d.h"

#include <algorithm>

namespace zorvik::core {

// Keeps a box as its two extreme corners, grows it to cover points or other boxes, and answers
// containment, overlap and segment queries by comparing one axis at a time. Growing only ever
// moves the edges outward, so a box fitted to data starts from reset or the one-point constructor;
// starting from the default box would keep the unit cube inside the result. No constructor sorts
// its corners, and the queries rely on MinEdge not exceeding MaxEdge on each axis.
template <typename T>
class aabbox3d {
public:
    vector3d<T> MinEdge{static_cast<T>(-1), static_cast<T>(-1), static_cast<T>(-1)};
    vector3d<T> MaxEdge{static_cast<T>(1), static_cast<T>(1), static_cast<T>(1)};

    constexpr aabbox3d() = default;
    constexpr aabbox3d(const vector3d<T>& minEdge, const vector3d<T>& maxEdge) : MinEdge(minEdge), MaxEdge(maxEdge) {}
    explicit constexpr aabbox3d(const vector3d<T>& p) : MinEdge(p), MaxEdge(p) {}
    constexpr aabbox3d(T minX, T minY, T minZ, T maxX, T maxY, T maxZ)
        : MinEdge(minX, minY, minZ), MaxEdge(maxX, maxY, maxZ) {}

    bool operator==(const aabbox3d& o) const { return MinEdge == o.MinEdge && MaxEdge == o.MaxEdge; }
    bool operator!=(const aabbox3d& o) const { return !(*this == o); }

    void reset(const vector3d<T>& p) { MinEdge = MaxEdge = p; }
    void addInternalPoint(const vector3d<T>& p) {
        if (p.X > MaxEdge.X) MaxEdge.X = p.X;
        if (p.Y > MaxEdge.Y) MaxEdge.Y = p.Y;
        if (p.Z > MaxEdge.Z) MaxEdge.Z = p.Z;
        if (p.X < MinEdge.X) MinEdge.X = p.X;
        if (p.Y < MinEdge.Y) MinEdge.Y = p.Y;
        if (p.Z < MinEdge.Z) MinEdge.Z = p.Z;
    }
    void addInternalBox(const aabbox3d& b) {
        // Two opposite corners are enough, since between them they hold the extreme value of each
        // axis.
        addInternalPoint(b.MaxEdge);
        addInternalPoint(b.MinEdge);
    }
    vector3d<T> getCenter() const { return (MinEdge + MaxEdge) / static_cast<T>(2); }
    vector3d<T> getExtent() const { return MaxEdge - MinEdge; }
    bool isPointInside(const vector3d<T>& p) const {
        return p.X >= MinEdge.X && p.X <= MaxEdge.X && p.Y >= MinEdge.Y && p.Y <= MaxEdge.Y && p.Z >= MinEdge.Z &&
               p.Z <= MaxEdge.Z;
    }
    bool intersectsWithBox(const aabbox3d& o) const {
        // Inclusive comparisons: boxes that merely share a face, edge or corner intersect.
        return MinEdge.X <= o.MaxEdge.X && MinEdge.Y <= o.MaxEdge.Y && MinEdge.Z <= o.MaxEdge.Z &&
               MaxEdge.X >= o.MinEdge.X && MaxEdge.Y >= o.MinEdge.Y && MaxEdge.Z >= o.MinEdge.Z;
    }

    // Slab clipping of start + t (end - start) from [0, 1], axis by axis; false when the segment
    // misses the box (outputs then undefined).
    bool clipLine(const line3d<T>& line, T& tEnter, T& tExit) const {
        tEnter = static_cast<T>(0);
        tExit = static_cast<T>(1);
        const T s[3] = {line.start.X, line.start.Y, line.start.Z};
        const T e[3] = {line.end.X, line.end.Y, line.end.Z};
        const T lo[3] = {MinEdge.X, MinEdge.Y, MinEdge.Z};
        const T hi[3] = {MaxEdge.X, MaxEdge.Y, MaxEdge.Z};
        for (int a = 0; a < 3; ++a) {
            const T d = e[a] - s[a];
            // The direction of travel decides which face is entered first. From -3 to 3 against
            // -1..1, d is 6, giving 2/6 for entry and 4/6 for exit.
            if (s[a] < e[a]) {
                if (s[a] > hi[a] || e[a] < lo[a]) return false;
                if (s[a] < lo[a]) tEnter = std::max(tEnter, (lo[a] - s[a]) / d);
                if (e[a] > hi[a]) tExit = std::min(tExit, (hi[a] - s[a]) / d);
            } else {
                // Equal coordinates also land here; once this test passes, neither division below
                // runs, so a d of zero is never a divisor.
                if (e[a] > hi[a] || s[a] < lo[a]) return false;
                if (s[a] > hi[a]) tEnter = std::max(tEnter, (hi[a] - s[a]) / d);
                if (e[a] < lo[a]) tExit = std::min(tExit, (lo[a] - s[a]) / d);
            }
            // The range is shared by the axes, so slabs crossed at separate times mean a miss;
            // equal values, a single touching point, still count as a hit.
            if (tExit < tEnter) return false;
        }
        return true;
    }
};

using aabbox3df = aabbox3d<f32>;

} // namespace zorvik::core
