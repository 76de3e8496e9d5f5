// The geometry of one batch segment as stored in batch data: its vertex streams (layout,
// de-quantisation blocks, interleaved vertices) followed by its primitive stream (header and
// index data). Writers pack the vertices; readers rebuild the streams and buffers through the
// video driver. Every multi-byte value is byte-reversed when the big-endian flag is set.
//
// Readers check every read and every count against what is left in the file: a short or
// inconsistent record gives false and a log line instead of a damaged segment.
#pragma once

#include "IReferenceCounted.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {
class IReadFile;
class IWriteFile;
} // namespace zorvik::io

namespace zorvik::video {
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::scene {

// One segment's geometry.
struct SBatchSegmentData : public virtual IReferenceCounted {
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    video::SPrimitiveStream Primitives;
    // Zero when read.
    u32 Reserved = 0;
    u8 Flags = 0;
};

// Bytes of one index of an index type: 1, 2 or 4; 0 for 255 and unknown types.
u32 getIndexTypeSize(u32 indexType);

// Stride of the packed vertex: the streams that have a buffer, each at the running offset rounded
// up to its component size, the total rounded up to the first such stream's component size.
u32 getPackedVertexSize(const video::CVertexStreams& streams);

// Count, records, de-quantisation blocks, vertex count, packed vertices. Returns the bytes written
// before the vertex data (4 + 12 n + 24 + 24 e + 4).
u32 writeVertexStreams(const video::CVertexStreams& streams, io::IWriteFile* file, bool bigEndian);
// Primitive type, index type, index count, primitive count, vertex range; then the indices for
// every index type but 255 (zeros when the buffer cannot supply them). Returns 24.
u32 writePrimitiveStream(const video::SPrimitiveStream& primitives, io::IWriteFile* file, bool bigEndian);
// Flags byte, vertex streams, primitive stream. vertexDataOffset: 1 + the vertex header size;
// primitiveHeaderSize: 24.
void writeSegmentData(const SBatchSegmentData& data, io::IWriteFile* file, bool bigEndian, u32& vertexDataOffset,
                      u32& primitiveHeaderSize);

// Each reader returns false (out left null or empty) and logs a line naming the file when the
// record is short or inconsistent. Buffers are made through the driver with usage 4 over memory
// they own.
bool readVertexStreams(boost::intrusive_ptr<video::CVertexStreams>& out, io::IReadFile* file, bool bigEndian,
                       video::IVideoDriver* driver);
bool readPrimitiveStream(video::SPrimitiveStream& out, io::IReadFile* file, bool bigEndian,
                         video::IVideoDriver* driver);
bool readSegmentData(boost::intrusive_ptr<SBatchSegmentData>& out, io::IReadFile* file, bool bigEndian,
                     video::IVideoDriver* driver);

} // namespace zorvik::scene
