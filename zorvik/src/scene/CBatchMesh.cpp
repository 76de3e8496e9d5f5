/*
 * Holds a mesh made of batches, each with a mesh buffer, a material and a run of segments that
 * mark vertex and index ranges in that buffer. Segments live in raw slots of a fixed stride, and a
 * table maps their lasting ids to a batch and a position, so slots can move while ids stay valid.
 * Batches and segments are added first; prepare then puts solid batches before transparent ones
 * and static segments before dynamic ones, packs the buffers to match and gathers the static
 * boxes. Bounding boxes are cached and brought up to date on request.
 */
#include "scene/CBatchMesh.h"

#include "os.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/makeRandomName.h"
#include "zorvikMemory.h"

#include <boost/pool/pool.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace zorvik::scene {

namespace {

// Segment boxes that do not live in the static box array: one process-wide pool, first chunk of
// 32 blocks, chunks doubling, freed blocks kept in address order.
struct SBoxPool {
    // Guards both the pool and the counter, so each take or return changes them together.
    std::mutex Mutex;
    boost::pool<> Pool{sizeof(core::aabbox3df), 32};
    u32 InUse = 0;
};

SBoxPool& boxPool() {
    static SBoxPool pool;
    return pool;
}

core::aabbox3df* takePooledBox(const core::aabbox3df& value) {
    SBoxPool& pool = boxPool();
    void* block;
    {
        std::lock_guard<std::mutex> lock(pool.Mutex);
        block = pool.Pool.malloc();
        // Thrown before the counter changes, so a failed allocation is not counted as in use.
        if (!block) throw std::bad_alloc();
        ++pool.InUse;
    }
    return new (block) core::aabbox3df(value);
}

void returnPooledBox(core::aabbox3df* box) {
    SBoxPool& pool = boxPool();
    std::lock_guard<std::mutex> lock(pool.Mutex);
    pool.Pool.ordered_free(box);
    --pool.InUse;
}

// Rounds a size up to the segment's alignment: with an alignment of 8, 50 becomes (50 + 7) / 8 * 8
// = 56.
constexpr u32 alignSlot(u32 n) {
    constexpr u32 a = alignof(CBatchMesh::SSegment);
    return (n + a - 1) / a * a;
}

// Adds delta to count indices of the given byte size.
void shiftIndices(u8* data, u32 count, u32 indexSize, s32 delta) {
    // Values go through memcpy because the byte pointer need not be aligned for them. A negative
    // delta moves indices down, 25 with -24 giving 1. Any size other than 1 or 2 is handled as 4.
    for (u32 i = 0; i < count; ++i) {
        switch (indexSize) {
        case 1: data[i] = static_cast<u8>(data[i] + delta); break;
        case 2: {
            u16 v;
            std::memcpy(&v, data + 2 * i, 2);
            v = static_cast<u16>(v + delta);
            std::memcpy(data + 2 * i, &v, 2);
            break;
        }
        default: {
            u32 v;
            std::memcpy(&v, data + 4 * i, 4);
            v = static_cast<u32>(static_cast<s64>(v) + delta);
            std::memcpy(data + 4 * i, &v, 4);
            break;
        }
        }
    }
}

u32 readIndex(const u8* data, u32 i, u32 indexSize) {
    switch (indexSize) {
    case 1: return data[i];
    case 2: {
        u16 v;
        std::memcpy(&v, data + 2 * i, 2);
        return v;
    }
    default: {
        u32 v;
        std::memcpy(&v, data + 4 * i, 4);
        return v;
    }
    }
}

} // namespace

// A larger stride leaves room for extra bytes behind each segment; a smaller one is raised to the
// size of SSegment. Rounding keeps every slot aligned, not just the first.
CBatchMesh::CBatchMesh(u32 stride) : m_stride(alignSlot(std::max<u32>(stride, sizeof(SSegment)))) {}

CBatchMesh::~CBatchMesh() { clear(); }

void CBatchMesh::clear() {
    // Slots are plain bytes with no destructors, so pooled boxes must be given back before the
    // slots go, or the pool would never get them again.
    for (u32 slot = 0; slot < getSegmentCount(); ++slot) releaseSegmentBox(*getSlot(slot));
    m_slots.clear();
    m_segmentsTable.clear();
    m_batches.clear();
    m_staticBoxes.clear();
    m_staticBox = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    m_fullBox = m_staticBox;
    m_dynamicBatchCount = 0;
    m_boxStamp = 0xFFFFFFFF;
    m_dirty = true;
}

