// The drawn ground of a generated track: the terrain grid without the parts the floor hides from
// every camera. The grid runs under the whole floor (the ground a car that leaves the track lands
// on, kept whole in the collision scene); drawn there it only cost fragments. Its cells are wider
// than the floor, so the cells that reach under the floor are halved again and again (each
// triangle split at its long side's midpoint together with the triangle across that side, so no
// vertex ever lies inside another triangle's edge, and every new vertex lies on the old surface),
// and the halves lying wholly in the hidden band are left out.
#pragma once

#include "track/TrackLayout.h"
#include "track/TrackMeshes.h"

#include <cstdint>
#include <vector>

namespace qxtools::track {

// How far inside the floor's edge the ground stays drawn, and how many rows around an opening
// in the barriers keep it drawn under the whole floor.
constexpr double kGroundKeptInsideEdge = 400.0;
constexpr uint32_t kGroundKeptRowsAroundOpening = 40;
// Triangles are halved down to this length of their long side.
constexpr double kGroundFinestSide = 600.0;

// Where the floor hides the ground from every camera: within FloorHalf - kGroundKeptInsideEdge of
// a centre point whose rows, kGroundKeptRowsAroundOpening before and after, have barriers on both
// sides (their outer faces reach below the ground beside the floor, so nothing outside sees under
// it; where a barrier opens, a car beside the floor can).
class HiddenGround {
public:
    explicit HiddenGround(const TrackLayout& layout);
    // The point lies in the hidden band.
    bool hidden(double x, double z) const;
    // Some point within radius of (x, z) may lie in the hidden band.
    bool mayReach(double x, double z, double radius) const;

private:
    // The nearest centre point within reach of (x, z) (-1: none), among all of them or among the
    // walled ones.
    int nearest(double x, double z, double reach, bool walledOnly) const;

    const TrackLayout& L;
    double m_half = 0, m_bucket = 1, m_x0 = 0, m_z0 = 0;
    uint32_t m_columns = 0, m_rows = 0;
    std::vector<std::vector<uint32_t>> m_buckets;
    std::vector<uint8_t> m_walled;
};

struct GroundVertex {
    Vec3 Position;
    Vec3 Normal;
    double Colour[4];
};

// The grid's (cells + 1)^2 vertices, row by row (x along a row, z from row to row), into the mesh
// of material "ground": cells the band does not reach as before (two triangles cut along the
// diagonal from corner (0, 0) to (1, 1)), the others halved where the band may reach and their
// hidden halves left out. Texture coordinates are x / uvScale and z / uvScale.
void drawnGround(MeshBuilder& m, const std::vector<GroundVertex>& grid, uint32_t cells, double uvScale,
                 const HiddenGround& band);

} // namespace qxtools::track
