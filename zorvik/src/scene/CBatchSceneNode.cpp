/*
 * Draws a batch mesh through index lists built from the segments that pass culling. rebuildCaches
 * sizes the per-batch lists and must run after the mesh's batches change, since registration and
 * drawing work from those records. Registration collects visible segments and files render entries
 * whose data value encodes a batch, or a batch and one segment; render decodes that value. Solid
 * batches draw the list collected at registration, while transparent segments are collected again
 * in the order the manager renders them. Stamps and counts from the previous pass decide whether a
 * cached solid index list has to be refilled.
 */
#include "scene/CBatchSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SViewFrustum.h"
#include "video/EDriverOptions.h"
#include "video/IVideoDriver.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <cstring>

namespace zorvik::scene {

namespace {

// Words of one solid batch's head in the visible index cache.
constexpr u32 kCacheHeadWords = 3;

u32 indexCountOf(const CBatchMesh::SBatch& batch) {
    return batch.MeshBuffer ? batch.MeshBuffer->getPrimitiveStream().ElementCount : 0;
}

// Scratch 16-bit indices from the calling thread's buffer heap, released on scope exit.
struct SScratchIndices {
    explicit SScratchIndices(u32 count) : Memory(count ? memory::allocProcessBuffer(std::size_t(count) * 2) : nullptr) {}
    ~SScratchIndices() { memory::releaseProcessBuffer(Memory); }
    // Copies are forbidden because two objects would release the same memory.
    SScratchIndices(const SScratchIndices&) = delete;
    SScratchIndices& operator=(const SScratchIndices&) = delete;
    void* Memory;
};

} // namespace

CBatchSceneNode::CBatchSceneNode(s32 id) : CBatchSceneNode(id, nullptr) { setAutomaticCulling(EAC_FRUSTUM_BOX); }

CBatchSceneNode::CBatchSceneNode(s32 id, const boost::intrusive_ptr<CBatchMesh>& mesh)
    : IMeshSceneNode(id, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                     core::vector3df(1.f, 1.f, 1.f)) {
    // A missing mesh is replaced by an empty one, so the methods can use Mesh without a test.
    // m_meshRef holds the reference that keeps the raw pointer valid; Mesh is taken first because
    // the move empties kept.
    boost::intrusive_ptr<CBatchMesh> kept = mesh ? mesh : boost::intrusive_ptr<CBatchMesh>(new CBatchMesh(), false);
    Mesh = kept.get();
    m_meshRef = std::move(kept);
}

CBatchSceneNode::~CBatchSceneNode() {
    freeBatchRecords();
    freeVisibleIndexCache();
}

// ---- attributes ----

void CBatchSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addEnumByIndex("SegmentAutomaticCulling", SegmentAutomaticCulling, AutomaticCullingNames, false);
    out->addBool("RegisterSolidBatchesOnce", RegisterSolidBatchesOnce, false);
    out->addBool("HasVisibleIndexCache", HasVisibleIndexCache, false);
    out->addInt("Max index count (solid)", static_cast<s32>(MaxSolidIndexCount), true);
    out->addInt("Max index count (transparent)", static_cast<s32>(MaxTransparentIndexCount), true);
    out->addInt("Solid batch count", SolidBatchCount, true);
}

void CBatchSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    SegmentAutomaticCulling = in->getEnumIndex("SegmentAutomaticCulling", AutomaticCullingNames);
    RegisterSolidBatchesOnce = in->getBool("RegisterSolidBatchesOnce");
    // The setter is used instead of the field so that the cache is built or freed to match the
    // flag.
    setHasVisibleIndexCache(in->getBool("HasVisibleIndexCache"));
}

void CBatchSceneNode::setHasVisibleIndexCache(bool on) {
    if (on == HasVisibleIndexCache) return;
    if (!on) {
        freeVisibleIndexCache();
        HasVisibleIndexCache = false;
        return;
    }
    HasVisibleIndexCache = true;
    if (Mesh->getBatchCount() != 0) buildVisibleIndexCache(-1);
}

// ---- boxes and materials ----

const core::aabbox3df& CBatchSceneNode::getBoundingBox() const { return Mesh->getBoundingBox(); }

const core::aabbox3df& CBatchSceneNode::getTransformedBoundingBox() { return Mesh->getBoundingBox(); }

