// What to draw from a set of vertex streams: an optional index buffer with the range of indices,
// the range of vertices those indices reach, the index type and the primitive type.
#pragma once

#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <utility>

namespace zorvik::video {

enum E_PRIMITIVE_TYPE : u16 {
    EPT_POINTS = 0,
    EPT_LINE_STRIP = 1,
    EPT_LINE_LOOP = 2,
    EPT_LINES = 3,
    EPT_TRIANGLE_STRIP = 4,
    EPT_TRIANGLE_FAN = 5,
    EPT_TRIANGLES = 6,
    EPT_QUAD_STRIP = 7,
    EPT_QUADS = 8
};

enum E_INDEX_TYPE : u16 { EIT_16BIT = 1, EIT_32BIT = 2, EIT_NONE = 255 };

// Primitives that element count n makes of the type (integer division); 0 for unknown types.
constexpr u32 getPrimitiveCount(u32 primitiveType, u32 n) {
    switch (primitiveType) {
    case EPT_POINTS:
    case EPT_LINE_LOOP: return n;
    case EPT_LINE_STRIP: return n > 1 ? n - 1 : 0;
    case EPT_LINES: return n / 2;
    case EPT_TRIANGLE_STRIP:
    case EPT_TRIANGLE_FAN: return n > 2 ? n - 2 : 0;
    case EPT_TRIANGLES: return n / 3;
    case EPT_QUAD_STRIP: return n >= 2 ? (n - 2) / 2 : 0;
    case EPT_QUADS: return n / 4;
    default: return 0;
    }
}

struct SPrimitiveStream {
    // Null for a non-indexed draw.
    boost::intrusive_ptr<IBuffer> IndexBuffer;
    // Byte offset of the first index in the index buffer.
    u32 IndexOffset = 0;
    // Indices, or vertices when there is no index buffer.
    u32 ElementCount = 0;
    u32 FirstVertex = 0;
    // One past the last vertex.
    u32 EndVertex = 0;
    u16 IndexType = EIT_NONE;     // E_INDEX_TYPE
    u16 PrimitiveType = EPT_POINTS; // E_PRIMITIVE_TYPE

    SPrimitiveStream() = default;
    SPrimitiveStream(boost::intrusive_ptr<IBuffer> indexBuffer, u32 indexOffset, u32 elementCount, u32 firstVertex,
                     u32 endVertex, u16 indexType, u16 primitiveType)
        : IndexBuffer(std::move(indexBuffer)), IndexOffset(indexOffset), ElementCount(elementCount),
          FirstVertex(firstVertex), EndVertex(endVertex), IndexType(indexType), PrimitiveType(primitiveType) {}

    u32 getPrimitiveCount() const { return video::getPrimitiveCount(PrimitiveType, ElementCount); }
    u32 getVertexCount() const { return EndVertex > FirstVertex ? EndVertex - FirstVertex : 0; }
};

} // namespace zorvik::video
