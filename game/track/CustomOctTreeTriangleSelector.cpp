/*
 * Finds the triangles of a collision mesh that touch a box or are crossed by a segment, and copies
 * them into the caller's array. The constructor decodes the mesh buffers into one list, sorts it
 * into an octree and flattens that, in walk order, into a grid over x and z with precomputed
 * planes. Box queries walk the tree; segment queries use the grid and fall back to the walk where
 * it cannot answer, with results in the same order. Each query keeps its state in members, so
 * queries on one selector must not overlap.
 */
#include "track/CustomOctTreeTriangleSelector.h"

#include "scene/ISceneNode.h"
#include "vector2d.h"
#include "vector4d.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;

// The position in this table is the surface kind stored with each triangle ("mud" is 9), so the
// order must not change on its own.
const char* const kSurfaceNames[kSurfaceKindCount] = {
    "quorvex", "brick", "grass",     "sand", "snow", "ice",            "apron",   "gravel",
    "thicksnow", "mud", "wood", "air", "bahamas_tunnel", "", "killzone"};

// The match is exact, including letter case. Null and unknown names give 0, the same as the first
// entry.
uint32_t SurfaceKindOfName(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < kSurfaceKindCount; ++i)
        if (std::strcmp(name, kSurfaceNames[i]) == 0) return static_cast<uint32_t>(i);
    return 0;
}

