#include "video/CDriverBufferCache.h"

#include "video/IVideoDriver.h"

namespace zorvik::video {

CDriverBufferCache::~CDriverBufferCache() {
    if (Buffer && Driver) Driver->releaseStreamBuffer(1, nullptr, 0, 0, this);
    Buffer.reset();
}

} // namespace zorvik::video
