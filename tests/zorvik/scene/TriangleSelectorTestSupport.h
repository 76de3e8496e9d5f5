// Meshes made by code for the collision tests: buffers with a position stream of any value type
// and component count, optional 8/16/32-bit indices, and seeded random triangle soups.
#pragma once

#include "scene/CMesh.h"
#include "support/TestSupport.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "triangle3d.h"
#include "video/CNullBuffer.h"
#include "video/CVertexStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace collisiontest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

using qxtest::adopt;

// The bytes are copied into a fresh allocation, so the buffer does not depend on the vector. Empty
// input gives a buffer of size 0 with null data and skips the copy.
inline boost::intrusive_ptr<IBuffer> makeClientBuffer(E_BUFFER_TYPE type, const std::vector<u8>& bytes) {
    const u32 size = static_cast<u32>(bytes.size());
    void* data = size ? ::operator new[](size, memory::EMH_NONE) : nullptr;
    if (size) std::memcpy(data, bytes.data(), size);
    return adopt<IBuffer>(new CNullBuffer(type, EBU_CLIENT_ONLY, size, data, true));
}

// Appends v as C is laid out in memory, in the machine's own byte order and without alignment. v
// has to fit C, since converting an out-of-range floating value to an integer type is undefined.
template <typename C>
void appendAs(std::vector<u8>& out, f64 v) {
    const C c = static_cast<C>(v);
    const u8* p = reinterpret_cast<const u8*>(&c);
    out.insert(out.end(), p, p + sizeof(C));
}

// EVAVT_FLOAT and any unlisted type take the default branch. The widths written here must agree
// with getVertexAttributeValueTypeSize, from which makeBuffer computes the stride.
inline void appendComponent(std::vector<u8>& out, u16 valueType, f64 v) {
    switch (valueType) {
    case EVAVT_BYTE: appendAs<s8>(out, v); break;
    case EVAVT_UBYTE: appendAs<u8>(out, v); break;
    case EVAVT_SHORT: appendAs<s16>(out, v); break;
    case EVAVT_USHORT: appendAs<u16>(out, v); break;
    case EVAVT_INT: appendAs<s32>(out, v); break;
    case EVAVT_UINT: appendAs<u32>(out, v); break;
    default: appendAs<f32>(out, v); break;
    }
}

// The defaults describe a packed, non-indexed list of float triangles with x, y and z, so a test
// sets just the fields it is about. The index fields have no effect while Indexed is false.
struct SBufferLayout {
    u16 ValueType = EVAVT_FLOAT;
    u16 Components = 3;
    // Components per vertex, flattened.
    std::vector<f64> Values;
    bool Indexed = false;
    u16 IndexType = EIT_16BIT; // 0 = 8-bit
    std::vector<u32> Indices;
    u16 PrimitiveType = EPT_TRIANGLES;
    // Unused bytes after each vertex, to exercise the stride.
    u16 Padding = 0;
    // Bytes before the first index.
    u32 IndexOffset = 0;
};

