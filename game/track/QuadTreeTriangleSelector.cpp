/*
 * Finds the triangles near a box or a segment by narrowing the mesh down in stages. The
 * constructor builds the tree, then the leaf grids, then the occupancy, each from the results
 * before it. A query is brought into the mesh's space, may be rejected by the occupancy, and
 * otherwise walks the tree, where addIndexed passes each hit to the output array or the sink.
 * Grids and occupancy may only skip triangles that the per-triangle test would drop too. Query
 * state and scratch lists live in the selector, so no query may start on it while another runs,
 * not even from a visit callback.
 */
#include "track/QuadTreeTriangleSelector.h"

#include "scene/ISceneNode.h"

#include <algorithm>
#include <cmath>

using namespace zorvik;

namespace {

bool degenerate(f32 lo, f32 hi) { return lo + 1e-6f >= hi && lo - 1e-6f <= hi; }

// Leaves with more triangles than this get a grid, of about this many triangles to a cell.
constexpr size_t kLeafGridMinimum = 24;
// 100 triangles give 100 / 4 = 25 cells, a grid of 5 by 5.
constexpr size_t kTrianglesPerCell = 4;
constexpr s32 kMaxCellsPerSide = 64;
// The occupancy's cells a side at most.
constexpr s32 kOccupancyCells = 256;

bool finite(const core::aabbox3df& b) {
    return std::isfinite(b.MinEdge.X) && std::isfinite(b.MinEdge.Y) && std::isfinite(b.MinEdge.Z) &&
           std::isfinite(b.MaxEdge.X) && std::isfinite(b.MaxEdge.Y) && std::isfinite(b.MaxEdge.Z);
}

// The cell of v along a side of `cells` cells from origin, held to the grid (NaN gives 0).
// Monotonic in v, so boxes that overlap get cell ranges that overlap.
s32 heldCell(f32 v, f32 origin, f32 inverseCell, s32 cells) {
    const f32 f = (v - origin) * inverseCell;
    // Written as a negation so that NaN also lands here. Both ends are settled before the cast,
    // which is undefined for a float that does not fit. With origin 0, inverseCell 0.5 and 8
    // cells, 5 gives cell 2, -3 gives 0 and 100 gives 7.
    if (!(f >= 1.f)) return 0;
    if (f >= static_cast<f32>(cells)) return cells - 1;
    return static_cast<s32>(f);
}

} // namespace

s32 QuadTreeTriangleSelector::LeafGrid::cellOf(f32 v, f32 origin) const {
    return heldCell(v, origin, inverseCell, cells);
}

s32 QuadTreeTriangleSelector::Occupancy::cellOf(f32 v, f32 origin) const {
    return heldCell(v, origin, inverseCell, cells);
}

QuadTreeNode::~QuadTreeNode() {
    for (QuadTreeNode*& child : m_children) {
        delete child;
        child = nullptr;
    }
}

QuadTreeTriangleSelector::QuadTreeTriangleSelector(const boost::intrusive_ptr<scene::IMesh>& mesh,
                                                   scene::ISceneNode* node, int maxDepth)
    : CTriangleSelector(mesh, node, false) {
    // Without triangles m_root stays null, which the queries check for; build reads the first
    // index and needs a non-empty list.
    if (Triangles.empty()) return;
    m_root = new QuadTreeNode();
    m_root->m_indices.resize(Triangles.size());
    // Ascending order here carries through build into the leaves' lists.
    for (size_t i = 0; i < Triangles.size(); ++i) m_root->m_indices[i] = static_cast<s32>(i);
    m_triangleBoxes.reserve(Triangles.size());
    for (const core::triangle3df& t : Triangles) m_triangleBoxes.push_back(t.getBoundingBox());
    build(m_root, maxDepth, true);
    // Needs the finished leaves and m_triangleBoxes.
    buildLeafGrids(m_root);
    buildOccupancy();
}

