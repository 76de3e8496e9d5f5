// The driver base's draw side: immediate draws over client-side buffers, material binding and its
// commit step, batching of small static draws into the rotating append buffers, stream staging,
// the texture-commit draw and the release of all of it.
#include "video/IVideoDriver.h"
#include "video/CTextureManager.h"
#include "IDevice.h"

#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterialRendererManager.h"
#include "video/IMaterialCallback.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvik::video {

const boost::intrusive_ptr<CMaterialVertexAttributeMap> IVideoDriver::NoMapReference;

namespace {

// The material masks have 16 bits, so a technique of 16 or more has no bit. The zero returned
// makes mask tests read as not changed and avoids an oversized shift.
u16 techniqueBit(u32 technique) { return technique < 16 ? static_cast<u16>(1u << technique) : 0; }

// Gives 0 when the renderer has no such technique, so a comparison with one pass simply fails.
u32 passCountOf(const CMaterial& material, u8 technique) {
    const SMaterialTechnique* t = material.getRenderer()->getTechnique(technique);
    return t ? t->PassCount : 0;
}

// One vertex of stream set A: colour, then position.
struct SColorPositionVertex {
    // The field order must match the offsets that initImmediateBuffers sets for the first stream
    // set: colour at byte 0, position at byte 4.
    SColor Color;
    f32 Position[3];
};
static_assert(sizeof(SColorPositionVertex) == 16, "stream set A has a 16-byte stride");

// Twelve index pairs, one per box edge. In draw3DBox bit 4 of a corner number selects X, bit 1
// selects Y and bit 2 selects Z, so each pair differs in a single bit: 5 to 1 is an edge along X.
// First comes the loop at high Y, then the one at low Y, then the four edges joining them.
const u16 BoxLineIndices[24] = {5, 1, 1, 3, 3, 7, 7, 5, 0, 2, 2, 6, 6, 4, 4, 0, 1, 0, 3, 2, 7, 6, 5, 4};

// Fills in the record for one attribute. If the stream set lacks the attribute nothing is written.
// The buffer flags are refreshed last, after the record has its new buffer.
void setRecord(CVertexStreams& streams, u32 attribute, IBuffer* buffer, u32 offset, u32 valueType, u16 components,
               u16 stride) {
    SVertexStream* record = streams.getStream(attribute);
    if (record == streams.getStreamsEnd()) return;
    record->Buffer = buffer;
    record->Offset = offset;
    record->ValueType = static_cast<u16>(valueType);
    record->ComponentCount = components;
    record->Stride = stride;
    streams.updateBufferFlags(false);
}

// Bytes of one interleaved vertex of the masked records (their own type, else the default).
u32 interleavedSize(const CVertexStreams& streams, u32 mask) {
    // Position as three floats and colour as four bytes give 12 + 4 = 16. A record without a type
    // counts with its attribute's default, the same one pointInterleaved then writes into it.
    u32 size = 0;
    for (const SVertexStream* r = streams.getStreams(); r != streams.getStreamsEnd(); ++r) {
        if (!(mask & (1u << r->Attribute))) continue;
        const u32 bytes = r->getElementSize();
        if (bytes) {
            size += bytes;
        } else {
            const SVertexAttributeDefault d = getVertexAttributeDefault(r->Attribute);
            size += getVertexAttributeValueTypeSize(d.ValueType) * d.ComponentCount;
        }
    }
    return size;
}

// Points the masked records into the buffer, interleaved, so that vertex start is at byte 0.
void pointInterleaved(CVertexStreams& streams, IBuffer* buffer, u32 start, u32 mask, u32 size) {
    // Walks the records in the same order and with the same defaults as interleavedSize, so the
    // offsets end exactly at size.
    u32 offset = 0;
    for (SVertexStream* r = streams.getStreams(); r != streams.getStreamsEnd(); ++r) {
        if (!(mask & (1u << r->Attribute))) continue;
        if (!r->getElementSize()) {
            const SVertexAttributeDefault d = getVertexAttributeDefault(r->Attribute);
            r->ValueType = d.ValueType;
            r->ComponentCount = d.ComponentCount;
        }
        r->Buffer = buffer;
        r->Stride = static_cast<u16>(size);
        // Vertex numbers keep their original values although the buffer holds only the range from
        // start. For start 100 and size 16 the first offset is 0 - 1600, which wraps in unsigned
        // arithmetic; adding 100 * 16 for vertex 100 wraps back to byte 0.
        r->Offset = offset - start * size;
        offset += r->getElementSize();
    }
    streams.updateBufferFlags(false);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and release

void IVideoDriver::initImmediateBuffers() {
    // These client-side buffers start out empty and are pointed at real memory later: the first
    // serves the temporary pool for stream staging, the other three the immediate draws.
    boost::intrusive_ptr<IBuffer> pooled;
    createBuffer(pooled, EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
    // A failed creation is tolerated, since acquireStreamBuffer makes a buffer when the pool is
    // empty.
    if (pooled) m_temporaryBuffers.push_back(pooled);
    createBuffer(m_immediateBuffers[0], EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
    createBuffer(m_immediateBuffers[1], EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
    createBuffer(m_immediateBuffers[2], EBT_INDEX, EBU_CLIENT_ONLY, 0, nullptr, true);

    // Prepares the single point that forceCommitTexture draws: three zero floats in a static
    // buffer. The option that enables forced commits is switched on only when that buffer exists.
    if (queryFeature(EDF_TEXTURE_COMMIT_BY_DRAW)) {
        void* point = IBuffer::allocateClientData(12);
        std::memset(point, 0, 12);
        boost::intrusive_ptr<IBuffer> buffer;
        createBuffer(buffer, EBT_VERTEX, EBU_STATIC, 12, point, true);
        if (buffer) {
            // The test holds unless the buffer is committed and not dirty, so one the driver has
            // already brought up to date is not committed twice.
            if ((buffer->getFlags() & (EBF_COMMITTED | EBF_DIRTY)) != EBF_COMMITTED) buffer->commit(true);
            m_singlePointStreams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION));
            m_singlePointStreams->setupInterleaved(buffer.get(), getVertexAttributeMask(EVA_POSITION));
            m_singlePointStreams->setVertexCount(1);
            // The second constructor argument adopts the new object without adding a reference.
            // All slots then share this one map.
            boost::intrusive_ptr<CVertexAttributeMap> map(new CVertexAttributeMap(m_singlePointStreams.get()), false);
            for (auto& slot : m_singlePointAttributeMaps) slot = map;
            setOption(EDO_FORCE_COMMIT_TEXTURE, true);
        } else {
            // On success the buffer keeps the block; with no buffer there is no owner, so it is
            // freed here.
            IBuffer::freeClientData(point);
        }
    }

    const u32 colorMask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0);
    IBuffer* vertices = m_immediateBuffers[0].get();
    // Set 0 interleaves colour and position in 16 bytes, the layout of SColorPositionVertex used
    // by single lines and the screen quad.
    m_immediateStreams[0] = CVertexStreams::allocate(colorMask);
    setRecord(*m_immediateStreams[0], EVA_COLOR0, vertices, 0, EVAVT_UBYTE, 4, 16);
    setRecord(*m_immediateStreams[0], EVA_POSITION, vertices, 4, EVAVT_FLOAT, 3, 16);
    // Set 1 reads positions and colours from two buffers with tight strides of 12 and 4 bytes, so
    // draw3DLines can use the caller's separate arrays without copying.
    m_immediateStreams[1] = CVertexStreams::allocate(colorMask);
    setRecord(*m_immediateStreams[1], EVA_POSITION, vertices, 0, EVAVT_FLOAT, 3, 12);
    setRecord(*m_immediateStreams[1], EVA_COLOR0, m_immediateBuffers[1].get(), 0, EVAVT_UBYTE, 4, 4);
    // Set 2 interleaves texture coordinates at 0, colour at 8 and position at 12: 8 + 4 + 12 gives
    // the 24-byte stride.
    m_immediateStreams[2] = CVertexStreams::allocate(colorMask | getVertexAttributeMask(EVA_TEXCOORD0));
    setRecord(*m_immediateStreams[2], EVA_TEXCOORD0, vertices, 0, EVAVT_FLOAT, 2, 24);
    setRecord(*m_immediateStreams[2], EVA_COLOR0, vertices, 8, EVAVT_UBYTE, 4, 24);
    setRecord(*m_immediateStreams[2], EVA_POSITION, vertices, 12, EVAVT_FLOAT, 3, 24);

    // Sizes from the device's creation parameters when there is a device.
    const u32 vertexBytes = m_device ? m_device->getCreationParameters().batchVertexBytes : DefaultBatchVertexBytes;
    const u32 indexBytes = m_device ? m_device->getCreationParameters().batchIndexBytes : DefaultBatchIndexBytes;
    for (int i = 0; i < 2; ++i)
        addAppendBuffer(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
            new scene::CAppendMeshBuffer(vertexBytes, indexBytes, this, EBU_CLIENT_ONLY,
                                         0xFFFFFFFF),
            false));
}

// The first buffer added becomes the current one; later ones just join the rotation in flushBatch.
// The current pointer is raw, and the reference in the list keeps the buffer alive.
void IVideoDriver::addAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>& buffer) {
    if (!buffer) return;
    m_appendBuffers.push_back(buffer);
    if (!m_currentAppendBuffer) {
        m_currentAppendBufferIndex = static_cast<u32>(m_appendBuffers.size() - 1);
        m_currentAppendBuffer = buffer.get();
    }
}

