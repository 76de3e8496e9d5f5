/*
 * Divides the horizontal area of a batch mesh into a grid and lists in each cell the segments
 * whose boxes reach it, so that culling can work on cells before single segments. Rebuilding the
 * caches takes the grid's origin and extent from the bounding box and then refills the cells. On
 * registration the camera's frustum box selects a range of cells, the culling mode decides which
 * of them are taken, and their segments are collected and handed to the scene manager. A segment
 * can sit in several cells, so one tick value is passed through the whole pass to take it once.
 */
#include "scene/CBatchGridSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SViewFrustum.h"

#include <algorithm>
#include <cmath>

namespace zorvik::scene {

namespace {

f32& component(core::vector3df& v, s32 axis) { return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z); }

f32 component(const core::vector3df& v, s32 axis) { return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z); }

// A cell range [start, end) from cell coordinates, each bound clamped to 0 and cells (NaN gives 0).
void clampedRange(f64 low, f64 high, u32 cells, u32& start, u32& end) {
    const f64 limit = cells;
    // Rounds outward so that partly covered cells count: low 1.2 and high 3.5 in a grid of 8 give
    // [1, 4).
    f64 a = std::floor(low);
    f64 b = std::ceil(high);
    // Written as a negation because any comparison with NaN is false. The clamping must come
    // before the casts, since converting an out-of-range float to u32 is undefined.
    if (!(a >= 0.0)) a = 0.0;
    if (a > limit) a = limit;
    if (!(b >= 0.0)) b = 0.0;
    if (b > limit) b = limit;
    start = static_cast<u32>(a);
    end = static_cast<u32>(b);
}

// Whether the cell-unit range [low, high] meets the grid's [0, cells].
bool touchesGrid(f64 low, f64 high, u32 cells) { return low <= static_cast<f64>(cells) && high >= 0.0 && low <= high; }

// An empty range becomes the one cell at its start (the last cell when it starts past the grid).
void widenToOneCell(u32& start, u32& end, u32 cells) {
    if (end > start) return;
    // With 8 cells, the empty range [8, 8) becomes [7, 8), and [3, 3) becomes [3, 4). The grid
    // needs at least one cell, or end - 1 would wrap.
    end = std::min(start + 1, cells);
    start = end - 1;
}

} // namespace

template <class TNode, class TMesh>
CBatchGridSceneNodeTmpl<TNode, TMesh>::CBatchGridSceneNodeTmpl(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                                                               const boost::intrusive_ptr<TMesh>& mesh)
    : TNode(id, mesh), GridWidth(gridWidth), GridHeight(gridHeight) {
    // A value of 3 skips the axis setup and leaves the cells unbuilt until a later rebuild.
    if (upAxis != 3) {
        UpAxis = upAxis;
        setHorizontalAxes();
        rebuildCellRecords();
    }
    this->setAutomaticCulling(EAC_FRUSTUM_BOX);
}

template <class TNode, class TMesh>
CBatchGridSceneNodeTmpl<TNode, TMesh>::~CBatchGridSceneNodeTmpl() {
    freeCells();
}

// Picks the two axes the grid lies on, lower one first: up axis 1 gives X and Z. Other values
// leave the current pair as it is. The pair must stay distinct, because collectCells derives the
// up axis from it.
template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::setHorizontalAxes() {
    switch (UpAxis) {
    case 2:
        m_firstAxis = 0;
        m_secondAxis = 1;
        break;
    case 1:
        m_firstAxis = 0;
        m_secondAxis = 2;
        break;
    case 0:
        m_firstAxis = 1;
        m_secondAxis = 2;
        break;
    default: break;
    }
}

