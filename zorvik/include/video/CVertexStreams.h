// A set of typed vertex streams, one record per attribute of its mask in ascending attribute
// order. The set, its records and its de-quantisation blocks are one allocation; the set has its
// own non-atomic count and is held through boost::intrusive_ptr.
#pragma once

#include "aabbox3d.h"
#include "video/SVertexStream.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

enum E_VERTEX_STREAMS_FLAGS : u16 {
    EVSF_SINGLE_BUFFER = 0x1,     // all records with a buffer use the same buffer
    EVSF_CLIENT_DATA = 0x2,       // every record's buffer keeps a client copy
    EVSF_QUANTIZED_POSITION = 0x4 // position = value x scale + offset of the first block
};

// Texture coordinate k is quantised (block k + 1).
constexpr u16 getQuantizedTexCoordFlag(u32 k) { return static_cast<u16>(0x8u << k); }

// Scale and offset per axis that turn stored values into real ones.
struct SVertexDequantization {
    f32 Scale[3];
    f32 Offset[3];
};

// One entry of setStreams.
struct SVertexStreamDescription {
    IBuffer* Buffer = nullptr;
    u32 Offset = 0;
    u32 ValueType = EVAVT_NONE; // low 16 bits used
    u16 ComponentCount = 0;
    u16 Stride = 0;
};

class CVertexStreams {
public:
    // Bit 0 is always added; one texture-coordinate block per texture-coordinate bit.
    static boost::intrusive_ptr<CVertexStreams> allocate(u32 mask);
    // Mask without bits 0, 30, 31, plus position and texture coordinates 0 .. n - 1; n blocks.
    static boost::intrusive_ptr<CVertexStreams> allocateWithCount(u32 n, u32 mask);
    // Same mask, counts, flags and blocks; every record copied with a new buffer reference.
    boost::intrusive_ptr<CVertexStreams> clone() const;

    CVertexStreams(const CVertexStreams&) = delete;
    CVertexStreams& operator=(const CVertexStreams&) = delete;

    u32 getAttributeMask() const { return m_mask; }
    u32 getVertexCount() const { return m_vertexCount; }
    void setVertexCount(u32 count) { m_vertexCount = count; }
    u32 getTexCoordBlockCount() const { return m_texCoordBlockCount; }
    u32 getStreamCount() const { return m_streamCount; }
    u16 getFlags() const { return m_flags; }
    void setFlags(u16 flags) { m_flags = flags; }
    u32 getReferenceCount() const { return m_referenceCount; }

    SVertexStream* getStreams() { return reinterpret_cast<SVertexStream*>(reinterpret_cast<u8*>(this) + streamsOffset()); }
    const SVertexStream* getStreams() const { return const_cast<CVertexStreams*>(this)->getStreams(); }
    SVertexStream* getStreamsEnd() { return getStreams() + m_streamCount; }
    const SVertexStream* getStreamsEnd() const { return getStreams() + m_streamCount; }

    // getTexCoordBlockCount() + 1 blocks: the position's, then one per texture coordinate.
    SVertexDequantization* getDequantizationBlocks();
    const SVertexDequantization* getDequantizationBlocks() const;

    // Scans from first while the record's attribute is below the wanted one; the record when
    // it matches, otherwise getStreamsEnd() (also when a record with a higher attribute follows).
    SVertexStream* getStream(u32 attribute, SVertexStream* first, SVertexStream* end);
    const SVertexStream* getStream(u32 attribute, const SVertexStream* first, const SVertexStream* end) const;
    SVertexStream* getStream(u32 attribute) { return getStream(attribute, getStreams(), getStreamsEnd()); }
    const SVertexStream* getStream(u32 attribute) const { return getStream(attribute, getStreams(), getStreamsEnd()); }
    // The same scan by index: the record's index, or getStreamCount() when absent.
    u32 findStream(u32 attribute, u32 first = 0) const;

    // Attributes whose record has a buffer.
    u32 getBufferedMask() const;

    // Each takes skipFlagUpdate: set, the single-buffer flag is simply cleared; otherwise it is
    // recomputed after each record.
    // descriptions hold one entry per record. Records in mask (and the set's) are copied, the
    // others cleared. Returns mask & the set's mask.
    u32 setStreams(const SVertexStreamDescription* descriptions, u32 mask, bool skipFlagUpdate);
    // Copies the records of mask & source mask & own mask, adding byteOffset to each offset.
    u32 copyStreams(const CVertexStreams& source, u32 mask, u32 byteOffset, bool skipFlagUpdate);

    // One interleaved vertex of the mask's attributes with their default types, no gaps; other
    // records cleared. Returns the vertex size.
    u16 setupInterleaved(IBuffer* buffer, u32 mask);
    // Records of mask get the buffer and stride, byteOffset added to their offsets. Returns the
    // last such record's offset.
    u32 setBuffer(IBuffer* buffer, u16 stride, u32 byteOffset, u32 mask);
    // Undoes setBuffer for geometry written at firstVertex: returns the first masked record's
    // buffer; the masked records lose it, get stride 0 and their offsets go back by
    // stride x firstVertex.
    boost::intrusive_ptr<IBuffer> detachBuffer(u32 firstVertex, u32 mask);
    void offsetStreams(s32 delta);

    void updateSingleBufferFlag(bool clear);
    void updateBufferFlags(bool clear);

    // Bounding box of positions first .. end - 1, de-quantised when EVSF_QUANTIZED_POSITION is
    // set. Zero vertices give a zero box.
    void computeBoundingBox(u32 first, u32 end, core::aabbox3df& box) const;

    // Copies source vertices first .. end - 1 to this set's vertices from destinationFirst on,
    // for each attribute of mask & both masks whose records have buffers of the same type and
    // count. Returns the attributes copied.
    u32 copyVertices(const CVertexStreams& source, u32 sourceFirst, u32 sourceEnd, u32 destinationFirst, u32 mask);

    friend void intrusive_ptr_add_ref(const CVertexStreams* streams) { ++streams->m_referenceCount; }
    // The last release drops every record's buffer and frees the set.
    friend void intrusive_ptr_release(const CVertexStreams* streams);

private:
    CVertexStreams(u32 vertexCount, u32 mask, u32 blockCount, u32 streamCount, const SVertexStream* sourceStreams,
                   const SVertexDequantization* sourceBlocks);
    ~CVertexStreams();

    static boost::intrusive_ptr<CVertexStreams> create(u32 vertexCount, u32 mask, u32 blockCount,
                                                       const SVertexStream* sourceStreams,
                                                       const SVertexDequantization* sourceBlocks);
    static std::size_t streamsOffset();
    void applyFlagUpdate(bool skipFlagUpdate);

    mutable u32 m_referenceCount = 1;
    u32 m_mask = 0;
    u32 m_vertexCount = 0;
    u8 m_texCoordBlockCount = 0;
    u8 m_streamCount = 0;
    u16 m_flags = EVSF_SINGLE_BUFFER | EVSF_CLIENT_DATA;
};

} // namespace zorvik::video
