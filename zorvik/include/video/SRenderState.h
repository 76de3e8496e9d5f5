// The render state of a pass: seven 32-bit fields, compared and hashed as their 28 raw bytes.
#pragma once

#include "video/ERenderStateEnums.h"
#include "video/SColor.h"

#include <cstring>

namespace zorvik::video {

// Packs the enums and switches of a pass into the one word Flags, beside a blend colour and five
// floats, so that two states can be compared with a single memcmp. The typed accessors shift and
// mask that word, and each setter changes only its own bits, so setters may be called in any
// order. A switch and the values it governs are stored apart: a blend factor set while blending is
// off is kept and still counts in a comparison.
struct SRenderState {
    // Bit fields of Flags.
    enum : u32 {
        // Each field ends where the next begins, so the masks in the accessors must match these
        // gaps: the blend equation has mask 0x7 and fills bits 8 to 10, and the depth function
        // starts at 11. Widening a field means moving those above it and recomputing the two flag
        // constants below.
        BlendSrcShift = 0,
        BlendDstShift = 4,
        BlendEquationShift = 8,
        DepthFuncShift = 11,
        CullFaceShift = 14,
        FillModeShift = 16,
        ShadeModeShift = 18,
        BlendEnableBit = 1u << 20,
        CullEnableBit = 1u << 21,
        FrontFaceBit = 1u << 22,
        DepthTestBit = 1u << 23,
        DepthWriteBit = 1u << 24,
        PolygonOffsetFillBit = 1u << 25,
        PolygonOffsetLineBit = 1u << 26,
        PolygonOffsetPointBit = 1u << 27,
        SampleAlphaToCoverageBit = 1u << 28,
        SampleCoverageBit = 1u << 29,
        SampleCoverageInvertBit = 1u << 30
    };

    // Flags of the pink fallback pass: one/zero blending off, add, less-or-equal depth test and
    // depth write on, back faces with culling off, lines, shade mode 1, counter-clockwise.
    static constexpr u32 PinkFlags = 0x01851801;
    // Flags of a default-constructed state: as the pink pass but filled and culling back faces.
    static constexpr u32 DefaultFlags = 0x01A41801;

    u32 Flags = DefaultFlags;
    SColor BlendColor;
    f32 LineWidth = 1.0f;
    f32 PointSize = 1.0f;
    f32 PolygonOffsetFactor = 0.0f;
    f32 PolygonOffsetUnits = 1.0f;
    f32 SampleCoverageValue = 1.0f;

    // The render state of the pink fallback pass.
    static SRenderState pink() {
        // Starts from the default state and replaces only Flags, so the colour, widths, offsets
        // and coverage value stay at their defaults.
        SRenderState s;
        s.Flags = PinkFlags;
        return s;
    }