// ---- attributes ----

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::serializeAttributes(io::IAttributes* out,
                                                                const io::SAttributeOptions* options) const {
    if (!out) return;
    TNode::serializeAttributes(out, options);
    out->addInt("UpAxis", UpAxis, false);
    out->addInt("GridWidth", static_cast<s32>(GridWidth), false);
    out->addInt("GridHeight", static_cast<s32>(GridHeight), false);
}

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::deserializeAttributes(io::IAttributes* in,
                                                                  const io::SAttributeOptions* options) {
    if (!in) return;
    TNode::deserializeAttributes(in, options);
    const s32 upAxis = in->getInt("UpAxis");
    // Cells are filed by the horizontal axes, so a new up axis makes the existing lists useless.
    if (upAxis != UpAxis) {
        UpAxis = upAxis;
        setHorizontalAxes();
        rebuildCellRecords();
    }
    const s32 width = in->getInt("GridWidth");
    const s32 height = in->getInt("GridHeight");
    if (static_cast<u32>(width) == GridWidth && static_cast<u32>(height) == GridHeight) return;
    // The sign test must come first, as a negative value would turn into a huge u64. The product
    // is formed in 64 bits so that it cannot wrap below the limit. A refused size keeps the grid
    // as it was.
    if (width < 0 || height < 0 || u64(width) * u64(height) > MaxCellCount) {
        os::Log::writef(2, "Batch grid size %d x %d refused", width, height);
        return;
    }
    GridWidth = static_cast<u32>(width);
    GridHeight = static_cast<u32>(height);
    // A cell's index is u * GridHeight + v, so old lists mean nothing under new dimensions.
    freeCells();
    rebuildCellRecords();
}

// ---- cells ----

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::rebuildCaches() {
    // Origin and extent must be set before the cells are filled, because toCell measures from
    // them.
    TNode::rebuildCaches();
    const core::aabbox3df& box = this->getBoundingBox();
    const s32 axes[2] = {m_firstAxis, m_secondAxis};
    for (u32 i = 0; i < 2; ++i) {
        m_origin[i] = component(box.MinEdge, axes[i]);
        m_extent[i] = component(box.MaxEdge, axes[i]) - component(box.MinEdge, axes[i]);
    }
    rebuildCellRecords();
}

template <class TNode, class TMesh>
f64 CBatchGridSceneNodeTmpl<TNode, TMesh>::usableExtent(u32 axis) const {
    // A flat (or broken) extent spans the grid over one unit instead of dividing by zero.
    return (m_extent[axis] > 0.f && std::isfinite(m_extent[axis])) ? m_extent[axis] : 1.0;
}

// Converts a coordinate to cell units, unclamped: with origin 10, extent 100 and 20 cells, 35
// becomes (35 - 10) * 20 / 100 = 5, the start of cell 5.
template <class TNode, class TMesh>
f64 CBatchGridSceneNodeTmpl<TNode, TMesh>::toCell(f32 value, u32 axis) const {
    const f64 cells = axis == 0 ? GridWidth : GridHeight;
    return (static_cast<f64>(value) - m_origin[axis]) * cells / usableExtent(axis);
}

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::cellRange(const core::aabbox3df& box, u32& uStart, u32& uEnd,
                                                      u32& vStart, u32& vEnd) const {
    clampedRange(toCell(component(box.MinEdge, m_firstAxis), 0), toCell(component(box.MaxEdge, m_firstAxis), 0),
                 GridWidth, uStart, uEnd);
    clampedRange(toCell(component(box.MinEdge, m_secondAxis), 1), toCell(component(box.MaxEdge, m_secondAxis), 1),
                 GridHeight, vStart, vEnd);
}

