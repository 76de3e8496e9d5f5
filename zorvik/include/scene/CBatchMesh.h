// Static scenery batched for drawing: batches (one mesh buffer, one material and its vertex
// attribute maps each) cut into segments, consecutive sub-ranges of a batch's indices and
// vertices with their own bounding box, culled and drawn one by one by the batch scene nodes.
//
// A mesh is built (addBatch, addSegment, setBatch) or loaded from a segmented batch archive, then
// prepared once by its node (prepare, recalculateBoundingBoxes, recalculateSegmentBoundingBoxes,
// onPrepared): dynamic segments are split from the static ones, each batch's data is compacted
// with its static segments first, transparent batches move behind the solid ones and every box is
// computed.
#pragma once

#include "aabbox3d.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMesh.h"
#include "scene/SBatchSegment.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::collada {
class CColladaFactory;
} // namespace zorvik::collada

namespace zorvik::scene {

class CBatchMesh;
class ISceneNode;

// Where a dynamic segment lies; the mesh fills it in whenever it is prepared.
struct SBatchSegmentLink {
    CBatchMesh* Mesh = nullptr;
    u32 SegmentId = 0;
};

// What moves a dynamic segment (not counted by the mesh).
class IBatchSegmentOwner : public virtual IReferenceCounted {
public:
    ~IBatchSegmentOwner() override = default;

    // Set when the owner moves its geometry; the bake only hands dynamic owners to the mesh.
    u8 Dynamic = 1;
    SBatchSegmentLink Link;
};

class CBatchMesh : public IMesh {
public:
    // Entry i of the segments table: where the segment with id i lies.
    struct SSegmentRef {
        u32 Batch = 0;
        // 0 = the batch's first segment.
        u32 Position = 0;
    };

    using SegmentTable = core::array<SSegmentRef>;

    // The record at the start of every segment slot (subclasses append their own fields).
    struct SSegment {
        // Set on every slot in use, null in a slot no segment occupies.
        SegmentTable* Table;
        // The slot index.
        u32 Id;
        // Null for a static segment.
        IBatchSegmentOwner* Owner;
        // An entry of the static box array, a pooled block the segment owns, or the owner's box.
        core::aabbox3df* Box;
        u32 FirstIndex;
        u32 EndIndex;
        u32 EndIndex2;
        // Tick count of the frame in which a node last collected the segment.
        u32 TakenStamp;
        u8 Enabled;
        u8 OwnsBox;
        // Rendering layer of the segment's transparent render-list entries.
        s16 Layer;
        u16 FirstVertex;
        u16 EndVertex;
        u16 EndVertex2;

        u32 getIndexCount() const { return EndIndex - FirstIndex; }
        u32 getVertexCount() const { return static_cast<u32>(EndVertex) - FirstVertex; }
        bool isStatic() const { return Owner == nullptr; }
    };

    struct SBatch {
        boost::intrusive_ptr<CMeshBuffer> MeshBuffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
        u16 FirstSegment = 0;
        // One past the last.
        u16 EndSegment = 0;
        u16 StaticSegmentCount = 0;
        // Index of the material among the records of "materials.bdae" when loaded from an archive;
        // NoMaterialIndex for a built batch (saved as its batch index).
        u16 MaterialIndex = NoMaterialIndex;

        u32 getSegmentCount() const { return static_cast<u32>(EndSegment) - FirstSegment; }
    };

    static constexpr u16 NoMaterialIndex = 0xFFFF;
    static constexpr u32 InvalidSegment = 0xFFFFFFFF;
    // Bytes of one serialised segment record.
    static constexpr u32 SegmentRecordSize = 49;
    static constexpr u32 HeaderSize = 44;
    // Byte order codes of saveArchive.
    static constexpr u32 LittleEndian = 0;
    static constexpr u32 BigEndian = 1;

    // stride: bytes of one segment slot; a subclass that appends segment fields passes its record
    // size (rounded up to pointer alignment; never less than the base record).
    explicit CBatchMesh(u32 stride = sizeof(SSegment));
    ~CBatchMesh() override;

    CBatchMesh(const CBatchMesh&) = delete;
    CBatchMesh& operator=(const CBatchMesh&) = delete;

    // IMesh.
    // A batch mesh is not copied: null.
    boost::intrusive_ptr<IMesh> clone() override { return nullptr; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(m_batches.size()); }
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32 index) const override;
    void setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    // The full box, recomputed when dirty, or once per frame while there are dynamic segments.
    const core::aabbox3df& getBoundingBox() const override;
    // Sets the full box and stamps it with the current tick count.
    void setBoundingBox(const core::aabbox3df& box) override;
    s32 getReservedValue() const override { return 0; }

    // Reads a segmented batch archive into this empty mesh. Materials are built through the
    // driver from "materials.bdae" for node (may be null) with factory (null: the default). False,
    // with a log line and the mesh left empty, for an archive that is missing a member or whose
    // counts do not fit its members.
    virtual bool loadArchive(io::IReadFile* file, video::IVideoDriver* driver, ISceneNode* node,
                             collada::CColladaFactory* factory);
    // Writes this prepared mesh (every segment has a box). byteOrder: BigEndian, anything else
    // little-endian. streamingInfo adds "segment_streaming_info.bin". False when the zip writer
    // failed or the mesh cannot be written.
    virtual bool saveArchive(io::IWriteFile* file, u32 byteOrder, bool streamingInfo);
    // First and end index of the segment with this id.
    virtual void getSegmentIndexRange(u32& first, u32& end, u32 segment) const;
    // After preparation; nothing in the base.
    virtual void onPrepared() {}
    // The fields a subclass appends to a segment record, after the base record of each segment in
    // "segments_info.bin". Nothing in the base; a reader returns false for a short record.
    virtual void writeSegmentExtra(SSegment& segment, io::IWriteFile* file, bool bigEndian);
    virtual bool readSegmentExtra(SSegment& segment, io::IReadFile* file, bool bigEndian);