namespace {

// Maps a position type to its component type and count. The general template has no body, so a
// type without a specialisation fails to compile.
template <typename V>
struct PositionLayout;
template <typename T>
struct PositionLayout<core::vector2d<T>> {
    using Component = T;
    static constexpr u32 Components = 2;
};
template <typename T>
struct PositionLayout<core::vector3d<T>> {
    using Component = T;
    static constexpr u32 Components = 3;
};
template <typename T>
struct PositionLayout<core::vector4d<T>> {
    using Component = T;
    static constexpr u32 Components = 4;
};

// Copied through memcpy because a component may lie at an unaligned address in the stream. The
// value is converted, not normalised: a byte of 200 becomes 200.0.
template <typename T>
f32 component(const u8* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<f32>(value);
}

// A width other than 4 is read as 16 bits; the constructor passes only 2 or 4.
u32 readIndex(const u8* p, u32 bytes) {
    if (bytes == 4) {
        u32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Elements of the stream that lie wholly inside its buffer.
u64 elementsInBuffer(const video::SVertexStream& stream, u32 elementSize) {
    if (!stream.Buffer) return 0;
    const u64 size = stream.Buffer->getSize();
    // The sum is made in 64 bits so that a large offset cannot wrap round and pass the test.
    if (static_cast<u64>(stream.Offset) + elementSize > size) return 0;
    const u64 stride = stream.Stride ? stream.Stride : elementSize;
    // The last element needs only its own bytes, not a whole stride. With size 100, offset 4,
    // stride 32 and elements of 12 bytes this gives 84 / 32 + 1 = 3, starting at 4, 36 and 68.
    return stride ? (size - stream.Offset - elementSize) / stride + 1 : ~u64(0);
}

} // namespace

// Appends one section for each three indices, or for each three consecutive vertices when indices
// is null. All sections of one call share the surface and navigation line. Corners are read as the
// template's position type, so the caller must pick the instance that matches the stream, as
// pickAux() does.
template <typename PositionType, typename ListType>
void CustomOctTreeTriangleSelector::createTrianglesAux(const void* indices, uint32_t indexBytes, uint32_t count,
                                                       const video::SVertexStream& positions, uint32_t vertexLimit,
                                                       ListType& out, uint32_t surfaceType, int32_t navLineIndex,
                                                       const video::SVertexStream* colours) {
    using T = typename PositionLayout<PositionType>::Component;
    constexpr u32 components = PositionLayout<PositionType>::Components;
    video::SMappedBuffer positionMap(positions.Buffer, video::EBMA_READ);
    // A position buffer that cannot be mapped adds no triangles; a colour buffer that cannot be
    // mapped only leaves the sections' colour at its default.
    if (!positionMap.Pointer) return;
    video::SMappedBuffer colourMap;
    if (colours && colours->Buffer) colourMap = video::SMappedBuffer(colours->Buffer, video::EBMA_READ);
    const u8* position = static_cast<const u8*>(positionMap.Pointer) + positions.Offset;
    const size_t positionStride = positions.Stride ? positions.Stride : sizeof(T) * components;
    const u8* colour = colourMap.Pointer ? static_cast<const u8*>(colourMap.Pointer) + colours->Offset : nullptr;
    const size_t colourStride = colour && colours->Stride ? colours->Stride : 4;
    const u8* index = static_cast<const u8*>(indices);
    // 1/256 with indices, 1/255 without
    const f32 scale = index ? 0.00390625f : 1.f / 255.f;

    auto corner = [&](u32 v) {
        const u8* p = position + v * positionStride;
        return core::vector3df(component<T>(p), component<T>(p + sizeof(T)),
                               components >= 3 ? component<T>(p + 2 * sizeof(T)) : 0.f);
    };
    // An incomplete last triple is dropped: a count of 8 reads triples at 0 and 3.
    for (u32 k = 0; k + 3 <= count; k += 3) {
        u32 v[3] = {k, k + 1, k + 2};
        if (index)
            for (u32 i = 0; i < 3; ++i) v[i] = readIndex(index + static_cast<size_t>(k + i) * indexBytes, indexBytes);
        // One corner outside the limit discards the whole triangle. This check is what keeps the
        // position and colour reads inside their buffers.
        if (v[0] >= vertexLimit || v[1] >= vertexLimit || v[2] >= vertexLimit) continue;
        TriangleSection section;
        // The corners are stored in reverse. The normal (C - A) x (B - A) used by buildCastGrid()
        // therefore points the same way as (v1 - v0) x (v2 - v0) in the mesh.
        section.triangle.set(corner(v[2]), corner(v[1]), corner(v[0]));
        section.surfaceType = surfaceType;
        section.navLineIndex = navLineIndex;
        if (colour) {
            for (u32 c = 0; c < 3; ++c) {
                // The triangle gets one flat colour, the mean of its corners. Three corners of 255
                // give 255 / 256, about 0.996, with indices and 1 without.
                const u32 sum = colour[v[0] * colourStride + c] + colour[v[1] * colourStride + c] +
                                colour[v[2] * colourStride + c];
                section.colour[c] = std::min(1.f, static_cast<f32>(sum) / 3.f * scale);
            }
        }
        out.push_back(section);
    }
}

namespace {

using Aux = void (*)(const void*, uint32_t, uint32_t, const video::SVertexStream&, uint32_t,
                     CustomOctTreeTriangleSelector::TriangleList&, uint32_t, int32_t, const video::SVertexStream*);

// Chooses the instance by component count; null for a count that no layout has.
template <typename T>
Aux pickForType(u32 components) {
    using List = CustomOctTreeTriangleSelector::TriangleList;
    switch (components) {
    case 2: return &CustomOctTreeTriangleSelector::createTrianglesAux<core::vector2d<T>, List>;
    case 3: return &CustomOctTreeTriangleSelector::createTrianglesAux<core::vector3d<T>, List>;
    case 4: return &CustomOctTreeTriangleSelector::createTrianglesAux<core::vector4d<T>, List>;
    default: return nullptr;
    }
}

// The instance of a position layout; null for a layout none reads.
Aux pickAux(u32 valueType, u32 components) {
    switch (valueType) {
    case video::EVAVT_BYTE: return pickForType<s8>(components);
    case video::EVAVT_UBYTE: return pickForType<u8>(components);
    case video::EVAVT_SHORT: return pickForType<s16>(components);
    case video::EVAVT_USHORT: return pickForType<u16>(components);
    case video::EVAVT_INT: return pickForType<s32>(components);
    case video::EVAVT_UINT: return pickForType<u32>(components);
    case video::EVAVT_FLOAT: return pickForType<f32>(components);
    default: return nullptr;
    }
}

// 0 stands for an unknown index type, and the constructor skips such a buffer.
u32 indexBytesOf(u16 indexType) {
    switch (indexType) {
    case video::EIT_16BIT: return 2;
    case video::EIT_32BIT: return 4;
    default: return 0;
    }
}

} // namespace

// A node owns its children, so deleting the root frees the whole tree.
OctTreeNode::~OctTreeNode() {
    for (OctTreeNode*& child : m_children) {
        delete child;
        child = nullptr;
    }
}

// Builds everything once: the mesh and the lookup are not kept, but the node is, since each query
// reads its current placement. The node must therefore outlive the selector's queries. A buffer
// that cannot be read is skipped and the others are still used.
CustomOctTreeTriangleSelector::CustomOctTreeTriangleSelector(const boost::intrusive_ptr<scene::IMesh>& mesh,
                                                             scene::ISceneNode* node, int minimalPolysPerNode,
                                                             const NavLineLookup& lookup)
    : m_node(node), m_minimalPolysPerNode(minimalPolysPerNode) {
    if (!mesh) return;
    const u32 bufferCount = mesh->getMeshBufferCount();
    u64 total = 0;
    for (u32 i = 0; i < bufferCount; ++i)
        if (const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(i))
            total += buffer->getPrimitiveStream().ElementCount / 3;
    // a hint only: a broken count must not reserve gigabytes
    m_triangles.reserve(static_cast<size_t>(std::min<u64>(total, u64(1) << 20)));

    int32_t navLine = 0;
    if (m_node && lookup) {
        if (const c8* text = m_node->getUserText()) navLine = std::max<int32_t>(0, lookup(text));
    }

    for (u32 i = 0; i < bufferCount; ++i) {
        const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(i);
        if (!buffer) continue;
        const video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
        const boost::intrusive_ptr<video::CVertexStreams>& streams = buffer->getVertexStreams();
        // Only plain triangle lists are taken; strips and fans would need other index arithmetic.
        if (primitives.PrimitiveType != video::EPT_TRIANGLES || !streams || streams->getStreamCount() == 0) continue;

        const boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(i);
        const uint32_t surface = material ? SurfaceKindOfName(material->getName().get()) : 0;

        // Stream 0 is taken to hold the positions.
        const video::SVertexStream& position = streams->getStreams()[0];
        const Aux aux = pickAux(position.ValueType, position.ComponentCount);
        if (!aux || !position.Buffer) continue;
        // The limit is the smallest of what the position buffer holds, the declared vertex count
        // and what the colour buffer holds, so one test per corner covers both streams. A declared
        // count of 0 sets no limit.
        u64 limit = elementsInBuffer(position, position.getElementSize());
        if (streams->getVertexCount() != 0) limit = std::min<u64>(limit, streams->getVertexCount());
        const u32 colourIndex = streams->findStream(video::EVA_COLOR0);
        const video::SVertexStream* colour = nullptr;
        if (colourIndex < streams->getStreamCount() && streams->getStreams()[colourIndex].Buffer) {
            colour = &streams->getStreams()[colourIndex];
            limit = std::min<u64>(limit, elementsInBuffer(*colour, 4));
        }
        const u32 vertexLimit = static_cast<u32>(std::min<u64>(limit, 0xFFFFFFFFu));

        u32 count = primitives.ElementCount;
        if (!primitives.IndexBuffer) {
            aux(nullptr, 0, count, position, vertexLimit, m_triangles, surface, navLine, colour);
            continue;
        }
        const u32 indexBytes = indexBytesOf(primitives.IndexType);
        if (indexBytes == 0) continue;
        const u32 size = primitives.IndexBuffer->getSize();
        // Checked before the subtraction below, which is unsigned and would wrap to a huge count.
        if (primitives.IndexOffset > size) continue;
        video::SMappedBuffer indexMap(primitives.IndexBuffer, video::EBMA_READ);
        if (!indexMap.Pointer) continue;
        // The count is cut to the indices really present: 100 bytes, offset 4 and 2-byte indices
        // leave at most 48.
        count = std::min(count, (size - primitives.IndexOffset) / indexBytes);
        aux(static_cast<const u8*>(indexMap.Pointer) + primitives.IndexOffset, indexBytes, count, position,
            vertexLimit, m_triangles, surface, navLine, colour);
    }

    // Without triangles there is neither tree nor grid; the queries test m_root before they use
    // either.
    if (m_triangles.empty()) return;
    m_root = new OctTreeNode();
    // The root starts with a copy of the list, and buildNode() then moves triangles down from node
    // to node. The tree has to be complete before buildCastGrid(), which takes its order and the
    // root's box from it.
    m_root->m_triangles = m_triangles;
    buildNode(m_root, 0);
    buildCastGrid();
}

CustomOctTreeTriangleSelector::~CustomOctTreeTriangleSelector() { delete m_root; }

// Fits the box to the node's triangles, then hands each octant the ones that lie wholly inside it;
// those that straddle a dividing plane stay in this node. The list must not be empty, because its
// first corner seeds the box. Both callers see to that.
void CustomOctTreeTriangleSelector::buildNode(OctTreeNode* node, int depth) {
    node->m_box.reset(node->m_triangles[0].triangle.pointA);
    for (const TriangleSection& t : node->m_triangles) {
        node->m_box.addInternalPoint(t.triangle.pointA);
        node->m_box.addInternalPoint(t.triangle.pointB);
        node->m_box.addInternalPoint(t.triangle.pointC);
    }
    const core::vector3df lo = node->m_box.MinEdge;
    const core::vector3df hi = node->m_box.MaxEdge;
    const bool empty = hi.X <= lo.X + 1e-6f && hi.X >= lo.X - 1e-6f && hi.Y <= lo.Y + 1e-6f && hi.Y >= lo.Y - 1e-6f &&
                       hi.Z <= lo.Z + 1e-6f && hi.Z >= lo.Z - 1e-6f;
    // A box shrunk to a point cannot be divided: all its triangles would fall into the first
    // octant again and again down to the depth limit.
    if (empty || static_cast<int32_t>(node->m_triangles.size()) <= m_minimalPolysPerNode || depth >= kMaxDepth) return;

    const core::vector3df c = node->m_box.getCenter();
    TriangleList keep;
    for (u32 k = 0; k < 8; ++k) {
        // The bits of k choose the octant's outer corner: 4 for x, 1 for y, 2 for z. So k = 5
        // takes high x, high y and low z.
        const core::vector3df corner((k & 4) ? hi.X : lo.X, (k & 1) ? hi.Y : lo.Y, (k & 2) ? hi.Z : lo.Z);
        core::aabbox3df region(c);
        region.addInternalPoint(corner);

        OctTreeNode* child = new OctTreeNode();
        keep.clear();
        for (const TriangleSection& t : node->m_triangles) {
            // A triangle lying exactly on a dividing plane fits more than one octant. It goes to
            // the first, because the swap below removes it from the list the later octants see.
            if (region.isPointInside(t.triangle.pointA) && region.isPointInside(t.triangle.pointB) &&
                region.isPointInside(t.triangle.pointC))
                child->m_triangles.push_back(t);
            else
                keep.push_back(t);
        }
        // The node keeps what this octant did not take, and the old list's storage is reused in
        // the next round.
        node->m_triangles.swap(keep);
        if (child->m_triangles.empty()) {
            delete child;
        } else {
            node->m_children[k] = child;
            buildNode(child, depth + 1);
        }
    }
}

// Writes a node's own triangles before those of its children, in child order, exactly as
// lineTraversal() visits them. A triangle's index in the grid is thus its rank in the walk, which
// the grid queries rely on for their order. The node pointers stay valid only while the tree is
// unchanged.
void CustomOctTreeTriangleSelector::flattenNode(const OctTreeNode* node, int32_t parent) {
    const int32_t index = static_cast<int32_t>(m_grid.nodes.size());
    m_grid.nodes.push_back(FlatNode{node, parent});
    for (const TriangleSection& t : node->m_triangles) {
        m_grid.triangles.push_back(t);
        m_grid.nodeOf.push_back(index);
    }
    for (const OctTreeNode* child : node->m_children)
        if (child) flattenNode(child, index);
}

namespace {

// The cell of a coordinate, held to the grid; monotonic in v, so boxes that meet share a cell.
int32_t gridCell(float v, float origin, float inverseCell, int32_t cells) {
    const float f = (v - origin) * inverseCell;
    // Written as a negation so that a value that is not a number also lands in cell 0.
    if (!(f >= 0.f)) return 0;
    // Compared as a float before the conversion, since converting an out-of-range float to an
    // integer is undefined. With origin 100, cells of 10 and 4 cells, 135 falls in cell 3, as does
    // 500, and 90 falls in cell 0.
    if (f >= static_cast<float>(cells)) return cells - 1;
    return std::min(static_cast<int32_t>(f), cells - 1);
}

} // namespace

int32_t CustomOctTreeTriangleSelector::cellOf(float v, float origin, int32_t cells) const {
    return gridCell(v, origin, m_grid.inverseCell, cells);
}

// Gives each crowded cell a second, finer grid, so that a short or vertical segment there tests
// fewer triangles. Cells that gain nothing keep -1 in fineOf and use their plain list.
void CustomOctTreeTriangleSelector::buildFineGrids() {
    CastGrid& g = m_grid;
    constexpr uint32_t kCrowded = 12;
    const size_t cells = static_cast<size_t>(g.cellsX) * static_cast<size_t>(g.cellsZ);
    g.fineOf.assign(cells, -1);
    std::vector<uint32_t> counts;
    for (size_t c = 0; c < cells; ++c) {
        const uint32_t begin = g.cellStart[c], end = g.cellStart[c + 1];
        const uint32_t count = end - begin;
        if (count <= kCrowded) continue;
        // Aims at about two triangles for each finer cell: 13 entries give 3 by 3, 50 give 5 by 5,
        // and 99 or more reach the limit of 8 by 8.
        const int32_t side = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(count / 2.0))), 2, 8);
        CastGrid::FineGrid fine;
        fine.originX = g.originX + static_cast<float>(c % static_cast<size_t>(g.cellsX)) / g.inverseCell;
        fine.originZ = g.originZ + static_cast<float>(c / static_cast<size_t>(g.cellsX)) / g.inverseCell;
        fine.inverseCell = g.inverseCell * static_cast<float>(side);
        fine.cells = side;
        fine.firstOffset = static_cast<uint32_t>(g.fineStart.size());
        // Counted first: a cell whose triangles all spread over its finer cells stays as it is.
        counts.assign(static_cast<size_t>(side) * side + 1, 0);
        // Visits the finer cells an entry's box covers. Parts of the box outside this coarse cell
        // are held to its edge cells, so every entry is listed at least once.
        auto forFine = [&](const CellEntry& e, auto&& visit) {
            const int32_t x0 = gridCell(e.minX, fine.originX, fine.inverseCell, side);
            const int32_t x1 = gridCell(e.maxX, fine.originX, fine.inverseCell, side);
            const int32_t z0 = gridCell(e.minZ, fine.originZ, fine.inverseCell, side);
            const int32_t z1 = gridCell(e.maxZ, fine.originZ, fine.inverseCell, side);
            for (int32_t z = z0; z <= z1; ++z)
                for (int32_t x = x0; x <= x1; ++x) visit(static_cast<size_t>(z) * side + x);
        };
        uint64_t listed = 0;
        for (uint32_t k = begin; k < end; ++k) forFine(g.entries[k], [&](size_t f) {
                ++counts[f + 1];
                ++listed;
            });
        // Given up when the finer lists would hold on average more than half of the entries each:
        // 16 entries at 3 by 3 stop above 72 listings out of 144. Nothing has been appended to the
        // shared arrays yet, so leaving here is harmless.
        if (listed * 2 > static_cast<uint64_t>(count) * static_cast<uint64_t>(side) * side) continue;
        // Running sums turn the counts into start offsets; the extra last element is the end of
        // the last cell.
        for (size_t f = 1; f < counts.size(); ++f) counts[f] += counts[f - 1];
        const uint32_t base = static_cast<uint32_t>(g.fineEntries.size());
        for (uint32_t v : counts) g.fineStart.push_back(base + v);
        g.fineEntries.resize(base + counts.back());
        // Write positions, one per finer cell. Entries are copied in the coarse list's order, so
        // each finer list stays in tree order too.
        std::vector<uint32_t> fill(counts.begin(), counts.end() - 1);
        for (uint32_t k = begin; k < end; ++k)
            forFine(g.entries[k], [&](size_t f) { g.fineEntries[base + fill[f]++] = g.entries[k]; });
        g.fineOf[c] = static_cast<int32_t>(g.fineGrids.size());
        g.fineGrids.push_back(fine);
    }
}