// Refills the cell lists from the segment boxes. A mesh without batches leaves them untouched,
// while an empty or too large grid drops them, which makes getCell return null and registration
// stop early.
template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::rebuildCellRecords() {
    TMesh* mesh = static_cast<TMesh*>(this->getBatchMesh());
    if (mesh->getBatchCount() == 0) return;
    const u64 cellCount = u64(GridWidth) * GridHeight;
    if (cellCount == 0 || cellCount > MaxCellCount) {
        freeCells();
        return;
    }
    // With an unchanged cell count the cells are emptied in place instead of being built again.
    if (m_cells.size() != cellCount) {
        m_cells.clear();
        m_cells.resize(static_cast<std::size_t>(cellCount));
    } else {
        for (SCell& cell : m_cells) cell.clear();
    }
    this->getBoundingBox();

    const u32 segments = mesh->getSegmentCount();
    for (u32 id = 0; id < segments; ++id) {
        SSegment* segment = mesh->getSegment(id);
        // A segment without a box cannot be placed, so no cell lists it and cell collection never
        // reaches it.
        if (!segment->Table || !segment->Box) continue;
        // A box beyond the grid on either axis (or not a number) lies in no cell.
        if (!touchesGrid(toCell(component(segment->Box->MinEdge, m_firstAxis), 0),
                         toCell(component(segment->Box->MaxEdge, m_firstAxis), 0), GridWidth) ||
            !touchesGrid(toCell(component(segment->Box->MinEdge, m_secondAxis), 1),
                         toCell(component(segment->Box->MaxEdge, m_secondAxis), 1), GridHeight))
            continue;
        u32 uStart, uEnd, vStart, vEnd;
        cellRange(*segment->Box, uStart, uEnd, vStart, vEnd);
        // A box flat on a cell border, or on the far edge of the grid, still lies in one cell.
        widenToOneCell(uStart, uEnd, GridWidth);
        widenToOneCell(vStart, vEnd, GridHeight);
        // The segment goes into every cell its box overlaps. A box covering 1.2 to 3.5 along u and
        // 0 to 1 along v is listed in cells (1, 0), (2, 0) and (3, 0).
        for (u32 u = uStart; u < uEnd; ++u)
            for (u32 v = vStart; v < vEnd; ++v) m_cells[std::size_t(u) * GridHeight + v].push_back(segment);
    }
}

// Returns null for coordinates outside the grid or when no cells exist. The pointer is only good
// until the cells are next rebuilt or freed.
template <class TNode, class TMesh>
const typename CBatchGridSceneNodeTmpl<TNode, TMesh>::SCell* CBatchGridSceneNodeTmpl<TNode, TMesh>::getCell(u32 u,
                                                                                                        u32 v) const {
    if (m_cells.empty() || u >= GridWidth || v >= GridHeight) return nullptr;
    return &m_cells[std::size_t(u) * GridHeight + v];
}

// ---- registration ----

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::collectCell(u32 cell, bool test, s32 mode, const SViewFrustum* frustum,
                                                        u32 tick) {
    // Counts visited cells, including those that yield no segment. onRegisterSceneNode resets it
    // for each pass.
    ++m_collectedCells;
    for (SSegment* segment : m_cells[cell]) {
        // A segment already stamped with this tick was taken through another cell and must not be
        // collected twice.
        if (segment->TakenStamp == tick || !this->isSegmentEnabled(segment)) continue;
        if (test && !TNode::passesCulling(segment->Box, mode, frustum)) continue;
        this->collectSegment(segment, tick);
    }
}

