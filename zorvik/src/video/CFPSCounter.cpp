#include "video/CFPSCounter.h"

#include <cmath>

namespace zorvik::video {

void CFPSCounter::registerFrame(u32 now, u32 primitives, u32 drawCalls, u32 drawCalls2D, u32 textureBindings) {
    ++FramesCounted;
    PrimitiveTotal += primitives;
    PrimitivesCounted += primitives;
    Primitive = primitives;
    DrawCalls = drawCalls;
    DrawCalls2D = drawCalls2D;
    TextureBindings = textureBindings;

    const u32 elapsed = now - StartTime;
    if (elapsed < 1500) return;

    // Single precision on purpose: the rounding up is part of the figures shown.
    const f32 k = 1.0f / static_cast<f32>(elapsed);
    FPS = static_cast<s32>(std::ceil(static_cast<f32>(FramesCounted * 1000u) * k));
    PrimitiveAverage = static_cast<u32>(static_cast<s32>(std::ceil(static_cast<f32>(PrimitivesCounted * 1000u) * k)));
    FramesCounted = 0;
    PrimitivesCounted = 0;
    StartTime = now;
}

} // namespace zorvik::video