// Lays the flattened triangles out in cells over x and z. Height is left out of the cells, so a
// vertical segment falls into a single one; the y range is tested for each entry.
void CustomOctTreeTriangleSelector::buildCastGrid() {
    m_grid = CastGrid();
    flattenNode(m_root, -1);
    const size_t n = m_grid.triangles.size();
    for (const TriangleSection& s : m_grid.triangles)
        for (const core::vector3df* p : {&s.triangle.pointA, &s.triangle.pointB, &s.triangle.pointC})
            // Coordinates the cell arithmetic and the box test cannot order leave every query to
            // the walk.
            if (!std::isfinite(p->X) || !std::isfinite(p->Y) || !std::isfinite(p->Z)) {
                // The emptied grid has no cellStart, which is how gridLineQuery() knows to leave
                // the query to the walk.
                m_grid = CastGrid();
                return;
            }
    // The root's box is the tight box of every triangle.
    const float minX = m_root->m_box.MinEdge.X, maxX = m_root->m_box.MaxEdge.X;
    const float minZ = m_root->m_box.MinEdge.Z, maxZ = m_root->m_box.MaxEdge.Z;
    // The lower bound keeps the cell size above zero for a mesh without extent along x or z.
    const double width = std::max(1e-3, static_cast<double>(maxX) - minX);
    const double depth = std::max(1e-3, static_cast<double>(maxZ) - minZ);
    // About two triangles to a cell, coarser while large triangles would list too often.
    double cell = std::sqrt(width * depth * 2.0 / static_cast<double>(std::max<size_t>(n, 1)));
    constexpr int32_t kMaxCells = 4096;
    // Tries a cell size by counting listings before anything is stored. For 1000 triangles over
    // 10000 by 5000 units the first size is about 316, which gives 32 by 16 cells and a limit of 8
    // * 1000 + 512 = 8512 listings.
    for (;;) {
        m_grid.originX = minX;
        m_grid.originZ = minZ;
        m_grid.cellsX = static_cast<int32_t>(std::min<double>(kMaxCells, std::max(1.0, std::ceil(width / cell))));
        m_grid.cellsZ = static_cast<int32_t>(std::min<double>(kMaxCells, std::max(1.0, std::ceil(depth / cell))));
        m_grid.inverseCell = static_cast<float>(1.0 / cell);
        u64 entries = 0;
        for (const TriangleSection& s : m_grid.triangles) {
            const core::aabbox3df b = s.triangle.getBoundingBox();
            entries += static_cast<u64>(cellOf(b.MaxEdge.X, m_grid.originX, m_grid.cellsX) -
                                        cellOf(b.MinEdge.X, m_grid.originX, m_grid.cellsX) + 1) *
                       static_cast<u64>(cellOf(b.MaxEdge.Z, m_grid.originZ, m_grid.cellsZ) -
                                        cellOf(b.MinEdge.Z, m_grid.originZ, m_grid.cellsZ) + 1);
        }
        const u64 cells = static_cast<u64>(m_grid.cellsX) * static_cast<u64>(m_grid.cellsZ);
        // Growing by half each time ends at the latest with a single cell.
        if (entries <= 8 * static_cast<u64>(n) + cells || cells == 1) break;
        cell *= 1.5;
    }
    const size_t cells = static_cast<size_t>(m_grid.cellsX) * static_cast<size_t>(m_grid.cellsZ);
    // Counts go one place to the right, so the running sum leaves in cellStart[c] the start and in
    // cellStart[c + 1] the end of cell c's entries.
    m_grid.cellStart.assign(cells + 1, 0);
    auto forCells = [this](const core::aabbox3df& b, auto&& visit) {
        const int32_t x0 = cellOf(b.MinEdge.X, m_grid.originX, m_grid.cellsX);
        const int32_t x1 = cellOf(b.MaxEdge.X, m_grid.originX, m_grid.cellsX);
        const int32_t z0 = cellOf(b.MinEdge.Z, m_grid.originZ, m_grid.cellsZ);
        const int32_t z1 = cellOf(b.MaxEdge.Z, m_grid.originZ, m_grid.cellsZ);
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x) visit(static_cast<size_t>(z) * m_grid.cellsX + x);
    };
    for (const TriangleSection& s : m_grid.triangles)
        forCells(s.triangle.getBoundingBox(), [this](size_t c) { ++m_grid.cellStart[c + 1]; });
    for (size_t c = 0; c < cells; ++c) m_grid.cellStart[c + 1] += m_grid.cellStart[c];
    m_grid.entries.resize(m_grid.cellStart[cells]);
    // A separate copy serves as write positions because the start offsets themselves must survive.
    std::vector<uint32_t> fill(m_grid.cellStart.begin(), m_grid.cellStart.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const core::aabbox3df b = m_grid.triangles[i].triangle.getBoundingBox();
        // The entry carries the triangle's box, so testCellEntry() can reject it without loading
        // the triangle. Rising i keeps each cell's list in tree order.
        const CellEntry e{b.MinEdge.X, b.MaxEdge.X, b.MinEdge.Y, b.MaxEdge.Y,
                          b.MinEdge.Z, b.MaxEdge.Z, static_cast<uint32_t>(i)};
        forCells(b, [&](size_t c) { m_grid.entries[fill[c]++] = e; });
    }
    // 0 means not listed by any query yet; gridLineQuery() never uses 0 as its stamp.
    m_grid.listed.assign(n, 0);
    m_grid.planes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The expressions of the triangle's own plane and same-side tests.
        const core::triangle3df& t = m_grid.triangles[i].triangle;
        CastPlane& p = m_grid.planes[i];
        p.normal = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        p.normal.normalize();
        p.offset = t.pointA.dotProduct(p.normal);
        // The cross product of edge BC with the direction to corner A. A point whose own product
        // with BC does not point against it lies on A's side of that edge; the next two do the
        // same for B and C.
        p.sideA = (t.pointC - t.pointB).crossProduct(t.pointA - t.pointB);
        p.sideB = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        p.sideC = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    }
    // Comes last because it reads the finished cell offsets, entries and cell size.
    buildFineGrids();
}

