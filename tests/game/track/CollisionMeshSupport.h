// Meshes for the collision selector tests: one triangle-list buffer per call from raw position
// bytes in any layout, optional vertex colours and 16- or 32-bit indices, on client-only buffers.
#pragma once

#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "video/CNullBuffer.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"

#include <cstring>
#include <random>
#include <vector>

namespace collisionmesh {

using namespace zorvik;

// Copies the bytes, so the caller's array may go away as soon as this returns. An empty input
// still allocates one byte and skips the memcpy, because data() of an empty vector may be null.
// The false given to intrusive_ptr adopts the reference the new object starts with instead of
// adding a second one.
inline boost::intrusive_ptr<video::IBuffer> clientBuffer(video::E_BUFFER_TYPE type, const void* bytes, size_t size) {
    void* data = ::operator new[](size ? size : 1, memory::EMH_NONE);
    if (size) std::memcpy(data, bytes, size);
    return boost::intrusive_ptr<video::IBuffer>(
        new video::CNullBuffer(type, video::EBU_CLIENT_ONLY, static_cast<u32>(size), data, true), false);
}

// Nothing checks the fields against each other: Positions has to hold the bytes that VertexCount,
// Stride and the value type imply. The defaults describe tightly packed float triples, 3 * 4 = 12
// bytes.
struct BufferDesc {
    std::vector<u8> Positions; // raw elements, Stride bytes apart
    u16 ValueType = video::EVAVT_FLOAT;
    u16 Components = 3;
    u16 Stride = 12;
    u32 VertexCount = 0;
    std::vector<u8> Colours; // four bytes per vertex; empty: no colour stream
    std::vector<u32> Indices; // empty: vertices in order
    u16 IndexType = video::EIT_16BIT;
    // ~0u marks "not set", so an explicit 0 is kept and gives a buffer that draws nothing.
    u32 ElementCount = ~0u; // default: the indices, or the vertices
};

inline boost::intrusive_ptr<scene::CMeshBuffer> makeBuffer(const BufferDesc& desc) {
    // The mask decides which streams exist. Position is filled as stream 0 and colour as stream 1,
    // so another attribute added here could shift these fixed positions.
    u32 mask = 1u << video::EVA_POSITION;
    if (!desc.Colours.empty()) mask |= 1u << video::EVA_COLOR0;
    auto streams = video::CVertexStreams::allocate(mask);
    video::SVertexStream& p = streams->getStreams()[0];
    p.Buffer = clientBuffer(video::EBT_VERTEX, desc.Positions.data(), desc.Positions.size());
    p.ValueType = desc.ValueType;
    p.ComponentCount = desc.Components;
    p.Stride = desc.Stride;
    if (!desc.Colours.empty()) {
        video::SVertexStream& c = streams->getStreams()[1];
        c.Buffer = clientBuffer(video::EBT_VERTEX, desc.Colours.data(), desc.Colours.size());
        c.ValueType = video::EVAVT_UBYTE;
        c.ComponentCount = 4;
        c.Stride = 4;
    }
    streams->setVertexCount(desc.VertexCount);
    auto buffer = boost::intrusive_ptr<scene::CMeshBuffer>(new scene::CMeshBuffer(), false);
    buffer->setVertexStreams(streams);
    video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    primitives.PrimitiveType = video::EPT_TRIANGLES;
    primitives.EndVertex = desc.VertexCount;
    // Without indices the count falls back to the vertices; 6 vertices make two triangles.
    if (desc.Indices.empty()) {
        primitives.IndexType = video::EIT_NONE;
        primitives.ElementCount = desc.ElementCount != ~0u ? desc.ElementCount : desc.VertexCount;
    } else {
        // A local vector is enough, as clientBuffer takes its own copy before the block ends.
        std::vector<u8> bytes;
        for (u32 i : desc.Indices) {
            if (desc.IndexType == video::EIT_32BIT) {
                bytes.insert(bytes.end(), reinterpret_cast<const u8*>(&i), reinterpret_cast<const u8*>(&i) + 4);
            } else {
                // Any type other than EIT_32BIT is packed as two bytes, keeping only the low 16
                // bits: index 65537 would become 1.
                const u16 s = static_cast<u16>(i);
                bytes.insert(bytes.end(), reinterpret_cast<const u8*>(&s), reinterpret_cast<const u8*>(&s) + 2);
            }
        }
        primitives.IndexBuffer = clientBuffer(video::EBT_INDEX, bytes.data(), bytes.size());
        primitives.IndexType = desc.IndexType;
        // Counts indices, not triangles or bytes: a quad indexed 0 1 2 0 2 3 gives 6.
        primitives.ElementCount =
            desc.ElementCount != ~0u ? desc.ElementCount : static_cast<u32>(desc.Indices.size());
    }
    return buffer;
}

// Float positions, three per vertex.
inline BufferDesc floatBuffer(const std::vector<f32>& xyz) {
    BufferDesc desc;
    desc.Positions.resize(xyz.size() * 4);
    std::memcpy(desc.Positions.data(), xyz.data(), desc.Positions.size());
    // Whole vertices only: 7 floats are all copied, but count as 2 vertices.
    desc.VertexCount = static_cast<u32>(xyz.size() / 3);
    return desc;
}

// Materials pair with buffers by position; a buffer past the end of the list gets null, and
// surplus materials are ignored. The mesh's bounding box is not computed here, so a caller that
// needs it calls recalculateBoundingBox afterwards.
inline boost::intrusive_ptr<scene::CMesh> meshOf(const std::vector<BufferDesc>& buffers,
                                                 const std::vector<boost::intrusive_ptr<video::CMaterial>>& materials = {}) {
    auto mesh = boost::intrusive_ptr<scene::CMesh>(new scene::CMesh(), false);
    for (size_t i = 0; i < buffers.size(); ++i)
        mesh->addMeshBuffer(makeBuffer(buffers[i]), i < materials.size() ? materials[i] : nullptr);
    return mesh;
}

// A mesh of the triangles (non-indexed floats).
inline boost::intrusive_ptr<scene::CMesh> meshOfTriangles(const std::vector<core::triangle3df>& triangles) {
    // Nine floats per triangle with no shared corners, so triangle k is vertices 3k to 3k + 2, in
    // the order given.
    std::vector<f32> xyz;
    for (const core::triangle3df& t : triangles)
        for (const core::vector3df* p : {&t.pointA, &t.pointB, &t.pointC}) xyz.insert(xyz.end(), {p->X, p->Y, p->Z});
    return meshOf({floatBuffer(xyz)});
}

// Random small and large triangles over a cube of the half size, some on the centre planes.
inline std::vector<core::triangle3df> randomTriangles(std::mt19937& rng, int n, f32 half) {
    // Corners are offset from a centre by up to an eighth of half, so they can lie outside the
    // cube: with half 800, centres stay within 800 but corners reach 900.
    std::uniform_real_distribution<f32> pos(-half, half), off(-half / 8, half / 8);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<core::triangle3df> out;
    for (int i = 0; i < n; ++i) {
        const core::vector3df c(pos(rng), pos(rng), pos(rng));
        core::triangle3df t(c + core::vector3df(off(rng), off(rng), off(rng)),
                            c + core::vector3df(off(rng), off(rng), off(rng)),
                            c + core::vector3df(off(rng), off(rng), off(rng)));
        // One draw from 0 to 9 picks the special case, so about one triangle in ten is flattened
        // onto X = 0 and another one in ten collapses to a line; the rest stay as drawn.
        const int k = kind(rng);
        if (k == 0) t.pointA.X = t.pointB.X = t.pointC.X = 0.f; // on a centre plane
        if (k == 1) t.pointB = t.pointA;                         // degenerate
        out.push_back(t);
    }
    return out;
}

// A node with a set absolute transformation and an optional user text.
class PlacedNode : public scene::ISceneNode {
public:
    PlacedNode() : ISceneNode(-1, {0.f, 0.f, 0.f}, core::quaternion(), {1.f, 1.f, 1.f}) {}
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    const c8* getSourceText() const override { return Text; }
    // Writes the absolute matrix directly, leaving the identity placement from the constructor
    // unchanged.
    void place(const core::matrix4& m) { AbsoluteTransformation = m; }

    // Held as a bare pointer, so the string must outlive the node; null means no text.
    const c8* Text = nullptr;
    core::aabbox3df Box;
};

} // namespace collisionmesh