// Baked geometry that has not been drawn is dropped, so a caller that still wants it must flush
// first. The raw current pointer is cleared with the list that owned the buffer.
void IVideoDriver::releaseAppendBuffers() {
    for (auto& buffer : m_appendBuffers) buffer->unmap();
    m_appendBuffers.clear();
    m_currentAppendBuffer = nullptr;
    m_currentAppendBufferIndex = 0;
}

void IVideoDriver::releaseBatchObjects() {
    // The flush has to come first because the pending batch is drawn with the batch material and
    // the baker's attribute map, which are released right after.
    flushBatch();
    m_batchBaker.reset();
    m_batchMaterial.reset();
}

// The fields are cleared before the snapshot is destroyed, so code reached from the destruction
// does not find it through the driver. Clearing the last material also makes the next batched
// setMaterial treat its material as changed.
void IVideoDriver::destroyBatchSnapshot() {
    CMaterial* snapshot = m_lastBatchedMaterialSnapshot;
    m_lastBatchedMaterialSnapshot = nullptr;
    m_lastBatchedMaterial = nullptr;
    m_lastBatchedTechnique = NoTechnique;
    if (snapshot) CMaterial::destroyTemporary(snapshot);
}

// Drops the driver's buffers, streams and batching objects and unbinds its global parameters.
// Pending batched geometry is not drawn. Released pointers become null and ids InvalidId, so a
// second call does not remove the same bindings again.
void IVideoDriver::releaseResources() {
    m_singlePointStreams.reset();
    for (auto& map : m_singlePointAttributeMaps) map.reset();
    for (auto& streams : m_immediateStreams) streams.reset();
    for (auto& buffer : m_immediateBuffers) buffer.reset();
    releaseAppendBuffers();
    m_batchMaterial.reset();
    destroyBatchSnapshot();

    // Bindings are removed only from a manager the driver owns; one that was passed in keeps its
    // parameters.
    if (m_ownsGlobalParameterManager && m_globalParameterManager && m_firstDynamicLightId != InvalidId) {
        CGlobalMaterialParameterManager* g = m_globalParameterManager;
        for (u32 i = 0; i < m_dynamicLightParameterCount; ++i)
            g->removeBinding(static_cast<u16>(m_firstDynamicLightId + i));
        if (m_sceneAmbientLightId != InvalidId) g->removeBinding(m_sceneAmbientLightId);
        for (u16& fog : m_fogColorIds) {
            if (fog == InvalidId) continue;
            // The three ids are the colour, density and start-end parameters that
            // initGlobalParameters added one after the other.
            for (u16 k = 0; k < 3; ++k) g->removeBinding(static_cast<u16>(fog + k));
            fog = InvalidId;
        }
        // With the base id invalid, addDynamicLight refuses further lights until the parameters
        // are set up again.
        m_firstDynamicLightId = InvalidId;
        m_sceneAmbientLightId = InvalidId;
        g->releaseAllValues();
    }
    if (m_ownsTextureManager && m_textureManager) m_textureManager->unbindAllTextures();
    if (m_shaderManager) m_shaderManager->releaseShaderResources();
}