// The same two tests with which lineTraversal() opens a node.
bool CustomOctTreeTriangleSelector::nodeTest(const OctTreeNode* node) const {
    f32 tEnter = 0.f, tExit = 1.f;
    return node->m_box.intersectsWithBox(m_queryBox) && node->m_box.clipLine(m_queryLine, tEnter, tExit);
}

// Climbs from the node to the root, whose parent is -1. A triangle found through the grid counts
// only if the walk would have reached its node, so rounding in the node tests cannot make the two
// ways differ.
bool CustomOctTreeTriangleSelector::nodePathPasses(int32_t node) const {
    for (; node >= 0; node = m_grid.nodes[static_cast<size_t>(node)].parent)
        if (!nodeTest(m_grid.nodes[static_cast<size_t>(node)].node)) return false;
    return true;
}

bool CustomOctTreeTriangleSelector::castHit(const TriangleSection& section, const CastPlane& plane,
                                            core::vector3df& hit) const {
    // triangle3d::getIntersectionWithLimitedLine step by step, with the triangle's parts given. The
    // caller has already rejected a triangle wholly beyond a face of the segment's box (a corner
    // that is not a number fails the same-side tests below).
    const core::triangle3df& t = section.triangle;
    const core::vector3df& start = m_queryLine.start;
    const core::vector3df& direction = m_queryLineDirection;
    const f32 t2 = plane.normal.dotProduct(direction);
    // A segment parallel to the plane has no crossing. A segment without length ends here too,
    // because its direction is zero.
    if (std::fabs(static_cast<f64>(t2)) <= 1e-6) return false;
    const f32 along = -(plane.normal.dotProduct(start) - plane.offset) / t2;
    const core::vector3df p = start + direction * along;
    // Negated comparisons also reject values that are not numbers, while a point exactly on an
    // edge passes.
    if (!((t.pointC - t.pointB).crossProduct(p - t.pointB).dotProduct(plane.sideA) >= 0.f) ||
        !((t.pointC - t.pointA).crossProduct(p - t.pointA).dotProduct(plane.sideB) >= 0.f) ||
        !((t.pointB - t.pointA).crossProduct(p - t.pointA).dotProduct(plane.sideC) >= 0.f))
        return false;
    // A point of the line lies between the ends only if it is nearer to both than the segment is
    // long. On a segment of 100, a point 30 past the end is 130 from the start and fails. The
    // comparison is strict, so the ends themselves do not count.
    if (!(p.getDistanceFromSQ(start) < m_queryLineLengthSQ) || !(p.getDistanceFromSQ(m_queryLine.end) < m_queryLineLengthSQ))
        return false;
    hit = p;
    return true;
}

