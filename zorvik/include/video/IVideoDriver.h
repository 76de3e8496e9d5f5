// The engine's video driver: reference counted; the drawing interface joins it with the drivers.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::video {

class IVideoDriver : public IReferenceCounted {
public:
    ~IVideoDriver() override = default;
};

} // namespace zorvik::video
