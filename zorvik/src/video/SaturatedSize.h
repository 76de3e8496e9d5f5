// Sizes saturate instead of wrapping, so an absurd size fails to allocate rather than
// allocating too little.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

inline u32 saturate(u64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v); }

} // namespace zorvik::video