boost::intrusive_ptr<video::CMaterial> CBatchSceneNode::getMaterial(u32 index) {
    if (index >= Mesh->getBatchCount()) return nullptr;
    return Mesh->getMaterial(index);
}

u32 CBatchSceneNode::getMaterialCount() const { return Mesh->getMeshBufferCount(); }

// ---- preparation and caches ----

void CBatchSceneNode::prepare(bool skipCaches) {
    // Mesh->prepare supplies the solid batch count before rebuildCaches needs it to split solid
    // from transparent batches. A caller that passes skipCaches has to call rebuildCaches before
    // drawing, because the records still describe the old batches.
    SolidBatchCount = static_cast<s32>(Mesh->prepare());
    Mesh->recalculateBoundingBoxes();
    Mesh->recalculateSegmentBoundingBoxes();
    Mesh->onPrepared();
    if (!skipCaches) rebuildCaches();
}

void CBatchSceneNode::rebuildCaches() {
    const u32 batchCount = Mesh->getBatchCount();
    // -1 stands for a count not yet known. The scan stops at the first transparent batch, so solid
    // batches must come first: solid, solid, transparent, solid counts as 2.
    if (SolidBatchCount == -1) {
        u32 solid = 0;
        while (solid < batchCount && !CBatchMesh::isTransparent(Mesh->getBatch(solid).Material.get())) ++solid;
        SolidBatchCount = static_cast<s32>(solid);
    }

    freeBatchRecords();
    u32 segmentTotal = 0;
    for (u32 i = 0; i < batchCount; ++i) segmentTotal += Mesh->getBatch(i).getSegmentCount();
    if (batchCount != 0) {
        BatchRecords = new SBatchRecord[batchCount];
        // All batches share one pointer array, each with a stretch as long as its segment count.
        // Segment counts of 3, 0 and 5 give offsets 0, 3 and 3 in an array of 8.
        VisibleSegments = new CBatchMesh::SSegment*[segmentTotal ? segmentTotal : 1];
        m_recordBatchCount = batchCount;
        u32 offset = 0;
        for (u32 i = 0; i < batchCount; ++i) {
            SBatchRecord& r = BatchRecords[i];
            r.Changed = 1;
            r.ListOffset = offset;
            r.ListCapacity = Mesh->getBatch(i).getSegmentCount();
            offset += r.ListCapacity;
        }
    }

    // The largest index count on either side of the split becomes the size of the scratch buffer,
    // so one size fits whichever batch is drawn. A batch without mesh buffer counts as 0.
    MaxSolidIndexCount = 0;
    MaxTransparentIndexCount = 0;
    for (u32 i = 0; i < batchCount; ++i) {
        u32& maximum = static_cast<s32>(i) < SolidBatchCount ? MaxSolidIndexCount : MaxTransparentIndexCount;
        maximum = std::max(maximum, indexCountOf(Mesh->getBatch(i)));
    }
    buildVisibleIndexCache(-1);
}

void CBatchSceneNode::buildVisibleIndexCache(s32 batch) {
    if (!HasVisibleIndexCache) return;
    // A batch number does not rebuild the layout: it marks that batch so its next draw copies the
    // indices again. A negative number lays out the whole cache anew.
    if (batch >= 0) {
        if (SBatchRecord* r = getRecord(static_cast<u32>(batch))) r->Changed = 1;
        return;
    }
    freeVisibleIndexCache();
    const u32 solid = getSolidBatchLimit(Mesh->getBatchCount());
    if (solid == 0) return;
    u32 indexTotal = 0;
    for (u32 i = 0; i < solid; ++i) indexTotal += indexCountOf(Mesh->getBatch(i));
    // One block holds the three-word heads followed by the 16-bit index areas. Two batches with 6
    // and 9 indices take 2 * 3 * 4 + 15 * 2 = 54 bytes.
    VisibleIndexCache = static_cast<u32*>(EngineAlloc(solid * kCacheHeadWords * 4 + indexTotal * 2));
    m_cacheBatchCount = solid;
    // Positions count 16-bit units from the start of the block, so a head word is two units. In
    // the same example the areas begin at 12 and 18 and end at 27, which is 54 bytes.
    u32 area = solid * kCacheHeadWords * 2;
    for (u32 i = 0; i < solid; ++i) {
        u32* head = VisibleIndexCache + i * kCacheHeadWords;
        // A head holds the number of indices in use, the room for them and the start of the area.
        // The first is 0 until a draw fills the area; the room is that of the whole batch.
        head[0] = 0;
        head[1] = indexCountOf(Mesh->getBatch(i));
        head[2] = area;
        area += head[1];
        if (SBatchRecord* r = getRecord(i)) r->Changed = 1;
    }
}

