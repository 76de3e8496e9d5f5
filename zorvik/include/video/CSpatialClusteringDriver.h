// A driver that draws nothing: the scene manager renders static geometry through it to regroup the
// geometry into batches. Each submitted mesh buffer is cut into spatially compact clusters of
// triangles (a uniform grid of cells, or a kd-tree cut to a vertex-byte budget), each cluster is
// re-emitted with its own vertex and index data and baked through the batch bakers into the
// current append buffer; a full append buffer goes with its batch material to a consumer.
//
// The scene manager gives it its append buffer (addAppendBuffer), sets materials with batching on
// (the base's setMaterial) and submits triangle lists; flushBatch hands over the last buffer.
// Entries too large for an empty append buffer, or clusters of more than 65535 vertices, are cut
// into triangle runs that fit; entries that are not 16-bit triangle draws are dropped.
#pragma once

#include "video/CNullDriver.h"

namespace zorvik::scene {
class IBatchSegmentOwner;
}

namespace zorvik::video {

// What the callbacks are told about: the streams, primitives and attribute-map reference of one
// draw.
struct SReportedDraw {
    boost::intrusive_ptr<CVertexStreams> Streams;
    const SPrimitiveStream* Primitives = nullptr;
    boost::intrusive_ptr<CMaterialVertexAttributeMap> MapReference;
    // What moves the drawn geometry (set with setDrawOwner), or null.
    scene::IBatchSegmentOwner* Owner = nullptr;
};

// Receives each filled append buffer and the material that draws it.
class IAppendBufferConsumer {
public:
    virtual ~IAppendBufferConsumer() = default;
    virtual void consume(scene::CAppendMeshBuffer* buffer, const boost::intrusive_ptr<CMaterial>& batchMaterial) = 0;
};

// Told about every batch material a bake makes while it builds the batches: kept is the material
// the batch draws with, keyed the material whose sort key files it (the bake passes the batch's
// material for both).
class IBatchMaterialCallback {
public:
    virtual ~IBatchMaterialCallback() = default;
    virtual void onMaterial(const boost::intrusive_ptr<CMaterial>& kept, const boost::intrusive_ptr<CMaterial>& keyed) = 0;
};

// Told about a draw; the submission filter's result decides whether it is clustered.
class IDrawListener {
public:
    virtual ~IDrawListener() = default;
    virtual bool onDraw(u32 reserved0, u32 reserved1, const SReportedDraw& draw) = 0;
};

class CSpatialClusteringDriver : public CNullDriver {
public:
    // Shares the source driver's managers; batching on; the source's feature bits copied.
    CSpatialClusteringDriver(u32 appendVertexBytes, u32 appendIndexBytes, IVideoDriver* source);
    ~CSpatialClusteringDriver() override;

    void drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                        u32 extra = 0,
                        const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference = NoMapReference) override;
    // Unmaps the current append buffer, hands it to the consumer when it holds vertices, resets it;
    // nothing is drawn and the buffer stays current.
    bool flushBatch() override;

    // Uniform grid of cells of this size (a zero size clusters nothing).
    void setGridMode(f32 cellX, f32 cellY, f32 cellZ);
    // kd-tree cut to clusters of about budget vertex bytes (0 clusters nothing).
    void setKdTreeMode(u32 budget);
    void setBufferConsumer(IAppendBufferConsumer* consumer) { m_consumer = consumer; }
    void setAppendListener(IDrawListener* listener) { m_listener = listener; }
    void setSubmissionFilter(IDrawListener* filter) { m_filter = filter; }
    // The material callback of the bakes drawn through this driver (not owned; null by default).
    void setBatchMaterialCallback(IBatchMaterialCallback* callback) { m_batchMaterialCallback = callback; }
    IBatchMaterialCallback* getBatchMaterialCallback() const { return m_batchMaterialCallback; }
    // The owner reported with the following draws (not counted; null for none).
    void setDrawOwner(scene::IBatchSegmentOwner* owner) { m_reported.Owner = owner; }
    scene::IBatchSegmentOwner* getDrawOwner() const { return m_reported.Owner; }

    // Without a current append buffer: adds one of the stored capacities (usage dynamic, every
    // attribute allowed), which becomes current.
    void ensureAppendBuffer();
    // Drops every append buffer, the batch baker, the batch material and the batching snapshot.
    void releaseBatching();

    u32 getAppendVertexBytes() const { return m_appendVertexBytes; }
    u32 getAppendIndexBytes() const { return m_appendIndexBytes; }
    bool isKdTreeMode() const { return m_kdTree; }
    const core::vector3df& getCellSize() const { return m_cellSize; }
    u32 getBudget() const { return m_budget; }
    const SReportedDraw& getReportedDraw() const { return m_reported; }

    // Cluster key of a grid cell: the three integers written in decimal one after another, hashed
    // h = h ^ ((h >> 2) + (h << 6) + c + 0x9E3779B9) over the characters.
    static u32 gridCellKey(s32 x, s32 y, s32 z);

    // One cluster per key, in ascending key order, each the list of its triangle numbers, for the
    // triangle list read from the streams' first record (clustering mode and parameters as set).
    // Empty when the mode clusters nothing. Exposed for tests and tools.
    core::array<core::array<u32>> computeClusters(const CVertexStreams& streams, const SPrimitiveStream& primitives) const;

private:
    // Bakes one 16-bit triangle entry, cutting it into runs that fit an empty append buffer when
    // it is too large for one.
    void appendEntry(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                     const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference);
    void bakeEntry(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                   const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference);
    void report(IDrawListener* listener, const boost::intrusive_ptr<CVertexStreams>& streams,
                const SPrimitiveStream& primitives, const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference);

    u32 m_appendVertexBytes;
    u32 m_appendIndexBytes;
    IAppendBufferConsumer* m_consumer = nullptr;
    IDrawListener* m_listener = nullptr;
    IDrawListener* m_filter = nullptr;
    IBatchMaterialCallback* m_batchMaterialCallback = nullptr;
    SReportedDraw m_reported;
    core::vector3df m_cellSize{0.f, 0.f, 0.f};
    u32 m_budget = 0;
    bool m_kdTree = false;
};

} // namespace zorvik::video
