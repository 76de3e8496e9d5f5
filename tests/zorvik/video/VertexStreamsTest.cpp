/*
 * Exercises the set of vertex streams, which keeps one record per attribute with its buffer,
 * offset, type and stride, and the table that maps shader slots to record indices. A typical test
 * allocates a set from a bit mask, attaches in-memory buffers to it and then inspects records,
 * flags and reference counts. Records lie in ascending attribute order with the position first,
 * and lookups and expected offsets rely on that. Each filled record holds one reference to its
 * buffer, so the counts show whether records were filled or cleared. The bounding box and copy
 * tests go on to read and write vertex bytes through the records.
 */
#include "BufferTestSupport.h"
#include "scene/copyStreamVertices.h"
#include "support/TestSupport.h"
#include "video/CVertexAttributeMap.h"
#include "video/CVertexStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace vertex_streams_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::FakePlatformBuffer;

namespace {

// Attribute numbers end below 30, so each one has its own bit in a 32-bit mask.
constexpr u32 bit(u32 attribute) { return 1u << attribute; }

// Keeps the order of the records, so comparing the result checks the sorting as well as the
// membership.
std::vector<u16> attributesOf(const CVertexStreams& streams) {
    std::vector<u16> out;
    for (const SVertexStream* r = streams.getStreams(); r != streams.getStreamsEnd(); ++r) out.push_back(r->Attribute);
    return out;
}

// Gives a snapshot of the offsets that can be compared before and after an operation.
std::vector<u32> offsetsOf(const CVertexStreams& streams) {
    std::vector<u32> out;
    for (const SVertexStream* r = streams.getStreams(); r != streams.getStreamsEnd(); ++r) out.push_back(r->Offset);
    return out;
}

boost::intrusive_ptr<FakePlatformBuffer> clientBuffer(u32 size) { return FakePlatformBuffer::makeClient(nullptr, size); }

// Copies raw bytes, so the offset may be unaligned, as for the texture coordinates that start at
// byte 2. Nothing checks the range; offset plus data must fit the buffer.
template <typename T>
void put(FakePlatformBuffer& buffer, u32 offset, const std::vector<T>& values) {
    std::memcpy(buffer.bytes() + offset, values.data(), values.size() * sizeof(T));
}

// The counterpart of put: it returns a copy of count values and has the same need for a range
// inside the buffer.
template <typename T>
std::vector<T> get(FakePlatformBuffer& buffer, u32 offset, u32 count) {
    std::vector<T> values(count);
    std::memcpy(values.data(), buffer.bytes() + offset, count * sizeof(T));
    return values;
}

// Pins the attribute numbers, because they are also bit positions in masks such as 0x60003.
// Texture coordinates take bits 1 to 16, which gives the mask 0x1fffe.
TEST(VertexStreams, AttributeTypesAndDefaults) {
    EXPECT_EQ(EVA_COUNT, 30);
    EXPECT_EQ(EVA_TEXCOORD0, 1);
    EXPECT_EQ(EVA_TEXCOORD15, 16);
    EXPECT_EQ(EVA_NORMAL, 17);
    EXPECT_EQ(EVA_COLOR0, 18);
    EXPECT_EQ(EVA_TANGENT0, 20);
    EXPECT_EQ(EVA_BINORMAL0, 24);
    EXPECT_EQ(EVA_SKIN_WEIGHTS, 28);
    EXPECT_EQ(EVA_SKIN_INDICES, 29);
    EXPECT_EQ(EVA_TEXCOORD_MASK, 0x1fffeu);

    // Indexed by the type's number. Numbers from 7 upward are no types and give size 0 rather than
    // an error.
    const u32 sizes[] = {1, 1, 2, 2, 4, 4, 4};
    for (u32 t = 0; t < 7; ++t) EXPECT_EQ(getVertexAttributeValueTypeSize(t), sizes[t]) << t;
    for (u32 t : {7u, 15u, 16u, 255u, 0xFFFFu}) EXPECT_EQ(getVertexAttributeValueTypeSize(t), 0u) << t;

    struct Case {
        // Wide enough to pass EVA_COUNT too, which is no attribute and must give no type and no
        // components.
        u32 attribute;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        u16 count;
    } cases[] = {
        {EVA_POSITION, EVAVT_FLOAT, 3},   {EVA_TEXCOORD0, EVAVT_FLOAT, 2},  {EVA_TEXCOORD15, EVAVT_FLOAT, 2},
        {EVA_NORMAL, EVAVT_FLOAT, 3},     {EVA_COLOR0, EVAVT_UBYTE, 4},     {EVA_COLOR1, EVAVT_UBYTE, 4},
        {EVA_TANGENT3, EVAVT_FLOAT, 3},   {EVA_BINORMAL0, EVAVT_FLOAT, 3},  {EVA_SKIN_WEIGHTS, EVAVT_FLOAT, 4},
        {EVA_SKIN_INDICES, EVAVT_UBYTE, 4}, {EVA_COUNT, EVAVT_NONE, 0},
    };
    for (const Case& c : cases) {
        const SVertexAttributeDefault d = getVertexAttributeDefault(c.attribute);
        EXPECT_EQ(d.ValueType, c.type) << c.attribute;
        EXPECT_EQ(d.ComponentCount, c.count) << c.attribute;
    }
}

// Checks which records a mask leads to. The position bit is added if it is missing, and bits from
// 30 upward are dropped.
TEST(VertexStreams, AllocationLaysOutRecordsAndBlocks) {
    struct Case {
        const char* what;
        boost::intrusive_ptr<CVertexStreams> streams;
        u32 mask;
        std::vector<u16> attributes;
        u32 texCoordBlocks;
    };
    std::vector<u16> all;
    for (u16 a = 0; a < EVA_COUNT; ++a) all.push_back(a);
    // 0x60003 has bits 0, 1, 17 and 18 set: position, first texture coordinate, normal and first
    // colour. With allocateWithCount the count adds that many texture coordinate bits and also
    // fixes the number of blocks, so in the last case TexCoord4 gets a record but the blocks stay
    // at 1.
    Case cases[] = {
        {"mask 0", CVertexStreams::allocate(0), 0x1, {EVA_POSITION}, 0},
        {"pos tc0 normal color0", CVertexStreams::allocate(0x60003), 0x60003,
         {EVA_POSITION, EVA_TEXCOORD0, EVA_NORMAL, EVA_COLOR0}, 1},
        {"bit 0 added", CVertexStreams::allocate(bit(EVA_NORMAL)), 0x20001, {EVA_POSITION, EVA_NORMAL}, 0},
        {"all bits", CVertexStreams::allocate(0xFFFFFFFF), 0x3FFFFFFF, all, 16},
        {"count 2", CVertexStreams::allocateWithCount(2, 0), 0x7, {EVA_POSITION, EVA_TEXCOORD0, EVA_TEXCOORD1}, 2},
        {"count 1 keeps other bits", CVertexStreams::allocateWithCount(1, bit(EVA_TEXCOORD4) | bit(EVA_COLOR1) | 0xC0000000u),
         0x3 | bit(EVA_TEXCOORD4) | bit(EVA_COLOR1), {EVA_POSITION, EVA_TEXCOORD0, EVA_TEXCOORD4, EVA_COLOR1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVertexStreams& s = *c.streams;
        EXPECT_EQ(s.getAttributeMask(), c.mask);
        EXPECT_EQ(attributesOf(s), c.attributes);
        EXPECT_EQ(s.getStreamCount(), c.attributes.size());
        EXPECT_EQ(s.getTexCoordBlockCount(), c.texCoordBlocks);
        // A set without buffers starts with both flags on, as no record contradicts them yet.
        EXPECT_EQ(s.getFlags(), EVSF_SINGLE_BUFFER | EVSF_CLIENT_DATA);
        EXPECT_EQ(s.getVertexCount(), 0u);
        EXPECT_EQ(s.getReferenceCount(), 1u);
        for (const SVertexStream* r = s.getStreams(); r != s.getStreamsEnd(); ++r) {
            EXPECT_FALSE(r->Buffer);
            EXPECT_EQ(r->Offset, 0u);
            EXPECT_EQ(r->ValueType, EVAVT_NONE);
            EXPECT_EQ(r->ComponentCount, 0);
            EXPECT_EQ(r->Stride, 0);
        }
        const SVertexDequantization* blocks = s.getDequantizationBlocks();
        // Block 0 belongs to the position and the texture coordinates follow, so there is one
        // block more than the count says.
        for (u32 b = 0; b <= c.texCoordBlocks; ++b)
            for (int k = 0; k < 3; ++k) {
                // Blocks start as zeros, not as an identity. A scale of 0 would collapse every
                // value onto the offset, so a block has to be filled before its quantized flag is
                // set.
                EXPECT_EQ(blocks[b].Scale[k], 0.0f);
                EXPECT_EQ(blocks[b].Offset[k], 0.0f);
            }
    }
}

TEST(VertexStreams, LookupStopsAtTheFirstHigherAttribute) {
    // The position is added on its own, so the records are position, TexCoord1, normal and
    // SkinIndices at indices 0 to 3.
    auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD1) | bit(EVA_NORMAL) | bit(EVA_SKIN_INDICES));
    CVertexStreams& s = *streams;
    SVertexStream* records = s.getStreams();

    EXPECT_EQ(s.getStream(EVA_NORMAL), records + 2);
    EXPECT_EQ(s.getStream(EVA_TEXCOORD0), s.getStreamsEnd()); // TexCoord1 follows
    EXPECT_EQ(s.getStream(EVA_COLOR0), s.getStreamsEnd());    // SkinIndices follows
    EXPECT_EQ(s.getStream(EVA_SKIN_INDICES, records + 2, s.getStreamsEnd()), records + 3);
    // A scan that starts past the record misses it.
    EXPECT_EQ(s.getStream(EVA_TEXCOORD1, records + 2, s.getStreamsEnd()), s.getStreamsEnd());
    // The end marker is the set's end even when the scan is bounded earlier.
    EXPECT_EQ(s.getStream(EVA_SKIN_INDICES, records, records + 2), s.getStreamsEnd());

    // Works with indices where getStream works with pointers. The record count, here 4, means not
    // found, also when the start index is already past the end.
    EXPECT_EQ(s.findStream(EVA_NORMAL), 2u);
    EXPECT_EQ(s.findStream(EVA_NORMAL, 2), 2u);
    EXPECT_EQ(s.findStream(EVA_NORMAL, 3), 4u);
    EXPECT_EQ(s.findStream(EVA_COLOR1), 4u);
    EXPECT_EQ(s.findStream(EVA_POSITION, 99), 4u);
}

// Checks that masked attributes are packed one after another in record order, and that records
// outside the mask are emptied.
TEST(VertexStreams, InterleavedLayoutHasNoGaps) {
    // Sizes come from the attribute defaults. Position, TexCoord0 and Color0 take 12, 8 and 4
    // bytes, which gives offsets 0, 12 and 20 and a vertex of 24 bytes.
    struct Case {
        u32 mask;
        u16 vertexSize;
        std::vector<u32> offsets; // for the records in the mask
    } cases[] = {
        {bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_COLOR0), 24, {0, 12, 20}},
        {bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_COLOR0), 28, {0, 12, 24}},
        {bit(EVA_POSITION), 12, {0}},
        {bit(EVA_COLOR0) | bit(EVA_SKIN_WEIGHTS) | bit(EVA_SKIN_INDICES), 24, {0, 4, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Every attribute gets a record, so those outside the case's mask exist and can be seen to
        // be cleared.
        auto streams = CVertexStreams::allocate(0xFFFFFFFF);
        auto other = clientBuffer(4);
        streams->setBuffer(other.get(), 8, 4, 0xFFFFFFFF); // everything in use before
        auto buffer = clientBuffer(256);
        EXPECT_EQ(streams->setupInterleaved(buffer.get(), c.mask), c.vertexSize);
        // Counts the masked records passed so far. The check after the loop makes sure that no
        // expected offset was left unused.
        std::size_t k = 0;
        for (const SVertexStream* r = streams->getStreams(); r != streams->getStreamsEnd(); ++r) {
            if (c.mask & bit(r->Attribute)) {
                const SVertexAttributeDefault d = getVertexAttributeDefault(r->Attribute);
                EXPECT_EQ(r->Buffer.get(), buffer.get());
                EXPECT_EQ(r->Offset, c.offsets[k++]);
                EXPECT_EQ(r->Stride, c.vertexSize);
                EXPECT_EQ(r->ValueType, d.ValueType);
                EXPECT_EQ(r->ComponentCount, d.ComponentCount);
            } else {
                EXPECT_FALSE(r->Buffer) << r->Attribute;
                EXPECT_EQ(r->Offset, 0u);
                EXPECT_EQ(r->ValueType, EVAVT_NONE);
                EXPECT_EQ(r->Stride, 0);
            }
        }
        EXPECT_EQ(k, c.offsets.size());
        EXPECT_TRUE(streams->getFlags() & EVSF_SINGLE_BUFFER);
        // This mask lists the records that have a buffer, in contrast to the attribute mask, which
        // lists the records that exist.
        EXPECT_EQ(streams->getBufferedMask(), c.mask);
        EXPECT_EQ(other->getReferenceCount(), 1); // released by every cleared record
    }
}

TEST(VertexStreams, DetachUndoesSetBuffer) {
    auto streams = CVertexStreams::allocate(0x60003);
    auto own = clientBuffer(64);
    streams->setupInterleaved(own.get(), 0x60003);
    const std::vector<u32> before = offsetsOf(*streams);

    auto shared = clientBuffer(1024);
    const u32 mask = bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_COLOR0);
    // The byte offset 240 is added to what the masked records already had, and the new offset of
    // the last one comes back: 32 + 240 = 272.
    EXPECT_EQ(streams->setBuffer(shared.get(), 24, 240, mask), before[3] + 240);
    EXPECT_FALSE(streams->getFlags() & EVSF_SINGLE_BUFFER);
    // One reference is the local pointer and three belong to the position, texture coordinate and
    // colour records.
    EXPECT_EQ(shared->getReferenceCount(), 4);
    EXPECT_EQ(streams->getStreams()[2].Buffer.get(), own.get()); // normal not in the mask

