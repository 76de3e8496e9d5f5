// Geometry records of a loaded scene file, built by the scene-file reader and read by the engine's
// mesh buffers. Data pointers are client data inside the loaded file's memory and live as long as
// the resource file that holds the document; the cached buffers are filled on first use.
#pragma once

#include "scene/IMeshBuffer.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace zorvik::scene {

// Primitive codes of the scene files.
enum E_SCENE_FILE_PRIMITIVE : u8 {
    ESFP_TRIANGLES = 0,
    ESFP_TRIANGLE_STRIP = 1,
    ESFP_LINES = 2,
    ESFP_LINE_STRIP = 3,
    ESFP_LINE_LOOP = 4,
    ESFP_COUNT
};

// Source numbers of a primitive, in record order.
enum E_SCENE_FILE_SOURCE_SLOT : u8 {
    ESFS_POSITION = 0,
    ESFS_TEXCOORD0 = 1, // to ESFS_TEXCOORD0 + 3
    ESFS_NORMAL = 5,
    ESFS_COLOR0 = 6,
    ESFS_COLOR1 = 7,
    ESFS_BINORMAL0 = 8, // to ESFS_BINORMAL0 + 3
    ESFS_TANGENT0 = 12, // to ESFS_TANGENT0 + 3
    ESFS_SKIN_WEIGHTS = 16,
    ESFS_SKIN_INDICES = 17,
    ESFS_COUNT = 18
};

// The vertex attribute (E_VERTEX_ATTRIBUTE) of a source slot.
constexpr u16 getSceneFileSlotAttribute(u32 slot) {
    constexpr u16 table[ESFS_COUNT] = {
        video::EVA_POSITION,  video::EVA_TEXCOORD0,  video::EVA_TEXCOORD1,  video::EVA_TEXCOORD2,
        video::EVA_TEXCOORD3, video::EVA_NORMAL,     video::EVA_COLOR0,     video::EVA_COLOR1,
        video::EVA_BINORMAL0, video::EVA_BINORMAL1,  video::EVA_BINORMAL2,  video::EVA_BINORMAL3,
        video::EVA_TANGENT0,  video::EVA_TANGENT1,   video::EVA_TANGENT2,   video::EVA_TANGENT3,
        video::EVA_SKIN_WEIGHTS, video::EVA_SKIN_INDICES};
    return slot < ESFS_COUNT ? table[slot] : static_cast<u16>(video::EVA_COUNT);
}

// One vertex source of a geometry.
struct SSceneFileSource {
    u16 Semantic = video::EVA_POSITION; // E_VERTEX_ATTRIBUTE
    u16 ValueType = video::EVAVT_FLOAT; // E_VERTEX_ATTRIBUTE_VALUE_TYPE
    u8 ComponentCount = 3;
    // Interleaved: byte offset of the source inside a vertex.
    u32 Offset = 0;
    // Non-interleaved: values (vertices x components) and the source's own client data.
    u32 ValueCount = 0;
    const u8* Data = nullptr;
    u32 DataSize = 0;
    // De-quantisation (scale x, y, z, then offset x, y, z); absent unless HasDequantization.
    bool HasDequantization = false;
    f32 Dequantization[6] = {1.f, 1.f, 1.f, 0.f, 0.f, 0.f};
    // Non-interleaved: the buffer made over Data.
    mutable boost::intrusive_ptr<video::IBuffer> Buffer;
};

struct SSceneFilePrimitive {
    u8 Type = ESFP_TRIANGLES; // E_SCENE_FILE_PRIMITIVE
    // Index into the geometry's sources per slot; negative = absent.
    s16 Sources[ESFS_COUNT];
    u32 MinIndex = 0;
    u32 MaxIndex = 0;
    u32 IndexCount = 0;
    u16 IndexType = 1; // video::E_INDEX_TYPE: 1 16-bit, 2 32-bit
    const u8* Indices = nullptr;
    mutable boost::intrusive_ptr<video::IBuffer> IndexBuffer;
    // The mesh buffer built for this primitive, shared by every mesh that uses it.
    mutable boost::intrusive_ptr<IMeshBuffer> MeshBuffer;

    SSceneFilePrimitive() {
        for (s16& s : Sources) s = -1;
    }
};

struct SSceneFileGeometry {
    std::string Name;
    bool Interleaved = true;
    u32 VertexCount = 0;
    // Interleaved data: VertexCount x VertexStride bytes.
    u32 VertexStride = 0;
    const u8* VertexData = nullptr;
    std::vector<SSceneFileSource> Sources;
    std::vector<SSceneFilePrimitive> Primitives;
    // Interleaved: the shared buffer over VertexData.
    mutable boost::intrusive_ptr<video::IBuffer> VertexBuffer;
    // The vertex attribute map cached for the geometry (the object factory fills it).
    mutable boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;

    // The attribute mask of the sources.
    u32 getAttributeMask() const {
        u32 mask = 0;
        for (const SSceneFileSource& s : Sources) mask |= 1u << s.Semantic;
        return mask;
    }
};

} // namespace zorvik::scene
