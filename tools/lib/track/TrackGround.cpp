/*
 * Decides which ground triangles the floor covers and emits the rest of the terrain grid, refined
 * around the covered band. HiddenGround sorts the centre points into square buckets once, so that
 * the cutter's many point queries look at a few buckets instead of the whole loop. GroundCut turns
 * each grid cell into two right triangles and bisects them from a work list, keeping neighbours
 * matched along shared edges. drawnGround builds the cut, refines it, copies its vertices and
 * emits the live triangles cell by cell. The cut holds a reference to the band, which therefore
 * has to outlive it.
 */
#include "track/TrackGround.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace qxtools::track {

HiddenGround::HiddenGround(const TrackLayout& layout) : L(layout) {
    // A floor too narrow for a band leaves m_buckets empty; nearest() then returns -1, so nothing
    // counts as hidden and the whole grid is drawn.
    m_half = L.FloorHalf - kGroundKeptInsideEdge;
    m_walled.assign(L.N, 0);
    if (m_half <= 0 || L.N == 0) return;
    // A centre point is walled when no barrier opens within the window of rows around it.
    std::vector<uint8_t> open(L.N, 0);
    for (uint32_t i = 0; i < L.N; ++i) open[i] = L.WallOpen[0][i] || L.WallOpen[1][i];
    const uint32_t window = std::min<uint32_t>(kGroundKeptRowsAroundOpening, L.N);
    // Rows are cyclic, so the window runs across the start line; adding L.N before taking the
    // window away keeps the unsigned index from going below zero. A window of 40 looks at 81 rows,
    // i - 40 to i + 40, and one open row among them clears the flag.
    for (uint32_t i = 0; i < L.N; ++i) {
        bool walled = true;
        for (uint32_t k = 0; k <= 2 * window && walled; ++k)
            if (open[(i + L.N - window + k) % L.N]) walled = false;
        m_walled[i] = walled ? 1 : 0;
    }
    double x1 = -1e300, z1 = -1e300;
    m_x0 = m_z0 = 1e300;
    for (const Vec3& p : L.Centre) {
        m_x0 = std::min(m_x0, p.x);
        m_z0 = std::min(m_z0, p.z);
        x1 = std::max(x1, p.x);
        z1 = std::max(z1, p.z);
    }
    m_bucket = std::max(4 * m_half, 1000.0);
    m_columns = static_cast<uint32_t>((x1 - m_x0) / m_bucket) + 1;
    m_rows = static_cast<uint32_t>((z1 - m_z0) / m_bucket) + 1;
    m_buckets.assign(static_cast<size_t>(m_columns) * m_rows, {});
    for (uint32_t i = 0; i < L.N; ++i) {
        const uint32_t bx = static_cast<uint32_t>((L.Centre[i].x - m_x0) / m_bucket);
        const uint32_t bz = static_cast<uint32_t>((L.Centre[i].z - m_z0) / m_bucket);
        m_buckets[static_cast<size_t>(bz) * m_columns + bx].push_back(i);
    }
}

int HiddenGround::nearest(double x, double z, double reach, bool walledOnly) const {
    int best = -1;
    if (m_buckets.empty()) return best;
    const double fx = (x - m_x0) / m_bucket, fz = (z - m_z0) / m_bucket, r = reach / m_bucket;
    // The box is clamped to the bucket grid. For a query far outside it the first index ends up
    // above the last, and the loops do not run.
    const long bx0 = std::max(0L, static_cast<long>(std::floor(fx - r)));
    const long bz0 = std::max(0L, static_cast<long>(std::floor(fz - r)));
    const long bx1 = std::min(static_cast<long>(m_columns) - 1, static_cast<long>(std::floor(fx + r)));
    const long bz1 = std::min(static_cast<long>(m_rows) - 1, static_cast<long>(std::floor(fz + r)));
    double best2 = reach * reach;
    for (long bz = bz0; bz <= bz1; ++bz)
        for (long bx = bx0; bx <= bx1; ++bx)
            for (uint32_t i : m_buckets[static_cast<size_t>(bz) * m_columns + static_cast<size_t>(bx)]) {
                if (walledOnly && !m_walled[i]) continue;
                const double dx = L.Centre[i].x - x, dz = L.Centre[i].z - z, d2 = dx * dx + dz * dz;
                if (d2 <= best2) {
                    best2 = d2;
                    best = static_cast<int>(i);
                }
            }
    return best;
}

bool HiddenGround::hidden(double x, double z) const {
    // The nearest point of the whole loop decides: if that one is not walled the ground stays
    // drawn, even where a walled point is also within m_half.
    const int i = nearest(x, z, m_half, false);
    return i >= 0 && m_walled[static_cast<uint32_t>(i)];
}