inline boost::intrusive_ptr<CMeshBuffer> makeBuffer(const SBufferLayout& layout) {
    auto buffer = adopt(new CMeshBuffer());
    std::vector<u8> vertexBytes;
    // Values that do not fill a whole vertex are dropped: 7 values at 3 components give 2
    // vertices. The inner condition avoids a division by zero when Components is 0.
    const u32 vertexCount = static_cast<u32>(layout.Values.size() / (layout.Components ? layout.Components : 1));
    for (u32 v = 0; v < vertexCount; ++v) {
        for (u32 c = 0; c < layout.Components; ++c)
            appendComponent(vertexBytes, layout.ValueType, layout.Values[v * layout.Components + c]);
        vertexBytes.insert(vertexBytes.end(), layout.Padding, 0xAB);
    }
    auto streams = CVertexStreams::allocate(1);
    SVertexStream& position = streams->getStreams()[0];
    position.Buffer = makeClientBuffer(EBT_VERTEX, vertexBytes);
    position.Offset = 0;
    position.ValueType = layout.ValueType;
    position.ComponentCount = layout.Components;
    // Has to match the bytes written above: three 16-bit components and 3 bytes of padding make 2
    // * 3 + 3 = 9.
    position.Stride = static_cast<u16>(getVertexAttributeValueTypeSize(layout.ValueType) * layout.Components + layout.Padding);
    buffer->setVertexStreams(streams);

    SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    primitives.PrimitiveType = layout.PrimitiveType;
    primitives.FirstVertex = 0;
    primitives.EndVertex = vertexCount;
    if (layout.Indexed) {
        std::vector<u8> indexBytes(layout.IndexOffset, 0xCD);
        // A u32 passes through f64 without loss, so even 0xFFFFFFF0 is kept in a 32-bit buffer. An
        // unknown IndexType falls to the last branch and is written as 16-bit.
        for (u32 i : layout.Indices) {
            if (layout.IndexType == 0) appendAs<u8>(indexBytes, i);
            else if (layout.IndexType == EIT_32BIT) appendAs<u32>(indexBytes, i);
            else appendAs<u16>(indexBytes, i);
        }
        primitives.IndexBuffer = makeClientBuffer(EBT_INDEX, indexBytes);
        primitives.IndexOffset = layout.IndexOffset;
        primitives.IndexType = layout.IndexType;
        // Counts indices, not bytes or triangles, and leaves out the filler in front of them.
        primitives.ElementCount = static_cast<u32>(layout.Indices.size());
    } else {
        primitives.IndexBuffer = nullptr;
        primitives.IndexType = EIT_NONE;
        primitives.ElementCount = vertexCount;
    }
    return buffer;
}

inline boost::intrusive_ptr<CMesh> makeMesh(std::initializer_list<SBufferLayout> layouts) {
    auto mesh = adopt(new CMesh());
    for (const SBufferLayout& s : layouts) mesh->addMeshBuffer(makeBuffer(s));
    return mesh;
}

// A float mesh of the triangles, one non-indexed buffer; corners in index order (first, second,
// third), so the stored triangle is (third, second, first).
inline boost::intrusive_ptr<CMesh> makeTriangleMesh(const std::vector<core::triangle3df>& triangles) {
    SBufferLayout layout;
    // Appending C, B, A cancels the reversal made by extraction, so a selector without transforms
    // returns the triangles as they were passed in.
    for (const core::triangle3df& t : triangles)
        for (const core::vector3df& p : {t.pointC, t.pointB, t.pointA}) layout.Values.insert(layout.Values.end(), {p.X, p.Y, p.Z});
    return makeMesh({layout});
}

// Seeded soup of small triangles inside a cube of the given half size.
inline std::vector<core::triangle3df> randomTriangles(u32 seed, u32 count, f32 halfSize, f32 triangleSize) {
    // A seed repeats the same soup within one build. The standard leaves the distribution's
    // algorithm to the library, so another library may give other values.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<f32> position(-halfSize, halfSize);
    std::uniform_real_distribution<f32> offset(-triangleSize, triangleSize);
    std::vector<core::triangle3df> out;
    for (u32 i = 0; i < count; ++i) {
        const core::vector3df c(position(rng), position(rng), position(rng));
        // Corners are offset from the centre c and may leave the cube: half size 10 and triangle
        // size 1 allow coordinates up to 11.
        out.emplace_back(c + core::vector3df(offset(rng), offset(rng), offset(rng)),
                         c + core::vector3df(offset(rng), offset(rng), offset(rng)),
                         c + core::vector3df(offset(rng), offset(rng), offset(rng)));
    }
    return out;
}

// A node that only places geometry.
class PlacedNode : public ISceneNode {
public:
    explicit PlacedNode(s32 id = -1, const core::vector3df& position = {0.f, 0.f, 0.f})
        : ISceneNode(id, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)) {}
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    // getBoundingBox hands out a reference to this member, so a test can change the box in place.
    core::aabbox3df Box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

// The tolerance is inclusive and applies per axis. A NaN on either side fails, because comparisons
// with NaN are false.
inline ::testing::AssertionResult near3(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-4f) {
    if (std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") expected (" << b.X << ", "
                                         << b.Y << ", " << b.Z << ")";
}

} // namespace collisiontest
