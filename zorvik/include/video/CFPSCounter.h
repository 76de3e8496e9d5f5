// Frame statistics: frames per second and primitives per second over windows of at least 1.5 s,
// plus the last frame's primitive, draw-call and texture-binding counts.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

class CFPSCounter {
public:
    CFPSCounter() = default;

    s32 getFPS() const { return FPS; }
    u32 getPrimitive() const { return Primitive; }
    u32 getPrimitiveAverage() const { return PrimitiveAverage; }
    u32 getPrimitiveTotal() const { return PrimitiveTotal; }
    u32 getDrawCalls() const { return DrawCalls; }
    u32 getDrawCalls2D() const { return DrawCalls2D; }
    u32 getTextureBindings() const { return TextureBindings; }

    // Counts one frame ending at now (ms); closes the window when 1500 ms or more have passed.
    void registerFrame(u32 now, u32 primitives, u32 drawCalls, u32 drawCalls2D, u32 textureBindings);

    s32 FPS = 60;
    u32 Primitive = 0;
    u32 StartTime = 0;
    u32 FramesCounted = 0;
    u32 PrimitivesCounted = 0;
    u32 PrimitiveAverage = 0;
    u32 PrimitiveTotal = 0;
    u32 DrawCalls = 0;
    u32 DrawCalls2D = 0;
    u32 TextureBindings = 0;
};

} // namespace zorvik::video
