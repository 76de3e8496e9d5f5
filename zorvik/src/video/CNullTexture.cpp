/*
 * Clears the data and mipmap dirty flags on binding and returns false.
 */
#include "video/CNullTexture.h"

namespace zorvik::video {

bool CNullTexture::bindImpl(bool) {
    setDirtyBits(ETDB_DATA | ETDB_MIPMAPS_GENERATED, false);
    return false;
}

} // namespace zorvik::video