    // The first argument counts vertices, not bytes. With the stride of 24 set above, 10 vertices
    // are the 240 bytes that setBuffer added, so the old offsets return.
    boost::intrusive_ptr<IBuffer> detached = streams->detachBuffer(10, mask);
    EXPECT_EQ(detached.get(), shared.get());
    EXPECT_EQ(offsetsOf(*streams), before);
    EXPECT_EQ(shared->getReferenceCount(), 2); // ours and the one returned
    for (const SVertexStream* r = streams->getStreams(); r != streams->getStreamsEnd(); ++r) {
        if (mask & bit(r->Attribute)) {
            EXPECT_FALSE(r->Buffer);
            EXPECT_EQ(r->Stride, 0);
        }
    }
    // Only the normal still has a buffer, yet the flag stays off: detaching does not work it out
    // again. updateSingleBufferFlag does that.
    EXPECT_FALSE(streams->getFlags() & EVSF_SINGLE_BUFFER);
}

TEST(VertexStreams, SetStreamsCopiesMaskedRecordsAndClearsTheRest) {
    auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL));
    auto a = clientBuffer(64);
    auto b = clientBuffer(64);
    // Descriptions are matched to the set's records in order, not to bit numbers. With all bits
    // set below, the third one therefore goes to the normal.
    SVertexStreamDescription descriptions[3];
    descriptions[0] = {a.get(), 4, 0x10000 | EVAVT_FLOAT, 3, 12};
    descriptions[1] = {a.get(), 16, EVAVT_SHORT, 2, 12};
    descriptions[2] = {b.get(), 8, EVAVT_BYTE, 4, 4};

    // The colour is in the mask but has no record in this set, so it is missing from the returned
    // mask.
    EXPECT_EQ(streams->setStreams(descriptions, bit(EVA_POSITION) | bit(EVA_TEXCOORD0) | bit(EVA_COLOR0), false),
              bit(EVA_POSITION) | bit(EVA_TEXCOORD0));
    const SVertexStream* r = streams->getStreams();
    EXPECT_EQ(r[0].Buffer.get(), a.get());
    EXPECT_EQ(r[0].Offset, 4u);
    EXPECT_EQ(r[0].ValueType, EVAVT_FLOAT); // low 16 bits of the type word
    EXPECT_EQ(r[0].ComponentCount, 3);
    EXPECT_EQ(r[0].Stride, 12);
    EXPECT_EQ(r[1].ValueType, EVAVT_SHORT);
    // The normal has a record but is not in the mask, so it is emptied instead of keeping older
    // contents.
    EXPECT_FALSE(r[2].Buffer);
    EXPECT_EQ(r[2].ValueType, EVAVT_NONE);
    EXPECT_TRUE(streams->getFlags() & EVSF_SINGLE_BUFFER);

    streams->setStreams(descriptions, 0xFFFFFFFF, false);
    EXPECT_FALSE(streams->getFlags() & EVSF_SINGLE_BUFFER); // a then b
    // One reference is the local pointer, the other is held by the normal's record.
    EXPECT_EQ(b->getReferenceCount(), 2);

    // Narrowing the mask to the position empties the other two records, which gives the second
    // buffer's reference back.
    streams->setStreams(descriptions, bit(EVA_POSITION), true);
    EXPECT_FALSE(streams->getFlags() & EVSF_SINGLE_BUFFER); // skipped update only clears
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(streams->getBufferedMask(), bit(EVA_POSITION));
}

