/*
 * Holds the default behaviour: DecodeDirect falls back to Decode into the caller's own buffer.
 */
#include "ZudDecoder.h"

namespace zud {

void Decoder::DestroyCursor(DecoderCursor* cursor) { delete cursor; }

std::int32_t DecoderCursor::DecodeDirect(void** buffer, std::int32_t bytes) {
    if (!buffer || !*buffer) return 0;
    return Decode(*buffer, bytes);
}

} // namespace zud
