// The callback objects of a scene bake: the segment sink turns every piece the clustering driver
// appends into a segment of the output batch mesh, the batch collector turns every flushed append
// buffer into a batch with its own mesh buffer and a copy of the batch material. Both live on the
// stack of one bake.
#pragma once

#include "scene/CBatchMesh.h"
#include "scene/CMeshBuffer.h"
#include "video/CMaterial.h"
#include "video/CSpatialClusteringDriver.h"
#include "video/SRenderState.h"

#include <boost/intrusive_ptr.hpp>

#include <map>

namespace zorvik::scene {

class CBatchSceneNode;
class CSceneManager;

// What a segment callback is told about the piece that became a segment.
struct SBakedSegment {
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    const video::SPrimitiveStream* Primitives = nullptr;
    IBatchSegmentOwner* Owner = nullptr;
    CSceneManager* Manager = nullptr;
};

// Called once per segment made by a bake.
class IBakeSegmentCallback {
public:
    virtual ~IBakeSegmentCallback() = default;
    virtual void onSegment(CBatchMesh* mesh, u32 segmentId, const SBakedSegment& segment) = 0;
};

struct SBakeSegmentSink : public video::IDrawListener {
    SBakeSegmentSink(CBatchSceneNode* node, CSceneManager* manager, IBakeSegmentCallback* callback)
        : Node(node), Manager(manager), Callback(callback) {}

    // Opens a batch when none is open, then adds the piece as its next segment.
    bool onDraw(u32 reserved0, u32 reserved1, const video::SReportedDraw& draw) override;

    // Not counted.
    CBatchSceneNode* Node;
    CSceneManager* Manager;
    IBakeSegmentCallback* Callback;
    // -1: no open batch.
    s32 CurrentBatch = -1;
};

struct SBakeBatchRecord {
    SBakeBatchRecord();

    boost::intrusive_ptr<video::CMaterial> Material;
    video::SRenderState RenderState;
    boost::intrusive_ptr<CMeshBuffer> MeshBuffer;
};

struct SBakeBatchCollector : public video::IAppendBufferConsumer {
    SBakeBatchCollector(CBatchSceneNode* node, SBakeSegmentSink* sink, video::IVideoDriver* driver)
        : Node(node), Sink(sink), Driver(driver) {}

    // Copies the used part of the append buffer into new client buffers and records it, with a
    // copy of the batch material, for the sink's open batch; the next piece opens a new batch.
    void consume(CAppendMeshBuffer* buffer, const boost::intrusive_ptr<video::CMaterial>& batchMaterial) override;

    // Gives every recorded batch, in ascending order, a material of a new single-pass renderer
    // ("ZeTechnique") and its mesh buffer; the material callback hears of each batch material.
    void remapBakedTechniques();

    // A stream set over vertexBuffer laid out as the append buffer's bound attributes.
    static boost::intrusive_ptr<video::CVertexStreams>
    buildBakedStreams(const CAppendMeshBuffer& buffer, const boost::intrusive_ptr<video::IBuffer>& vertexBuffer,
                      u32 vertexCount);

    CBatchSceneNode* Node;
    SBakeSegmentSink* Sink;
    video::IVideoDriver* Driver;
    video::E_BUFFER_USAGE Usage = video::EBU_CLIENT_ONLY;
    std::map<u32, SBakeBatchRecord> Records;
    // Told about every batch material (not owned; may be null).
    video::IBatchMaterialCallback* MaterialCallback = nullptr;
};

} // namespace zorvik::scene