// Marks the cells under each triangle's box, then sums the marks into a table from which a
// rectangle of cells is counted with four reads. Each early return leaves m_occupancy empty, which
// mayMeetTriangles answers with true.
void QuadTreeTriangleSelector::buildOccupancy() {
    const core::aabbox3df& box = m_root->m_box;
    if (!finite(box)) return;
    for (const core::aabbox3df& b : m_triangleBoxes)
        if (!finite(b)) return;
    // The longer side sets one cell size for both axes, so the shorter side may fill only part of
    // the grid.
    const f32 extent = std::max(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Z - box.MinEdge.Z);
    if (!(extent > 0.f)) return;
    Occupancy o;
    o.cells = kOccupancyCells;
    o.originX = box.MinEdge.X;
    o.originZ = box.MinEdge.Z;
    o.inverseCell = static_cast<f32>(o.cells) / extent;
    // A very small extent can overflow the division to infinity.
    if (!std::isfinite(o.inverseCell)) return;
    const size_t side = static_cast<size_t>(o.cells);
    std::vector<u8> marked(side * side, 0);
    for (const core::aabbox3df& b : m_triangleBoxes) {
        // The whole box is marked, not just the triangle's own area: a mark too many costs a walk,
        // a mark too few would lose a triangle.
        const s32 x0 = o.cellOf(b.MinEdge.X, o.originX), x1 = o.cellOf(b.MaxEdge.X, o.originX);
        const s32 z0 = o.cellOf(b.MinEdge.Z, o.originZ), z1 = o.cellOf(b.MaxEdge.Z, o.originZ);
        for (s32 z = z0; z <= z1; ++z)
            for (s32 x = x0; x <= x1; ++x) marked[static_cast<size_t>(z) * side + static_cast<size_t>(x)] = 1;
    }
    // One extra row and column of zeros lets the sums and lookups reach the low edges without a
    // special case.
    const size_t stride = side + 1;
    o.below.assign(stride * stride, 0);
    // Each corner adds its cell, the count one row back and the count one column back, less the
    // part both contain. For marks 1 0 over 1 1 the last corner is 1 + 1 + 2 - 1 = 3.
    for (size_t z = 0; z < side; ++z)
        for (size_t x = 0; x < side; ++x)
            o.below[(z + 1) * stride + x + 1] = marked[z * side + x] + o.below[z * stride + x + 1] +
                                                o.below[(z + 1) * stride + x] - o.below[z * stride + x];
    m_occupancy = std::move(o);
}

bool QuadTreeTriangleSelector::mayMeetTriangles(const core::aabbox3df& q) const {
    const Occupancy& o = m_occupancy;
    // cellOf would put NaN in cell 0 and could reject wrongly, so such a query is left to the
    // walk.
    if (o.below.empty() || std::isnan(q.MinEdge.X) || std::isnan(q.MaxEdge.X) || std::isnan(q.MinEdge.Z) ||
        std::isnan(q.MaxEdge.Z))
        return true;
    // cellOf is monotonic: a triangle's box that meets the query box has a cell range that meets
    // the query's.
    const size_t x0 = static_cast<size_t>(o.cellOf(q.MinEdge.X, o.originX));
    // Corners, not cells: the end is one past the last cell, so a query within cell 3 runs from 3
    // to 4.
    const size_t x1 = static_cast<size_t>(o.cellOf(q.MaxEdge.X, o.originX)) + 1;
    const size_t z0 = static_cast<size_t>(o.cellOf(q.MinEdge.Z, o.originZ));
    const size_t z1 = static_cast<size_t>(o.cellOf(q.MaxEdge.Z, o.originZ)) + 1;
    // Only an inverted box gets here; the walk decides on it.
    if (x1 <= x0 || z1 <= z0) return true;
    const size_t stride = static_cast<size_t>(o.cells) + 1;
    const u32* b = o.below.data();
    // Takes off the strips before the range and adds back their overlap, removed twice. With the
    // marks 1 0 over 1 1, the last cell alone gives 3 - 1 - 2 + 1 = 1. The unsigned steps may
    // wrap, but the result is right.
    return b[z1 * stride + x1] - b[z0 * stride + x1] - b[z1 * stride + x0] + b[z0 * stride + x0] != 0;
}