    // Building.
    // Appends a batch with no buffer, material or table whose segments start at the current
    // segment count; returns its index.
    u32 addBatch();
    // Appends a segment to the last batch, starting where the batch's last segment ends; returns
    // its id (InvalidSegment, with a log line, when the slot count would pass 65535).
    u32 addSegment(u16 vertexCount, u32 indexCount, s16 layer);
    // The batch gets the buffer, a copy of the material under a random 14-character name and an
    // attribute-map table built for the copy's renderer from the buffer's streams.
    void setBatch(u32 batch, const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                  const boost::intrusive_ptr<video::CMaterial>& material);
    // Makes the segment in the slot dynamic: its box becomes box (a pooled block it owned is
    // returned first) and its owner the owner.
    void setSegmentOwner(u32 slot, IBatchSegmentOwner* owner, const core::aabbox3df* box);

    // Preparation.
    // Splits dynamic segments from static ones, compacts each batch, sorts the batches by
    // transparency and gathers the static boxes; returns the number of solid batches.
    u32 prepare();
    void recalculateBoundingBoxes();
    void recalculateSegmentBoundingBoxes();
    // Moves transparent batches behind the solid ones (order otherwise not kept); returns the
    // number of solid batches.
    u32 sortBatchesByTransparency();
    // Centre of the box of the segment with this id, or of its vertices when it has none.
    core::vector3df getSegmentCenter(u32 segment) const;

    // Whether the first pass of the material's effective technique blends.
    static bool isTransparent(const video::CMaterial* material);

    // Access. Slot i holds the segment with id i until preparation moves records inside their
    // batches; ids stay valid through the segments table.
    u32 getBatchCount() const { return static_cast<u32>(m_batches.size()); }
    const SBatch& getBatch(u32 index) const { return m_batches[index]; }
    SBatch& getBatch(u32 index) { return m_batches[index]; }
    // Number of segment slots (and of segments-table entries).
    u32 getSegmentCount() const { return static_cast<u32>(m_segmentsTable.size()); }
    SSegment* getSlot(u32 slot) { return reinterpret_cast<SSegment*>(m_slots.data() + static_cast<size_t>(slot) * m_stride); }
    const SSegment* getSlot(u32 slot) const {
        return reinterpret_cast<const SSegment*>(m_slots.data() + static_cast<size_t>(slot) * m_stride);
    }
    // The slot where the segment with this id lies (through the segments table).
    u32 getSegmentSlot(u32 id) const {
        const SSegmentRef& ref = m_segmentsTable[id];
        return m_batches[ref.Batch].FirstSegment + ref.Position;
    }
    SSegment* getSegment(u32 id) { return getSlot(getSegmentSlot(id)); }
    const SSegment* getSegment(u32 id) const { return getSlot(getSegmentSlot(id)); }
    const SegmentTable& getSegmentsTable() const { return m_segmentsTable; }
    const core::array<core::aabbox3df>& getStaticBoxes() const { return m_staticBoxes; }
    const core::aabbox3df& getStaticBoundingBox() const { return m_staticBox; }
    u32 getDynamicBatchCount() const { return m_dynamicBatchCount; }
    u32 getBoxStamp() const { return m_boxStamp; }
    u32 getStride() const { return m_stride; }
    bool isDirty() const { return m_dirty; }

    // Blocks of the process-wide segment box pool in use (for tests and statistics).
    static u32 getPooledBoxCount();

protected:
    // Slot storage grows in these steps; slots are zeroed when added.
    void resizeSlots(u32 count);
    // Gives the segment its own pooled box holding box.
    static void assignPooledBox(SSegment& segment, const core::aabbox3df& box);
    // Returns the segment's pooled block, if it owns one.
    static void releaseSegmentBox(SSegment& segment);
    // Empties the mesh (drops batches, returns pooled boxes).
    void clear();
    // Fails a load: logs the line with the archive name, then empties the mesh.
    bool failLoad(const c8* text, const c8* archiveName);

    // The record of the segment in the slot; the slot is stored as its id, so that the first record
    // of a batch names where the batch's segments begin.
    void writeSegment(const SSegment& segment, u32 slot, io::IWriteFile* file, bool bigEndian) const;
    // Reads one record into the segment (box into a pooled block it owns); false when short.
    bool readSegment(SSegment& segment, io::IReadFile* file, bool bigEndian);

private:
    void compactBatch(SBatch& batch);
    // Recomputes the full box from the current state (const entry for getBoundingBox).
    void updateBoundingBoxes() const;

    core::array<u8> m_slots;
    SegmentTable m_segmentsTable;
    core::array<SBatch> m_batches;
    core::array<core::aabbox3df> m_staticBoxes;
    mutable core::aabbox3df m_staticBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    mutable core::aabbox3df m_fullBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    u32 m_dynamicBatchCount = 0;
    mutable u32 m_boxStamp = 0xFFFFFFFF;
    u32 m_stride;
    mutable bool m_dirty = true;
};

// The mesh buffer of one batch in "batch_data.bin": dynamic flag byte, vertex block, index block.
// headerSize: the flag byte plus the vertex block without its vertex data; indexHeaderSize: 24.
void writeMeshBuffer(const CMeshBuffer& buffer, io::IWriteFile* file, bool bigEndian, u32& headerSize,
                     u32& indexHeaderSize);
// Null, with a log line, for a short or inconsistent record.
boost::intrusive_ptr<CMeshBuffer> readMeshBuffer(io::IReadFile* file, bool bigEndian, video::IVideoDriver* driver);

} // namespace zorvik::scene