// Only attributes that are in the mask and in both sets are copied. Color0 has no record in the
// target and Color1 none in the source, so position and normal remain.
TEST(VertexStreams, CopyStreamsAddsOffsetAndReturnsCommonAttributes) {
    auto source = CVertexStreams::allocate(0x60003);
    auto buffer = clientBuffer(256);
    source->setupInterleaved(buffer.get(), 0x60003);
    auto target = CVertexStreams::allocate(bit(EVA_NORMAL) | bit(EVA_COLOR1));

    const u32 copied = target->copyStreams(*source, bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_COLOR0) | bit(EVA_COLOR1), 100, false);
    EXPECT_EQ(copied, bit(EVA_POSITION) | bit(EVA_NORMAL));
    const SVertexStream* pos = target->getStream(EVA_POSITION);
    const SVertexStream* normal = target->getStream(EVA_NORMAL);
    EXPECT_EQ(pos->Offset, 100u);
    // The source packs position (12 bytes) and TexCoord0 (8) before the normal, which puts it at
    // 20; the 100 extra bytes are added on top. The stride stays that of the whole 36-byte source
    // vertex.
    EXPECT_EQ(normal->Offset, 20u + 100u);
    EXPECT_EQ(normal->Stride, 36);
    EXPECT_EQ(normal->ValueType, EVAVT_FLOAT);
    EXPECT_EQ(normal->ComponentCount, 3);
    EXPECT_FALSE(target->getStream(EVA_COLOR1)->Buffer);
    // One local pointer, four records in the source and two copied into the target.
    EXPECT_EQ(buffer->getReferenceCount(), 1 + 4 + 2);
    EXPECT_TRUE(target->getFlags() & EVSF_SINGLE_BUFFER);
}