void CBatchSceneNode::freeVisibleIndexCache() {
    EngineFree(VisibleIndexCache);
    VisibleIndexCache = nullptr;
    m_cacheBatchCount = 0;
}

void CBatchSceneNode::freeBatchRecords() {
    delete[] BatchRecords;
    delete[] VisibleSegments;
    BatchRecords = nullptr;
    VisibleSegments = nullptr;
    // The zero count makes getBatchRecord and getVisibleSegments answer null and keeps the loops
    // over batches off the freed arrays.
    m_recordBatchCount = 0;
}

const CBatchSceneNode::SBatchRecord* CBatchSceneNode::getBatchRecord(u32 batch) const {
    return batch < m_recordBatchCount ? &BatchRecords[batch] : nullptr;
}

CBatchMesh::SSegment* const* CBatchSceneNode::getVisibleSegments(u32 batch) const {
    return batch < m_recordBatchCount ? VisibleSegments + BatchRecords[batch].ListOffset : nullptr;
}

const u16* CBatchSceneNode::getCachedIndices(u32 batch, u32* count) const {
    if (!VisibleIndexCache || batch >= m_cacheBatchCount) return nullptr;
    const u32* head = VisibleIndexCache + batch * kCacheHeadWords;
    if (count) *count = head[0];
    return reinterpret_cast<const u16*>(VisibleIndexCache) + head[2];
}

// ---- registration ----

void CBatchSceneNode::clearVisibleCounts() {
    // PreviousCount, Stamp and Changed are kept, since the next registration compares against
    // them.
    for (u32 i = 0; i < m_recordBatchCount; ++i) BatchRecords[i].VisibleCount = 0;
}

// The frustum may be null for the two modes that accept everything; the others use it as soon as
// the segment has a box. A mode not listed rejects the segment.
bool CBatchSceneNode::passesCulling(const core::aabbox3df* box, s32 mode, const SViewFrustum* frustum) {
    switch (mode) {
    case EAC_OFF:
    case EAC_FRUSTUM_BOX_3: return true;
    // A segment without a box cannot be tested and is kept.
    case EAC_BOX: return !box || !frustum->isBoxOutsideBoundingBox(*box);
    case EAC_FRUSTUM_BOX: return !box || !frustum->isBoxOutsideAnyPlane(*box);
    // Left, right and far are the planes tested, so lying above or below the view does not reject
    // a box.
    case EAC_BOX_THREE_PLANES:
        return !box || !(SViewFrustum::isBoxOutsidePlane(*box, frustum->Planes[SViewFrustum::VF_LEFT_PLANE]) ||
                         SViewFrustum::isBoxOutsidePlane(*box, frustum->Planes[SViewFrustum::VF_RIGHT_PLANE]) ||
                         SViewFrustum::isBoxOutsidePlane(*box, frustum->Planes[SViewFrustum::VF_FAR_PLANE]));
    default: return false;
    }
}

void CBatchSceneNode::collectSegment(CBatchMesh::SSegment* segment, u32 tick) {
    const CBatchMesh::SegmentTable& table = Mesh->getSegmentsTable();
    if (segment->Id >= table.size()) return;
    SBatchRecord* r = getRecord(table[segment->Id].Batch);
    if (!r || r->VisibleCount >= r->ListCapacity) return;
    // The batch's stamp is still that of its previous pass here, so a differing segment stamp
    // means the segment was not in the last list. Going from A, B to A, C keeps the count at 2,
    // but C sets Changed; a mere loss shows up later as a different count.
    if (segment->TakenStamp != r->Stamp) r->Changed = 1;
    segment->TakenStamp = tick;
    VisibleSegments[r->ListOffset + r->VisibleCount++] = segment;
}