// ---------------------------------------------------------------------------------------------
// Immediate draws

void IVideoDriver::draw3DLine(const core::vector3df& start, const core::vector3df& end, SColor color) {
    IBuffer* buffer = m_immediateBuffers[0].get();
    if (!buffer || !m_immediateStreams[0]) return;
    SColorPositionVertex v[2] = {{color, {start.X, start.Y, start.Z}}, {color, {end.X, end.Y, end.Z}}};
    // The buffer borrows the stack array without taking ownership. This works with batching on as
    // well, because lines are not baked and the draw is issued before the call returns.
    buffer->reset(sizeof(v), v, false);
    m_immediateStreams[0]->setVertexCount(2);
    drawMeshBuffer(m_immediateStreams[0], SPrimitiveStream(nullptr, 0, 2, 0, 2, EIT_NONE, EPT_LINES));
    // The array lives on this stack frame only.
    buffer->reset(0, nullptr, false);
}

// The points go through the 3D path at z = 0 with the transforms that are current. No screen
// projection is set here, so the caller must have one in place.
void IVideoDriver::draw2DLine(const core::position2di& start, const core::position2di& end, SColor color) {
    draw3DLine(core::vector3df(static_cast<f32>(start.X), static_cast<f32>(start.Y), 0.f),
               core::vector3df(static_cast<f32>(end.X), static_cast<f32>(end.Y), 0.f), color);
}

// Draws indexed lines straight from the caller's arrays. The arrays need to live only for this
// call, because the buffers let go of them at the end. A null array or a zero count draws nothing.
void IVideoDriver::draw3DLines(const core::vector3df* positions, const u16* indices, const SColor* colors,
                               u32 vertexCount, u32 lineCount) {
    IBuffer* vertices = m_immediateBuffers[0].get();
    IBuffer* colorBuffer = m_immediateBuffers[1].get();
    IBuffer* indexBuffer = m_immediateBuffers[2].get();
    if (!vertices || !colorBuffer || !indexBuffer || !m_immediateStreams[1]) return;
    if (!positions || !indices || !colors || vertexCount == 0 || lineCount == 0) return;
    static_assert(sizeof(core::vector3df) == 12, "positions are three packed floats");
    vertices->reset(vertexCount * 12, const_cast<core::vector3df*>(positions), false);
    colorBuffer->reset(vertexCount * 4, const_cast<SColor*>(colors), false);
    // A line takes two 16-bit indices, hence four bytes: 12 lines are 48 bytes and 24 indices.
    indexBuffer->reset(lineCount * 4, const_cast<u16*>(indices), false);
    m_immediateStreams[1]->setVertexCount(vertexCount);
    drawMeshBuffer(m_immediateStreams[1],
                   SPrimitiveStream(m_immediateBuffers[2], 0, 2 * lineCount, 0, vertexCount, EIT_16BIT, EPT_LINES));
    // The caller's arrays are not the buffers' to keep.
    vertices->reset(0, nullptr, false);
    colorBuffer->reset(0, nullptr, false);
    indexBuffer->reset(0, nullptr, false);
}

// Widens the integer points to 3D positions in a temporary process buffer and forwards to
// draw3DLines. If the allocation fails nothing is drawn.
void IVideoDriver::draw2DLines(const core::position2di* points, const u16* indices, const SColor* colors,
                               u32 pointCount, u32 lineCount) {
    if (!points || pointCount == 0) return;
    void* block = nullptr;
    {
        // The fallback setting is scoped to the allocation, so it has ended before the draw runs.
        memory::ScopedProcessBufferFallback fallback(true);
        block = memory::allocProcessBuffer(static_cast<std::size_t>(pointCount) * sizeof(core::vector3df));
    }
    if (!block) return;
    auto* positions = static_cast<core::vector3df*>(block);
    for (u32 i = 0; i < pointCount; ++i)
        positions[i] = core::vector3df(static_cast<f32>(points[i].X), static_cast<f32>(points[i].Y), 0.f);
    draw3DLines(positions, indices, colors, pointCount, lineCount);
    // Can be released now because draw3DLines has detached its buffers from the positions.
    memory::releaseProcessBuffer(block);
}

// Draws the outline, not a filled face: the index pairs 0-1, 1-2 and 2-0 are its three edges.
void IVideoDriver::draw3DTriangle(const core::triangle3df& triangle, SColor color) {
    const core::vector3df positions[3] = {triangle.pointA, triangle.pointB, triangle.pointC};
    const u16 indices[6] = {0, 1, 1, 2, 2, 0};
    const SColor colors[3] = {color, color, color};
    draw3DLines(positions, indices, colors, 3, 3);
}

void IVideoDriver::draw3DBox(const core::aabbox3df& box, SColor color) {
    // For a box from 0 to 2 on each axis the centre and the half extent are both 1. Corner 5 has
    // the bits for X and Y but not for Z, so it lies at (2,2,0).
    const core::vector3df c = (box.MinEdge + box.MaxEdge) * 0.5f;
    const core::vector3df e = (box.MaxEdge - box.MinEdge) * 0.5f;
    core::vector3df corners[8];
    for (u32 k = 0; k < 8; ++k)
        corners[k] = core::vector3df((k & 4) ? c.X + e.X : c.X - e.X, (k & 1) ? c.Y + e.Y : c.Y - e.Y,
                                     (k & 2) ? c.Z + e.Z : c.Z - e.Z);
    SColor colors[8];
    for (SColor& entry : colors) entry = color;
    draw3DLines(corners, BoxLineIndices, colors, 8, 12);
}