// The flag is decided by comparing each record with its neighbour. An empty record in between ends
// the comparison, so a set with buffers a, none, b still counts as single.
TEST(VertexStreams, SingleBufferFlagComparesNeighbouringRecords) {
    auto a = clientBuffer(16);
    auto b = clientBuffer(16);
    struct Case {
        const char* what;
        std::vector<IBuffer*> buffers; // position, tc0, normal
        bool single;
    } cases[] = {
        {"one buffer", {a.get(), a.get(), a.get()}, true},
        {"neighbours differ", {a.get(), b.get(), nullptr}, false},
        {"gap breaks the chain", {a.get(), nullptr, b.get()}, true},
        {"no buffers", {nullptr, nullptr, nullptr}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL));
        // Writing to a record directly does not touch the flags, so an update call has to follow.
        for (u32 i = 0; i < 3; ++i) streams->getStreams()[i].Buffer = c.buffers[i];
        streams->updateSingleBufferFlag(false);
        EXPECT_EQ((streams->getFlags() & EVSF_SINGLE_BUFFER) != 0, c.single);
        // Reaches the same answer for the single-buffer flag and looks at client data as well.
        // Here the client flag stays on, also when no record has a buffer.
        streams->updateBufferFlags(false);
        EXPECT_EQ((streams->getFlags() & EVSF_SINGLE_BUFFER) != 0, c.single);
        EXPECT_TRUE(streams->getFlags() & EVSF_CLIENT_DATA);
        // With true the flag is switched off without looking at the buffers.
        streams->updateSingleBufferFlag(true);
        EXPECT_FALSE(streams->getFlags() & EVSF_SINGLE_BUFFER);
    }
}

