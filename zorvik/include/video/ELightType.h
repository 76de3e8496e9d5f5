// Light types and their display names (the "Type" attribute of a light).
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

enum E_LIGHT_TYPE : u8 { ELT_POINT = 0, ELT_SPOT, ELT_DIRECTIONAL, ELT_AMBIENT, ELT_COUNT };

// "Point", "Spot", "Directional", "Ambient", then a null entry.
const char* const* getLightTypeNames();

} // namespace zorvik::video