    // Compares bits, not numbers: 0.0f and -0.0f count as different, while a NaN equals another
    // with the same bits. Bit 31 of Flags has no name but takes part too.
    bool operator==(const SRenderState& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
    bool operator!=(const SRenderState& o) const { return !(*this == o); }

    E_BLEND_FACTOR getBlendSrc() const { return static_cast<E_BLEND_FACTOR>(field(BlendSrcShift, 0xF)); }
    void setBlendSrc(E_BLEND_FACTOR v) { setField(BlendSrcShift, 0xF, v); }
    E_BLEND_FACTOR getBlendDst() const { return static_cast<E_BLEND_FACTOR>(field(BlendDstShift, 0xF)); }
    void setBlendDst(E_BLEND_FACTOR v) { setField(BlendDstShift, 0xF, v); }
    E_BLEND_EQUATION getBlendEquation() const {
        return static_cast<E_BLEND_EQUATION>(field(BlendEquationShift, 0x7));
    }
    void setBlendEquation(E_BLEND_EQUATION v) { setField(BlendEquationShift, 0x7, v); }
    E_COMPARE_FUNCTION getDepthFunc() const { return static_cast<E_COMPARE_FUNCTION>(field(DepthFuncShift, 0x7)); }
    void setDepthFunc(E_COMPARE_FUNCTION v) { setField(DepthFuncShift, 0x7, v); }
    E_CULL_FACE getCullFace() const { return static_cast<E_CULL_FACE>(field(CullFaceShift, 0x3)); }
    void setCullFace(E_CULL_FACE v) { setField(CullFaceShift, 0x3, v); }
    E_FILL_MODE getFillMode() const { return static_cast<E_FILL_MODE>(field(FillModeShift, 0x3)); }
    void setFillMode(E_FILL_MODE v) { setField(FillModeShift, 0x3, v); }
    u32 getShadeMode() const { return field(ShadeModeShift, 0x3); }
    void setShadeMode(u32 v) { setField(ShadeModeShift, 0x3, v); }
    E_FRONT_FACE getFrontFace() const { return (Flags & FrontFaceBit) ? EFF_CLOCKWISE : EFF_COUNTERCLOCKWISE; }
    // Any value other than EFF_CLOCKWISE clears the bit and so reads back as counter-clockwise.
    void setFrontFace(E_FRONT_FACE v) { setBit(FrontFaceBit, v == EFF_CLOCKWISE); }

    bool getBlendEnable() const { return (Flags & BlendEnableBit) != 0; }
    void setBlendEnable(bool on) { setBit(BlendEnableBit, on); }
    bool getCullEnable() const { return (Flags & CullEnableBit) != 0; }
    void setCullEnable(bool on) { setBit(CullEnableBit, on); }
    bool getDepthTestEnable() const { return (Flags & DepthTestBit) != 0; }
    void setDepthTestEnable(bool on) { setBit(DepthTestBit, on); }
    bool getDepthWriteEnable() const { return (Flags & DepthWriteBit) != 0; }
    void setDepthWriteEnable(bool on) { setBit(DepthWriteBit, on); }
    bool getPolygonOffsetFillEnable() const { return (Flags & PolygonOffsetFillBit) != 0; }
    void setPolygonOffsetFillEnable(bool on) { setBit(PolygonOffsetFillBit, on); }
    bool getPolygonOffsetLineEnable() const { return (Flags & PolygonOffsetLineBit) != 0; }
    void setPolygonOffsetLineEnable(bool on) { setBit(PolygonOffsetLineBit, on); }
    bool getPolygonOffsetPointEnable() const { return (Flags & PolygonOffsetPointBit) != 0; }
    void setPolygonOffsetPointEnable(bool on) { setBit(PolygonOffsetPointBit, on); }
    bool getSampleAlphaToCoverageEnable() const { return (Flags & SampleAlphaToCoverageBit) != 0; }
    void setSampleAlphaToCoverageEnable(bool on) { setBit(SampleAlphaToCoverageBit, on); }
    bool getSampleCoverageEnable() const { return (Flags & SampleCoverageBit) != 0; }
    void setSampleCoverageEnable(bool on) { setBit(SampleCoverageBit, on); }
    bool getSampleCoverageInvert() const { return (Flags & SampleCoverageInvertBit) != 0; }
    void setSampleCoverageInvert(bool on) { setBit(SampleCoverageInvertBit, on); }

private:
    u32 field(u32 shift, u32 mask) const { return (Flags >> shift) & mask; }
    // Clears the old field first, since OR alone would leave its set bits behind. Cutting v to the
    // mask keeps a large value out of the neighbouring field: depth function 3 becomes 3 << 11 =
    // 0x1800, and 9 would be stored as 1.
    void setField(u32 shift, u32 mask, u32 v) { Flags = (Flags & ~(mask << shift)) | ((v & mask) << shift); }
    void setBit(u32 bit, bool on) { Flags = on ? (Flags | bit) : (Flags & ~bit); }
};

// The byte comparison relies on there being no padding, whose contents could make equal states
// differ. A field added or resized has to keep the struct free of gaps.
static_assert(sizeof(SRenderState) == 28, "seven 32-bit fields");

} // namespace zorvik::video
