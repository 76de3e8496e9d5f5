// A driver's cached staging buffer for software-processed vertex streams: the buffer, what it was
// made for (vertex range and attribute mask) and the interleaved vertex size, or a source segment
// whose vertex data is used instead. Made zeroed by the driver's createStreamBufferCache.
#pragma once

#include "IReferenceCounted.h"
#include "video/CVertexStreams.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

class CDriverBufferCache : public IReferenceCounted {
public:
    explicit CDriverBufferCache(IVideoDriver* driver) : Driver(driver) {}
    // With a buffer: the driver empties its client data (releaseStreamBuffer mode 1, no streams),
    // then the buffer is dropped.
    ~CDriverBufferCache() override;

    boost::intrusive_ptr<IBuffer> Buffer;
    // The vertex range [Start, End) and attribute mask the buffer holds.
    u32 Start = 0;
    u32 End = 0;
    u32 Mask = 0;
    // Bytes of one interleaved vertex of the mask.
    u32 VertexSize = 0;
    // Vertex data to use instead of the buffer, and the segment's index there.
    boost::intrusive_ptr<CVertexStreams> SourceSegment;
    u32 SourceIndex = 0;
    // Not owned.
    IVideoDriver* Driver;
};

} // namespace zorvik::video