u32 CBatchMesh::getPooledBoxCount() {
    SBoxPool& pool = boxPool();
    std::lock_guard<std::mutex> lock(pool.Mutex);
    return pool.InUse;
}

// New slots are zero-filled. Growing may move the storage, so references from getSlot must be
// fetched again afterwards.
void CBatchMesh::resizeSlots(u32 count) { m_slots.resize(static_cast<size_t>(count) * m_stride, 0); }

// The old box is released before the new one is copied, so box must not refer to the segment's own
// pooled box.
void CBatchMesh::assignPooledBox(SSegment& segment, const core::aabbox3df& box) {
    releaseSegmentBox(segment);
    segment.Box = takePooledBox(box);
    segment.OwnsBox = 1;
}

void CBatchMesh::releaseSegmentBox(SSegment& segment) {
    // Only a box taken from the pool goes back to it. A pointer to an owner's box or into the
    // static array is left in place for the caller to replace.
    if (segment.OwnsBox && segment.Box) returnPooledBox(segment.Box);
    if (segment.OwnsBox) segment.Box = nullptr;
    segment.OwnsBox = 0;
}

boost::intrusive_ptr<IMeshBuffer> CBatchMesh::getMeshBuffer(u32 index) const {
    return index < m_batches.size() ? boost::intrusive_ptr<IMeshBuffer>(m_batches[index].MeshBuffer.get()) : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CBatchMesh::getMaterial(u32 index) const {
    return index < m_batches.size() ? m_batches[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CBatchMesh::getMaterialVertexAttributeMap(u32 index) const {
    return index < m_batches.size() ? m_batches[index].AttributeMap : nullptr;
}

void CBatchMesh::setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                             const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) {
    if (index >= m_batches.size()) return;
    m_batches[index].Material = material;
    m_batches[index].AttributeMap = attributeMap;
}

const core::aabbox3df& CBatchMesh::getBoundingBox() const {
    // With static segments only, the box is recomputed just after a change. Dynamic segments can
    // move at any time, so their presence forces a new computation once per tick.
    if (m_dirty || (m_dynamicBatchCount != 0 && m_boxStamp != os::Timer::getTickCount())) updateBoundingBoxes();
    return m_fullBox;
}

// The given box holds until the next recomputation: a set m_dirty replaces it at the next query,
// and dynamic batches replace it once the tick changes.
void CBatchMesh::setBoundingBox(const core::aabbox3df& box) {
    m_fullBox = box;
    m_boxStamp = os::Timer::getTickCount();
}

void CBatchMesh::getSegmentIndexRange(u32& first, u32& end, u32 segment) const {
    const SSegment* s = getSegment(segment);
    first = s->FirstIndex;
    end = s->EndIndex;
}

// The plain segment has no extra data, so nothing is written here, and the matching read consumes
// nothing and reports success.
void CBatchMesh::writeSegmentExtra(SSegment&, io::IWriteFile*, bool) {}

bool CBatchMesh::readSegmentExtra(SSegment&, io::IReadFile*, bool) { return true; }

u32 CBatchMesh::addBatch() {
    SBatch batch;
    // Equal bounds mark the batch as empty. It begins at the current end of the segment table, so
    // segments can only be appended to the last batch.
    batch.FirstSegment = batch.EndSegment = static_cast<u16>(m_segmentsTable.size());
    m_batches.push_back(std::move(batch));
    return static_cast<u32>(m_batches.size() - 1);
}

u32 CBatchMesh::addSegment(u16 vertexCount, u32 indexCount, s16 layer) {
    const u32 id = getSegmentCount();
    // Batch ranges are 16-bit: slot 65535 would end at 65536.
    if (id >= 0xFFFF) {
        os::Log::write("Batch mesh: too many segments", 3);
        return InvalidSegment;
    }
    // A segment added to an empty mesh gets its batch created for it.
    if (m_batches.empty()) addBatch();
    const u32 b = static_cast<u32>(m_batches.size() - 1);
    SBatch& batch = m_batches[b];

    u32 startIndex = 0;
    u32 startVertex = 0;
    // Ranges count from the start of the batch's own buffer and follow each other without gaps. If
    // the last segment ends at vertex 24 and index 36, a new one with 4 vertices and 6 indices
    // gets 24 to 28 and 36 to 42; the first in a batch starts at 0.
    if (batch.EndSegment != batch.FirstSegment) {
        const SSegment& last = *getSegment(batch.EndSegment - 1u);
        startIndex = last.EndIndex;
        startVertex = last.EndVertex;
    }
    const u32 position = static_cast<u32>(batch.EndSegment) - batch.FirstSegment;
    ++batch.EndSegment;
    m_segmentsTable.push_back(SSegmentRef{b, position});

    resizeSlots(id + 1);
    // The slot is fetched only after the resize, which may have moved the storage. Here the id is
    // also the slot number; prepare may part the two later.
    SSegment& s = *getSlot(id);
    s.Table = &m_segmentsTable;
    s.Id = id;
    s.Owner = nullptr;
    s.Box = nullptr;
    s.FirstIndex = startIndex;
    s.EndIndex = startIndex + indexCount;
    s.EndIndex2 = s.EndIndex;
    s.TakenStamp = 0;
    s.Enabled = 1;
    s.OwnsBox = 0;
    s.Layer = layer;
    // Vertex bounds are 16-bit, so the vertices of one batch must not add up to more than 65535.
    s.FirstVertex = static_cast<u16>(startVertex);
    s.EndVertex = static_cast<u16>(startVertex + vertexCount);
    s.EndVertex2 = s.EndVertex;
    m_dirty = true;
    return id;
}

void CBatchMesh::setBatch(u32 batch, const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                          const boost::intrusive_ptr<video::CMaterial>& material) {
    if (batch >= m_batches.size()) return;
    SBatch& b = m_batches[batch];
    b.MeshBuffer = meshBuffer;
    b.Material = nullptr;
    b.AttributeMap = nullptr;
    if (material) {
        // The batch keeps a clone under a random name, not the caller's object, while setMaterial
        // stores the very pointer it is given.
        b.Material = material->clone(core::makeRandomName(14).c_str());
        // The attribute map ties the material's renderer to the buffer's vertex streams, so it
        // stays null when there are no streams to bind.
        if (meshBuffer && meshBuffer->getVertexStreams())
            b.AttributeMap = video::createMaterialVertexAttributeMap(
                boost::intrusive_ptr<video::CMaterialRenderer>(b.Material->getRenderer()),
                meshBuffer->getVertexStreams());
    }
}

// Takes a slot number, not a segment id. The box stays the owner's property and must live as long
// as the segment points to it. Passing the pointer already held changes only the owner, so a
// pooled box is not released by mistake.
void CBatchMesh::setSegmentOwner(u32 slot, IBatchSegmentOwner* owner, const core::aabbox3df* box) {
    if (slot >= getSegmentCount()) return;
    SSegment& s = *getSlot(slot);
    if (s.Box != box) {
        releaseSegmentBox(s);
        // An owner's box is only read by the mesh.
        s.Box = const_cast<core::aabbox3df*>(box);
    }
    s.Owner = owner;
}

// Judged by the first pass of the material's current technique. Without a material, renderer or
// pass the batch counts as solid.
bool CBatchMesh::isTransparent(const video::CMaterial* material) {
    if (!material || !material->getRenderer()) return false;
    const video::SRenderPass* pass = material->getRenderer()->getPass(material->getTechnique(), 0);
    return pass && (pass->RenderState.Flags & video::SRenderState::BlendEnableBit) != 0;
}

// Partitions the batches in place and returns the number of solid ones, which is also the index of
// the first transparent one. Solid, transparent, solid, transparent ends as two solid then two
// transparent, returning 2. Batches carry their segment ranges along, so no slot moves, but batch
// numbers in the segment table are stale until prepare rewrites them.
u32 CBatchMesh::sortBatchesByTransparency() {
    u32 limit = static_cast<u32>(m_batches.size());
    u32 k = 0;
    while (k < limit) {
        if (isTransparent(m_batches[k].Material.get())) {
            std::swap(m_batches[k], m_batches[limit - 1]);
            // k stays put, because the batch just swapped in from the end has not been examined
            // yet.
            --limit;
        } else {
            ++k;
        }
    }
    return limit;
}

u32 CBatchMesh::prepare() {
    m_dynamicBatchCount = 0;
    m_dirty = true;
    // Sorting must come first: the table entries written below store each batch's final index.
    const u32 solid = sortBatchesByTransparency();

    core::array<u8> record(m_stride);
    u32 staticTotal = 0;
    for (u32 b = 0; b < m_batches.size(); ++b) {
        SBatch& batch = m_batches[b];
        const u32 first = batch.FirstSegment;
        const u32 n = batch.getSegmentCount();
        u32 s = 0;
        for (u32 k = 0; k < n; ++k)
            if (getSlot(first + k)->isStatic()) ++s;
        batch.StaticSegmentCount = static_cast<u16>(s);

        // A batch without segments holds nothing dynamic.
        if (n != 0 && s < n) {
            ++m_dynamicBatchCount;
            // One dynamic segment is enough to make the whole buffer dynamic, as its segments
            // share it.
            if (batch.MeshBuffer) batch.MeshBuffer->setDynamic(true);
        }
        if (s != 0 && s < n) {
            // Dynamic segments to the end, both groups keeping their order.
            u32 k = 0;
            // Dynamic slots already moved to the end lie past scanEnd and are not scanned again.
            // D1 S1 D2 S2 becomes S1 D2 S2 D1, then S1 S2 D1 D2, and the scan stops at 2.
            u32 scanEnd = n;
            while (k < scanEnd) {
                SSegment* slot = getSlot(first + k);
                if (slot->isStatic()) {
                    ++k;
                    continue;
                }
                u8* at = reinterpret_cast<u8*>(slot);
                // Whole strides are moved, so any extra bytes behind a segment travel with it.
                std::memcpy(record.data(), at, m_stride);
                std::memmove(at, at + m_stride, static_cast<size_t>(n - 1 - k) * m_stride);
                std::memcpy(reinterpret_cast<u8*>(getSlot(first + n - 1)), record.data(), m_stride);
                --scanEnd;
            }
            // Runs after the slots are in order, because the buffers are packed in slot order.
            compactBatch(batch);
        }
        for (u32 k = 0; k < n; ++k) {
            SSegment& seg = *getSlot(first + k);
            // The id kept in the slot leads back to its table entry, so callers' ids stay valid
            // after the moves. Owners are linked by id for the same reason.
            m_segmentsTable[seg.Id] = SSegmentRef{b, k};
            if (seg.Owner) {
                seg.Owner->Link.Mesh = this;
                seg.Owner->Link.SegmentId = seg.Id;
            }
        }
        staticTotal += s;
    }

    // Static boxes side by side, in slot order; a segment keeps the value of the box it had.
    core::array<core::aabbox3df> boxes(staticTotal);
    u32 next = 0;
    for (u32 slot = 0; slot < getSegmentCount() && next < staticTotal; ++slot) {
        SSegment& seg = *getSlot(slot);
        if (!seg.Table || !seg.isStatic()) continue;
        // The value must be copied before the release, which may return the box to the pool. A
        // segment without a box gets the array's default one.
        if (seg.Box) boxes[next] = *seg.Box;
        releaseSegmentBox(seg);
        seg.Box = &boxes[next++];
    }
    m_staticBoxes.swap(boxes);
    return solid;
}

// Rewrites the batch's vertex and index data in slot order, so the static segments fill one
// unbroken range at the front and the dynamic ones follow. Batches whose buffers are missing or
// laid out in another way are left alone, with their segment ranges still matching the unmoved
// data.
void CBatchMesh::compactBatch(SBatch& batch) {
    if (!batch.MeshBuffer) return;
    video::CVertexStreams* streams = batch.MeshBuffer->getVertexStreams().get();
    const video::SPrimitiveStream& primitives = batch.MeshBuffer->getPrimitiveStream();
    const u32 indexSize = getIndexTypeSize(primitives.IndexType);
    if (!streams || !primitives.IndexBuffer || indexSize == 0) return;

    // One interleaved vertex buffer is moved as a whole.
    const video::SVertexStream* position = streams->getStreams();
    video::IBuffer* vertexBuffer = position->Buffer.get();
    const u32 stride = position->Stride;
    for (const video::SVertexStream* s = streams->getStreams(); s != streams->getStreamsEnd(); ++s)
        if (s->Buffer && (s->Buffer.get() != vertexBuffer || s->Stride != stride)) vertexBuffer = nullptr;
    const u32 vertexCount = streams->getVertexCount();
    if (!vertexBuffer || stride == 0 || static_cast<u64>(vertexCount) * stride > vertexBuffer->getSize()) return;
    video::IBuffer* indexBuffer = primitives.IndexBuffer.get();
    const u32 indexCount = primitives.ElementCount;
    // The sum is formed in 64 bits so that a large element count cannot wrap and pass the test.
    if (primitives.IndexOffset + static_cast<u64>(indexCount) * indexSize > indexBuffer->getSize()) return;

    const u32 first = batch.FirstSegment;
    const u32 n = batch.getSegmentCount();
    u8* vertices = static_cast<u8*>(vertexBuffer->map(video::EBMA_WRITE_CLIENT));
    u8* indexBase = static_cast<u8*>(indexBuffer->map(video::EBMA_WRITE_CLIENT));
    u8* indices = indexBase ? indexBase + primitives.IndexOffset : nullptr;

    // Every range must lie in the buffers, every index in its own segment's vertices, and the
    // ranges together must fit; otherwise the data stays where it is.
    u64 totalVertices = 0;
    u64 totalIndices = 0;
    bool fits = vertices && indices;
    for (u32 k = 0; fits && k < n; ++k) {
        const SSegment& seg = *getSlot(first + k);
        if (seg.FirstVertex > seg.EndVertex || seg.EndVertex > vertexCount || seg.FirstIndex > seg.EndIndex ||
            seg.EndIndex > indexCount) {
            fits = false;
            break;
        }
        for (u32 i = seg.FirstIndex; fits && i < seg.EndIndex; ++i) {
            const u32 v = readIndex(indices, i, indexSize);
            // An index into another segment's vertices would point to the wrong place after the
            // move, since each segment is shifted by its own amount.
            fits = v >= seg.FirstVertex && v < seg.EndVertex;
        }
        totalVertices += seg.getVertexCount();
        totalIndices += seg.getIndexCount();
    }
    // Overlapping ranges can each be valid yet add up to more than the buffer holds. The 0xFFFF
    // limit comes from the 16-bit vertex bounds.
    fits = fits && totalVertices <= vertexCount && totalVertices <= 0xFFFF && totalIndices <= indexCount;
    if (!fits) {
        if (vertices || indices) os::Log::write("Batch mesh: segment ranges do not fit their batch; data left in place", 2);
    } else {
        const size_t vertexBytes = static_cast<size_t>(totalVertices) * stride;
        const size_t indexBytes = static_cast<size_t>(totalIndices) * indexSize;
        // One block holds all vertices followed by all indices. Copying straight within the
        // buffers could overwrite a segment that has not been moved yet.
        u8* scratch = static_cast<u8*>(memory::allocProcessBuffer(vertexBytes + indexBytes));
        // Static segments are already first in the slots: copy all in slot order, then back.
        u32 vertexAt = 0;
        u32 indexAt = 0;
        for (u32 k = 0; k < n; ++k) {
            SSegment& seg = *getSlot(first + k);
            const u32 vc = seg.getVertexCount();
            const u32 ic = seg.getIndexCount();
            u8* vTo = scratch + static_cast<size_t>(vertexAt) * stride;
            u8* iTo = scratch + vertexBytes + static_cast<size_t>(indexAt) * indexSize;
            std::memcpy(vTo, vertices + static_cast<size_t>(seg.FirstVertex) * stride, static_cast<size_t>(vc) * stride);
            std::memcpy(iTo, indices + static_cast<size_t>(seg.FirstIndex) * indexSize, static_cast<size_t>(ic) * indexSize);
            // A segment at vertices 24 to 28 that lands at 0 gets a shift of -24: its range
            // becomes 0 to 4 and its index 25 becomes 1. The index values take the vertex shift,
            // while the index range has its own.
            const s32 vertexShift = static_cast<s32>(vertexAt) - seg.FirstVertex;
            const s64 indexShift = static_cast<s64>(indexAt) - seg.FirstIndex;
            shiftIndices(iTo, ic, indexSize, vertexShift);
            seg.FirstVertex = static_cast<u16>(seg.FirstVertex + vertexShift);
            seg.EndVertex = static_cast<u16>(seg.EndVertex + vertexShift);
            // The second end moves by the same amount, so it keeps its distance from the first.
            seg.EndVertex2 = static_cast<u16>(seg.EndVertex2 + vertexShift);
            seg.FirstIndex = static_cast<u32>(seg.FirstIndex + indexShift);
            seg.EndIndex = static_cast<u32>(seg.EndIndex + indexShift);
            seg.EndIndex2 = static_cast<u32>(seg.EndIndex2 + indexShift);
            vertexAt += vc;
            indexAt += ic;
        }
        // Only the packed sizes are written back; buffer contents beyond them keep their old
        // bytes.
        std::memcpy(vertices, scratch, vertexBytes);
        std::memcpy(indices, scratch + vertexBytes, indexBytes);
        memory::releaseProcessBuffer(scratch);
    }
    // Reached on success and failure alike, so each buffer that was mapped is unmapped once.
    if (vertices) vertexBuffer->unmap();
    if (indexBase) indexBuffer->unmap();
}

void CBatchMesh::recalculateSegmentBoundingBoxes() {
    for (SBatch& batch : m_batches) {
        if (!batch.MeshBuffer || !batch.MeshBuffer->getVertexStreams()) continue;
        const video::CVertexStreams& streams = *batch.MeshBuffer->getVertexStreams();
        // Static segments fill the first StaticSegmentCount slots of a batch. Boxes of dynamic
        // segments are not touched.
        for (u32 k = 0; k < batch.StaticSegmentCount; ++k) {
            SSegment& seg = *getSlot(batch.FirstSegment + k);
            core::aabbox3df box;
            streams.computeBoundingBox(seg.FirstVertex, seg.EndVertex, box);
            // A segment with no box gets one from the pool; an existing box is overwritten where
            // it is, so pointers to it stay valid.
            if (!seg.Box)
                assignPooledBox(seg, box);
            else
                *seg.Box = box;
        }
    }
}

void CBatchMesh::recalculateBoundingBoxes() { updateBoundingBoxes(); }

void CBatchMesh::updateBoundingBoxes() const {
    const u32 tick = os::Timer::getTickCount();
    // The static part is measured from the vertices, which is costly, so it is done only after a
    // change and kept in m_staticBox.
    if (m_dirty) {
        if (!m_batches.empty()) {
            bool any = false;
            core::aabbox3df total;
            for (const SBatch& batch : m_batches) {
                if (batch.StaticSegmentCount == 0 || !batch.MeshBuffer || !batch.MeshBuffer->getVertexStreams()) continue;
                const video::CVertexStreams& streams = *batch.MeshBuffer->getVertexStreams();
                core::aabbox3df batchBox;
                for (u32 k = 0; k < batch.StaticSegmentCount; ++k) {
                    const SSegment& seg = *getSlot(batch.FirstSegment + k);
                    core::aabbox3df box;
                    streams.computeBoundingBox(seg.FirstVertex, seg.EndVertex, box);
                    if (k == 0)
                        batchBox = box;
                    else
                        batchBox.addInternalBox(box);
                }
                if (!any)
                    total = batchBox;
                else
                    total.addInternalBox(batchBox);
                any = true;
            }
            // Without any static segment to measure, m_staticBox keeps its earlier value, which
            // after clear is the cube from -1 to 1.
            if (any) m_staticBox = total;
        }
        m_fullBox = m_staticBox;
        m_boxStamp = tick;
        m_dirty = false;
    }
    if (m_dynamicBatchCount != 0) {
        // Every batch with dynamic segments, wherever the transparency sort put it.
        bool started = m_dynamicBatchCount < m_batches.size();
        if (started) m_fullBox = m_staticBox;
        for (const SBatch& batch : m_batches) {
            // The dynamic segments run from StaticSegmentCount to the end of the batch. Their
            // boxes are read through the pointer on each update, so changes made by an owner are
            // picked up.
            for (u32 k = batch.StaticSegmentCount; k < batch.getSegmentCount(); ++k) {
                const SSegment& seg = *getSlot(batch.FirstSegment + k);
                if (!seg.Box) continue;
                if (!started)
                    m_fullBox = *seg.Box;
                else
                    m_fullBox.addInternalBox(*seg.Box);
                started = true;
            }
        }
        // Marks this tick as done, so further queries in the same tick reuse the result.
        m_boxStamp = tick;
    }
}

core::vector3df CBatchMesh::getSegmentCenter(u32 segment) const {
    // The id must be valid, as it is not checked here. It is turned into a slot first, because
    // prepare may have moved the segment.
    const u32 slot = getSegmentSlot(segment);
    const SSegment& seg = *getSlot(slot);
    if (seg.Box) return seg.Box->getCenter();
    const SBatch& batch = m_batches[m_segmentsTable[segment].Batch];
    // Without a box the center comes from the segment's vertices, and without vertex streams this
    // zero box makes it the origin.
    core::aabbox3df box(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    if (batch.MeshBuffer && batch.MeshBuffer->getVertexStreams())
        batch.MeshBuffer->getVertexStreams()->computeBoundingBox(seg.FirstVertex, seg.EndVertex, box);
    return box.getCenter();
}

} // namespace zorvik::scene
