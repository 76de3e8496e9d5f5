// The Flash player object that loads movies; definitions keep a weak pointer to it.
#pragma once

#include "swfplayer/ref_counted.h"

namespace swfplayer {

class player : public ref_counted {
public:
    player() = default;
};

} // namespace swfplayer