// Inner nodes have had their lists emptied by build, so the size test passes over them and only
// leaves get grids.
void QuadTreeTriangleSelector::buildLeafGrids(QuadTreeNode* node) {
    for (QuadTreeNode* child : node->m_children)
        if (child) buildLeafGrids(child);
    const size_t n = node->m_indices.size();
    if (n <= kLeafGridMinimum) return;
    const core::aabbox3df& box = node->m_box;
    if (!finite(box)) return;
    for (s32 index : node->m_indices)
        if (!finite(m_triangleBoxes[static_cast<size_t>(index)])) return;
    const f32 extent = std::max(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Z - box.MinEdge.Z);
    if (!(extent > 0.f)) return;
    LeafGrid grid;
    // 25 triangles give 2 cells a side, 1000 give 15, and from 16384 on the limit of 64 holds.
    grid.cells = std::clamp(static_cast<s32>(std::sqrt(static_cast<double>(n / kTrianglesPerCell))), 2,
                            kMaxCellsPerSide);
    grid.originX = box.MinEdge.X;
    grid.originZ = box.MinEdge.Z;
    grid.inverseCell = static_cast<f32>(grid.cells) / extent;
    if (!std::isfinite(grid.inverseCell)) return;
    const size_t cells = static_cast<size_t>(grid.cells) * static_cast<size_t>(grid.cells);
    grid.cellStart.assign(cells + 1, 0);
    // Shared by the counting and the filling pass: both must visit exactly the same cells, or the
    // fill would run past a cell's share of positions.
    auto forCells = [&grid](const core::aabbox3df& b, auto&& visit) {
        const s32 x0 = grid.cellOf(b.MinEdge.X, grid.originX), x1 = grid.cellOf(b.MaxEdge.X, grid.originX);
        const s32 z0 = grid.cellOf(b.MinEdge.Z, grid.originZ), z1 = grid.cellOf(b.MaxEdge.Z, grid.originZ);
        for (s32 z = z0; z <= z1; ++z)
            for (s32 x = x0; x <= x1; ++x) visit(static_cast<size_t>(z) * static_cast<size_t>(grid.cells) + x);
    };
    // Each count goes one slot late, so that the running sum turns counts into starts: 2, 0, 3
    // become 0, 2, 2, 5. The last entry is the total, which exceeds n when boxes span several
    // cells.
    for (size_t k = 0; k < n; ++k)
        forCells(m_triangleBoxes[static_cast<size_t>(node->m_indices[k])], [&](size_t c) { ++grid.cellStart[c + 1]; });
    for (size_t c = 0; c < cells; ++c) grid.cellStart[c + 1] += grid.cellStart[c];
    grid.positions.resize(grid.cellStart[cells]);
    // A moving write position per cell, leaving cellStart intact for the queries. As k rises, each
    // cell's positions end up ascending, which listLeaf relies on.
    std::vector<u32> fill(grid.cellStart.begin(), grid.cellStart.end() - 1);
    for (size_t k = 0; k < n; ++k)
        forCells(m_triangleBoxes[static_cast<size_t>(node->m_indices[k])],
                 [&](size_t c) { grid.positions[fill[c]++] = static_cast<u32>(k); });
    // An index rather than a pointer, since m_leafGrids may move its elements as it grows.
    node->m_grid = static_cast<s32>(m_leafGrids.size());
    m_leafGrids.push_back(std::move(grid));
    // One array serves all leaves, sized for the largest with a grid; listLeaf takes a fresh stamp
    // per gathering, so leaves do not disturb each other.
    if (m_seen.size() < n) m_seen.resize(n, 0);
}