// Returns false only to end the query because the output is full; a rejected entry returns true so
// that the search goes on.
bool CustomOctTreeTriangleSelector::testCellEntry(const CellEntry& e) {
    const core::aabbox3df& q = m_queryBox;
    // The triangle's box beyond a face of the segment's: the triangle test's own first rejection.
    if (e.maxX < q.MinEdge.X || e.minX > q.MaxEdge.X || e.maxZ < q.MinEdge.Z || e.minZ > q.MaxEdge.Z ||
        e.maxY < q.MinEdge.Y || e.minY > q.MaxEdge.Y)
        return true;
    const TriangleSection& t = m_grid.triangles[e.index];
    core::vector3df hit;
    if (!castHit(t, m_grid.planes[e.index], hit)) return true;
    // A vertical segment passes every node test on the path of a triangle whose box meets its box:
    // each node's box holds the triangle's box, so the boxes meet and the slabs clip to an interval.
    if (!m_verticalQuery && !nodePathPasses(m_grid.nodeOf[e.index])) return true;
    // A plane is kept only while every earlier result has one, so that slot k of both arrays means
    // the same triangle. The planes are in the mesh's own space and fit the output only when
    // nothing is transformed.
    if (m_outputPlaneCount == m_outputCount && m_outputPlaneCount < kKeptPlanes &&
        m_outputMatrix.getDefinitelyIdentityMatrix())
        m_outputPlanes[m_outputPlaneCount++] = &m_grid.planes[e.index];
    return addTriangle(t);
}

