// The material and technique of the shadow fill that the scene manager draws over the shadowed
// zone after the shadow pass. The shadow volume nodes own the material and point this at it while
// any of them lives; the manager only reads it.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {
class CMaterial;
}

namespace zorvik::scene {

struct SShadowFill {
    // Not counted; null while no shadow volume node holds the shared material.
    video::CMaterial* Material = nullptr;
    // Selected on the material for the fill; 255 when its renderer has no such technique.
    u8 Technique = 255;
};

// The process-wide record.
SShadowFill& getShadowFill();

} // namespace zorvik::scene