// Draws a quad over the whole viewport, with the colours in the order lower left, upper left,
// lower right, upper right. With identity transforms the vertices are given directly in clip
// space, from -1 to 1.
void IVideoDriver::drawScreenQuad(const SColor colors[4]) {
    IBuffer* buffer = m_immediateBuffers[0].get();
    if (!buffer || !m_immediateStreams[0] || !colors) return;
    // Copies are taken rather than references, because the calls below overwrite the stored
    // transforms.
    const core::matrix4 world = getTransform(ETS_WORLD);
    const core::matrix4 view = getTransform(ETS_VIEW);
    const core::matrix4 projection = getTransform(ETS_PROJECTION);
    setTransform(ETS_WORLD, core::kIdentityMatrix);
    setTransform(ETS_VIEW, core::kIdentityMatrix);
    setTransform(ETS_PROJECTION, core::kIdentityMatrix);

    SColorPositionVertex v[4] = {{colors[0], {-1.f, -1.f, 0.f}},
                                 {colors[1], {-1.f, 1.f, 0.f}},
                                 {colors[2], {1.f, -1.f, 0.f}},
                                 {colors[3], {1.f, 1.f, 0.f}}};
    buffer->reset(sizeof(v), v, false);
    m_immediateStreams[0]->setVertexCount(4);
    drawMeshBuffer(m_immediateStreams[0], SPrimitiveStream(nullptr, 0, 4, 0, 4, EIT_NONE, EPT_TRIANGLE_STRIP));
    // A batched quad is still pending: it is drawn from the append buffer, not from this array.
    buffer->reset(0, nullptr, false);

    setTransform(ETS_WORLD, world);
    setTransform(ETS_VIEW, view);
    setTransform(ETS_PROJECTION, projection);
}

// ---------------------------------------------------------------------------------------------
// Materials

void IVideoDriver::setCurrentMaterial(CMaterial* material, u8 technique,
                                      const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap) {
    // The fields are set before any commit, since applyMaterialPass takes no arguments and has to
    // work from the driver's state. A null material stops after this and leaves the record of the
    // last committed material as it was.
    m_currentMaterial = material;
    m_currentTechnique = technique;
    m_currentAttributeMap = attributeMap;
    if (!material) return;

    const u8 effective = material->getTechnique();
    const u16 bit = techniqueBit(effective);
    CMaterialRenderer* renderer = material->getRenderer();
    // The full commit is skipped when the same material was committed with the same technique and
    // its changed bit for the technique in use is clear.
    if (material == m_committedMaterial && !(material->getChangedMask() & bit) && technique == m_committedTechnique) {
        const SMaterialTechnique* t = renderer->getTechnique(effective);
        // The render state is still applied again for a technique with several passes, or when its
        // first pass is marked as changed.
        if (t && t->PassCount && (t->PassCount > 1 || t->FirstPass->StateChanged)) applyMaterialRenderState(renderer);
        return;
    }
    applyMaterialPass();
    m_committedMaterial = material;
    m_committedTechnique = technique;
    if (material->getChangedMask() & bit) {
        // Clears just the bit of the committed technique, so changes that concern other techniques
        // are still noticed when those are used. The hash is refreshed for single-pass techniques
        // that have it pending.
        material->setChangedMask(static_cast<u16>(material->getChangedMask() & ~bit));
        if ((material->getPendingMask() & bit) && passCountOf(*material, effective) == 1)
            material->updateHashCode(effective);
    }
}

// Looks up the baker of the first pass's shader and has it make the batch material. Afterwards
// baker and batch material are either both set or both null. A pending batch must be flushed
// before the call, since it is still to be drawn with the old batch material.
void IVideoDriver::selectBatchBaker(CMaterial* material, u8 technique) {
    if (!material) {
        m_batchBaker.reset();
        m_batchMaterial.reset();
        return;
    }
    const CMaterialRenderer* renderer = material->getRenderer();
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    // If the requested technique does not exist, the material's own one decides which baker is
    // used.
    if (!t) t = renderer->getTechnique(material->getTechnique());
    IShader* shader = t && t->PassCount ? t->FirstPass->Shader.get() : nullptr;
    boost::intrusive_ptr<IBatchBaker> baker = shader ? shader->getBatchBaker() : nullptr;
    m_batchMaterial = baker ? baker->createBatchMaterial(boost::intrusive_ptr<CMaterial>(material), technique) : nullptr;
    // Without a batch material nothing can be batched: every draw goes direct.
    m_batchBaker = m_batchMaterial ? baker : nullptr;
    // The baker has to begin the current append buffer before anything is baked into it.
    if (m_batchBaker && m_currentAppendBuffer) m_batchBaker->beginAppendBuffer(m_currentAppendBuffer);
}

// With batching off the material is bound at once. With batching on, the call decides whether the
// material can join the open batch, takes a snapshot of it and binds the baker's batch material in
// its place.
void IVideoDriver::setMaterial(const boost::intrusive_ptr<CMaterial>& material, u8 technique,
                               const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap) {
    CMaterial* m = material.get();
    if (!(m_options & EDO_BATCHING)) {
        // With the baker gone, the first call after batching is switched on again selects one
        // afresh.
        m_batchBaker.reset();
        if (m) {
            setCurrentMaterial(m, technique, attributeMap);
        } else {
            m_currentMaterial = nullptr;
            m_currentTechnique = NoTechnique;
            m_currentAttributeMap = attributeMap;
        }
        return;
    }

    // Pointer, technique and changed bit must all match; then the compatibility check and the new
    // snapshot can both be skipped.
    const bool unchanged = m && m == m_lastBatchedMaterial && !(m->getChangedMask() & techniqueBit(m->getTechnique())) &&
                           technique == m_lastBatchedTechnique;

    if (!m_batchBaker) {
        selectBatchBaker(m, technique);
    } else {
        // A compatible material joins the open batch. Otherwise the batch is flushed first, while
        // its own batch material is still in place, and only then is a new baker chosen.
        bool kept = true;
        if (!unchanged && !m_batchBaker->isCompatible(m, technique)) {
            flushBatch();
            selectBatchBaker(m, technique);
            kept = false;
        }
        // An earlier flush may have moved on to a buffer with other attributes. A baker that was
        // kept must begin that buffer here; a newly selected one has already done so.
        if (kept && (m_internalFlags & EDIF_REBIND_BATCH_BAKER) && m_currentAppendBuffer)
            m_batchBaker->beginAppendBuffer(m_currentAppendBuffer);
    }

    if (!unchanged) {
        destroyBatchSnapshot();
        if (m) {
            // Baking and direct draws work from this clone. Changes made to the material later
            // therefore have no effect on them until setMaterial is called again.
            m_lastBatchedMaterialSnapshot = m->cloneTemporary();
            m_lastBatchedMaterial = m;
            m_lastBatchedTechnique = technique;
            const u16 bit = techniqueBit(technique);
            if (m->getChangedMask() & bit) {
                m->setChangedMask(static_cast<u16>(m->getChangedMask() & ~bit));
                if ((m->getPendingMask() & bit) && passCountOf(*m, m->getTechnique()) == 1) m->updateHashCode(technique);
            }
        }
    }

    if (m_materialCallback) m_materialCallback->onSetMaterial(m, m_batchMaterial);

    // Any baker still selected at this point has begun the current buffer on one of the paths
    // above.
    m_internalFlags &= ~static_cast<u32>(EDIF_REBIND_BATCH_BAKER);
    if (m_batchMaterial) {
        setCurrentMaterial(m_batchMaterial.get(), 0, attributeMap);
    } else {
        // Without a batch material nothing is bound yet; drawBatched binds the snapshot when it
        // draws directly.
        m_currentMaterial = nullptr;
        m_currentTechnique = NoTechnique;
        m_currentAttributeMap = attributeMap;
    }
}