TEST(VertexStreams, BufferFlagsNoticeBuffersWithoutClientData) {
    auto streams = CVertexStreams::allocate(bit(EVA_NORMAL));
    auto withData = clientBuffer(16);
    boost::intrusive_ptr<FakePlatformBuffer> withoutData(
        new FakePlatformBuffer(EBT_VERTEX, EBU_STATIC, 16, nullptr, true), false);
    // Replaces the whole flag word, so both flags that a new set starts with are off before the
    // first update.
    streams->setFlags(EVSF_QUANTIZED_POSITION);
    streams->getStreams()[0].Buffer = withData;
    streams->getStreams()[1].Buffer = withoutData;
    streams->updateBufferFlags(false);
    EXPECT_EQ(streams->getFlags(), EVSF_QUANTIZED_POSITION); // neither single nor client data; other bits kept
    streams->getStreams()[1].Buffer = withData;
    streams->updateBufferFlags(false);
    EXPECT_EQ(streams->getFlags(), EVSF_QUANTIZED_POSITION | EVSF_SINGLE_BUFFER | EVSF_CLIENT_DATA);
    // The argument concerns only the single-buffer flag; client data is still worked out from the
    // buffers.
    streams->updateBufferFlags(true);
    EXPECT_EQ(streams->getFlags(), EVSF_QUANTIZED_POSITION | EVSF_CLIENT_DATA);
}

TEST(VertexStreams, CloneSharesBuffersAndCopiesEverythingElse) {
    // Gives four records: position, TexCoord0, TexCoord1 and normal. The block loop below covers
    // three blocks, one for the position and two for the texture coordinates.
    auto streams = CVertexStreams::allocateWithCount(2, bit(EVA_NORMAL));
    auto buffer = clientBuffer(256);
    streams->setupInterleaved(buffer.get(), streams->getAttributeMask());
    streams->setVertexCount(7);
    streams->setFlags(EVSF_QUANTIZED_POSITION | getQuantizedTexCoordFlag(1));
    for (u32 b = 0; b <= 2; ++b)
        for (int k = 0; k < 3; ++k) {
            // Neighbouring scales differ and each offset is unique, so a block copied to the wrong
            // place would show up in the comparison.
            streams->getDequantizationBlocks()[b].Scale[k] = 1.0f + b + k;
            streams->getDequantizationBlocks()[b].Offset[k] = -float(b * 3 + k);
        }
    {
        auto copy = streams->clone();
        EXPECT_EQ(copy->getAttributeMask(), streams->getAttributeMask());
        EXPECT_EQ(copy->getVertexCount(), 7u);
        EXPECT_EQ(copy->getTexCoordBlockCount(), 2u);
        EXPECT_EQ(copy->getFlags(), EVSF_QUANTIZED_POSITION | 0x10);
        EXPECT_EQ(offsetsOf(*copy), offsetsOf(*streams));
        EXPECT_EQ(std::memcmp(copy->getDequantizationBlocks(), streams->getDequantizationBlocks(),
                              3 * sizeof(SVertexDequantization)),
                  0);
        // One local pointer plus four records in each of the two sets: the buffer is shared, not
        // duplicated.
        EXPECT_EQ(buffer->getReferenceCount(), 1 + 4 + 4);
        // Moves the clone's offsets only, 12 - 4 = 8 for TexCoord0, which shows that the records
        // themselves are separate copies.
        copy->offsetStreams(-4);
        EXPECT_EQ(copy->getStreams()[1].Offset, 8u);
        EXPECT_EQ(streams->getStreams()[1].Offset, 12u);
    }
    // The clone ended with its scope and released its four references.
    EXPECT_EQ(buffer->getReferenceCount(), 1 + 4);
    streams.reset();
    EXPECT_EQ(buffer->getReferenceCount(), 1);
}

