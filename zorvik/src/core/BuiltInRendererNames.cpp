#include "video/EBuiltInRenderers.h"

namespace zorvik::video {

namespace {
const char* const kNames[EBR_COUNT] = {
    "Unlit Non Textured",
    "Unlit Non Textured Blend",
    "Unlit Non Textured Blend Material Color",
    "Unlit Non Textured No Depth",
    "Unlit Non Textured Blend No Depth",
    // Slot EBR_UNUSED_SLOT never holds a renderer; this is its fixed marker name, matched by
    // text like the others, so it stays exactly as it is.
    "**** TODO ****",
    "Unlit Textured Blend",
    "Unlit Textured Blend No Depth",
    "Unlit Textured Additive Blend No Depth No Culling",
    "Unlit Textured Blend Texture Alpha No Culling",
    "Unlit Textured Blend Texture Alpha No Culling No Depth",
    "Unlit Textured No Depth",
    "Unlit Cube Map No Depth",
    "Unlit Textured Blend Color Filter",
    "Unlit Multi Textured Blend",
    "Unlit Two Texture Lerp No Matrices",
    "Force Commit Texture",
};
} // namespace

const char* const* getBuiltInRendererNames() { return kNames; }

} // namespace zorvik::video
