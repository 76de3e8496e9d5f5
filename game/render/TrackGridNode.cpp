/*
 * Finds the grid cells of a track in view and files their batches with the game's scene manager.
 * onRegisterSceneNode runs the common sequence: clear the counts, cull the whole node, narrow the
 * cell range, collect cells, then call registerVisible. Derived nodes override just the frustum
 * choice and the passes. One stamp per run ties the steps together: the marking must get the same
 * stamp the collection used.
 */
#include "TrackGridNode.h"

#include "GameSceneManager.h"

#include "scene/SViewFrustum.h"

#include <algorithm>
#include <atomic>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

const boost::intrusive_ptr<video::CMaterial> kNoMaterial;

// Registration stamps have the top bit set, so they never equal the engine's frame ticks (which
// the batch node's draws stamp segments with).
constexpr u32 kStampBit = 0x80000000u;

} // namespace

// ---- TrackGridNode ----

TrackGridNode::TrackGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                             const boost::intrusive_ptr<CBatchMesh>& mesh)
    : CBatchGridSceneNode(gridWidth, gridHeight, upAxis, id, mesh) {
    setSegmentAutomaticCulling(EAC_BOX_THREE_PLANES);
}

TrackGridNode::~TrackGridNode() = default;

u32 TrackGridNode::nextRegistrationStamp() {
    // The counter is shared by all grids, so two nodes do not get the same stamp until it repeats
    // after 2147483648 calls. Relaxed order is enough, as only distinct numbers matter. The first
    // stamp is 0x80000000, the sixth 0x80000005.
    static std::atomic<u32> serial{0};
    return kStampBit | (serial.fetch_add(1, std::memory_order_relaxed) & ~kStampBit);
}

u32 TrackGridNode::solidBatchCount() const {
    // The smaller of the two counts bounds the index, so neither the records nor the mesh's
    // batches are read past their end. Batches below the result are solid, the rest transparent.
    return getSolidBatchLimit(std::min(getRecordBatchCount(), getBatchMesh()->getBatchCount()));
}

s32 TrackGridNode::frustumSet() const { return GameSceneManager::EFS_NEAR; }

bool TrackGridNode::onRegisterSceneNode() {
    auto* manager = dynamic_cast<GameSceneManager*>(getSceneManager());
    // A missing manager fails the cast as well and takes the base class's path.
    if (!manager) return CBatchGridSceneNode::onRegisterSceneNode();
    m_collectedCells = 0;
    if (!isVisible() || !hasCells()) return true;
    onPreCull();
    // Cleared before the culling test, so that a culled node keeps no counts from an earlier run.
    clearVisibleCounts();
    const s32 set = frustumSet();
    // Past this test CullingEnabled is known to be true, which is why the end can simply set it to
    // true. A return added in between would leave it off for the nodes that follow.
    if (!manager->CullingEnabled || manager->isCulled(this, set)) return true;

    // Closed while the node files its entries: the manager culls none of them again.
    manager->CullingEnabled = false;
    const SViewFrustum& frustum = manager->getFrustum(set);
    u32 uStart, uEnd, vStart, vEnd;
    // The frustum's bounding box limits the range of cells first; collectCells then works on that
    // range with the frustum itself.
    cellRange(frustum.BoundingBox, uStart, uEnd, vStart, vEnd);
    const u32 stamp = nextRegistrationStamp();
    collectCells(frustum, uStart, uEnd, vStart, vEnd, getSegmentAutomaticCulling(), stamp);
    registerVisible(*manager, stamp);
    manager->CullingEnabled = true;
    return true;
}

void TrackGridNode::registerVisible(GameSceneManager& manager, u32 stamp) {
    const u32 solid = solidBatchCount();
    // Refresh-only runs update bounds and visible counts but queue nothing for drawing.
    if (isRefreshOnly()) {
        getBatchMesh()->recalculateBoundingBoxes();
        markSegmentsVisible(0, solid, stamp);
        dropTransparentBatches(stamp);
        return;
    }
    registerSolid(manager, GameSceneManager::EGP_TRACK, GameSceneManager::EGP_SOLID, stamp);
    registerTransparentSegments(&manager, GameSceneManager::EGP_TRANSPARENT, stamp);
}

void TrackGridNode::registerSolid(GameSceneManager& manager, s32 oncePass, s32 eachPass, u32 stamp) {
    if (!getRegisterSolidBatchesOnce()) {
        registerSolidBatches(&manager, eachPass, stamp);
        return;
    }
    const u32 solid = solidBatchCount();
    // markSegmentsVisible does the marking as well as the counting, so it must run even though
    // only its zero result is tested. Zero means no entry is filed.
    if (solid > 0 && markSegmentsVisible(0, solid, stamp) != 0)
        manager.registerNodeForRendering(this, kNoMaterial, reinterpret_cast<void*>(AllSolidBatches), oncePass,
                                         nullptr, NodeRenderingLayer);
}

void TrackGridNode::dropTransparentBatches(u32 stamp) {
    const u32 batches = std::min(getRecordBatchCount(), getBatchMesh()->getBatchCount());
    for (u32 b = solidBatchCount(); b < batches; ++b) {
        // With 7 batches of which 5 are solid, this visits 5 and 6. Marking comes first and the
        // count is zeroed after it, so the batch does not stay counted as visible.
        if (markSegmentsVisible(b, b + 1, stamp) != 0) getRecord(b)->VisibleCount = 0;
    }
}

void TrackGridNode::refreshVisibility() {
    // The earlier mode is put back, so a node already in refresh-only mode stays in it.
    const bool was = isRefreshOnly();
    setRefreshOnly(true);
    onRegisterSceneNode();
    setRefreshOnly(was);
}

// ---- LowDetailTrackGridNode ----

LowDetailTrackGridNode::LowDetailTrackGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                                               const boost::intrusive_ptr<CBatchMesh>& mesh)
    : TrackGridNode(gridWidth, gridHeight, upAxis, id, mesh) {}

LowDetailTrackGridNode::~LowDetailTrackGridNode() = default;

// The base asks once per run, so this frustum decides both the culling of the node and its cell
// range.
s32 LowDetailTrackGridNode::frustumSet() const { return GameSceneManager::EFS_FAR; }

void LowDetailTrackGridNode::registerVisible(GameSceneManager& manager, u32 stamp) {
    const u32 solid = solidBatchCount();
    if (isRefreshOnly()) {
        getBatchMesh()->recalculateBoundingBoxes();
        markSegmentsVisible(0, solid, stamp);
        return;
    }
    // Both choices name the same pass, so registering once or per batch changes only the number of
    // entries. Transparent batches are not registered at all.
    registerSolid(manager, GameSceneManager::EGP_FAR, GameSceneManager::EGP_FAR, stamp);
}

// ---- RoadGridNode ----

RoadGridNode::RoadGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                           const boost::intrusive_ptr<CBatchMesh>& mesh)
    : TrackGridNode(gridWidth, gridHeight, upAxis, id, mesh) {
    setSegmentAutomaticCulling(EAC_BOX_THREE_PLANES);
}

void RoadGridNode::registerVisible(GameSceneManager& manager, u32 stamp) {
    if (isRefreshOnly()) {
        TrackGridNode::registerVisible(manager, stamp);
        return;
    }
    // Solid batches go to the track pass in either mode, unlike the base class, and transparent
    // ones to the overlay pass.
    registerSolid(manager, GameSceneManager::EGP_TRACK, GameSceneManager::EGP_TRACK, stamp);
    registerTransparentSegments(&manager, GameSceneManager::EGP_OVERLAY, stamp);
}