void CBatchSceneNode::collectBatch(u32 batch, s32 mode, const SViewFrustum* frustum, u32 tick) {
    const CBatchMesh::SBatch& b = Mesh->getBatch(batch);
    const u32 end = std::min<u32>(b.EndSegment, Mesh->getSegmentCount());
    for (u32 id = b.FirstSegment; id < end; ++id) {
        CBatchMesh::SSegment* segment = Mesh->getSegment(id);
        // A segment stamped with this tick is already in a list and must not be added twice.
        if (segment->TakenStamp == tick || !isSegmentEnabled(segment)) continue;
        if (!passesCulling(segment->Box, mode, frustum)) continue;
        collectSegment(segment, tick);
    }
}

bool CBatchSceneNode::onRegisterSceneNode() {
    if (!isVisible()) return true;
    onPreCull();
    // Counts are cleared before the culling test, so a culled node leaves with empty lists instead
    // of those of the last pass.
    clearVisibleCounts();
    CSceneManager* manager = getSceneManager();
    if (!manager || manager->isCulled(this)) return true;

    s32 mode = EAC_OFF;
    const SViewFrustum* frustum = nullptr;
    const bool cullingWasOn = manager->CullingEnabled;
    if (cullingWasOn) {
        ICameraSceneNode* camera = manager->getActiveCamera();
        frustum = camera ? camera->getViewFrustum() : nullptr;
        // Without a camera there is nothing to cull against: every segment takes part.
        mode = frustum ? SegmentAutomaticCulling : EAC_OFF;
        // The manager's own culling is switched off while the entries are registered and put back
        // below; a return in between would leave it off for the nodes that follow.
        manager->CullingEnabled = false;
    }

    const u32 tick = os::Timer::getTickCount();
    const u32 batches = std::min(m_recordBatchCount, Mesh->getBatchCount());
    for (u32 j = 0; j < batches; ++j) collectBatch(j, mode, frustum, tick);
    registerCollected(manager, tick);

    if (cullingWasOn) manager->CullingEnabled = true;
    return true;
}

void CBatchSceneNode::registerCollected(CSceneManager* manager, u32 tick) {
    static const boost::intrusive_ptr<video::CMaterial> noMaterial;
    if (RegisterSolidBatchesOnce) {
        const u32 solid = getSolidBatchLimit(std::min(m_recordBatchCount, Mesh->getBatchCount()));
        if (markSegmentsVisible(0, solid, tick) != 0)
            manager->registerNodeForRendering(this, noMaterial, reinterpret_cast<void*>(AllSolidBatches),
                                              ENP_AUTOMATIC, nullptr, NodeRenderingLayer);
    } else {
        registerSolidBatches(manager, ENP_SOLID, tick);
    }
    registerTransparentSegments(manager, ENP_TRANSPARENT, tick);
}

u32 CBatchSceneNode::markSegmentsVisible(u32 first, u32 end, u32 tick) {
    end = std::min(end, m_recordBatchCount);
    u32 sum = 0;
    for (u32 i = first; i < end; ++i) {
        SBatchRecord& r = BatchRecords[i];
        if (r.VisibleCount == 0) continue;
        // Set after collecting, because collectSegment compares with the old stamp. It now equals
        // the stamp of the segments just taken, which is how the next pass recognises them.
        r.Stamp = tick;
        if (r.VisibleCount != r.PreviousCount) r.Changed = 1;
        sum += r.VisibleCount;
    }
    return sum;
}

void CBatchSceneNode::registerSolidBatches(CSceneManager* manager, s32 pass, u32 tick) {
    const u32 solid = getSolidBatchLimit(std::min(m_recordBatchCount, Mesh->getBatchCount()));
    for (u32 i = 0; i < solid; ++i) {
        SBatchRecord& r = BatchRecords[i];
        // The data value is the batch number plus one: batch 0 travels as 1, and render takes one
        // off again.
        if (r.VisibleCount != 0)
            manager->registerNodeForRendering(this, Mesh->getBatch(i).Material,
                                              reinterpret_cast<void*>(static_cast<uintptr_t>(i) + 1), pass, nullptr,
                                              NodeRenderingLayer);
        r.Stamp = tick;
        if (r.VisibleCount != r.PreviousCount) r.Changed = 1;
    }
}