// Intersects a line with result k of the last query. It reads the triangle from the array the
// caller gave to that query, which must still exist unchanged.
bool CustomOctTreeTriangleSelector::getLimitedLineHit(int32_t k, const core::line3df& line,
                                                      core::vector3df& hit) const {
    if (k < 0 || k >= m_outputCount) return false;
    const core::triangle3df& t = m_output[k].triangle;
    // Results of the walk, transformed results and those beyond the kept planes take the
    // triangle's general test.
    if (k >= m_outputPlaneCount) return t.getIntersectionWithLimitedLine(line, hit);
    // getIntersectionOfPlaneWithLine, isPointInside and the end tests with the plane's parts given.
    const CastPlane& plane = *m_outputPlanes[k];
    // The vector is not normalised here, so along is a fraction of the line: 0 at its start and 1
    // at its end.
    const core::vector3df vect = line.end - line.start;
    const f32 t2 = plane.normal.dotProduct(vect);
    if (std::fabs(static_cast<f64>(t2)) <= 1e-6) return false;
    const f32 along = -(plane.normal.dotProduct(line.start) - plane.offset) / t2;
    const core::vector3df p = line.start + vect * along;
    if (!((t.pointC - t.pointB).crossProduct(p - t.pointB).dotProduct(plane.sideA) >= 0.f) ||
        !((t.pointC - t.pointA).crossProduct(p - t.pointA).dotProduct(plane.sideB) >= 0.f) ||
        !((t.pointB - t.pointA).crossProduct(p - t.pointA).dotProduct(plane.sideC) >= 0.f))
        return false;
    const f32 lengthSQ = vect.getLengthSQ();
    // Unlike castHit(), this test accepts a hit exactly on either end.
    if (!(p.getDistanceFromSQ(line.start) <= lengthSQ) || !(p.getDistanceFromSQ(line.end) <= lengthSQ)) return false;
    hit = p;
    return true;
}

