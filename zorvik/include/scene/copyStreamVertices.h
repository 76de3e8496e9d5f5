// Copies vertex elements between two stream records.
#pragma once

#include "video/SVertexStream.h"

namespace zorvik::scene {

// Copies the elements of source vertices sourceFirst .. sourceEnd - 1 to the destination from
// destinationFirst on, each side stepping by its own stride (type size x count bytes each). The
// source is mapped with EBMA_READ_CLIENT, the destination with EBMA_WRITE_CLIENT; both are
// unmapped again. False, copying nothing, when a record has no buffer, a mapping fails or a range
// lies outside its buffer.
bool copyStreamVertices(const video::SVertexStream& destination, const video::SVertexStream& source, u32 sourceFirst,
                        u32 sourceEnd, u32 destinationFirst);

} // namespace zorvik::scene