void CBatchSceneNode::registerTransparentSegments(CSceneManager* manager, s32 pass, u32 tick) {
    const u32 batches = std::min(m_recordBatchCount, Mesh->getBatchCount());
    for (u32 j = getSolidBatchLimit(batches); j < batches; ++j) {
        SBatchRecord& r = BatchRecords[j];
        const CBatchMesh::SBatch& b = Mesh->getBatch(j);
        for (u32 k = 0; k < r.VisibleCount; ++k) {
            const CBatchMesh::SSegment* segment = VisibleSegments[r.ListOffset + k];
            const uintptr_t position = segment->Id - b.FirstSegment;
            // Batch and position share one number. With U for TransparentSegmentUnit, batch 5 and
            // position 2 give 5 + 3U; render gets 5 from the remainder and 3 - 1 = 2 from the
            // quotient. The + 1 keeps position 0 at U or above, apart from the solid values, and
            // the batch number must stay below U.
            const uintptr_t data = j + (position + 1) * TransparentSegmentUnit;
            const core::vector3df centre = Mesh->getSegmentCenter(segment->Id);
            manager->registerNodeForRendering(this, b.Material, reinterpret_cast<void*>(data), pass, &centre,
                                              segment->Layer);
        }
        r.Stamp = tick;
        // The list served to create the entries. It is emptied because drawTransparentSegment
        // fills it again in drawing order.
        r.VisibleCount = 0;
    }
}

// ---- drawing ----

void CBatchSceneNode::render(void* renderData) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver || !BatchRecords) return;

    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    const bool batching = driver->getOption(video::EDO_BATCHING);
    if (batching) driver->setOption(video::EDO_BATCHING, false);

    const u32 batches = std::min(m_recordBatchCount, Mesh->getBatchCount());
    const u32 solid = getSolidBatchLimit(batches);
    const uintptr_t data = reinterpret_cast<uintptr_t>(renderData);
    if (data == AllSolidBatches) {
        for (u32 i = 0; i < solid; ++i) drawSolidBatch(driver, i);
    } else if (data < TransparentSegmentUnit) {
        // data is unsigned, so 0 minus 1 becomes a huge number and fails the test; no lower bound
        // is needed.
        if (data - 1 < solid) drawSolidBatch(driver, static_cast<u32>(data - 1));
    } else {
        const uintptr_t batch = data % TransparentSegmentUnit;
        if (batch >= solid && batch < batches)
            drawTransparentSegment(driver, manager, static_cast<u32>(batch),
                                   static_cast<u32>(data / TransparentSegmentUnit - 1));
    }

    if (batching) driver->setOption(video::EDO_BATCHING, true);
}

// Sizes are vertex counts, decoded with the same scheme as in render. Values that name no batch or
// segment, and counts of UnbatchableSize or more, come back as UnbatchableSize.
s32 CBatchSceneNode::getBatchSize(void* renderData) const {
    if (!Mesh) return UnbatchableSize;
    const u32 batches = std::min(m_recordBatchCount, Mesh->getBatchCount());
    const u32 solid = getSolidBatchLimit(batches);
    auto batchVertices = [&](u32 i) -> u64 {
        const CMeshBuffer* buffer = Mesh->getBatch(i).MeshBuffer.get();
        return buffer ? buffer->getPrimitiveStream().getVertexCount() : 0;
    };
    const uintptr_t data = reinterpret_cast<uintptr_t>(renderData);
    u64 vertices = 0;
    if (data == AllSolidBatches) {
        for (u32 i = 0; i < solid; ++i) vertices += batchVertices(i);
    } else if (data < TransparentSegmentUnit) {
        if (data - 1 >= solid) return UnbatchableSize;
        vertices = batchVertices(static_cast<u32>(data - 1));
    } else {
        const uintptr_t batch = data % TransparentSegmentUnit;
        const uintptr_t position = data / TransparentSegmentUnit - 1;
        if (batch < solid || batch >= batches) return UnbatchableSize;
        const CBatchMesh::SBatch& b = Mesh->getBatch(static_cast<u32>(batch));
        if (position >= b.getSegmentCount()) return UnbatchableSize;
        const CBatchMesh::SSegment* segment = Mesh->getSegment(static_cast<u32>(b.FirstSegment + position));
        if (!segment) return UnbatchableSize;
        vertices = segment->getVertexCount();
    }
    return vertices >= static_cast<u64>(UnbatchableSize) ? UnbatchableSize : static_cast<s32>(vertices);
}