TEST(VertexStreams, BoundingBoxScansTypedPositions) {
    qxtest::RecordingLogger logger;
    struct Case {
        const char* what;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        u16 count;
        std::vector<float> values; // count values per vertex
        // The range is half open: first is scanned and end is not, so equal values mean no
        // vertices.
        u32 first, end;
        core::aabbox3df box;
    } cases[] = {
        {"float3", EVAVT_FLOAT, 3, {1, 2, 3, -4, 5, 0.5f, 2, -6, 9}, 0, 3, {-4, -6, 0.5f, 2, 5, 9}},
        {"range", EVAVT_FLOAT, 3, {1, 2, 3, -4, 5, 0.5f, 2, -6, 9}, 1, 2, {-4, 5, 0.5f, -4, 5, 0.5f}},
        {"zero vertices", EVAVT_FLOAT, 3, {1, 2, 3}, 1, 1, {0, 0, 0, 0, 0, 0}},
        {"two components", EVAVT_FLOAT, 2, {1, 2, 3, 4}, 0, 2, {1, 2, 0, 3, 4, 0}},
        {"four components", EVAVT_FLOAT, 4, {1, 2, 3, 100, -1, -2, -3, -100}, 0, 2, {-1, -2, -3, 1, 2, 3}},
        {"signed short", EVAVT_SHORT, 3, {-300, 2, 7, 300, -2, 7}, 0, 2, {-300, -2, 7, 300, 2, 7}},
        {"unsigned byte", EVAVT_UBYTE, 3, {200, 0, 255, 10, 1, 3}, 0, 2, {10, 0, 3, 200, 1, 255}},
        {"signed byte", EVAVT_BYTE, 3, {-128, 0, 127, 5, 1, -3}, 0, 2, {-128, 0, -3, 5, 1, 127}},
        {"unsigned int", EVAVT_UINT, 3, {4000000000.0f, 1, 2, 3, 1, 2}, 0, 2, {3, 1, 2, 4000000000.0f, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 componentSize = getVertexAttributeValueTypeSize(c.type);
        // The 5 extra bytes make the stride differ from the element size and leave most elements
        // unaligned: three floats are 12 bytes, so the second vertex starts at 8 + 17 = 25.
        const u32 stride = componentSize * c.count + 5; // room between elements
        const u32 vertices = static_cast<u32>(c.values.size() / c.count);
        auto buffer = clientBuffer(8 + stride * vertices);
        for (u32 v = 0; v < vertices; ++v)
            for (u32 k = 0; k < c.count; ++k) {
                u8* p = buffer->bytes() + 8 + v * stride + k * componentSize;
                const float f = c.values[v * c.count + k];
                // Stores each value in the case's own type, so the scan has to convert it back to
                // float.
                switch (c.type) {
                case EVAVT_FLOAT: std::memcpy(p, &f, 4); break;
                case EVAVT_SHORT: { s16 x = static_cast<s16>(f); std::memcpy(p, &x, 2); break; }
                case EVAVT_UBYTE: *p = static_cast<u8>(f); break;
                case EVAVT_BYTE: *p = static_cast<u8>(static_cast<s8>(f)); break;
                case EVAVT_UINT: { u32 x = static_cast<u32>(f); std::memcpy(p, &x, 4); break; }
                default: break;
                }
            }
        auto streams = CVertexStreams::allocate(0);
        SVertexStreamDescription d{buffer.get(), 8, c.type, c.count, static_cast<u16>(stride)};
        streams->setStreams(&d, 1, false);
        core::aabbox3df box;
        streams->computeBoundingBox(c.first, c.end, box);
        EXPECT_EQ(box, c.box) << box.MinEdge.X << " " << box.MinEdge.Y << " " << box.MinEdge.Z << " / "
                              << box.MaxEdge.X << " " << box.MaxEdge.Y << " " << box.MaxEdge.Z;
        // The scan has to end its mapping of the buffer, also when the range is empty.
        EXPECT_EQ(buffer->getMapState(), 0);
    }
    // No case here counts as an error, so nothing may be logged, not even for the empty range.
    EXPECT_TRUE(logger.lines().empty());
}

// Each corner is multiplied by the block's scale and then moved by its offset. For x, -10 * 0.5 +
// 1 = -4 and 10 * 0.5 + 1 = 6; for z, 20 * 0.25 + 100 = 105 and 40 * 0.25 + 100 = 110.
TEST(VertexStreams, BoundingBoxAppliesPositionDequantization) {
    auto buffer = clientBuffer(12);
    const s16 values[6] = {-10, 0, 20, 10, 4, 40};
    std::memcpy(buffer->bytes(), values, sizeof(values));
    auto streams = CVertexStreams::allocate(0);
    SVertexStreamDescription d{buffer.get(), 0, EVAVT_SHORT, 3, 6};
    streams->setStreams(&d, 1, false);
    // Added to the existing flags, because setFlags would otherwise drop those that setStreams has
    // just worked out.
    streams->setFlags(streams->getFlags() | EVSF_QUANTIZED_POSITION);
    SVertexDequantization& q = streams->getDequantizationBlocks()[0];
    q = {{0.5f, 2.0f, 0.25f}, {1.0f, -1.0f, 100.0f}};

    core::aabbox3df box;
    streams->computeBoundingBox(0, 2, box);
    EXPECT_EQ(box, core::aabbox3df(-4, -1, 105, 6, 7, 110));
    // No vertices: the zero corners still pass through the block.
    streams->computeBoundingBox(0, 0, box);
    EXPECT_EQ(box, core::aabbox3df(1, -1, 100, 1, -1, 100));
}

TEST(VertexStreams, BoundingBoxRefusesPositionsOutsideTheBuffer) {
    qxtest::RecordingLogger logger;
    auto buffer = clientBuffer(24);
    auto streams = CVertexStreams::allocate(0);
    SVertexStreamDescription d{buffer.get(), 4, EVAVT_FLOAT, 3, 12};
    streams->setStreams(&d, 1, false);
    core::aabbox3df box;
    streams->computeBoundingBox(0, 2, box); // the second vertex ends at byte 28
    // The first vertex would fit, in bytes 4 to 16, but the range is refused as a whole and the
    // box is zero.
    EXPECT_EQ(box, core::aabbox3df(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(logger.contains("outside the position buffer"));
    EXPECT_EQ(buffer->getMapState(), 0);
    // A set whose position has no buffer gives a zero box.
    auto empty = CVertexStreams::allocate(0);
    empty->computeBoundingBox(0, 5, box);
    EXPECT_EQ(box, core::aabbox3df(0, 0, 0, 0, 0, 0));
}

// Source: interleaved position (float3), tc0 (float2), color0 (ubyte4); 24-byte vertices.
// Destination: one buffer per attribute with strides of its own.
struct CopyFixture {
    boost::intrusive_ptr<CVertexStreams> source = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_COLOR0));
    boost::intrusive_ptr<FakePlatformBuffer> sourceBuffer = clientBuffer(24 * 4);
    // Has a normal the source lacks, and the four records take their descriptions from the array
    // below in this order.
    boost::intrusive_ptr<CVertexStreams> destination =
        CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL) | bit(EVA_COLOR0));
    // Six vertices of 16 bytes, of which the position uses 12. The other 4 are padding that a copy
    // must leave alone.
    boost::intrusive_ptr<FakePlatformBuffer> positions = FakePlatformBuffer::makeClient(nullptr, 16 * 6, EBU_STATIC);
    // Six vertices of 8 bytes that start at byte 2, 50 bytes in all.
    boost::intrusive_ptr<FakePlatformBuffer> texcoords = clientBuffer(8 * 6 + 2);
    boost::intrusive_ptr<FakePlatformBuffer> colors = clientBuffer(64);

    CopyFixture() {
        source->setupInterleaved(sourceBuffer.get(), source->getAttributeMask());
        // Every vertex gets values of its own, so a copy from the wrong place is noticed. Vertex 2
        // has position (2, 2.5, -2), texture coordinate (12, 22) and colour bytes 2, 3, 4, 255.
        for (u32 v = 0; v < 4; ++v) {
            put<float>(*sourceBuffer, v * 24, {float(v), v + 0.5f, -float(v)});
            put<float>(*sourceBuffer, v * 24 + 12, {10.0f + v, 20.0f + v});
            put<u8>(*sourceBuffer, v * 24 + 20, {u8(v), u8(v + 1), u8(v + 2), 255});
        }
        SVertexStreamDescription d[4] = {
            {positions.get(), 0, EVAVT_FLOAT, 3, 16},
            {texcoords.get(), 2, EVAVT_FLOAT, 2, 8},
            {nullptr, 0, EVAVT_NONE, 0, 0},
            {colors.get(), 0, EVAVT_USHORT, 2, 4}, // same size, other type
        };
        destination->setStreams(d, 0xFFFFFFFF, false);
        // Clears the change mark left by the setup, so that a mark seen after copyVertices can
        // only come from the copy.
        positions->commit(false); // a platform buffer, clean
    }
};

