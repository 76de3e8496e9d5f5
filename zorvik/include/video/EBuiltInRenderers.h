#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

constexpr u32 EBR_COUNT = 17;
// Entry 5 is a placeholder that names no renderer.
constexpr u32 EBR_PLACEHOLDER = 5;

// The 17 built-in renderer names, indexed by built-in renderer number.
const char* const* getBuiltInRendererNames();

} // namespace zorvik::video