// ---------------------------------------------------------------------------------------------
// Mesh draws and batching

bool IVideoDriver::drawPrimitivesFlagged(const boost::intrusive_ptr<CVertexStreams>& streams,
                                         const SPrimitiveStream& primitives) {
    // Remembering the earlier state lets a nested draw leave the flag set, so the outermost call
    // is the one that clears it.
    const bool wasDrawing = (m_internalFlags & EDIF_DRAWING_MESH_BUFFER) != 0;
    m_internalFlags |= EDIF_DRAWING_MESH_BUFFER;
    const bool drawn = drawPrimitives(streams, primitives);
    if (!wasDrawing) m_internalFlags &= ~static_cast<u32>(EDIF_DRAWING_MESH_BUFFER);
    return drawn;
}

// Entry point for mesh draws: batched when the option is on, otherwise issued at once. Empty draws
// and null streams are dropped. The last two parameters are not used by this version.
void IVideoDriver::drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams,
                                  const SPrimitiveStream& primitives, u32,
                                  const boost::intrusive_ptr<CMaterialVertexAttributeMap>&) {
    if (primitives.ElementCount == 0 || !streams) return;
    if (m_options & EDO_BATCHING) {
        drawBatched(streams, primitives);
        return;
    }
    drawPrimitivesFlagged(streams, primitives);
}

// Tells whether the draw would fit an empty append buffer at all, while hasRoom looks at the space
// left now. A draw that fails here cannot be helped by flushing. With 65536 bytes and 24-byte
// vertices the limit is 2730 vertices.
bool IVideoDriver::fitsAppendBuffer(const scene::CAppendMeshBuffer& buffer, u32 vertices, u32 triangles,
                                    u32 vertexLimit) {
    const u32 vertexSize = buffer.getVertexSize();
    const u32 indexSize = buffer.getIndexSize();
    // A size of zero means the buffer has no layout yet; returning here also avoids dividing by
    // zero.
    if (vertexSize == 0 || indexSize == 0) return false;
    return vertices <= buffer.getVertexCapacity() / vertexSize &&
           static_cast<u64>(triangles) * 3 <= buffer.getIndexCapacity() / indexSize && vertices <= vertexLimit &&
           vertices <= MaxBatchVertices;
}

bool IVideoDriver::hasRoom(const scene::CAppendMeshBuffer& buffer, u32 vertices, u32 triangles) {
    const u32 vertexSize = buffer.getVertexSize();
    const u32 indexSize = buffer.getIndexSize();
    if (vertexSize == 0 || indexSize == 0) return false;
    // Taking the minimum keeps the subtraction from wrapping when the bytes used exceed the
    // capacity. The division rounds down, so a partial vertex at the end does not count as room.
    const u32 freeVertices = (buffer.getVertexCapacity() - std::min(buffer.getVertexBytesUsed(), buffer.getVertexCapacity())) / vertexSize;
    const u32 freeIndices = (buffer.getIndexCapacity() - std::min(buffer.getIndexBytesUsed(), buffer.getIndexCapacity())) / indexSize;
    // The vertex limit applies to the whole batch, not just to this draw, because a batch is drawn
    // as one with 16-bit indices.
    return freeVertices >= vertices && freeIndices >= static_cast<u64>(triangles) * 3 &&
           static_cast<u64>(buffer.getVertexCount()) + vertices <= MaxBatchVertices;
}

// Must run after a flush and before the next bake: flushBatch sets the flag when the new buffer's
// attributes differ from the old one's. The flag is cleared even when there is no baker to begin
// the buffer.
void IVideoDriver::rebindBatchBakerIfNeeded() {
    if (!(m_internalFlags & EDIF_REBIND_BATCH_BAKER)) return;
    m_internalFlags &= ~static_cast<u32>(EDIF_REBIND_BATCH_BAKER);
    if (m_batchBaker && m_currentAppendBuffer) m_batchBaker->beginAppendBuffer(m_currentAppendBuffer);
}

