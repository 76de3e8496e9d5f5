// The part of the render state that belongs to a render target: stencil, colour mask, clear
// values, depth range, dither and scissor. Read with getRenderTargetState, applied with
// setRenderTargetState.
#pragma once

#include "rect.h"
#include "video/SColor.h"
#include "zorvikTypes.h"

namespace zorvik::video {

struct SRenderTargetState {
    // Bits of Bits.
    enum : u32 {
        ColorMaskShift = 0,        // 4 bits: red, green, blue, alpha
        StencilFuncShift = 4,      // 3 bits
        StencilFailShift = 7,      // 3 bits
        StencilDepthFailShift = 10,
        StencilPassShift = 13,
        DitherBit = 1u << 16,
        ScissorTestBit = 1u << 17,
        StencilTestBit = 1u << 18
    };

    u8 StencilRef = 0;
    u8 StencilReadMask = 255;
    u8 StencilWriteMask = 255;
    u8 ClearStencil = 0;
    u32 Bits = 0;
    SColor ClearColor;
    f32 ClearDepth = 1.0f;
    f32 DepthNear = 0.0f;
    f32 DepthFar = 1.0f;
    core::recti ScissorRect;

    u32 getField(u32 shift, u32 mask) const { return (Bits >> shift) & mask; }
    void setField(u32 shift, u32 mask, u32 value) { Bits = (Bits & ~(mask << shift)) | ((value & mask) << shift); }
    bool getBit(u32 bit) const { return (Bits & bit) != 0; }
    void setBit(u32 bit, bool on) { Bits = on ? (Bits | bit) : (Bits & ~bit); }
};

} // namespace zorvik::video