// Returns whether the grid could answer, not whether anything was hit. On false nothing has been
// written, and the caller starts the walk from an empty result.
bool CustomOctTreeTriangleSelector::gridLineQuery() {
    CastGrid& g = m_grid;
    if (g.cellStart.empty()) return false;
    const core::aabbox3df& q = m_queryBox;
    if (std::isnan(q.MinEdge.X) || std::isnan(q.MaxEdge.X) || std::isnan(q.MinEdge.Z) || std::isnan(q.MaxEdge.Z))
        return false;
    const int32_t x0 = cellOf(q.MinEdge.X, g.originX, g.cellsX), x1 = cellOf(q.MaxEdge.X, g.originX, g.cellsX);
    const int32_t z0 = cellOf(q.MinEdge.Z, g.originZ, g.cellsZ), z1 = cellOf(q.MaxEdge.Z, g.originZ, g.cellsZ);
    constexpr int32_t kMaxQueryCells = 64;
    // A long diagonal segment would gather too many cells: 9 by 8 makes 72 and goes to the walk, 9
    // by 7 makes 63 and stays.
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxQueryCells) return false;

    if (x0 == x1 && z0 == z1) {
        // One cell: its list is already in tree order, and so is each list of its finer grid.
        const size_t c = static_cast<size_t>(z0) * g.cellsX + x0;
        const CellEntry* e = g.entries.data() + g.cellStart[c];
        const CellEntry* end = g.entries.data() + g.cellStart[c + 1];
        // The finer grid helps only if the segment's box falls in one of its cells; otherwise the
        // coarse list, which holds the same triangles, is used.
        if (g.fineOf[c] >= 0) {
            const CastGrid::FineGrid& fine = g.fineGrids[static_cast<size_t>(g.fineOf[c])];
            const int32_t fx = gridCell(q.MinEdge.X, fine.originX, fine.inverseCell, fine.cells);
            const int32_t fz = gridCell(q.MinEdge.Z, fine.originZ, fine.inverseCell, fine.cells);
            if (fx == gridCell(q.MaxEdge.X, fine.originX, fine.inverseCell, fine.cells) &&
                fz == gridCell(q.MaxEdge.Z, fine.originZ, fine.inverseCell, fine.cells)) {
                const size_t f = fine.firstOffset + static_cast<size_t>(fz) * fine.cells + fx;
                e = g.fineEntries.data() + g.fineStart[f];
                end = g.fineEntries.data() + g.fineStart[f + 1];
            }
        }
        for (; e != end; ++e)
            if (!testCellEntry(*e)) break;
        return true;
    }
    // A new stamp marks all triangles as unlisted without clearing the array. When the counter
    // wraps to 0, old stamps could match again, so the array is cleared and counting restarts at
    // 1.
    if (++g.stamp == 0) {
        std::fill(g.listed.begin(), g.listed.end(), 0u);
        g.stamp = 1;
    }
    g.gathered.clear();
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            const size_t c = static_cast<size_t>(z) * g.cellsX + x;
            for (uint32_t k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) {
                const CellEntry& e = g.entries[k];
                // A triangle spanning several cells is listed in each of them and must be taken
                // once only.
                if (g.listed[e.index] == g.stamp) continue;
                g.listed[e.index] = g.stamp;
                g.gathered.push_back(&e);
            }
        }
    // Sorting by index restores the walk's order, so a small output array receives the same first
    // triangles either way.
    std::sort(g.gathered.begin(), g.gathered.end(),
              [](const CellEntry* a, const CellEntry* b) { return a->index < b->index; });
    for (const CellEntry* e : g.gathered)
        if (!testCellEntry(*e)) break;
    return true;
}

// The matrix that carries a query into the mesh's own space, or null when the query needs no
// change. The inverse is cached and worked out again only after the node has moved.
const core::matrix4* CustomOctTreeTriangleSelector::getQuerySpaceMatrix() const {
    if (!m_node) return nullptr;
    const core::matrix4& absolute = m_node->getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix()) return nullptr;
    if (!m_placementInverted || absolute != m_invertedPlacement) {
        m_invertedPlacement = absolute;
        m_placementInvertible = absolute.getInverse(m_placementInverse);
        m_placementInverted = true;
    }
    // a singular placement leaves the query as given
    return m_placementInvertible ? &m_placementInverse : nullptr;
}