// Appends one draw to the current append buffer through the baker and then updates the totals. A
// false result means nothing was baked, and the caller draws directly.
bool IVideoDriver::bakeIntoAppendBuffer(const boost::intrusive_ptr<CVertexStreams>& streams,
                                        const SPrimitiveStream& primitives, u32 triangles) {
    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    if (!a || !m_batchBaker || !a->map()) return false;

    // The baker finds a source stream through a table from attribute to stream index. The current
    // attribute map supplies it if there is one; otherwise it is built here from the order of the
    // streams, with NoStream for attributes the mesh lacks.
    u8 table[EVA_COUNT];
    const u8* sourceTable = nullptr;
    if (m_currentAttributeMap && *m_currentAttributeMap) {
        sourceTable = (*m_currentAttributeMap)->getTable();
    } else {
        std::memset(table, CVertexAttributeMap::NoStream, sizeof(table));
        for (u32 i = 0; i < streams->getStreamCount(); ++i) {
            const u32 attribute = streams->getStreams()[i].Attribute;
            if (attribute < EVA_COUNT) table[attribute] = static_cast<u8>(i);
        }
        sourceTable = table;
    }
    const boost::intrusive_ptr<CVertexAttributeMap>& bakerMap = m_batchBaker->getVertexAttributeMap();

    const u32 vertexSize = a->getVertexSize();
    const u32 indexSize = a->getIndexSize();
    const u32 vertices = primitives.getVertexCount();
    // Read before baking, because the buffer's counts are larger afterwards. They tell the baker
    // where the new data begins: with 100 vertices and 150 indices present it starts at vertex 100
    // and triangle 50.
    const u32 oldVertices = a->getVertexCount();
    const u32 oldIndices = a->getIndexCount();
    m_batchBaker->bake(streams.get(), primitives, m_lastBatchedMaterialSnapshot, m_lastBatchedTechnique, sourceTable,
                       a->getStreams().get(), a->getPrimitiveStream(), m_batchMaterial.get(),
                       bakerMap ? bakerMap->getTable() : nullptr, this, primitives.FirstVertex, primitives.EndVertex, 0,
                       triangles, oldVertices, oldIndices / 3, 0xFFFFFFFF);

    // With 100 old and 4 new vertices of 24 bytes, 104 * 24 = 2496 bytes are in use. The maximum
    // keeps a larger value if one is already recorded.
    a->setVertexBytesUsed(std::max(a->getVertexBytesUsed(), ((oldVertices % 65536) + (vertices % 65536)) * vertexSize));
    // With 150 old indices and 2 new triangles at 2 bytes an index this gives 156 * 2 = 312 bytes.
    a->setIndexBytesUsed(std::max(a->getIndexBytesUsed(), (3 * (oldIndices / 3) + 3 * triangles) * indexSize));
    SPrimitiveStream& batch = a->getPrimitiveStream();
    batch.ElementCount = a->getIndexCount();
    batch.FirstVertex = 0;
    batch.EndVertex = a->getVertexCount();
    a->getStreams()->setVertexCount(a->getVertexCount());
    return true;
}

// Bakes the draw into the current append buffer when it can, and otherwise draws it directly with
// the material snapshot. A flush in between may change the current buffer, so that pointer is read
// again afterwards.
void IVideoDriver::drawBatched(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives) {
    const u32 type = primitives.PrimitiveType;
    const bool indexed = primitives.IndexBuffer != nullptr;
    const u32 vertices = primitives.getVertexCount();
    // A non-indexed draw bakes every triangle of its vertex range.
    const u32 triangles = indexed ? primitives.getPrimitiveCount() : getPrimitiveCount(type, vertices);
    // Only triangle lists, strips and fans become triangle-list indices.
    const bool triangleType = type == EPT_TRIANGLE_STRIP || type == EPT_TRIANGLE_FAN || type == EPT_TRIANGLES;

    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    // The draw needs a baker and a material snapshot, triangles, a size the buffer can hold and,
    // if indexed, 16-bit indices. Lines, points and meshes with other index types go direct.
    bool batchable = a && m_batchBaker && m_lastBatchedMaterialSnapshot && triangleType && triangles > 0 &&
                     (!indexed || primitives.IndexType == EIT_16BIT) &&
                     fitsAppendBuffer(*a, vertices, triangles, m_batchVertexLimit);
    if (batchable) {
        // The draw would fit an empty buffer, so the full one is flushed. The baker then has to
        // begin the next buffer before its capacity can be judged.
        if (!hasRoom(*a, vertices, triangles)) {
            flushBatch();
            rebindBatchBakerIfNeeded();
            a = m_currentAppendBuffer;
            // The next buffer may be laid out for a larger vertex.
            batchable = a && fitsAppendBuffer(*a, vertices, triangles, m_batchVertexLimit) &&
                        hasRoom(*a, vertices, triangles);
        }
        if (batchable && bakeIntoAppendBuffer(streams, primitives, triangles)) return;
    }

    // By default the pending batch goes out before a direct draw, which keeps the order of
    // submission. With the option set the batch stays open, and its earlier geometry is drawn
    // after this draw.
    const bool across = (m_options & EDO_BATCH_ACROSS_DIRECT_DRAWS) != 0;
    if (!across) {
        flushBatch();
        rebindBatchBakerIfNeeded();
    }
    // Without a batched material (none set since batching went on) the current one stays.
    if (m_lastBatchedMaterialSnapshot)
        setCurrentMaterial(m_lastBatchedMaterialSnapshot, m_lastBatchedTechnique, m_currentAttributeMap);
    drawPrimitivesFlagged(streams, primitives);
    // The direct draw left the snapshot bound, so the batch material is bound again for the batch
    // that is still open.
    if (across) setCurrentMaterial(m_batchMaterial.get(), 0, m_currentAttributeMap);
}