u32 CBatchSceneNode::sumVisibleIndices(u32 batch) const {
    const SBatchRecord* r = getBatchRecord(batch);
    u32 sum = 0;
    for (u32 k = 0; r && k < r->VisibleCount; ++k) sum += VisibleSegments[r->ListOffset + k]->getIndexCount();
    return sum;
}

u32 CBatchSceneNode::fillVisibleIndices(u32 batch, video::IBuffer* destination, video::IBuffer* source) {
    SBatchRecord* r = getRecord(batch);
    if (!r) return 0;
    u32 copied = 0;
    const CMeshBuffer* meshBuffer = batch < Mesh->getBatchCount() ? Mesh->getBatch(batch).MeshBuffer.get() : nullptr;
    // Only 16-bit index data can be copied into the 16-bit visible lists.
    if (destination && source && meshBuffer && meshBuffer->getPrimitiveStream().IndexType == video::EIT_16BIT) {
        auto* out = static_cast<u16*>(destination->map(video::EBMA_WRITE));
        const auto* in = static_cast<const u8*>(
            source->mapConst(source->getData() ? video::EBMA_READ_CLIENT : video::EBMA_READ));
        if (out && in) {
            const u32 capacity = destination->getSize() / 2;
            const u32 offset = meshBuffer->getPrimitiveStream().IndexOffset;
            // Both limits count 16-bit indices. A 600-byte source with an offset of 120 has (600 -
            // 120) / 2 = 240; an offset beyond the end gives 0 instead of a wrapped difference.
            const u32 available = offset <= source->getSize() ? (source->getSize() - offset) / 2 : 0;
            const u16* indices = reinterpret_cast<const u16*>(in + offset);
            for (u32 k = 0; k < r->VisibleCount; ++k) {
                const CBatchMesh::SSegment* segment = VisibleSegments[r->ListOffset + k];
                // A range outside the batch's index data is left out rather than read.
                if (segment->EndIndex < segment->FirstIndex || segment->EndIndex > available) continue;
                const u32 n = segment->EndIndex - segment->FirstIndex;
                // copied never exceeds capacity, so the subtraction cannot wrap. With room for 30
                // and 24 copied, a segment of 9 is left out while a later one of 6 still fits.
                if (n > capacity - copied) continue;
                std::memcpy(out + copied, indices + segment->FirstIndex, std::size_t(n) * 2);
                copied += n;
            }
        }
        if (out) destination->unmap();
        if (in) source->unmap();
    }
    // The mark is cleared even when nothing could be copied; the caller then gets 0 and draws
    // nothing.
    r->Changed = 0;
    return copied;
}

void CBatchSceneNode::drawBatchIndices(video::IVideoDriver* driver, u32 batch,
                                       const boost::intrusive_ptr<video::IBuffer>& indices, u32 count) {
    const CBatchMesh::SBatch& b = Mesh->getBatch(batch);
    if (count == 0 || !indices || !b.MeshBuffer || !b.Material) return;
    // The copied indices still refer to the batch's own vertices, so the vertex range stays that
    // of the whole batch; the index buffer is replaced and read from offset 0.
    const video::SPrimitiveStream& whole = b.MeshBuffer->getPrimitiveStream();
    const video::SPrimitiveStream primitives(indices, 0, count, whole.FirstVertex, whole.EndVertex, video::EIT_16BIT,
                                             whole.PrimitiveType);
    const u8 technique = b.Material->getTechnique();
    driver->setMaterial(b.Material, technique, b.AttributeMap ? &b.AttributeMap->get(technique, 0) : nullptr);
    driver->drawMeshBuffer(b.MeshBuffer->getVertexStreams(), primitives);
}