// Chooses the cheapest way to the candidates: one cell's list, a gathering over a few cells, or
// the whole leaf. All three offer them in ascending leaf position, so a full output holds the same
// triangles whichever way was taken.
template <typename Keep>
bool QuadTreeTriangleSelector::listLeaf(const QuadTreeNode* node, const Keep& keep) {
    const s32* indices = node->m_indices.data();
    const size_t n = node->m_indices.size();
    // False stops the whole walk; a triangle that keep turns down returns true and the listing
    // goes on.
    auto visit = [&](size_t k) {
        if (isOutputFull()) return false;
        if (!keep(indices[k])) return true;
        return addIndexed(indices[k]);
    };
    const core::aabbox3df& q = QueryBox;
    const bool usable = node->m_grid >= 0 && !std::isnan(q.MinEdge.X) && !std::isnan(q.MaxEdge.X) &&
                        !std::isnan(q.MinEdge.Z) && !std::isnan(q.MaxEdge.Z);
    // Also the path of inner nodes, whose empty list returns true at once so that the walk goes on
    // to the children.
    if (!usable) {
        for (size_t k = 0; k < n; ++k)
            if (!visit(k)) return false;
        return true;
    }
    // A triangle the query keeps has a box that meets the query box, so it is listed in one of
    // the cells the query box meets.
    const LeafGrid& g = m_leafGrids[static_cast<size_t>(node->m_grid)];
    const s32 x0 = g.cellOf(q.MinEdge.X, g.originX), x1 = g.cellOf(q.MaxEdge.X, g.originX);
    const s32 z0 = g.cellOf(q.MinEdge.Z, g.originZ), z1 = g.cellOf(q.MaxEdge.Z, g.originZ);
    const size_t side = static_cast<size_t>(g.cells);
    // A single cell lists no triangle twice and is already in order, so it needs neither stamps
    // nor sorting.
    if (x0 == x1 && z0 == z1) {
        const size_t c = static_cast<size_t>(z0) * side + static_cast<size_t>(x0);
        for (u32 k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k)
            if (!visit(g.positions[k])) return false;
        return true;
    }
    // Beyond a quarter of the cells the plain scan is used. On an 8 by 8 grid, 4 by 4 cells are
    // still gathered (64 > 64 fails), while 4 by 5 are scanned (80 > 64).
    if (static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) * 4 > side * side) {
        for (size_t k = 0; k < n; ++k)
            if (!visit(k)) return false;
        return true;
    }
    // 0 is what m_seen starts with and means not yet seen, so it cannot serve as a stamp. When the
    // counter wraps, old stamps are wiped, as they could match new ones.
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0u);
        m_stamp = 1;
    }
    m_gathered.clear();
    for (s32 z = z0; z <= z1; ++z)
        for (s32 x = x0; x <= x1; ++x) {
            const size_t c = static_cast<size_t>(z) * side + static_cast<size_t>(x);
            for (u32 k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) {
                const u32 p = g.positions[k];
                // A triangle whose box spans several cells is listed in each of them; only its
                // first sighting counts.
                if (m_seen[p] == m_stamp) continue;
                m_seen[p] = m_stamp;
                m_gathered.push_back(p);
            }
        }
    // Cells are read row by row, which mixes the positions; sorting restores the leaf's order.
    std::sort(m_gathered.begin(), m_gathered.end());
    for (u32 p : m_gathered)
        if (!visit(p)) return false;
    return true;
}

QuadTreeTriangleSelector::~QuadTreeTriangleSelector() { delete m_root; }