bool HiddenGround::mayReach(double x, double z, double radius) const {
    // A hidden point within radius of (x, z) has a walled centre point within m_half of itself, so
    // that centre point is at most m_half + radius away from (x, z). The test can say yes without
    // need, but it misses no hidden point.
    return m_half > 0 && nearest(x, z, m_half + radius, true) >= 0;
}

namespace {

// A triangle of the ground with its right angle at the apex; its long side runs from left to
// right.
struct Half {
    uint32_t Apex, Left, Right, Cell;
    bool Alive;
};

uint64_t edgeKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

class GroundCut {
public:
    GroundCut(const std::vector<GroundVertex>& grid, uint32_t cells, const HiddenGround& band)
        : m_vertices(grid), m_band(band) {
        const uint32_t row = cells + 1;
        for (uint32_t iz = 0; iz < cells; ++iz)
            for (uint32_t ix = 0; ix < cells; ++ix) {
                // The halves of a cell share the diagonal from a to a + row + 1 as long side and
                // land at indices 2 * cell and 2 * cell + 1, which whole() relies on. With cells =
                // 2, cell 3 has a = 4 and gives {5, 4, 8} and {7, 8, 4} at indices 6 and 7.
                const uint32_t a = iz * row + ix, cell = iz * cells + ix;
                add({a + 1, a, a + row + 1, cell, true});
                add({a + row, a + row + 1, a, cell, true});
            }
    }

    void refine() {
        std::vector<uint32_t> work;
        for (uint32_t t = 0; t < m_halves.size(); ++t) work.push_back(t);
        while (!work.empty()) {
            const uint32_t t = work.back();
            work.pop_back();
            // One split can cut several triangles, so the list may still hold indices retired in
            // the meantime.
            if (!m_halves[t].Alive || !wantsSplit(t)) continue;
            const size_t before = m_halves.size();
            split(t);
            for (size_t k = before; k < m_halves.size(); ++k) work.push_back(static_cast<uint32_t>(k));
        }
    }

    // The cell's halves as they came from the grid: both still whole and drawn.
    bool whole(uint32_t cell) const {
        return m_halves[2 * cell].Alive && m_halves[2 * cell + 1].Alive && !hidden(2 * cell) && !hidden(2 * cell + 1);
    }
    const std::vector<Half>& halves() const { return m_halves; }
    const std::vector<GroundVertex>& vertices() const { return m_vertices; }
    bool hidden(uint32_t t) const {
        const Half& h = m_halves[t];
        const Vec3 &a = at(h.Apex), &b = at(h.Left), &c = at(h.Right);
        const Vec3 probes[7] = {a, b, c, (a + b) * 0.5, (b + c) * 0.5, (c + a) * 0.5, (a + b + c) * (1.0 / 3.0)};
        for (const Vec3& p : probes)
            if (!m_band.hidden(p.x, p.z)) return false;
        return true;
    }

private:
    const Vec3& at(uint32_t v) const { return m_vertices[v].Position; }

    void add(const Half& h) {
        const uint32_t t = static_cast<uint32_t>(m_halves.size());
        m_halves.push_back(h);
        for (uint64_t e : {edgeKey(h.Apex, h.Left), edgeKey(h.Left, h.Right), edgeKey(h.Right, h.Apex)})
            m_edges[e].push_back(t);
    }

    void retire(uint32_t t) {
        Half& h = m_halves[t];
        // The slot stays in m_halves, so indices held by m_edges and the work list keep their
        // meaning.
        h.Alive = false;
        for (uint64_t e : {edgeKey(h.Apex, h.Left), edgeKey(h.Left, h.Right), edgeKey(h.Right, h.Apex)}) {
            std::vector<uint32_t>& list = m_edges[e];
            list.erase(std::remove(list.begin(), list.end(), t), list.end());
        }
    }

    int across(uint32_t t, uint64_t edge) const {
        const auto found = m_edges.find(edge);
        if (found == m_edges.end()) return -1;
        for (uint32_t u : found->second)
            if (u != t && m_halves[u].Alive) return static_cast<int>(u);
        return -1;
    }

    bool wantsSplit(uint32_t t) const {
        const Half& h = m_halves[t];
        const Vec3 &l = at(h.Left), &r = at(h.Right);
        const double side = Vec3{r.x - l.x, 0, r.z - l.z}.length();
        if (side <= kGroundFinestSide) return false;
        // A right triangle lies inside the circle that has its long side as diameter, so this
        // centre and radius cover all of it. A half already wholly hidden is left out later and
        // gains nothing from a split.
        const Vec3 middle = (l + r) * 0.5;
        return m_band.mayReach(middle.x, middle.z, side * 0.5) && !hidden(t);
    }

