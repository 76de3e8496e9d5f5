// Names for generated materials and renderers.
#pragma once

#include "zorvikString.h"

namespace zorvik::core {

// n characters, each rand() % 62 into "0-9A-Za-z" (the engine never seeds rand()); empty for n <= 0.
stringc makeRandomName(s32 n);

} // namespace zorvik::core
