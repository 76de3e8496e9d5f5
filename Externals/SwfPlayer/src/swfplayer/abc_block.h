// The ActionScript 3 block of a DoABC tag.
#pragma once

#include "swfplayer/ref_counted.h"

namespace swfplayer {

class abc_block : public ref_counted {};

} // namespace swfplayer
