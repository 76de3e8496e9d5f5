// The batch bakers' shared cache: a process-wide ordered map of counted bakers by key. The
// material renderer manager's releaseBatchBakers empties it.
#pragma once

#include "video/IBatchBaker.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

// The baker under the key, or null.
boost::intrusive_ptr<video::IBatchBaker> findSharedBatchBaker(u64 key);
// Keeps the baker under the key (replacing one there); a null baker removes the entry.
void setSharedBatchBaker(u64 key, const boost::intrusive_ptr<video::IBatchBaker>& baker);
u32 getSharedBatchBakerCount();
// Releases every baker and empties the map.
void releaseSharedBatchBakers();

} // namespace zorvik::scene