// Resets the output and prepares the matrix applied to each result: the caller's transform, the
// node's placement, or both combined. It must run before any addTriangle().
void CustomOctTreeTriangleSelector::beginQuery(TriangleSection* triangles, int32_t arraySize,
                                               const core::matrix4* transform) {
    m_output = triangles;
    m_outputCapacity = arraySize;
    m_outputCount = 0;
    m_outputPlaneCount = 0;
    if (transform)
        m_outputMatrix = *transform;
    else if (!m_outputMatrix.getDefinitelyIdentityMatrix())
        m_outputMatrix.makeIdentity();
    if (!m_node) return;
    const core::matrix4& absolute = m_node->getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix()) return;
    if (m_outputMatrix.getDefinitelyIdentityMatrix()) {
        m_outputMatrix = absolute;
    } else {
        // The copy keeps the first factor intact while m_outputMatrix receives the product.
        const core::matrix4 given(m_outputMatrix);
        m_outputMatrix.setbyproduct_nocheck(given, absolute);
    }
}

// Stores one result and tells whether there is room for another. With a capacity of 3 the third
// triangle is stored and the answer is already false, which ends the search without a further
// test.
bool CustomOctTreeTriangleSelector::addTriangle(const TriangleSection& triangle) {
    if (m_outputCount >= m_outputCapacity) return false;
    TriangleSection& out = m_output[m_outputCount];
    out = triangle;
    if (!m_outputMatrix.getDefinitelyIdentityMatrix()) {
        m_outputMatrix.transformVect(out.triangle.pointA);
        m_outputMatrix.transformVect(out.triangle.pointB);
        m_outputMatrix.transformVect(out.triangle.pointC);
    }
    ++m_outputCount;
    return m_outputCount < m_outputCapacity;
}

void CustomOctTreeTriangleSelector::getTriangles(TriangleSection* triangles, int32_t arraySize,
                                                 int32_t& outTriangleCount, const core::aabbox3df& box,
                                                 const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    m_queryBox = box;
    if (const core::matrix4* m = getQuerySpaceMatrix()) {
        // only the two corners are carried over
        core::vector3df a = box.MinEdge;
        core::vector3df b = box.MaxEdge;
        m->transformVect(a);
        m->transformVect(b);
        // The transform can exchange the corners, as a half turn about y does in x and z, so
        // minimum and maximum are sorted again.
        m_queryBox.MinEdge.set(std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z));
        m_queryBox.MaxEdge.set(std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z));
    }
    // A capacity of zero or less skips the search and reports 0 triangles.
    if (m_root && m_outputCapacity > 0) boxTraversal(m_root);
    outTriangleCount = m_outputCount;
}

void CustomOctTreeTriangleSelector::getTriangles(TriangleSection* triangles, int32_t arraySize,
                                                 int32_t& outTriangleCount, const core::line3df& line,
                                                 const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    m_queryLine = line;
    if (const core::matrix4* m = getQuerySpaceMatrix()) {
        m->transformVect(m_queryLine.start);
        m->transformVect(m_queryLine.end);
    }
    // The box is built from the transformed ends, since the grid and the tree both work in the
    // mesh's space.
    m_queryBox.reset(m_queryLine.start);
    m_queryBox.addInternalPoint(m_queryLine.end);
    // Every triangle lies in the root's box (the walk's first test): a segment whose box misses it
    // meets none.
    if (m_root && m_outputCapacity > 0 && m_root->m_box.intersectsWithBox(m_queryBox)) {
        // Length, direction and the vertical flag are set before either search, because castHit(),
        // testCellEntry() and lineTraversal() read them.
        m_queryLineLengthSQ = m_queryLine.getLengthSQ();
        const f32 length = m_queryLine.getLength();
        m_queryLineDirection.set(0.f, 0.f, 0.f);
        if (length != 0.f) m_queryLineDirection = m_queryLine.getVector() / length;
        const core::vector3df& a = m_queryLine.start;
        const core::vector3df& b = m_queryLine.end;
        // Exact equality is intended: testCellEntry() skips the node tests only for a truly
        // vertical segment. The end's x and z need no finiteness test, as they equal the start's.
        m_verticalQuery = a.X == b.X && a.Z == b.Z && std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(a.Z) &&
                          std::isfinite(b.Y);
        if (!gridLineQuery()) lineTraversal(m_root);
    }
    outTriangleCount = m_outputCount;
}

// Returns false only when the output is full, which unwinds the whole recursion; a node that is
// missed returns true so that its siblings are still visited.
bool CustomOctTreeTriangleSelector::boxTraversal(const OctTreeNode* node) {
    if (!node->m_box.intersectsWithBox(m_queryBox)) return true;
    for (const TriangleSection& t : node->m_triangles) {
        if (t.triangle.isTotalOutsideBox(m_queryBox)) continue;
        if (!addTriangle(t)) return false;
    }
    for (const OctTreeNode* child : node->m_children)
        if (child && !boxTraversal(child)) return false;
    return true;
}

// Tests the node's own triangles before its children, the order flattenNode() reproduces. Changing
// one without the other would make the results depend on which search answered.
bool CustomOctTreeTriangleSelector::lineTraversal(const OctTreeNode* node) {
    f32 tEnter = 0.f, tExit = 1.f;
    if (!node->m_box.intersectsWithBox(m_queryBox) || !node->m_box.clipLine(m_queryLine, tEnter, tExit)) return true;
    core::vector3df hit;
    for (const TriangleSection& t : node->m_triangles) {
        if (!t.triangle.getIntersectionWithLimitedLine(m_queryLine, m_queryLineLengthSQ, m_queryLineDirection,
                                                       m_queryBox, hit))
            continue;
        if (!addTriangle(t)) return false;
    }
    for (const OctTreeNode* child : node->m_children)
        if (child && !lineTraversal(child)) return false;
    return true;
}
