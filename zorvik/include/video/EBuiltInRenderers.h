#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

constexpr u32 EBR_COUNT = 17;
// Entry 5 is an unused slot that names no renderer.
constexpr u32 EBR_UNUSED_SLOT = 5;

// The 17 built-in renderer names, indexed by built-in renderer number.
const char* const* getBuiltInRendererNames();

} // namespace zorvik::video
