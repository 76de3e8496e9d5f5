// The render passes in which scene nodes register each frame.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::scene {

enum E_NODE_PASS : s32 {
    ENP_CAMERA = 0,
    ENP_LIGHT = 1,
    ENP_SKY = 2,
    // Solid or transparent by the material.
    ENP_AUTOMATIC = 3,
    ENP_SOLID = 4,
    ENP_SHADOW = 5,
    // Drawn after the shadow fill.
    ENP_POST_SHADOW = 6,
    ENP_VIEW_PASS = 7,
    ENP_TRANSPARENT = 8,
    // No pass: the current pass outside the drawing of the lists.
    ENP_COUNT = 9
};

// The layer argument that stands for the node's own rendering layer.
constexpr s32 NodeRenderingLayer = 0x7fffffff;

} // namespace zorvik::scene
