// Draws one batch mesh. Every frame it culls the mesh's segments against the active camera,
// collects the visible segments of each batch, registers its solid batches in the solid pass and
// each visible segment of its transparent batches in the transparent pass, and draws a batch
// from the index ranges of its visible segments only. Solid batches keep their visible indices
// in a cache that is refilled only when the batch's set of visible segments changed.
#pragma once

#include "scene/CBatchMesh.h"
#include "scene/IMeshSceneNode.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cstdint>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class CSceneManager;
struct SViewFrustum;

class CBatchSceneNode : public IMeshSceneNode {
public:
    // Per-batch frame state.
    struct SBatchRecord {
        // Segments collected for the batch in the current frame.
        u32 VisibleCount = 0;
        // The visible count when the batch was last drawn.
        u32 PreviousCount = 0;
        // Tick count of the frame in which the batch was last registered.
        u32 Stamp = 0;
        // Non-zero when the visible segments may differ from those behind the cached indices.
        u32 Changed = 0;
        // First entry of the batch's visible-segment list in the segment list array.
        u32 ListOffset = 0;
        // Room of that list: the batch's segment count when the records were built.
        u32 ListCapacity = 0;
    };

    // Render data of the solid entry registered once for all solid batches.
    static constexpr uintptr_t AllSolidBatches = 0;
    // Transparent render data: batch + (position in batch + 1) * TransparentSegmentUnit.
    static constexpr uintptr_t TransparentSegmentUnit = 65536;

    // A node over a new empty mesh; frustum-box culling.
    explicit CBatchSceneNode(s32 id);
    ~CBatchSceneNode() override;

    // Base attributes, then "SegmentAutomaticCulling", "RegisterSolidBatchesOnce",
    // "HasVisibleIndexCache" and the three statistics (written only).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    // Segment culling and registration; always true.
    bool onRegisterSceneNode() override;
    // 0: every solid batch; 1 to 65535: solid batch data - 1; above: one transparent segment.
    void render(void* renderData) override;
    // Vertices of the batches or the segment the render data names.
    s32 getBatchSize(void* renderData) const override;
    const core::aabbox3df& getBoundingBox() const override;
    // The mesh is in world coordinates: the same box.
    const core::aabbox3df& getTransformedBoundingBox() override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override;
    u32 getType() const override { return ESNT_BATCH; }
    void setExtraPassRecursive(bool on) override { setExtraPass(on); }

    // The mesh is fixed at construction.
    void setMesh(const boost::intrusive_ptr<IMesh>&) override {}
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return m_meshRef; }

    // Prepares the mesh (sort, split, boxes), then rebuilds the caches unless told to skip.
    virtual void prepare(bool skipCaches);
    // Batch records, maximum index counts and the visible index cache.
    virtual void rebuildCaches();
    // Called at the start of registration.
    virtual void onPreCull() {}
    // Whether a segment takes part in drawing: its enabled flag.
    virtual bool isSegmentEnabled(const CBatchMesh::SSegment* segment) const { return segment->Enabled != 0; }
    // Copies the 16-bit indices of the batch's visible segments, in list order, from source into
    // destination; clears the batch's changed word and returns the number copied.
    virtual u32 fillVisibleIndices(u32 batch, video::IBuffer* destination, video::IBuffer* source);

    CBatchMesh* getBatchMesh() const { return Mesh; }

    s32 getSegmentAutomaticCulling() const { return SegmentAutomaticCulling; }
    void setSegmentAutomaticCulling(s32 mode) { SegmentAutomaticCulling = mode; }
    bool getRegisterSolidBatchesOnce() const { return RegisterSolidBatchesOnce; }
    void setRegisterSolidBatchesOnce(bool on) { RegisterSolidBatchesOnce = on; }
    bool hasVisibleIndexCache() const { return HasVisibleIndexCache; }
    // Turning it off frees the cache; turning it on builds it when the mesh has batches.
    void setHasVisibleIndexCache(bool on);

    u32 getMaxSolidIndexCount() const { return MaxSolidIndexCount; }
    u32 getMaxTransparentIndexCount() const { return MaxTransparentIndexCount; }
    s32 getSolidBatchCount() const { return SolidBatchCount; }
    s32 getCurrentTransparentBatch() const { return CurrentTransparentBatch; }
    // Null before the records exist or for a batch past them.
    const SBatchRecord* getBatchRecord(u32 batch) const;
    // The batch's visible-segment list (getBatchRecord(batch)->VisibleCount entries).
    CBatchMesh::SSegment* const* getVisibleSegments(u32 batch) const;
    // The cached visible indices of a solid batch; null without a cache or for another batch.
    const u16* getCachedIndices(u32 batch, u32* count = nullptr) const;
    const boost::intrusive_ptr<video::IBuffer>& getTransparentIndexBuffer() const { return TransparentIndexBuffer; }

