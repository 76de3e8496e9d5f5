// Axis-aligned box; the default box spans (-1, -1, -1) to (1, 1, 1).
#pragma once

#include "vector3d.h"

namespace zorvik::core {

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
        return MinEdge.X <= o.MaxEdge.X && MinEdge.Y <= o.MaxEdge.Y && MinEdge.Z <= o.MaxEdge.Z &&
               MaxEdge.X >= o.MinEdge.X && MaxEdge.Y >= o.MinEdge.Y && MaxEdge.Z >= o.MinEdge.Z;
    }
};

using aabbox3df = aabbox3d<f32>;

} // namespace zorvik::core