    uint32_t midpoint(uint32_t a, uint32_t b) {
        // Both triangles at a side must get the same vertex index, hence the lookup before a new
        // vertex is made.
        const uint64_t key = edgeKey(a, b);
        const auto found = m_midpoints.find(key);
        if (found != m_midpoints.end()) return found->second;
        const GroundVertex &p = m_vertices[a], &q = m_vertices[b];
        GroundVertex v;
        v.Position = (p.Position + q.Position) * 0.5;
        v.Normal = (p.Normal + q.Normal).normalized();
        for (int k = 0; k < 4; ++k) v.Colour[k] = (p.Colour[k] + q.Colour[k]) * 0.5;
        const uint32_t index = static_cast<uint32_t>(m_vertices.size());
        m_vertices.push_back(v);
        m_midpoints.emplace(key, index);
        return index;
    }

    void bisect(uint32_t t, uint32_t middle) {
        // Taken by value: add() grows m_halves, which may move its elements and would leave a
        // reference dangling.
        const Half h = m_halves[t];
        retire(t);
        add({middle, h.Left, h.Apex, h.Cell, true});
        add({middle, h.Apex, h.Right, h.Cell, true});
    }

    // Splits the triangle and the one across its long side; one whose long side is another is
    // split first, which makes this side the long side of one of its halves.
    void split(uint32_t t) {
        if (!m_halves[t].Alive) return;
        const uint64_t side = edgeKey(m_halves[t].Left, m_halves[t].Right);
        int other = across(t, side);
        // The neighbour may be larger and have this side as a leg. Bisecting turns legs into long
        // sides, so after the call the triangle across is a new half that matches: one with sides
        // 1000, 1000 and 1414 leaves two whose long side is 1000. Without this step the midpoint
        // would sit inside an unsplit edge.
        if (other >= 0 && edgeKey(m_halves[other].Left, m_halves[other].Right) != side) {
            split(static_cast<uint32_t>(other));
            other = across(t, side);
        }
        const uint32_t middle = midpoint(m_halves[t].Left, m_halves[t].Right);
        bisect(t, middle);
        if (other >= 0) bisect(static_cast<uint32_t>(other), middle);
    }

    std::vector<GroundVertex> m_vertices;
    const HiddenGround& m_band;
    std::vector<Half> m_halves;
    std::map<uint64_t, std::vector<uint32_t>> m_edges;
    std::map<uint64_t, uint32_t> m_midpoints;
};

} // namespace

void drawnGround(MeshBuilder& m, const std::vector<GroundVertex>& grid, uint32_t cells, double uvScale,
                 const HiddenGround& band) {
    GroundCut cut(grid, cells, band);
    cut.refine();
    const uint32_t first = m.vertexCount();
    for (const GroundVertex& v : cut.vertices()) {
        Rgba colour;
        for (int k = 0; k < 4; ++k) colour[k] = static_cast<uint8_t>(std::clamp(std::lround(v.Colour[k]), 0L, 255L));
        m.vertex(v.Position, v.Normal, v.Position.x / uvScale, v.Position.z / uvScale, colour);
    }
    const Vec3 up{0, 1, 0};
    const uint32_t row = cells + 1;
    std::vector<std::vector<uint32_t>> leaves(static_cast<size_t>(cells) * cells);
    const std::vector<Half>& halves = cut.halves();
    for (uint32_t t = 0; t < halves.size(); ++t)
        if (halves[t].Alive) leaves[halves[t].Cell].push_back(t);
    for (uint32_t iz = 0; iz < cells; ++iz)
        for (uint32_t ix = 0; ix < cells; ++ix) {
            const uint32_t cell = iz * cells + ix;
            if (cut.whole(cell)) {
                const uint32_t a = first + iz * row + ix;
                m.quad("ground", a, a + 1, a + row + 1, a + row, up);
                continue;
            }
            for (uint32_t t : leaves[cell]) {
                if (cut.hidden(t)) continue;
                const Half& h = halves[t];
                const Vec3 &a = cut.vertices()[h.Apex].Position, &b = cut.vertices()[h.Left].Position,
                           &c = cut.vertices()[h.Right].Position;
                // Each bisection reverses the winding: the grid's halves start facing up, their
                // children face down, the next generation up again. The sign of the normal's y
                // picks the vertex order that faces up.
                if ((b - a).cross(c - a).dot(up) >= 0)
                    m.triangle("ground", first + h.Apex, first + h.Left, first + h.Right);
                else
                    m.triangle("ground", first + h.Apex, first + h.Right, first + h.Left);
            }
        }
}

} // namespace qxtools::track
