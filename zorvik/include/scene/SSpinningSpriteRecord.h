// The scene-file record of a spinning sprite.
#pragma once

#include "zorvikTypes.h"

#include <string>

namespace zorvik::scene {

struct SSpinningSpriteRecord {
    std::string Name;
    f32 Width = 1.f;
    f32 Height = 1.f;
    f32 SpinRate = 0.f;
    f32 SpinOffset = 0.f;
    // Carried for the record's owner; the node does not read them.
    u32 ValueA = 0;
    u32 ValueB = 0;
    bool Flag = false;
};

} // namespace zorvik::scene