// Splits a node until depth runs out, handing its indices down. recomputeBox is true only for the
// root; children keep the quadrant they were given, so their triangles may reach outside their
// box. The node's list must not be empty when the box is recomputed.
void QuadTreeTriangleSelector::build(QuadTreeNode* node, int depth, bool recomputeBox) {
    if (recomputeBox) {
        // Starts from a real corner, since growing the default box of -1 to 1 would keep the
        // origin inside it.
        node->m_box.reset(Triangles[static_cast<size_t>(node->m_indices[0])].pointA);
        for (s32 index : node->m_indices) {
            const core::triangle3df& t = Triangles[static_cast<size_t>(index)];
            node->m_box.addInternalPoint(t.pointA);
            node->m_box.addInternalPoint(t.pointB);
            node->m_box.addInternalPoint(t.pointC);
        }
    }
    if (depth < 1) return;
    const core::vector3df& lo = node->m_box.MinEdge;
    const core::vector3df& hi = node->m_box.MaxEdge;
    // A box shrunk to a point would give four equal quadrants, each with every triangle again.
    if (degenerate(lo.X, hi.X) && degenerate(lo.Y, hi.Y) && degenerate(lo.Z, hi.Z)) return;

    const core::vector3df c = node->m_box.getCenter();
    // For x and z from 0 to 10, child 1 covers x 0 to 5 and z 5 to 10. Neighbours share the centre
    // planes, leaving no gap between them.
    const core::aabbox3df quadrants[4] = {{lo.X, lo.Y, lo.Z, c.X, hi.Y, c.Z},
                                          {lo.X, lo.Y, c.Z, c.X, hi.Y, hi.Z},
                                          {c.X, lo.Y, lo.Z, hi.X, hi.Y, c.Z},
                                          {c.X, lo.Y, c.Z, hi.X, hi.Y, hi.Z}};
    for (s32 index : node->m_indices) {
        const core::aabbox3df box = Triangles[static_cast<size_t>(index)].getBoundingBox();
        for (int k = 0; k < 4; ++k) {
            if (!node->m_children[k]) {
                node->m_children[k] = new QuadTreeNode();
                node->m_children[k]->m_box = quadrants[k];
            }
            // A triangle whose box crosses a centre plane goes into more than one child, so
            // visitTriangles can hand it over more than once, and each time counts towards
            // arraySize.
            if (node->m_children[k]->m_box.intersectsWithBox(box)) node->m_children[k]->m_indices.push_back(index);
        }
    }
    for (QuadTreeNode*& child : node->m_children) {
        // Quadrants without triangles are removed, so the walks must expect null children.
        if (!child) continue;
        if (child->m_indices.empty()) {
            delete child;
            child = nullptr;
        } else {
            build(child, depth - 1, false);
        }
    }
    // The walks list a node's own indices before its children's; an inner node that kept its list
    // would yield its triangles again.
    core::array<s32>().swap(node->m_indices);
}

bool QuadTreeTriangleSelector::getQueryMatrix(core::matrix4& out) const {
    // False tells the caller that the query already is in the mesh's space and needs no
    // transformation.
    if (!m_node) return false;
    const core::matrix4& absolute = m_node->getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix()) return false;
    if (!m_placementInverted || absolute != m_invertedPlacement) {
        m_invertedPlacement = absolute;
        if (!absolute.getInverse(m_placementInverse)) m_placementInverse = absolute;
        m_placementInverted = true;
    }
    out = m_placementInverse;
    return true;
}

bool QuadTreeTriangleSelector::addIndexed(s32 index) {
    if (!m_sink) return addTriangle(Triangles[static_cast<size_t>(index)]);
    // addTriangle's count and transformation, the triangle handed over instead of written.
    if (isOutputFull()) return false;
    // A copy, because the transformation works in place and must not alter the stored mesh.
    core::triangle3df t = Triangles[static_cast<size_t>(index)];
    if (!QueryMatrix.getDefinitelyIdentityMatrix()) {
        QueryMatrix.transformVect(t.pointA);
        QueryMatrix.transformVect(t.pointB);
        QueryMatrix.transformVect(t.pointC);
    }
    // Counted before the call, so a triangle on which the sink stops is included in the total.
    ++OutCount;
    if (!m_sink(m_sinkContext, t)) return false;
    return !isOutputFull();
}