protected:
    // For derived classes: the given mesh (a new empty one when null); the automatic culling
    // mode is theirs to set.
    CBatchSceneNode(s32 id, const boost::intrusive_ptr<CBatchMesh>& mesh);

    // Number of batches the records were built for.
    u32 getRecordBatchCount() const { return m_recordBatchCount; }
    SBatchRecord* getRecord(u32 batch) { return batch < m_recordBatchCount ? &BatchRecords[batch] : nullptr; }
    void clearVisibleCounts();
    // Appends the segment to its batch's list and stamps it (callers skip segments already taken
    // this frame).
    void collectSegment(CBatchMesh::SSegment* segment, u32 tick);
    // Collects the batch's segments that pass the mode's test (and isSegmentEnabled).
    void collectBatch(u32 batch, s32 mode, const SViewFrustum* frustum, u32 tick);
    // Registration of the solid batches and of the transparent segments collected this frame.
    void registerCollected(CSceneManager* manager, u32 tick);
    // Stamps every batch of [first, end) that has collected segments; the sum of their counts.
    u32 markSegmentsVisible(u32 first, u32 end, u32 tick);
    // Files each solid batch with collected segments in the pass (its material, data batch + 1,
    // the node's layer), then stamps every solid batch.
    void registerSolidBatches(CSceneManager* manager, s32 pass, u32 tick);
    // Files each collected segment of the transparent batches in the pass (data batch + (position
    // + 1) * TransparentSegmentUnit, sorted at its centre, the segment's layer), then stamps each
    // transparent batch and empties its list.
    void registerTransparentSegments(CSceneManager* manager, s32 pass, u32 tick);
    // Whether a segment box passes a culling mode (0, 1, 2, 4, 8; others never).
    static bool passesCulling(const core::aabbox3df* box, s32 mode, const SViewFrustum* frustum);
    // The batch's area in the cache (-1: all solid batches).
    void buildVisibleIndexCache(s32 batch);
    void freeVisibleIndexCache();
    void freeBatchRecords();

    void drawSolidBatch(video::IVideoDriver* driver, u32 batch);
    void drawTransparentSegment(video::IVideoDriver* driver, CSceneManager* manager, u32 batch, u32 position);
    void drawCollectedTransparent(video::IVideoDriver* driver);
    // Draws count indices of the index buffer with the batch's vertices and material.
    void drawBatchIndices(video::IVideoDriver* driver, u32 batch, const boost::intrusive_ptr<video::IBuffer>& indices,
                          u32 count);
    // Sum of the index counts of the batch's visible segments.
    u32 sumVisibleIndices(u32 batch) const;
    // Number of solid batches, at most limit.
    u32 getSolidBatchLimit(u32 limit) const {
        return std::min<u32>(SolidBatchCount > 0 ? static_cast<u32>(SolidBatchCount) : 0, limit);
    }

    // Keeps the mesh counted; getMesh hands it out.
    boost::intrusive_ptr<IMesh> m_meshRef;
    CBatchMesh* Mesh = nullptr;
    s32 SegmentAutomaticCulling = EAC_FRUSTUM_BOX;
    u32 MaxSolidIndexCount = 0;
    u32 MaxTransparentIndexCount = 0;
    s32 SolidBatchCount = -1;
    bool RegisterSolidBatchesOnce = true;
    boost::intrusive_ptr<video::IBuffer> TransparentIndexBuffer;
    bool HasVisibleIndexCache = true;
    // Three u32 per solid batch {cached count, capacity, area offset in u16 units from the
    // start}, then the index areas.
    u32* VisibleIndexCache = nullptr;
    u32 m_cacheBatchCount = 0;
    SBatchRecord* BatchRecords = nullptr;
    // The visible-segment lists of all batches.
    CBatchMesh::SSegment** VisibleSegments = nullptr;
    u32 m_recordBatchCount = 0;
    s32 CurrentTransparentBatch = -1;
};

} // namespace zorvik::scene
