/*
 * Keeps a vertex stream layout in one heap block: the object, then one record per attribute bit in
 * ascending order, then the dequantization blocks. allocate, allocateWithCount and clone go
 * through create, which sizes the block, and the last intrusive_ptr_release tears it down. No
 * method here changes the attribute set afterwards; the setters only fill or clear existing
 * records. Copies between two objects rely on the ascending order to walk the records once. Flags
 * that sum up the bound buffers are set, recomputed or dropped when bindings change.
 */
#include "video/CVertexStreams.h"

#include "os.h"
#include "scene/copyStreamVertices.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace zorvik::video {

namespace {

constexpr u32 bitOf(u32 attribute) { return 1u << attribute; }

constexpr std::size_t alignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// create uses this to size the block and getDequantizationBlocks to find the data again, so both
// must see the same stream count.
std::size_t blocksOffset(std::size_t streamsOffset, u32 streamCount) {
    return alignUp(streamsOffset + streamCount * sizeof(SVertexStream), alignof(SVertexDequantization));
}

// Minimum and maximum of the first min(count, 3) components, compared in the stream's own type.
template <typename T>
void scanExtent(const u8* p, u32 vertices, u32 stride, u32 components, f32 minEdge[3], f32 maxEdge[3]) {
    T lo[3] = {0, 0, 0};
    T hi[3] = {0, 0, 0};
    for (u32 v = 0; v < vertices; ++v, p += stride) {
        for (u32 c = 0; c < components; ++c) {
            T value;
            // Offset and stride come from the stream and may leave p unaligned for T, hence the
            // byte copy instead of a cast.
            std::memcpy(&value, p + c * sizeof(T), sizeof(T));
            // The first vertex seeds both ends; starting from the zeros would pull 0 into an
            // extent such as 5 to 9. Components the stream lacks do stay 0.
            if (v == 0) {
                lo[c] = hi[c] = value;
            } else {
                if (value < lo[c]) lo[c] = value;
                if (value > hi[c]) hi[c] = value;
            }
        }
    }
    for (u32 c = 0; c < 3; ++c) {
        minEdge[c] = static_cast<f32>(lo[c]);
        maxEdge[c] = static_cast<f32>(hi[c]);
    }
}

const u8 ValueTypeSizes[16] = {1, 1, 2, 2, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr SVertexAttributeDefault Float2{EVAVT_FLOAT, 2};
constexpr SVertexAttributeDefault Float3{EVAVT_FLOAT, 3};
constexpr SVertexAttributeDefault Float4{EVAVT_FLOAT, 4};
constexpr SVertexAttributeDefault UByte4{EVAVT_UBYTE, 4};

// Indexed by attribute number, so the rows must keep the enum's order. setupInterleaved takes its
// packed formats from here.
const SVertexAttributeDefault AttributeDefaults[EVA_COUNT] = {
    Float3,                                                                                  // position
    Float2, Float2, Float2, Float2, Float2, Float2, Float2, Float2,                          // texcoord 0-7
    Float2, Float2, Float2, Float2, Float2, Float2, Float2, Float2,                          // texcoord 8-15
    Float3,                                                                                  // normal
    UByte4, UByte4,                                                                          // colours
    Float3, Float3, Float3, Float3,                                                          // tangents
    Float3, Float3, Float3, Float3,                                                          // binormals
    Float4,                                                                                  // skin weights
    UByte4,                                                                                  // skin indices
};

} // namespace

u32 getVertexAttributeValueTypeSize(u32 valueType) { return valueType < 16 ? ValueTypeSizes[valueType] : 0; }

SVertexAttributeDefault getVertexAttributeDefault(u32 attribute) {
    return attribute < EVA_COUNT ? AttributeDefaults[attribute] : SVertexAttributeDefault{EVAVT_NONE, 0};
}

std::size_t CVertexStreams::streamsOffset() { return alignUp(sizeof(CVertexStreams), alignof(SVertexStream)); }

// Storage past the object must already be large enough, which create sees to. sourceStreams is
// read in step with the set bits of mask, so it must hold one record per set bit in ascending
// attribute order.
CVertexStreams::CVertexStreams(u32 vertexCount, u32 mask, u32 blockCount, u32 streamCount,
                               const SVertexStream* sourceStreams, const SVertexDequantization* sourceBlocks)
    : m_mask(mask), m_vertexCount(vertexCount), m_texCoordBlockCount(static_cast<u8>(blockCount)),
      m_streamCount(static_cast<u8>(streamCount)) {
    SVertexStream* record = getStreams();
    for (u32 attribute = 0; attribute < 32; ++attribute) {
        if (!(mask & bitOf(attribute))) continue;
        if (sourceStreams) {
            new (record) SVertexStream(*sourceStreams++);
        } else {
            new (record) SVertexStream();
        }
        record->Attribute = static_cast<u16>(attribute);
        ++record;
    }
    // There is one block more than blockCount: block 0 belongs to the position, as
    // computeBoundingBox uses it.
    SVertexDequantization* blocks = getDequantizationBlocks();
    if (sourceBlocks)
        std::memcpy(blocks, sourceBlocks, (blockCount + 1) * sizeof(SVertexDequantization));
    else
        std::memset(blocks, 0, (blockCount + 1) * sizeof(SVertexDequantization));
}

// The records were built by placement new, so each destructor has to be called by hand to let go
// of its buffer reference.
CVertexStreams::~CVertexStreams() {
    SVertexStream* records = getStreams();
    for (u32 i = 0; i < m_streamCount; ++i) records[i].~SVertexStream();
}

boost::intrusive_ptr<CVertexStreams> CVertexStreams::create(u32 vertexCount, u32 mask, u32 blockCount,
                                                            const SVertexStream* sourceStreams,
                                                            const SVertexDequantization* sourceBlocks) {
    const u32 streamCount = static_cast<u32>(std::popcount(mask));
    const std::size_t bytes = blocksOffset(streamsOffset(), streamCount) + (blockCount + 1) * sizeof(SVertexDequantization);
    u8* storage = new (memory::EMH_NONE) u8[bytes];
    auto* streams = new (storage) CVertexStreams(vertexCount, mask, blockCount, streamCount, sourceStreams, sourceBlocks);
    // Passing false makes the pointer adopt the initial reference instead of adding one; otherwise
    // the count could not fall to zero.
    return boost::intrusive_ptr<CVertexStreams>(streams, false);
}

// Undoes create in reverse: destructor first, since the records live in the same storage, then the
// raw array goes back to the heap it came from. A plain delete would not match the placement
// allocation.
void intrusive_ptr_release(const CVertexStreams* streams) {
    if (--streams->m_referenceCount != 0) return;
    auto* self = const_cast<CVertexStreams*>(streams);
    self->~CVertexStreams();
    ::operator delete[](static_cast<void*>(self), memory::EMH_NONE);
}

// The position bit is forced in, which makes the position record 0; computeBoundingBox depends on
// that.
boost::intrusive_ptr<CVertexStreams> CVertexStreams::allocate(u32 mask) {
    // Bits 30 and 31 name no attribute.
    mask = (mask & EVA_ALL_MASK) | bitOf(EVA_POSITION);
    const u32 blockCount = static_cast<u32>(std::popcount(mask & EVA_TEXCOORD_MASK));
    return create(0, mask, blockCount, nullptr, nullptr);
}

boost::intrusive_ptr<CVertexStreams> CVertexStreams::allocateWithCount(u32 n, u32 mask) {
    // The cap keeps the run of bits inside the 16 texture coordinate attributes: n = 3 gives (1 <<
    // 3) - 1 = 7, which turns on sets 0 to 2.
    n = std::min<u32>(n, 16);
    mask = (mask & EVA_ALL_MASK & ~bitOf(EVA_POSITION)) | bitOf(EVA_POSITION);
    mask |= ((1u << n) - 1) << EVA_TEXCOORD0;
    return create(0, mask, n, nullptr, nullptr);
}

// Copies layout and dequantization data but not vertex data: the new records refer to the same
// buffers. The flags are carried over separately because create does not take them.
boost::intrusive_ptr<CVertexStreams> CVertexStreams::clone() const {
    boost::intrusive_ptr<CVertexStreams> copy =
        create(m_vertexCount, m_mask, m_texCoordBlockCount, getStreams(), getDequantizationBlocks());
    copy->m_flags = m_flags;
    return copy;
}

SVertexDequantization* CVertexStreams::getDequantizationBlocks() {
    return reinterpret_cast<SVertexDequantization*>(reinterpret_cast<u8*>(this) +
                                                    blocksOffset(streamsOffset(), m_streamCount));
}

const SVertexDequantization* CVertexStreams::getDequantizationBlocks() const {
    return const_cast<CVertexStreams*>(this)->getDequantizationBlocks();
}

// Linear search that stops at the first record whose attribute is not below the wanted one, so it
// needs ascending records. A miss returns the end of the whole record array, not the end argument,
// so callers can test for one value whatever range they searched.
const SVertexStream* CVertexStreams::getStream(u32 attribute, const SVertexStream* first,
                                               const SVertexStream* end) const {
    const SVertexStream* record = first;
    while (record < end && record->Attribute < attribute) ++record;
    if (record < end && record->Attribute == attribute) return record;
    return getStreamsEnd();
}

SVertexStream* CVertexStreams::getStream(u32 attribute, SVertexStream* first, SVertexStream* end) {
    return const_cast<SVertexStream*>(static_cast<const CVertexStreams*>(this)->getStream(attribute, first, end));
}

// A miss gives m_streamCount, which is what callers test for. A start beyond the records is
// clamped and so counts as a miss too.
u32 CVertexStreams::findStream(u32 attribute, u32 first) const {
    if (first > m_streamCount) first = m_streamCount;
    return static_cast<u32>(getStream(attribute, getStreams() + first, getStreamsEnd()) - getStreams());
}

u32 CVertexStreams::getBufferedMask() const {
    u32 mask = 0;
    for (const SVertexStream* r = getStreams(); r != getStreamsEnd(); ++r)
        if (r->Buffer) mask |= bitOf(r->Attribute);
    return mask;
}

// Skipping the scan drops the flag instead of leaving it, since a stale flag could claim a shared
// buffer that is gone.
void CVertexStreams::applyFlagUpdate(bool skipFlagUpdate) {
    if (skipFlagUpdate)
        m_flags &= static_cast<u16>(~EVSF_SINGLE_BUFFER);
    else
        updateSingleBufferFlag(false);
}

// descriptions runs parallel to the records, not to the bits of mask: entry i belongs to record i
// even when earlier records are not taken. Records outside mask are cleared, and a null
// descriptions clears them all while the result still reports the common bits.
u32 CVertexStreams::setStreams(const SVertexStreamDescription* descriptions, u32 mask, bool skipFlagUpdate) {
    const u32 taken = mask & m_mask;
    SVertexStream* records = getStreams();
    for (u32 i = 0; i < m_streamCount; ++i) {
        SVertexStream& record = records[i];
        if (descriptions && (taken & bitOf(record.Attribute))) {
            const SVertexStreamDescription& d = descriptions[i];
            record.Buffer = d.Buffer;
            record.Offset = d.Offset;
            record.ValueType = static_cast<u16>(d.ValueType);
            record.ComponentCount = d.ComponentCount;
            record.Stride = d.Stride;
        } else {
            record.clear();
        }
        applyFlagUpdate(skipFlagUpdate);
    }
    return taken;
}

// Only attributes present in both objects are copied; other records here keep their state, unlike
// in setStreams. Both cursors only move forward, which works because the loop goes up through the
// attributes, and copied guarantees that each search hits.
u32 CVertexStreams::copyStreams(const CVertexStreams& source, u32 mask, u32 byteOffset, bool skipFlagUpdate) {
    const u32 copied = mask & source.m_mask & m_mask;
    const SVertexStream* from = source.getStreams();
    SVertexStream* to = getStreams();
    for (u32 attribute = 0; attribute < EVA_COUNT; ++attribute) {
        if (!(copied & bitOf(attribute))) continue;
        from = source.getStream(attribute, from, source.getStreamsEnd());
        to = getStream(attribute, to, getStreamsEnd());
        to->Buffer = from->Buffer;
        to->Offset = from->Offset + byteOffset;
        to->ValueType = from->ValueType;
        to->ComponentCount = from->ComponentCount;
        to->Stride = from->Stride;
        applyFlagUpdate(skipFlagUpdate);
    }
    return copied;
}

// Packs the selected attributes one after another in record order with their default formats. With
// elements of 12, 8 and 12 bytes the offsets are 0, 12 and 20 and the stride is 32. Unselected
// records are cleared, so one buffer is left and the flag can be set without a scan.
u16 CVertexStreams::setupInterleaved(IBuffer* buffer, u32 mask) {
    u32 offset = 0;
    SVertexStream* records = getStreams();
    for (u32 i = 0; i < m_streamCount; ++i) {
        SVertexStream& record = records[i];
        if (mask & bitOf(record.Attribute)) {
            const SVertexAttributeDefault d = getVertexAttributeDefault(record.Attribute);
            record.Buffer = buffer;
            record.Offset = offset;
            record.ValueType = d.ValueType;
            record.ComponentCount = d.ComponentCount;
            offset += record.getElementSize();
        } else {
            record.clear();
        }
    }
    for (u32 i = 0; i < m_streamCount; ++i)
        if (mask & bitOf(records[i].Attribute)) records[i].Stride = static_cast<u16>(offset);
    m_flags |= EVSF_SINGLE_BUFFER;
    return static_cast<u16>(offset);
}

// byteOffset is added to the offsets already there, so the relative layout survives but a second
// call adds up again. Returns the offset of the last record changed, or 0 if none was.
u32 CVertexStreams::setBuffer(IBuffer* buffer, u16 stride, u32 byteOffset, u32 mask) {
    u32 lastOffset = 0;
    SVertexStream* records = getStreams();
    for (u32 i = 0; i < m_streamCount; ++i) {
        SVertexStream& record = records[i];
        if (!(mask & bitOf(record.Attribute))) continue;
        record.Buffer = buffer;
        record.Stride = stride;
        record.Offset += byteOffset;
        lastOffset = record.Offset;
    }
    m_flags &= static_cast<u16>(~EVSF_SINGLE_BUFFER);
    return lastOffset;
}

// Takes the buffer and stride of the first selected record for all of them, so the selected
// records should share both. With stride 32 and firstVertex 10, 320 is taken off each offset,
// turning 332 into 12. The returned pointer holds the buffer while the records drop theirs.
boost::intrusive_ptr<IBuffer> CVertexStreams::detachBuffer(u32 firstVertex, u32 mask) {
    boost::intrusive_ptr<IBuffer> detached;
    u32 delta = 0;
    bool first = true;
    SVertexStream* records = getStreams();
    for (u32 i = 0; i < m_streamCount; ++i) {
        SVertexStream& record = records[i];
        if (!(mask & bitOf(record.Attribute))) continue;
        if (first) {
            detached = record.Buffer;
            delta = static_cast<u32>(record.Stride) * firstVertex;
            first = false;
        }
        record.Buffer.reset();
        record.Stride = 0;
        record.Offset -= delta;
    }
    m_flags &= static_cast<u16>(~EVSF_SINGLE_BUFFER);
    return detached;
}

void CVertexStreams::offsetStreams(s32 delta) {
    for (SVertexStream* r = getStreams(); r != getStreamsEnd(); ++r) r->Offset += static_cast<u32>(delta);
}

void CVertexStreams::updateSingleBufferFlag(bool clear) {
    bool single = !clear;
    const IBuffer* previous = nullptr;
    for (const SVertexStream* r = getStreams(); single && r != getStreamsEnd(); ++r) {
        const IBuffer* buffer = r->Buffer.get();
        if (buffer && previous && buffer != previous) single = false;
        previous = buffer;
    }
    if (single)
        m_flags |= EVSF_SINGLE_BUFFER;
    else
        m_flags &= static_cast<u16>(~EVSF_SINGLE_BUFFER);
}

// clear suppresses only the single-buffer flag. The client-data flag is still worked out: it needs
// non-null data from each bound buffer and is also set when no buffer is bound. That is why the
// loop has no early exit.
void CVertexStreams::updateBufferFlags(bool clear) {
    bool single = !clear;
    bool clientData = true;
    const IBuffer* previous = nullptr;
    for (const SVertexStream* r = getStreams(); r != getStreamsEnd(); ++r) {
        const IBuffer* buffer = r->Buffer.get();
        if (buffer) {
            if (!buffer->getData()) clientData = false;
            if (previous && buffer != previous) single = false;
        }
        previous = buffer;
    }
    m_flags &= static_cast<u16>(~(EVSF_SINGLE_BUFFER | EVSF_CLIENT_DATA));
    if (single) m_flags |= EVSF_SINGLE_BUFFER;
    if (clientData) m_flags |= EVSF_CLIENT_DATA;
}

// Scans the half-open range first to end. An empty range, an unbound position or a range outside
// the buffer leaves the extent at zero, and box is still written.
void CVertexStreams::computeBoundingBox(u32 first, u32 end, core::aabbox3df& box) const {
    f32 minEdge[3] = {0, 0, 0};
    f32 maxEdge[3] = {0, 0, 0};
    const SVertexStream& position = getStreams()[0];
    const u32 vertices = end > first ? end - first : 0;
    const u32 components = std::min<u32>(position.ComponentCount, 3);
    const u32 bytes = getVertexAttributeValueTypeSize(position.ValueType) * components;

    if (vertices != 0 && position.Buffer && bytes != 0) {
        if (!position.rangeFits(first, vertices, bytes)) {
            os::Log::writef(3, "computing bounding box: vertices %u to %u lie outside the position buffer", first, end);
        } else if (const void* data = position.Buffer->mapConst(EBMA_READ)) {
            const u8* p = static_cast<const u8*>(data) + position.Offset + static_cast<std::size_t>(first) * position.Stride;
            switch (position.ValueType) {
            case EVAVT_BYTE: scanExtent<s8>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_UBYTE: scanExtent<u8>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_SHORT: scanExtent<s16>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_USHORT: scanExtent<u16>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_INT: scanExtent<s32>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_UINT: scanExtent<u32>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            case EVAVT_FLOAT: scanExtent<f32>(p, vertices, position.Stride, components, minEdge, maxEdge); break;
            default: break;
            }
            position.Buffer->unmap();
        }
    }

    // Raw values become real ones by scale, then offset: -100 with scale 0.5 and offset 10 gives
    // -40. A zero extent is moved too and ends up at the offset.
    if (m_flags & EVSF_QUANTIZED_POSITION) {
        const SVertexDequantization& block = getDequantizationBlocks()[0];
        for (u32 c = 0; c < 3; ++c) {
            minEdge[c] = minEdge[c] * block.Scale[c] + block.Offset[c];
            maxEdge[c] = maxEdge[c] * block.Scale[c] + block.Offset[c];
        }
    }
    box.MinEdge.set(minEdge[0], minEdge[1], minEdge[2]);
    box.MaxEdge.set(maxEdge[0], maxEdge[1], maxEdge[2]);
}

// Moves vertex data, not bindings, and does no conversion: a stream whose type or component count
// differs is passed over. The result names the attributes that were really copied, so compare it
// with mask to spot omissions.
u32 CVertexStreams::copyVertices(const CVertexStreams& source, u32 sourceFirst, u32 sourceEnd, u32 destinationFirst,
                                 u32 mask) {
    u32 copied = 0;
    const u32 candidates = mask & source.m_mask & m_mask;
    const SVertexStream* from = source.getStreams();
    SVertexStream* to = getStreams();
    for (u32 attribute = 0; attribute < EVA_COUNT; ++attribute) {
        if (!(candidates & bitOf(attribute))) continue;
        from = source.getStream(attribute, from, source.getStreamsEnd());
        to = getStream(attribute, to, getStreamsEnd());
        if (!from->Buffer || !to->Buffer || from->ValueType != to->ValueType ||
            from->ComponentCount != to->ComponentCount)
            continue;
        if (scene::copyStreamVertices(*to, *from, sourceFirst, sourceEnd, destinationFirst)) copied |= bitOf(attribute);
    }
    return copied;
}

} // namespace zorvik::video
