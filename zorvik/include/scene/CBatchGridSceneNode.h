// A batch scene node whose segments are also sorted into a regular grid of cells over the
// ground plane of the mesh's box. Each frame it picks the cells the camera can see, walking the
// grid row by row, and collects the visible segments from those cells only, so that culling cost
// follows the visible part of a large track rather than its whole segment count.
#pragma once

#include "scene/CBatchSceneNode.h"

namespace zorvik::scene {

template <class TNode, class TMesh>
class CBatchGridSceneNodeTmpl : public TNode {
public:
    using SSegment = typename TMesh::SSegment;
    using SCell = core::array<SSegment*>;

    // Up axis 0 = X, 1 = Y, 2 = Z; 3 = none yet (the cells wait for it). Frustum-box culling.
    CBatchGridSceneNodeTmpl(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id, const boost::intrusive_ptr<TMesh>& mesh);
    ~CBatchGridSceneNodeTmpl() override;

    // The batch node's attributes, then "UpAxis", "GridWidth", "GridHeight".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    // Grid culling and registration; always true.
    bool onRegisterSceneNode() override;
    u32 getType() const override { return ESNT_BATCH_GRID; }
    // The batch node's caches, then the grid origin and extent, then the cells.
    void rebuildCaches() override;
    // Enters every segment into the cells its box overlaps (nothing while the mesh has no batches).
    // A box flat on a cell border, or on the grid's far edge, goes into the one cell it touches;
    // a box wholly outside the grid goes into none.
    void rebuildCellRecords();

    u32 getGridWidth() const { return GridWidth; }
    u32 getGridHeight() const { return GridHeight; }
    s32 getUpAxis() const { return UpAxis; }
    s32 getFirstAxis() const { return m_firstAxis; }
    s32 getSecondAxis() const { return m_secondAxis; }
    const f32* getGridOrigin() const { return m_origin; }
    const f32* getGridExtent() const { return m_extent; }
    bool hasCells() const { return !m_cells.empty(); }
    // Cell (u, v); null before the cells exist or outside the grid.
    const SCell* getCell(u32 u, u32 v) const;
    // Cells collected (wholly or segment by segment) by the last registration.
    u32 getCollectedCellCount() const { return m_collectedCells; }

    // Largest accepted cell count (GridWidth x GridHeight).
    static constexpr u64 MaxCellCount = u64(1) << 22;

protected:
    // Horizontal axes for the up axis: 2 gives X then Y, 1 X then Z, 0 Y then Z.
    void setHorizontalAxes();
    void freeCells() { m_cells.clear(); }
    // The extent along a horizontal axis, 1 when it is not positive and finite.
    f64 usableExtent(u32 axis) const;
    // Coordinate of a world value along a horizontal axis (0 first, 1 second) in cell units.
    f64 toCell(f32 value, u32 axis) const;
    // The cells [uStart, uEnd) x [vStart, vEnd) a box overlaps, clamped to the grid (floor of the
    // minimum, ceiling of the maximum, in cell units).
    void cellRange(const core::aabbox3df& box, u32& uStart, u32& uEnd, u32& vStart, u32& vEnd) const;
    void collectCell(u32 cell, bool test, s32 mode, const SViewFrustum* frustum, u32 tick);
    // Collects the segments of the cells [uStart, uEnd) x [vStart, vEnd) that pass the culling
    // mode against the frustum: 0, 1 and 4 take every cell of the range whole; 2 walks the range
    // with the frustum's planes in cell units and tests the segments of cells it crosses against
    // all six planes, 8 against the left, right and far planes only; other modes collect nothing.
    void collectCells(const SViewFrustum& frustum, u32 uStart, u32 uEnd, u32 vStart, u32 vEnd, s32 mode, u32 tick);

    u32 GridWidth;
    u32 GridHeight;
    s32 UpAxis = 3;
    s32 m_firstAxis = 0;
    s32 m_secondAxis = 2;
    f32 m_origin[2] = {0.f, 0.f};
    f32 m_extent[2] = {0.f, 0.f};
    // Entry u * GridHeight + v.
    core::array<SCell> m_cells;
    u32 m_collectedCells = 0;
};

extern template class CBatchGridSceneNodeTmpl<CBatchSceneNode, CBatchMesh>;

using CBatchGridSceneNode = CBatchGridSceneNodeTmpl<CBatchSceneNode, CBatchMesh>;

} // namespace zorvik::scene