TEST(VertexStreams, CopyVerticesHonoursEachSidesStride) {
    CopyFixture f;
    // Takes source vertices 1 to 3, as the end 4 is excluded, and writes them to destination
    // vertices 2 to 4.
    const u32 copied = f.destination->copyVertices(*f.source, 1, 4, 2, 0xFFFFFFFF);
    EXPECT_EQ(copied, bit(EVA_POSITION) | bit(EVA_TEXCOORD0)); // colour types differ, no normal in the source

    for (u32 i = 0; i < 3; ++i) {
        const u32 v = i + 1;
        EXPECT_EQ(get<float>(*f.positions, (i + 2) * 16, 3), (std::vector<float>{float(v), v + 0.5f, -float(v)}));
        EXPECT_EQ(get<float>(*f.positions, (i + 2) * 16 + 12, 1)[0], 0.0f); // padding untouched
        EXPECT_EQ(get<float>(*f.texcoords, 2 + (i + 2) * 8, 2), (std::vector<float>{10.0f + v, 20.0f + v}));
    }
    EXPECT_EQ(get<float>(*f.positions, 16, 3), (std::vector<float>{0, 0, 0})); // before the first destination
    // Four bytes and two shorts have the same size but are different formats. Such an attribute is
    // skipped whole; nothing is converted.
    EXPECT_EQ(get<u8>(*f.colors, 0, 64), std::vector<u8>(64, 0));

    // The written platform buffer is marked changed and every mapping ended.
    EXPECT_TRUE(f.positions->hasFlags(EBF_DIRTY));
    for (auto* b : {f.positions.get(), f.texcoords.get(), f.colors.get(), f.sourceBuffer.get()})
        EXPECT_EQ(b->getMapState(), 0);
}

TEST(VertexStreams, CopyVerticesDropsAttributesThatDoNotFit) {
    qxtest::RecordingLogger logger;
    CopyFixture f;
    // Destination vertices 4 .. 6 run past the texture-coordinate buffer's 50 bytes.
    const u32 copied = f.destination->copyVertices(*f.source, 0, 3, 4, bit(EVA_POSITION) | bit(EVA_TEXCOORD0));
    // The positions do not fit either: destination vertex 6 would start at byte 96, where their
    // buffer ends. So neither attribute is reported as copied.
    EXPECT_EQ(copied, 0u);
    EXPECT_TRUE(logger.contains("outside their buffers"));
    // Vertices 4 and 5 would have had room, but the range is checked before anything is written,
    // so no part of it arrives.
    EXPECT_EQ(get<u8>(*f.texcoords, 0, 50), std::vector<u8>(50, 0));
    // Source vertices past the end are refused the same way.
    EXPECT_EQ(f.destination->copyVertices(*f.source, 2, 5, 0, 0xFFFFFFFF), 0u);
    // An empty range copies nothing and succeeds.
    EXPECT_EQ(f.destination->copyVertices(*f.source, 3, 3, 0, bit(EVA_POSITION)), bit(EVA_POSITION));
}