// Draws the collected triangles in one call and moves on to the next append buffer. With nothing
// collected it just unmaps the buffer and stays on it, which also counts as success.
bool IVideoDriver::flushBatch() {
    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    if (!a) return true;
    // Writing ends before the data is drawn; the next bake maps its buffer again.
    a->unmap();
    const u32 vertices = a->getVertexCount();
    const u32 indices = a->getIndexCount();
    if (vertices == 0 || indices == 0) return true;

    SPrimitiveStream& batch = a->getPrimitiveStream();
    batch.IndexType = EIT_16BIT;
    batch.PrimitiveType = EPT_TRIANGLES;
    batch.IndexOffset = 0;
    batch.ElementCount = indices;
    batch.FirstVertex = 0;
    batch.EndVertex = vertices;
    a->getStreams()->setVertexCount(vertices);

    // A direct draw may have committed the snapshot since; the batch is drawn with its own material.
    if (m_batchMaterial && m_currentMaterial != m_batchMaterial.get())
        setCurrentMaterial(m_batchMaterial.get(), 0, m_currentAttributeMap);

    // The baked vertices are in world space already.
    const core::matrix4 world = getTransform(ETS_WORLD);
    // The test reads a flag rather than comparing elements, so an identity matrix without the flag
    // is merely replaced and restored needlessly.
    const bool replaceWorld = !world.getDefinitelyIdentityMatrix();
    if (replaceWorld) setTransform(ETS_WORLD, core::kIdentityMatrix);
    // The batch has the baker's vertex layout, not that of the last mesh, so the baker's attribute
    // map is used for this one draw and the caller's map is put back afterwards.
    const boost::intrusive_ptr<CVertexAttributeMap>* previousMap = m_currentAttributeMap;
    if (m_batchBaker) m_currentAttributeMap = &m_batchBaker->getVertexAttributeMap();
    drawPrimitivesFlagged(a->getStreams(), batch);
    m_currentAttributeMap = previousMap;
    if (replaceWorld) setTransform(ETS_WORLD, world);

    a->reset();
    // The buffers are used in turn: with two of them, index 1 is followed by (1 + 1) % 2 = 0.
    m_currentAppendBufferIndex = static_cast<u32>((m_currentAppendBufferIndex + 1) % m_appendBuffers.size());
    scene::CAppendMeshBuffer* next = m_appendBuffers[m_currentAppendBufferIndex].get();
    // Only a flag is set here, because the caller may be about to choose another baker; whoever
    // bakes or sets a material next acts on it.
    if (next->getBoundAttributes() != a->getBoundAttributes()) m_internalFlags |= EDIF_REBIND_BATCH_BAKER;
    m_currentAppendBuffer = next;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Stream staging

boost::intrusive_ptr<CDriverBufferCache> IVideoDriver::createStreamBufferCache() {
    return boost::intrusive_ptr<CDriverBufferCache>(new CDriverBufferCache(this), false);
}

// Finds or makes room for the vertices from start to end and points the masked streams at it. Mode
// 0 uses a pooled temporary buffer, mode 1 a cache that persists between calls. The result is 4
// when the streams are ready, 5 when they point at the cache's source segment, 8 when the request
// cannot be met, and 9 or 16 as described at the returns below.
u32 IVideoDriver::acquireStreamBuffer(u32 mode, u32 start, u32 end, u32 mask, CVertexStreams* streams,
                                      boost::intrusive_ptr<CDriverBufferCache>* cacheSlot, bool allocate) {
    if (mode == 0) {
        const CDriverBufferCache* cache = cacheSlot ? cacheSlot->get() : nullptr;
        // Mode 0 returns 16 when the cache already has data or a source segment, so no temporary
        // storage is taken.
        if (cache && ((cache->Buffer && cache->Buffer->getSize()) || cache->SourceSegment)) return 16;
        if (!streams || mask == 0 || end <= start) return 8;
        if (m_temporaryBuffers.empty()) {
            boost::intrusive_ptr<IBuffer> buffer;
            createBuffer(buffer, EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
            if (!buffer) return 8;
            m_temporaryBuffers.push_back(buffer);
        }
        const u32 size = interleavedSize(*streams, mask);
        const u64 bytes = static_cast<u64>(end - start) * size;
        // Buffer sizes are 32-bit, so the product is formed in 64 bits and refused if it does not
        // fit. 1000 vertices of 24 bytes need 24000.
        if (size == 0 || bytes > 0xFFFFFFFFu) return 8;
        void* block = nullptr;
        {
            memory::ScopedProcessBufferFallback fallback(true);
            block = memory::allocProcessBuffer(static_cast<std::size_t>(bytes));
        }
        if (!block) return 8;
        boost::intrusive_ptr<IBuffer> buffer = m_temporaryBuffers.back();
        // The buffer borrows the process block, and releaseStreamBuffer has to give it back. The
        // buffer leaves the pool only after the allocation has succeeded, so a failure does not
        // shrink the pool.
        buffer->reset(static_cast<u32>(bytes), block, false);
        pointInterleaved(*streams, buffer.get(), start, mask, size);
        m_temporaryBuffers.pop_back();
        return 4;
    }
    if (mode != 1) return 4;
    if (!cacheSlot) return 16;
    if (!*cacheSlot) *cacheSlot = createStreamBufferCache();
    CDriverBufferCache& cache = **cacheSlot;

    // A source segment already holds the vertices, so the cache's own buffer is dropped and the
    // streams are copied from the segment. The range is zeroed along with it, so no stale key
    // stays behind.
    if (cache.SourceSegment) {
        if (cache.Buffer) {
            cache.Buffer->reset(0, nullptr, false);
            cache.Buffer.reset();
        }
        cache.Start = cache.End = cache.Mask = cache.VertexSize = 0;
        if (streams) streams->copyStreams(*cache.SourceSegment, mask, 0, false);
        return 5;
    }
    const bool filled = cache.Buffer && cache.Buffer->getSize() != 0;
    // Range and mask both match the cached data, so it is used again as it is.
    if (filled && start == cache.Start && end == cache.End && mask == cache.Mask) {
        if (streams) pointInterleaved(*streams, cache.Buffer.get(), start, mask, cache.VertexSize);
        return 4;
    }
    if (allocate) {
        if (!streams || end <= start) return 8;
        if (!cache.Buffer) createBuffer(cache.Buffer, EBT_VERTEX, EBU_CLIENT_ONLY, 0, nullptr, true);
        if (!cache.Buffer) return 8;
        const u32 size = interleavedSize(*streams, mask);
        const u64 bytes = static_cast<u64>(end - start) * size;
        if (bytes == 0 || bytes > 0xFFFFFFFFu) return 8;
        // This storage belongs to the buffer, unlike the borrowed block in mode 0, and is replaced
        // whenever another range is requested.
        cache.Buffer->reset(static_cast<u32>(bytes), IBuffer::allocateClientData(static_cast<u32>(bytes)), true);
        pointInterleaved(*streams, cache.Buffer.get(), start, mask, size);
        // The key is stored once the new storage is in place. A request refused earlier leaves the
        // old contents and their key together.
        cache.Start = start;
        cache.End = end;
        cache.Mask = mask;
        cache.VertexSize = size;
        return 4;
    }
    // Without permission to allocate, 9 says that the cache holds a different range or mask and 16
    // that it holds nothing.
    return filled ? 9 : 16;
}

// Undoes acquireStreamBuffer and needs the same start and mask, which identify the buffer to
// detach. Mode 0 returns the block and puts the buffer back in the pool; mode 1 empties the cached
// buffer.
void IVideoDriver::releaseStreamBuffer(u32 mode, CVertexStreams* streams, u32 start, u32 mask,
                                       CDriverBufferCache* cache) {
    if (mode == 0) {
        if (!streams || mask == 0) return;
        boost::intrusive_ptr<IBuffer> buffer = streams->detachBuffer(start, mask);
        streams->updateBufferFlags(false);
        if (!buffer) return;
        // The address has to be read before the reset, since the buffer forgets it there and the
        // block could no longer be returned.
        void* block = buffer->getData();
        buffer->reset(0, nullptr, false);
        if (block) memory::releaseProcessBuffer(block);
        m_temporaryBuffers.push_back(buffer);
        return;
    }
    if (mode != 1) return;
    if (streams && mask != 0) {
        boost::intrusive_ptr<IBuffer> buffer = streams->detachBuffer(start, mask);
        streams->updateBufferFlags(false);
        if (buffer) buffer->reset(0, nullptr, false);
    } else if (!streams && cache && cache->Buffer) {
        // With its size back at zero the cache no longer counts as filled, so the next request
        // must allocate again.
        cache->Buffer->reset(0, nullptr, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Texture commit

void IVideoDriver::forceCommitTexture(ITexture* texture) {
    // Draws a single point with the texture bound, so that the backend commits the texture now
    // rather than at its first real use. Nothing happens when the option, the point streams or the
    // built-in renderer is absent.
    if (!texture || !(m_options & EDO_FORCE_COMMIT_TEXTURE) || !m_singlePointStreams || !m_materialRendererManager)
        return;
    const u16 id = m_materialRendererManager->getBuiltInSlot(ForceCommitTextureRenderer);
    if (id == InvalidId) return;
    const bool batching = (m_options & EDO_BATCHING) != 0;
    // Turning batching off flushes the pending draws and makes the point go out at once with the
    // material set below. With batching on, drawBatched would bind the last snapshot instead.
    if (batching) setOption(EDO_BATCHING, false);

    boost::intrusive_ptr<CMaterial> material = m_materialRendererManager->getMaterialInstance(id, true);
    if (material) {
        // The texture type serves both as parameter index and as technique, so the built-in
        // renderer must list both in the order of the texture types.
        const u8 t = static_cast<u8>(texture->getType());
        material->setParameter(t, 0, boost::intrusive_ptr<ITexture>(texture));
        material->setTechnique(t);

        CMaterial* savedMaterial = m_currentMaterial;
        const u8 savedTechnique = m_currentTechnique;
        const boost::intrusive_ptr<CVertexAttributeMap>* savedMap = m_currentAttributeMap;
        // Binding directly instead of through setMaterial leaves the batch baker and the material
        // snapshot as they were.
        setCurrentMaterial(material.get(), t, &m_singlePointAttributeMaps[0]);
        drawMeshBuffer(m_singlePointStreams, SPrimitiveStream(nullptr, 0, 1, 0, 1, EIT_NONE, EPT_POINTS));
        // The texture is taken out again so that the material instance does not keep it alive
        // after the draw.
        material->setParameter(t, 0, boost::intrusive_ptr<ITexture>());
        if (savedMaterial) {
            setCurrentMaterial(savedMaterial, savedTechnique, savedMap);
        } else {
            m_currentMaterial = nullptr;
            m_currentTechnique = savedTechnique;
            m_currentAttributeMap = savedMap;
        }
    }
    material.reset();
    if (batching) setOption(EDO_BATCHING, true);
}

// ---------------------------------------------------------------------------------------------
// Sphere maps

void IVideoDriver::computeSphereMapTexCoords(const f32* m, const f32* normalMatrix, u32 count, const void* positions,
                                             u32 positionStride, const void* normals, u32 normalStride, void* texCoords,
                                             u32 texCoordStride) {
    // Computes sphere map coordinates for each vertex: position and normal are taken through the
    // matrices, the view direction is reflected about the normal, and the reflection is turned
    // into a point on the map.
    if (!m || !positions || !normals || !texCoords) return;
    const u8* p = static_cast<const u8*>(positions);
    const u8* n = static_cast<const u8*>(normals);
    u8* out = static_cast<u8*>(texCoords);
    for (u32 i = 0; i < count; ++i, p += positionStride, n += normalStride, out += texCoordStride) {
        f32 v[3];
        f32 q[3];
        // Copying byte by byte allows strides that leave the floats unaligned.
        std::memcpy(v, p, sizeof(v));
        std::memcpy(q, n, sizeof(q));
        f32 pe[3] = {v[0] * m[0] + v[1] * m[4] + v[2] * m[8] + m[12], v[0] * m[1] + v[1] * m[5] + v[2] * m[9] + m[13],
                     v[0] * m[2] + v[1] * m[6] + v[2] * m[10] + m[14]};
        // The normalised position is the direction from the eye to the vertex. A vertex exactly at
        // the eye has length zero and is left as it is, which avoids a division by zero.
        f32 length = std::sqrt(pe[0] * pe[0] + pe[1] * pe[1] + pe[2] * pe[2]);
        if (length != 0.f)
            for (f32& c : pe) c /= length;
        // Without a normal matrix the upper 3x3 part of m is used and the result is not
        // normalised, so m must then keep normals at unit length. A separate matrix may scale, as
        // its result is normalised below.
        const f32* r = normalMatrix ? normalMatrix : m;
        f32 ne[3] = {q[0] * r[0] + q[1] * r[4] + q[2] * r[8], q[0] * r[1] + q[1] * r[5] + q[2] * r[9],
                     q[0] * r[2] + q[1] * r[6] + q[2] * r[10]};
        if (normalMatrix) {
            length = std::sqrt(ne[0] * ne[0] + ne[1] * ne[1] + ne[2] * ne[2]);
            if (length != 0.f)
                for (f32& c : ne) c /= length;
        }
        // Reflection r = p - 2(p.n)n. For p (0,0,-1) and a normal of (0.707,0,0.707), d is -0.707
        // and r comes out as (1,0,0).
        const f32 d = pe[0] * ne[0] + pe[1] * ne[1] + pe[2] * ne[2];
        const f32 rx = pe[0] - 2.f * d * ne[0];
        const f32 ry = pe[1] - 2.f * d * ne[1];
        const f32 rz = pe[2] - 2.f * d * ne[2];
        // For r (1,0,0) s is 0.5 / sqrt(2), about 0.354, which gives the coordinates (0.854, 0.5).
        // A surface facing the eye has r (0,0,1) and lands in the middle at (0.5, 0.5). The second
        // coordinate is subtracted, so it runs downwards.
        const f32 s = 0.5f / std::sqrt(rx * rx + ry * ry + (rz + 1.f) * (rz + 1.f));
        const f32 uv[2] = {rx * s + 0.5f, 0.5f - ry * s};
        std::memcpy(out, uv, sizeof(uv));
    }
}

} // namespace zorvik::video