void CBatchSceneNode::drawSolidBatch(video::IVideoDriver* driver, u32 batch) {
    SBatchRecord& r = BatchRecords[batch];
    if (r.VisibleCount == 0) {
        r.PreviousCount = 0;
        return;
    }
    const CBatchMesh::SBatch& b = Mesh->getBatch(batch);
    video::IBuffer* source = b.MeshBuffer ? b.MeshBuffer->getPrimitiveStream().IndexBuffer.get() : nullptr;
    boost::intrusive_ptr<video::IBuffer> indices;

    if (HasVisibleIndexCache && batch < m_cacheBatchCount) {
        u32* head = VisibleIndexCache + batch * kCacheHeadWords;
        if (head[1] != 0) {
            // The buffer is laid over the batch's area of the cache, so what fillVisibleIndices
            // writes through it stays there. An unchanged batch skips the copy and draws the
            // head[0] indices left from an earlier draw.
            driver->createBuffer(indices, video::EBT_INDEX, video::EBU_CLIENT_ONLY, head[1] * 2,
                                 reinterpret_cast<u16*>(VisibleIndexCache) + head[2], false);
            if (r.Changed) head[0] = fillVisibleIndices(batch, indices.get(), source);
        }
        drawBatchIndices(driver, batch, indices, head[0]);
    } else {
        const u32 count = MaxSolidIndexCount ? MaxSolidIndexCount : sumVisibleIndices(batch);
        SScratchIndices scratch(count);
        if (scratch.Memory) {
            driver->createBuffer(indices, video::EBT_INDEX, video::EBU_CLIENT_ONLY, count * 2, scratch.Memory, false);
            const u32 drawn = fillVisibleIndices(batch, indices.get(), source);
            drawBatchIndices(driver, batch, indices, drawn);
            // indices was declared outside this block and would outlive scratch, so it lets go of
            // the buffer before the memory is released.
            indices = nullptr;
        }
    }
    r.PreviousCount = r.VisibleCount;
}

void CBatchSceneNode::drawTransparentSegment(video::IVideoDriver* driver, CSceneManager* manager, u32 batch,
                                             u32 position) {
    const CBatchMesh::SBatch& b = Mesh->getBatch(batch);
    const u32 slot = b.FirstSegment + position;
    if (position >= b.getSegmentCount() || slot >= Mesh->getSegmentCount()) return;

    SBatchRecord& r = BatchRecords[batch];
    // A different batch, or an empty list, first draws what was collected so far. Entries for
    // batch 4, batch 4, batch 5 and then another node give two draws: both segments of batch 4
    // when 5 arrives, and batch 5 at the end.
    if (r.VisibleCount == 0 || CurrentTransparentBatch != static_cast<s32>(batch)) {
        drawCollectedTransparent(driver);
        CurrentTransparentBatch = static_cast<s32>(batch);
    }
    collectSegment(Mesh->getSegment(slot), os::Timer::getTickCount());
    // Collecting goes on while the manager's next entry is this node too. Once it is another, the
    // list is drawn at once, so the drawing order between nodes is kept.
    if (manager->getNextRenderEntry() != this) drawCollectedTransparent(driver);
}

void CBatchSceneNode::drawCollectedTransparent(video::IVideoDriver* driver) {
    if (CurrentTransparentBatch < 0) return;
    SBatchRecord* r = getRecord(static_cast<u32>(CurrentTransparentBatch));
    if (!r || r->VisibleCount == 0) return;
    const u32 batch = static_cast<u32>(CurrentTransparentBatch);
    const u32 count = MaxTransparentIndexCount ? MaxTransparentIndexCount : sumVisibleIndices(batch);
    SScratchIndices scratch(count);
    if (scratch.Memory) {
        if (TransparentIndexBuffer)
            TransparentIndexBuffer->reset(count * 2, scratch.Memory, false);
        else
            driver->createBuffer(TransparentIndexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, count * 2,
                                 scratch.Memory, false);
        if (TransparentIndexBuffer) {
            const CBatchMesh::SBatch& b = Mesh->getBatch(batch);
            video::IBuffer* source = b.MeshBuffer ? b.MeshBuffer->getPrimitiveStream().IndexBuffer.get() : nullptr;
            const u32 drawn = fillVisibleIndices(batch, TransparentIndexBuffer.get(), source);
            drawBatchIndices(driver, batch, TransparentIndexBuffer, drawn);
            // The scratch memory goes back to the heap: the buffer must not keep pointing at it.
            TransparentIndexBuffer->reset(0, nullptr, false);
        }
    }
    // Cleared even when no scratch memory was available, so the next segment starts a fresh list.
    r->VisibleCount = 0;
}

} // namespace zorvik::scene
