// One vertex stream record: where an attribute's data lies and how it is typed.
#pragma once

#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

struct SVertexStream {
    // Null when the attribute has no data.
    boost::intrusive_ptr<IBuffer> Buffer;
    // Byte offset of the first vertex's element in the buffer.
    u32 Offset = 0;
    // E_VERTEX_ATTRIBUTE; fixed when the set is created.
    u16 Attribute = 0;
    // E_VERTEX_ATTRIBUTE_VALUE_TYPE; EVAVT_NONE when the record carries no data.
    u16 ValueType = EVAVT_NONE;
    u16 ComponentCount = 0;
    // Bytes from one vertex's element to the next; 0 = not set.
    u16 Stride = 0;

    // Bytes of one element: type size x component count.
    u32 getElementSize() const { return getVertexAttributeValueTypeSize(ValueType) * ComponentCount; }

    // Whether elements of bytesPerElement bytes of vertices first .. first + count - 1 lie inside
    // the buffer (true for no vertices; false without a buffer otherwise).
    bool rangeFits(u32 first, u32 count, u32 bytesPerElement) const {
        if (count == 0) return true;
        if (!Buffer) return false;
        const u64 last = static_cast<u64>(first) + count - 1;
        return Offset + last * Stride + bytesPerElement <= Buffer->getSize();
    }

    // Drops the buffer and the layout; the attribute stays.
    void clear() {
        Buffer.reset();
        Offset = 0;
        ValueType = EVAVT_NONE;
        ComponentCount = 0;
        Stride = 0;
    }
};

} // namespace zorvik::video
