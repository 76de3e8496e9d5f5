// The record that creates the engine device; copied whole into the device.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {

class IEventReceiver;

struct SDeviceCreationParameters {
    // 0 null driver; 1 OpenGL ES 2.0, else 1.1; 128 and 256 are refused.
    u32 driverType = 0;
    // Screen size in pixels; the platform device replaces it by its drawable's size.
    u32 windowWidth = 0;
    u32 windowHeight = 0;
    u8 colorBits = 16;
    u8 depthBits = 16;
    bool fullscreen = false;
    // A stencil buffer is wanted (the view then asks for 8 bits).
    bool stencil = false;
    bool vsync = false;
    bool multisample = false;
    // 1: 2 samples, 2: 4 samples, anything else none.
    u32 multisampleLevel = 0;
    // Carried, not consulted by the engine core.
    u32 reservedWord0 = 0;
    u32 reservedWord1 = 0;
    u32 reservedWord2 = 0x40000;
    u8 reservedFlag0 = 0;
    u8 reservedFlag1 = 0;
    u8 reservedFlag2 = 0;
    // The user event receiver; may be null.
    IEventReceiver* eventReceiver = nullptr;
    u32 reservedWord3 = 0;
    u8 reservedFlag3 = 0;
    s32 reservedSigned0 = -1;
    s32 reservedSigned1 = -1;
    // The engine version the application was built against.
    const c8* sdkVersion = "0.1.0.2";
    // Sizes handed by the scene manager to its spatial clustering driver.
    u32 clusterSizeA = 0x200000;
    u32 clusterSizeB = 0x40000;
    // Vertex and index bytes of each of the video driver's batching append buffers.
    u32 batchVertexBytes = 0x10000;
    u32 batchIndexBytes = 0x2000;
    // Content scale handed to the engine view.
    f32 screenScale = 1.0f;
    u32 reservedWord4 = 0;
    // Linux: the engine view opens a window when a display exists; otherwise it draws off-screen.
    bool platformWindow = false;
};

} // namespace zorvik
