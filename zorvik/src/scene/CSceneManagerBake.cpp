// Scene baking: subtrees drawn once through the spatial clustering driver become the batches and
// segments of a batch scene node.
#include "scene/CBatchSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/SBakeBatchCollector.h"
#include "scene/makeRandomName.h"

#include "IDevice.h"
#include "SDeviceCreationParameters.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CSpatialClusteringDriver.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>

namespace zorvik::scene {

namespace {

// Tries for a renderer name nobody uses before the bake gives up on a batch.
constexpr u32 RendererNameAttempts = 64;
// Length passed to makeRandomName for the material copy that consume keeps in the record.
constexpr u32 BakedMaterialNameLength = 14;
// Length passed to makeRandomName for renderers, whose names beginUniqueRenderer checks against
// the manager.
constexpr u32 BakedRendererNameLength = 20;
// First word of the render state of a new batch record.
constexpr u32 BakeRecordStateFlags = 0x1801801;

// Begins a renderer under a random name no registered renderer has; false when none was found.
bool beginUniqueRenderer(video::CMaterialRendererManager& manager, core::stringc& name) {
    // On success the renderer build is left open: the caller adds its technique and must call
    // endMaterialRenderer. The name is handed back because the finished renderer is looked up by
    // it.
    for (u32 attempt = 0; attempt < RendererNameAttempts; ++attempt) {
        name = core::makeRandomName(BakedRendererNameLength);
        if (manager.getMaterialRendererID(name.c_str()) != video::CMaterialRendererManager::InvalidId) continue;
        if (manager.beginMaterialRenderer(name.c_str(), true)) return true;
        // Taken meanwhile: the refused build is closed without registering anything.
        manager.endMaterialRenderer();
    }
    return false;
}

} // namespace

// ---- segment sink ----

bool SBakeSegmentSink::onDraw(u32, u32, const video::SReportedDraw& draw) {
    // Called for each draw the clustering driver appends, and makes one segment of it. False means
    // that no segment was made.
    CBatchMesh* mesh = Node ? Node->getBatchMesh() : nullptr;
    if (!mesh || !draw.Primitives) return false;
    const video::SPrimitiveStream& primitives = *draw.Primitives;

    // -1 means that no batch is open. Draws share a batch until consume stores it and sets -1
    // again: in an empty mesh, three draws followed by a consume make batch 0 with three segments,
    // and the next draw opens batch 1.
    if (CurrentBatch == -1) CurrentBatch = static_cast<s32>(mesh->addBatch());

    const u32 vertices = primitives.getVertexCount();
    // Without an index buffer the triangle count has to be worked out from the primitive type and
    // the number of vertices.
    const u32 triangles = primitives.IndexBuffer ? primitives.getPrimitiveCount()
                                                 : video::getPrimitiveCount(primitives.PrimitiveType, vertices);
    ISceneNode* entry = Manager ? Manager->CurrentEntry.Node : nullptr;
    const s16 layer = entry ? static_cast<s16>(entry->getRenderingLayer()) : 0;
    // The baked buffer is a plain triangle list, so the segment needs three indices per triangle
    // whatever the draw used: 12 triangles take 36 indices.
    const u32 id = mesh->addSegment(static_cast<u16>(vertices), 3 * triangles, layer);
    if (id == CBatchMesh::InvalidSegment) return false;

    // Only dynamic owners are recorded. The id is turned into a slot first, while the callback
    // below gets the id itself.
    if (draw.Owner && draw.Owner->Dynamic)
        mesh->setSegmentOwner(mesh->getSegmentSlot(id), draw.Owner, entry ? &entry->getBoundingBox() : nullptr);

    if (Callback) {
        // The description lives on this stack and only for the call, so the callback has to copy
        // what it wants to keep.
        SBakedSegment segment;
        segment.Streams = draw.Streams;
        segment.Primitives = draw.Primitives;
        segment.Owner = draw.Owner;
        segment.Manager = Manager;
        Callback->onSegment(mesh, id, segment);
    }
    return true;
}

// ---- batch collector ----

SBakeBatchRecord::SBakeBatchRecord() {
    // Starting values only; consume replaces the whole render state when the batch material has a
    // first pass.
    RenderState.Flags = BakeRecordStateFlags;
    RenderState.BlendColor = video::SColor();
    RenderState.LineWidth = 1.0f;
    RenderState.PointSize = 1.0f;
    RenderState.PolygonOffsetFactor = 0.0f;
    RenderState.PolygonOffsetUnits = 1.0f;
    RenderState.SampleCoverageValue = 1.0f;
}

// Describes the baked vertices with the layout of the append buffer. Offsets and strides can be
// taken over unchanged because consume copies the vertex bytes in one piece from the start, so
// only the buffer pointer differs.
boost::intrusive_ptr<video::CVertexStreams>
SBakeBatchCollector::buildBakedStreams(const CAppendMeshBuffer& buffer,
                                       const boost::intrusive_ptr<video::IBuffer>& vertexBuffer, u32 vertexCount) {
    // The mask is collected in a pass of its own because the streams are allocated for the
    // complete set of attributes. It has 32 bits, hence the limit on the attribute number here and
    // in the loop below.
    u32 mask = 0;
    for (u8 attribute : buffer.getBoundAttributes())
        if (attribute < 32) mask |= video::getVertexAttributeMask(attribute);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
    if (!streams) return nullptr;
    const video::CVertexStreams* source = buffer.getStreams().get();
    for (u8 attribute : buffer.getBoundAttributes()) {
        if (attribute >= 32 || !source) continue;
        const video::SVertexStream* from = source->getStream(attribute);
        video::SVertexStream* to = streams->getStream(attribute);
        // A lookup that finds no stream gives the end pointer, which must not be dereferenced.
        // Such an attribute is left out.
        if (from == source->getStreamsEnd() || to == streams->getStreamsEnd()) continue;
        to->Buffer = vertexBuffer;
        to->Offset = from->Offset;
        to->ValueType = from->ValueType;
        to->ComponentCount = from->ComponentCount;
        to->Stride = from->Stride;
    }
    // Done last, when the streams have their buffers.
    streams->setVertexCount(vertexCount);
    streams->updateBufferFlags(false);
    return streams;
}

void SBakeBatchCollector::consume(CAppendMeshBuffer* buffer, const boost::intrusive_ptr<video::CMaterial>& batchMaterial) {
    // Every batch was opened by the sink; a buffer nothing was reported for makes none.
    if (!buffer || !Driver || !Sink || Sink->CurrentBatch < 0) return;
    // Only the used part of the append buffer is baked, so the new buffers are sized by content
    // and not by capacity.
    const u32 vertexBytes = buffer->getVertexBytesUsed();
    const u32 indexBytes = buffer->getIndexBytesUsed();
    const u32 vertexSize = buffer->getVertexSize();
    const u32 indexSize = buffer->getIndexSize();
    if (!vertexBytes || !vertexSize || !indexSize || !buffer->getVertexBuffer() || !buffer->getIndexBuffer()) return;

    boost::intrusive_ptr<video::IBuffer> vertexBuffer;
    Driver->createBuffer(vertexBuffer, video::EBT_VERTEX, Usage, vertexBytes,
                         video::IBuffer::allocateClientData(vertexBytes), true);
    boost::intrusive_ptr<video::IBuffer> indexBuffer;
    Driver->createBuffer(indexBuffer, video::EBT_INDEX, Usage, indexBytes,
                         video::IBuffer::allocateClientData(indexBytes), true);
    if (!vertexBuffer || !indexBuffer) return;

    // Copies through client memory. Each side that was mapped is unmapped even if the other
    // failed, and the copy counts as done only when both were mapped. Zero bytes count as done
    // without mapping.
    const auto copy = [](video::IBuffer& from, video::IBuffer& to, u32 bytes) {
        if (!bytes) return true;
        const void* source = from.mapConst(video::EBMA_READ_CLIENT);
        void* destination = to.map(video::EBMA_WRITE_CLIENT);
        if (source && destination) std::memcpy(destination, source, bytes);
        if (source) from.unmap();
        if (destination) to.unmap();
        return source && destination;
    };
    if (!copy(*buffer->getVertexBuffer(), *vertexBuffer, vertexBytes) ||
        !copy(*buffer->getIndexBuffer(), *indexBuffer, indexBytes))
        return;

    // 2400 bytes of 32-byte vertices give 75 vertices. Likewise 300 bytes of 16-bit indices below
    // give 150 indices, or 50 triangles.
    const u32 vertexCount = vertexBytes / vertexSize;
    boost::intrusive_ptr<CMeshBuffer> meshBuffer(new CMeshBuffer(), false);
    meshBuffer->setVertexStreams(buildBakedStreams(*buffer, vertexBuffer, vertexCount));
    meshBuffer->getPrimitiveStream() = video::SPrimitiveStream(indexBuffer, 0, indexBytes / indexSize, 0, vertexCount,
                                                               video::EIT_16BIT, video::EPT_TRIANGLES);

    // Records are keyed by the batch index the sink got from addBatch, which lets
    // remapBakedTechniques match them to the mesh later.
    SBakeBatchRecord& record = Records[static_cast<u32>(Sink->CurrentBatch)];
    if (batchMaterial) {
        // The record keeps a copy under a new name, so later changes to the batch material do not
        // reach it. The render state comes from the first pass of the technique in use.
        record.Material = batchMaterial->clone(core::makeRandomName(BakedMaterialNameLength).c_str());
        const video::CMaterialRenderer* renderer = batchMaterial->getRenderer();
        const video::SRenderPass* pass = renderer ? renderer->getPass(batchMaterial->getTechnique(), 0) : nullptr;
        if (pass) record.RenderState = pass->RenderState;
    }
    record.MeshBuffer = meshBuffer;
    // Closes the batch, so the next reported draw opens a new one.
    Sink->CurrentBatch = -1;
}

// Gives each recorded batch a renderer of its own with one technique and one pass, made from the
// source pass's shader and the recorded render state. Runs once after the final flush, when the
// records are complete, and before the node is prepared. A record that cannot be converted is
// passed over and the others continue.
void SBakeBatchCollector::remapBakedTechniques() {
    CBatchMesh* mesh = Node ? Node->getBatchMesh() : nullptr;
    video::CMaterialRendererManager* manager = Driver ? Driver->getMaterialRendererManager() : nullptr;
    if (!mesh || !manager) return;
    for (auto& [batch, record] : Records) {
        if (!record.Material || !record.MeshBuffer || batch >= mesh->getBatchCount()) continue;
        const video::CMaterialRenderer* renderer = record.Material->getRenderer();
        const u8 technique = record.Material->getTechnique();
        const video::SRenderPass* pass = renderer ? renderer->getPass(technique, 0) : nullptr;
        if (!pass) continue;

        core::stringc name;
        if (!beginUniqueRenderer(*manager, name)) continue;
        // The calls nest: the technique goes inside the renderer begun by beginUniqueRenderer, the
        // pass inside the technique, and each is ended before the one around it.
        manager->beginTechnique("ZeTechnique", true);
        manager->addRenderPass(pass->Shader, record.RenderState);
        manager->endTechnique(true, static_cast<u16>(pass->getBindableParameterCount()));
        manager->endMaterialRenderer();

        // The id can be looked up only now, since ending the build registers the renderer under
        // its name.
        const u16 id = manager->getMaterialRendererID(name.c_str());
        boost::intrusive_ptr<video::CMaterialRenderer> baked = manager->getMaterialRenderer(id);
        if (!baked) continue;
        baked->resetDefaultValues();
        boost::intrusive_ptr<video::CMaterial> instance = manager->getMaterialInstance(id, false);
        if (!instance) continue;
        // The new instance starts from the renderer's reset defaults, so the parameter values of
        // the source material have to be carried over.
        instance->copyPassParameters(*record.Material);
        mesh->setBatch(batch, record.MeshBuffer, instance);
        // Read back from the mesh, so the callback gets the material that the batch really holds.
        // It is passed for both arguments.
        const boost::intrusive_ptr<video::CMaterial>& made = mesh->getBatch(batch).Material;
        if (MaterialCallback && made) MaterialCallback->onMaterial(made, made);
    }
}

// ---- scene manager ----

video::CSpatialClusteringDriver* CSceneManager::getClusteringDriver() {
    // Created on first use and kept for later bakes until releaseClusteringDriver. Without a
    // driver the result stays null, which callers must check. The pointer is lent: the manager
    // keeps the reference.
    if (!ClusteringDriver && Driver) {
        SDeviceCreationParameters defaults;
        u32 vertexBytes = defaults.clusterSizeA;
        u32 indexBytes = defaults.clusterSizeB;
        // The device's own parameters win over the defaults. clusterSizeA sets the vertex bytes
        // and clusterSizeB the index bytes.
        if (IDevice* device = Driver->getDevice()) {
            vertexBytes = device->getCreationParameters().clusterSizeA;
            indexBytes = device->getCreationParameters().clusterSizeB;
        }
        ClusteringDriver = new video::CSpatialClusteringDriver(vertexBytes, indexBytes, Driver);
    }
    return ClusteringDriver;
}

// Batches and resources are released before the drop, as others might still hold the object. A
// second call does nothing, and a later getClusteringDriver builds a new one.
void CSceneManager::releaseClusteringDriver() {
    if (!ClusteringDriver) return;
    ClusteringDriver->releaseBatching();
    ClusteringDriver->releaseResources();
    ClusteringDriver->drop();
    ClusteringDriver = nullptr;
}

// Draws the given nodes once without culling through the clustering driver, which reports each
// draw to the sink and each finished buffer to the collector. The list is used when given,
// otherwise the single root. A null node makes a new batch node; the node filled is returned in
// either case. The grid or tree mode has to be set before the call.
CBatchSceneNode* CSceneManager::bake(const core::array<ISceneNode*>* roots, ISceneNode* root, CBatchSceneNode* node,
                                     bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                     video::IDrawListener* splitFilter) {
    if (!node) node = new CBatchSceneNode(-1);
    video::CSpatialClusteringDriver* clusterer = getClusteringDriver();
    // Nothing can be baked without a driver, but the caller still gets a prepared node.
    if (!clusterer) {
        node->prepare(skipCaches);
        return node;
    }

    // Both objects work on the same open batch: the sink opens it at the first draw and the
    // collector closes it.
    SBakeSegmentSink sink(node, this, segmentCallback);
    SBakeBatchCollector collector(node, &sink, Driver);
    collector.MaterialCallback = clusterer->getBatchMaterialCallback();
    // Installed before rendering starts, so that no draw goes unreported.
    clusterer->setBufferConsumer(&collector);
    clusterer->setAppendListener(&sink);
    clusterer->setSubmissionFilter(splitFilter);
    clusterer->ensureAppendBuffer();

    beginRender(clusterer);
    // Nodes also consult the flag while drawing (a mesh node draws its transparent buffers in
    // the solid pass only while baking), so it stays set until everything is drawn.
    const bool wasBaking = IsBaking;
    IsBaking = true;
    if (roots) registerSceneNodesUnculled(*roots);
    else registerSceneNodesUnculled(root);
    renderPasses(clusterer);
    // Hands over the last, partly filled buffer. Without it the final batch would have segments
    // but no record.
    clusterer->flushBatch();
    // A bake started during another one leaves the flag set for the outer bake.
    if (!wasBaking) IsBaking = false;

    // The order matters: the batches must have their buffers and materials before the node is
    // prepared from them.
    collector.remapBakedTechniques();
    node->prepare(skipCaches);
    // Puts the manager back on its real driver, so that later users of CurrentDriver do not get
    // the clustering driver.
    CurrentDriver = Driver;
    clusterer->releaseBatching();
    // The callbacks live on this stack: the driver must not keep them.
    clusterer->setBufferConsumer(nullptr);
    clusterer->setAppendListener(nullptr);
    clusterer->setSubmissionFilter(nullptr);
    return node;
}

CBatchSceneNode* CSceneManager::bakeSceneNodes(const core::array<ISceneNode*>& roots, CBatchSceneNode* node,
                                               bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                               video::IDrawListener* splitFilter, const core::vector3df& cellSize) {
    // The clustering driver outlives a single bake and would otherwise keep the mode of the
    // previous one, so each overload sets its own before calling bake.
    if (video::CSpatialClusteringDriver* clusterer = getClusteringDriver())
        clusterer->setGridMode(cellSize.X, cellSize.Y, cellSize.Z);
    return bake(&roots, nullptr, node, skipCaches, segmentCallback, splitFilter);
}

CBatchSceneNode* CSceneManager::bakeSceneNodes(const core::array<ISceneNode*>& roots, CBatchSceneNode* node,
                                               bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                               video::IDrawListener* splitFilter, s32 clusterCount) {
    // A negative count becomes 0. Cast directly, -5 would turn into 4294967291 clusters.
    if (video::CSpatialClusteringDriver* clusterer = getClusteringDriver())
        clusterer->setKdTreeMode(static_cast<u32>(std::max<s32>(clusterCount, 0)));
    return bake(&roots, nullptr, node, skipCaches, segmentCallback, splitFilter);
}

CBatchSceneNode* CSceneManager::bakeSceneNodes(ISceneNode* root, CBatchSceneNode* node, bool skipCaches,
                                               IBakeSegmentCallback* segmentCallback,
                                               video::IDrawListener* splitFilter, const core::vector3df& cellSize) {
    // Grid mode for one subtree: the list pointer stays null, which makes bake register the root
    // instead.
    if (video::CSpatialClusteringDriver* clusterer = getClusteringDriver())
        clusterer->setGridMode(cellSize.X, cellSize.Y, cellSize.Z);
    return bake(nullptr, root, node, skipCaches, segmentCallback, splitFilter);
}

CBatchSceneNode* CSceneManager::bakeSceneNodes(ISceneNode* root, CBatchSceneNode* node, bool skipCaches,
                                               IBakeSegmentCallback* segmentCallback,
                                               video::IDrawListener* splitFilter, s32 clusterCount) {
    // Same clamp to 0 as in the list version, applied before the conversion to unsigned.
    if (video::CSpatialClusteringDriver* clusterer = getClusteringDriver())
        clusterer->setKdTreeMode(static_cast<u32>(std::max<s32>(clusterCount, 0)));
    return bake(nullptr, root, node, skipCaches, segmentCallback, splitFilter);
}

} // namespace zorvik::scene