// A node that the box misses returns true: only this branch is skipped, and its siblings are still
// walked.
bool QuadTreeTriangleSelector::walkBox(const QuadTreeNode* node, bool touching) {
    if (!node->m_box.intersectsWithBox(QueryBox)) return true;
    if (touching) {
        if (!listLeaf(node, [this](s32 index) {
                return m_triangleBoxes[static_cast<size_t>(index)].intersectsWithBox(QueryBox);
            }))
            return false;
    } else {
        for (s32 index : node->m_indices) {
            if (isOutputFull()) return false;
            if (!addIndexed(index)) return false;
        }
    }
    for (const QuadTreeNode* child : node->m_children)
        if (child && !walkBox(child, touching)) return false;
    return true;
}

bool QuadTreeTriangleSelector::walkLine(const QuadTreeNode* node) {
    // Fresh for each node: 0 to 1 stands for the whole segment, which clipLine narrows to the part
    // inside the box.
    f32 tEnter = 0.f, tExit = 1.f;
    if (!node->m_box.intersectsWithBox(QueryBox) || !node->m_box.clipLine(QueryLine, tEnter, tExit)) return true;
    if (!listLeaf(node, [this](s32 index) { return !Triangles[static_cast<size_t>(index)].isTotalOutsideBox(QueryBox); }))
        return false;
    for (const QuadTreeNode* child : node->m_children)
        if (child && !walkLine(child)) return false;
    return true;
}

s32 QuadTreeTriangleSelector::boxQuery(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                       const core::aabbox3df& box, const core::matrix4* transform, bool touching) {
    beginQuery(triangles, arraySize, transform);
    QueryBox = box;
    core::matrix4 m;
    // The result is again an axis-aligned box, so under a rotation it grows and may let in extra
    // triangles.
    if (getQueryMatrix(m)) m.transformBoxEx(QueryBox);
    // The occupancy may reject only touching queries. The plain query returns whole leaves
    // untested, even where no triangle's box meets the query box, so a rejection would change its
    // result.
    if (m_root && (!touching || mayMeetTriangles(QueryBox))) walkBox(m_root, touching);
    outTriangleCount = OutCount;
    return OutCount;
}

void QuadTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::aabbox3df& box, const core::matrix4* transform) {
    boxQuery(triangles, arraySize, outTriangleCount, box, transform, false);
}

s32 QuadTreeTriangleSelector::getTrianglesTouchingBox(core::triangle3df* triangles, s32 arraySize,
                                                      s32& outTriangleCount, const core::aabbox3df& box,
                                                      const core::matrix4* transform) {
    return boxQuery(triangles, arraySize, outTriangleCount, box, transform, true);
}

s32 QuadTreeTriangleSelector::visitLine(s32 arraySize, const core::line3df& line, Sink sink, void* context) {
    // While the sink is set, addIndexed never writes to the array, which is why null can be passed
    // below. It must be cleared afterwards, or a later array query would send its triangles to a
    // context that is gone.
    m_sink = sink;
    m_sinkContext = context;
    s32 count = 0;
    getTriangles(nullptr, arraySize, count, line, nullptr);
    m_sink = nullptr;
    m_sinkContext = nullptr;
    return count;
}

void QuadTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::line3df& line, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    QueryLine = line;
    core::matrix4 m;
    if (getQueryMatrix(m)) {
        m.transformVect(QueryLine.start);
        m.transformVect(QueryLine.end);
    }
    // Built after the end points are transformed, so that it fits the segment closely in the
    // mesh's space.
    QueryBox.reset(QueryLine.start);
    QueryBox.addInternalPoint(QueryLine.end);
    // The walk keeps only triangles not wholly beyond a face of the segment's box.
    if (m_root && mayMeetTriangles(QueryBox)) walkLine(m_root);
    outTriangleCount = OutCount;
}