// Source and destination are the same buffer, which therefore has to be brought up to date for
// reading and marked as changed for writing.
TEST(VertexStreams, CopyWithinOneBufferMarksItChanged) {
    auto buffer = FakePlatformBuffer::makeClient(nullptr, 64, EBU_STATIC);
    buffer->commit(false);
    buffer->writePlatform(0); // a stale client copy is refreshed first
    put<float>(*buffer, 0, {1, 2, 3});
    // The platform side gets the same three floats, so refreshing the client copy from it does not
    // lose the values to be copied.
    buffer->platform.assign(64, 0);
    std::memcpy(buffer->platform.data(), buffer->bytes(), 12);

    SVertexStream from;
    from.Buffer = buffer;
    from.ValueType = EVAVT_FLOAT;
    from.ComponentCount = 3;
    from.Stride = 12;
    // Both records share the buffer. The source is bytes 0 to 12 and the destination bytes 24 to
    // 36, so they do not overlap.
    SVertexStream to = from;
    to.Offset = 24;
    ASSERT_TRUE(scene::copyStreamVertices(to, from, 0, 1, 0));
    EXPECT_EQ(get<float>(*buffer, 24, 3), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(buffer->hasFlags(EBF_DIRTY));
    EXPECT_FALSE(buffer->hasFlags(EBF_STALE));
    // The mapping has to be balanced even though one buffer plays both parts.
    EXPECT_EQ(buffer->getMapState(), 0);

    // A record without a buffer makes the copy return false.
    SVertexStream noBuffer;
    EXPECT_FALSE(scene::copyStreamVertices(noBuffer, from, 0, 1, 0));
}

TEST(VertexStreams, AttributeMapFollowsRecordsAndBindings) {
    auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL) | bit(EVA_COLOR0));

    // Without a binding list the attribute number itself is the slot. Each entry holds the
    // record's index in the set, or 0xFF if the set has no such attribute.
    CVertexAttributeMap direct(streams.get());
    std::vector<u8> expected(EVA_COUNT, 0xFF);
    expected[EVA_POSITION] = 0;
    expected[EVA_TEXCOORD0] = 1;
    expected[EVA_NORMAL] = 2;
    expected[EVA_COLOR0] = 3;
    EXPECT_EQ(std::vector<u8>(direct.getTable(), direct.getTable() + EVA_COUNT), expected);

    // A map built from nothing has no usable slot at all.
    CVertexAttributeMap none;
    EXPECT_EQ(std::vector<u8>(none.getTable(), none.getTable() + EVA_COUNT), std::vector<u8>(EVA_COUNT, 0xFF));

    struct Case {
        const char* what;
        std::vector<u8> pairs; // slot, semantic
        // States that the semantics in the list ascend, as they do in both cases that set it. An
        // unsorted list has to be passed with false.
        bool sorted;
        std::vector<std::pair<u32, u8>> slots; // slot, expected record
    } cases[] = {
        {"unsorted", {0, EVA_COLOR0, 1, EVA_POSITION, 2, EVA_NORMAL}, false, {{0, 3}, {1, 0}, {2, 2}, {3, 0xFF}}},
        {"missing semantic", {0, EVA_POSITION, 5, EVA_TEXCOORD1, 6, EVA_SKIN_WEIGHTS}, false, {{0, 0}, {5, 0xFF}, {6, 0xFF}}},
        {"sorted", {3, EVA_POSITION, 4, EVA_TEXCOORD0, 7, EVA_COLOR0}, true, {{3, 0}, {4, 1}, {7, 3}}},
        {"sorted skips a gap", {0, EVA_POSITION, 1, EVA_TEXCOORD3, 2, EVA_NORMAL}, true, {{0, 0}, {1, 0xFF}, {2, 2}}},
        {"slot outside the table", {29, EVA_NORMAL, 200, EVA_POSITION}, false, {{29, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is in pairs, so it is half the number of bytes.
        CVertexAttributeMap map(streams.get(), c.pairs.data(), static_cast<u32>(c.pairs.size() / 2), c.sorted);
        for (auto [slot, record] : c.slots) EXPECT_EQ(map.getStreamIndex(slot), record) << slot;
        // Reading a slot outside the table gives 0xFF as well, not a stray byte.
        EXPECT_EQ(map.getStreamIndex(200), 0xFF);
    }

    // A later bind with a missing semantic leaves the earlier entry alone.
    CVertexAttributeMap map(streams.get());
    // The slot has the normal's number and already points to record 2, while TexCoord5 is missing
    // from the set.
    const u8 pairs[] = {EVA_NORMAL, EVA_TEXCOORD5};
    map.bind(streams.get(), pairs, 1, false);
    EXPECT_EQ(map.getStreamIndex(EVA_NORMAL), 2);
}

TEST(VertexStreams, AttributeMapIsFreedOnLastRelease) {
    auto streams = CVertexStreams::allocate(0);
    // The map starts with one reference, and false makes the pointer adopt it instead of adding a
    // second.
    boost::intrusive_ptr<CVertexAttributeMap> map(new CVertexAttributeMap(streams.get()), false);
    EXPECT_EQ(map->getReferenceCount(), 1u);
    {
        boost::intrusive_ptr<CVertexAttributeMap> second = map;
        EXPECT_EQ(map->getReferenceCount(), 2u);
    }
    EXPECT_EQ(map->getReferenceCount(), 1u);
    // The map still answers after the second owner has gone. A set allocated with mask 0 has the
    // position as its record 0.
    EXPECT_EQ(map->getStreamIndex(EVA_POSITION), 0);
}

} // namespace

}  // namespace vertex_streams_test