template <class TNode, class TMesh>
void CBatchGridSceneNodeTmpl<TNode, TMesh>::collectCells(const SViewFrustum& frustum, u32 uStart, u32 uEnd,
                                                         u32 vStart, u32 vEnd, s32 mode, u32 tick) {
    switch (mode) {
    case EAC_OFF:
    case EAC_BOX:
    case EAC_FRUSTUM_BOX_3:
        // These modes take every cell in the range and skip the box test for single segments.
        for (u32 u = uStart; u < uEnd; ++u)
            for (u32 v = vStart; v < vEnd; ++v) collectCell(u * GridHeight + v, false, mode, &frustum, tick);
        break;
    case EAC_FRUSTUM_BOX:
    case EAC_BOX_THREE_PLANES: {
        // The planes in cell coordinates: cell (u, v) spans [u, u + 1] x [v, v + 1].
        SViewFrustum cells = frustum;
        const f64 extent0 = usableExtent(0);
        const f64 extent1 = usableExtent(1);
        for (core::plane3df& plane : cells.Planes) {
            f32& n0 = component(plane.Normal, m_firstAxis);
            f32& n1 = component(plane.Normal, m_secondAxis);
            // With x = origin + c * extent / cells, n * x + D becomes (n * extent / cells) * c +
            // (D + n * origin), so D must be moved before the normal is scaled. For n = 1, D =
            // -35, origin 10, extent 100 and 20 cells, D becomes -25 and n becomes 5, which is
            // zero at c = 5, where x is 35.
            plane.D += n0 * m_origin[0] + n1 * m_origin[1];
            n0 = static_cast<f32>(n0 * extent0 / GridWidth);
            n1 = static_cast<f32>(n1 * extent1 / GridHeight);
        }
        // The axis numbers 0, 1 and 2 add up to 3, so horizontal axes 0 and 2 leave 1.
        const s32 upAxis = 3 - m_firstAxis - m_secondAxis;
        const core::aabbox3df& meshBox = this->getBoundingBox();
        core::aabbox3df box;
        // The planes are not scaled along the up axis, so the mesh's own height range is used
        // directly.
        component(box.MinEdge, upAxis) = component(meshBox.MinEdge, upAxis);
        component(box.MaxEdge, upAxis) = component(meshBox.MaxEdge, upAxis);
        for (u32 u = uStart; u < uEnd; ++u) {
            component(box.MinEdge, m_firstAxis) = static_cast<f32>(u);
            component(box.MaxEdge, m_firstAxis) = static_cast<f32>(u + 1);
            // Outside cells are passed over until a visible run starts; the run ends the row.
            bool started = false;
            for (u32 v = vStart; v < vEnd; ++v) {
                component(box.MinEdge, m_secondAxis) = static_cast<f32>(v);
                component(box.MaxEdge, m_secondAxis) = static_cast<f32>(v + 1);
                const E_FRUSTUM_RELATION relation = cells.intersectsExWithoutBoxTest3(box);
                if (relation == EFR_OUTSIDE) {
                    // A frustum is convex and cuts a row in one unbroken run, so nothing after the
                    // first outside cell can be visible again.
                    if (started) break;
                    continue;
                }
                started = true;
                // Only cells crossing the border need a test per segment. That test gets the
                // unscaled frustum, because segment boxes are not in cell units.
                collectCell(u * GridHeight + v, relation == EFR_CROSSING, mode, &frustum, tick);
            }
        }
        break;
    }
    default: break;
    }
}

template <class TNode, class TMesh>
bool CBatchGridSceneNodeTmpl<TNode, TMesh>::onRegisterSceneNode() {
    m_collectedCells = 0;
    if (!this->isVisible() || m_cells.empty()) return true;
    this->onPreCull();
    this->clearVisibleCounts();
    CSceneManager* manager = this->getSceneManager();
    if (!manager || !manager->CullingEnabled || manager->isCulled(this)) return true;
    ICameraSceneNode* camera = manager->getActiveCamera();
    const SViewFrustum* frustum = camera ? camera->getViewFrustum() : nullptr;
    // Without a camera there is no view to pick cells by.
    if (!frustum) return true;

    // The node as a whole has passed culling by now, so the manager's culling is switched off
    // while segments are collected and registered. An early return added before it is switched on
    // again would leave it off for other nodes.
    manager->CullingEnabled = false;
    const u32 tick = os::Timer::getTickCount();
    u32 uStart, uEnd, vStart, vEnd;
    // Unlike segment boxes, this range is not widened: a view lying wholly past the grid gives an
    // empty range, and no cell is visited.
    cellRange(frustum->BoundingBox, uStart, uEnd, vStart, vEnd);
    collectCells(*frustum, uStart, uEnd, vStart, vEnd, this->getSegmentAutomaticCulling(), tick);
    this->registerCollected(manager, tick);
    manager->CullingEnabled = true;
    return true;
}

// The template bodies are in a source file, so each node and mesh pair in use needs its explicit
// instantiation here.
template class CBatchGridSceneNodeTmpl<CBatchSceneNode, CBatchMesh>;

} // namespace zorvik::scene
