// The batch-grid nodes of the track's static scenery and of the menu scene. They register with
// the game scene manager instead of the engine's: each frame a node is culled against the current
// viewport's near frustum set (the low-detail node against the far set), the cells that set's box
// covers are walked by the node's segment culling mode, and the visible solid batches and
// transparent segments are filed in the game's passes:
//
//   node                      solid batches (one entry / per batch)   transparent segments
//   TrackGridNode             9 / 4                                   8
//   LowDetailTrackGridNode    11 / 11                                 none
//   RoadGridNode              9 / 9                                   10 (layer of the segment)
//
// Solid data is 0 for the one entry of all solid batches, else batch + 1; transparent data is
// batch | (segment in batch + 1) << 16. In refresh-only mode (node flag 0x1000, which the track
// scene sets around its extra render pass between viewports) a node brings its segment visibility,
// the mesh boxes and the batch stamps up to date and files nothing.
#pragma once

#include "scene/CBatchGridSceneNode.h"

class GameSceneManager;

class TrackGridNode : public zorvik::scene::CBatchGridSceneNode {
public:
    using u32 = zorvik::u32;
    using s32 = zorvik::s32;

    // The track and menu scenes make their grid nodes 16 x 16, up axis 1 (y), id -1.
    static constexpr u32 kGridCells = 16;
    static constexpr s32 kUpAxis = 1;

    // Segment culling 8 (box and three planes).
    TrackGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                  const boost::intrusive_ptr<zorvik::scene::CBatchMesh>& mesh);
    ~TrackGridNode() override;

    // Always true. Without a game scene manager the node registers as the engine's grid node.
    bool onRegisterSceneNode() override;

    // Node flag bit 12: registration brings the visibility records up to date and files nothing.
    static constexpr u32 kRefreshOnlyFlag = 0x1000;

    void setRefreshOnly(bool on) { setFlag(kRefreshOnlyFlag, on); }
    bool isRefreshOnly() const { return (getFlags() & kRefreshOnlyFlag) != 0; }
    // One refresh-only registration (what the track scene's extra render pass runs on each of its
    // grid nodes when the frame draws another viewport without rebuilding its lists).
    void refreshVisibility();

    // Stamps every transparent batch with collected segments and empties its list.
    void dropTransparentBatches(u32 stamp);

protected:
    // The frustum set the node culls and picks cells with.
    virtual s32 frustumSet() const;
    // What a registration files once the segments are collected (registration closed).
    virtual void registerVisible(GameSceneManager& manager, u32 stamp);
    // The stamp of one registration: unique per registration, so that a node registered twice in
    // one frame (two viewports) collects its segments anew each time.
    static u32 nextRegistrationStamp();
    // The solid batches: one entry in oncePass for all of them (data 0) when the node registers
    // them once and any is visible, else one entry per visible batch in eachPass (data batch + 1).
    void registerSolid(GameSceneManager& manager, s32 oncePass, s32 eachPass, u32 stamp);
    u32 solidBatchCount() const;
};

// The track's low-detail scenery, drawn in the far list with the far projection.
class LowDetailTrackGridNode : public TrackGridNode {
public:
    LowDetailTrackGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                           const boost::intrusive_ptr<zorvik::scene::CBatchMesh>& mesh);
    ~LowDetailTrackGridNode() override;

protected:
    s32 frustumSet() const override;
    void registerVisible(GameSceneManager& manager, u32 stamp) override;
};

// The road surface: solid batches in the track pass, transparent segments (road decals) in the
// overlay pass drawn right after it.
class RoadGridNode : public TrackGridNode {
public:
    RoadGridNode(u32 gridWidth, u32 gridHeight, s32 upAxis, s32 id,
                 const boost::intrusive_ptr<zorvik::scene::CBatchMesh>& mesh);

protected:
    void registerVisible(GameSceneManager& manager, u32 stamp) override;
};
