// The fixed-function pipeline state of the OpenGL ES 1.1 driver as two keys: the 32-bit
// vertex-attribute word and the 17-word fragment block (four texture unit records, then the
// fragment word), with their enumerations and the name tables they are written with.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

enum E_SHADE_MODEL : u32 { ESM_FLAT = 0, ESM_SMOOTH };
enum E_FOG_MODE : u32 { EFM_NONE = 0, EFM_LINEAR, EFM_EXP, EFM_EXP2 };
enum E_HINT : u32 { EH_FASTEST = 0, EH_NICEST, EH_DONT_CARE };
enum E_TEXTURE_ENV_MODE : u32 { ETEM_MODULATE = 0, ETEM_REPLACE, ETEM_DECAL, ETEM_BLEND, ETEM_ADD, ETEM_COMBINE };
enum E_TEXTURE_COMBINE_MODE : u32 {
    ETCM_MODULATE = 0,
    ETCM_REPLACE,
    ETCM_ADD,
    ETCM_ADD_SIGNED,
    ETCM_INTERPOLATE,
    ETCM_SUBTRACT,
    ETCM_DOT3_RGB
};
enum E_TEXTURE_COMBINE_SOURCE : u32 { ETCS_TEXTURE = 0, ETCS_CONSTANT, ETCS_PREVIOUS, ETCS_PRIMARY_COLOR };
enum E_TEXTURE_COMBINE_OPERAND : u32 {
    ETCO_SRC_COLOR = 0,
    ETCO_ONE_MINUS_SRC_COLOR,
    ETCO_SRC_ALPHA,
    ETCO_ONE_MINUS_SRC_ALPHA
};
enum E_TEXGEN_MODE : u32 { ETGM_NONE = 0, ETGM_SIMPLE_SPHERE_MAP, ETGM_SPHERE_MAP };
enum E_COLORGEN_MODE : u32 {
    ECGM_NONE = 0,
    ECGM_SKINNED_OS_DIRECTIONAL_LIGHT,
    ECGM_SKINNED_OS_POINT_LIGHT,
    ECGM_OS_DIRECTIONAL_LIGHT,
    ECGM_OS_POINT_LIGHT,
    ECGM_TS_DIRECTIONAL_LIGHT,
    ECGM_TS_POINT_LIGHT,
    ECGM_CONSTANT_COLOR
};

// Static, null-terminated name lists in code order (the colour generation list has no name for
// ECGM_CONSTANT_COLOR).
const c8* const* getShadeModelNames();
const c8* const* getFogModeNames();
const c8* const* getHintNames();
const c8* const* getTextureEnvModeNames();
const c8* const* getTextureCombineModeNames();
const c8* const* getTextureCombineSourceNames();
const c8* const* getTextureCombineOperandNames();
const c8* const* getTexGenModeNames();
const c8* const* getColorGenModeNames();

// Value of a bit field of a word, and the word with the field replaced (value cut to the width).
constexpr u32 getFixedGLBits(u32 word, u32 shift, u32 width) { return (word >> shift) & ((1u << width) - 1); }
constexpr u32 setFixedGLBits(u32 word, u32 shift, u32 width, u32 value) {
    const u32 mask = ((1u << width) - 1) << shift;
    return (word & ~mask) | ((value << shift) & mask);
}

struct SFixedGLVertexAttributes {
    static constexpr u32 MaxTexGenUnits = 4;

    u32 Word = 0;

    bool getColorMaterialEnable() const { return getFixedGLBits(Word, 0, 1) != 0; }
    void setColorMaterialEnable(bool on) { Word = setFixedGLBits(Word, 0, 1, on); }
    bool getNormalizeEnable() const { return getFixedGLBits(Word, 1, 1) != 0; }
    void setNormalizeEnable(bool on) { Word = setFixedGLBits(Word, 1, 1, on); }
    u32 getShadeModel() const { return getFixedGLBits(Word, 2, 1); }
    void setShadeModel(u32 mode) { Word = setFixedGLBits(Word, 2, 1, mode); }
    bool getLightModelTwoSideEnable() const { return getFixedGLBits(Word, 3, 1) != 0; }
    void setLightModelTwoSideEnable(bool on) { Word = setFixedGLBits(Word, 3, 1, on); }
    u32 getLightCount() const { return getFixedGLBits(Word, 4, 8); }
    void setLightCount(u32 count) { Word = setFixedGLBits(Word, 4, 8, count); }
    u32 getFogMode() const { return getFixedGLBits(Word, 12, 2); }
    void setFogMode(u32 mode) { Word = setFixedGLBits(Word, 12, 2, mode); }
    u32 getFogHint() const { return getFixedGLBits(Word, 14, 2); }
    void setFogHint(u32 hint) { Word = setFixedGLBits(Word, 14, 2, hint); }
    // Unit 0..3; other units read as none and are not written.
    u32 getTexGenMode(u32 unit) const { return unit < 4 ? getFixedGLBits(Word, 16 + 3 * unit, 3) : ETGM_NONE; }
    void setTexGenMode(u32 unit, u32 mode) {
        if (unit < 4) Word = setFixedGLBits(Word, 16 + 3 * unit, 3, mode);
    }
    bool hasTexGen() const { return getFixedGLBits(Word, 16, 12) != 0; }
    u32 getColorGenMode() const { return getFixedGLBits(Word, 28, 3); }
    void setColorGenMode(u32 mode) { Word = setFixedGLBits(Word, 28, 3, mode); }
};
static_assert(sizeof(SFixedGLVertexAttributes) == 4);

struct SFixedGLTexEnv {
    static constexpr u32 DefaultCombiner = 0x5862A000u;
    static constexpr u32 ReadsTextureBit = 1u << 30;
    static constexpr u32 ReadsConstantBit = 1u << 31;

    u32 Mode = ETEM_MODULATE;
    u32 Combiner = DefaultCombiner;
    f32 RGBScale = 1.0f;
    f32 AlphaScale = 1.0f;

    u32 getRGBCombineMode() const { return getFixedGLBits(Combiner, 0, 3); }
    void setRGBCombineMode(u32 mode) { Combiner = setFixedGLBits(Combiner, 0, 3, mode); }
    u32 getAlphaCombineMode() const { return getFixedGLBits(Combiner, 3, 3); }
    void setAlphaCombineMode(u32 mode) { Combiner = setFixedGLBits(Combiner, 3, 3, mode); }
    // Argument 0..2.
    u32 getRGBOperand(u32 arg) const { return getFixedGLBits(Combiner, 6 + 2 * arg, 2); }
    void setRGBOperand(u32 arg, u32 v) { Combiner = setFixedGLBits(Combiner, 6 + 2 * arg, 2, v); }
    u32 getAlphaOperand(u32 arg) const { return getFixedGLBits(Combiner, 12 + 2 * arg, 2); }
    void setAlphaOperand(u32 arg, u32 v) { Combiner = setFixedGLBits(Combiner, 12 + 2 * arg, 2, v); }
    u32 getRGBSource(u32 arg) const { return getFixedGLBits(Combiner, 18 + 2 * arg, 2); }
    void setRGBSource(u32 arg, u32 v) { Combiner = setFixedGLBits(Combiner, 18 + 2 * arg, 2, v); }
    u32 getAlphaSource(u32 arg) const { return getFixedGLBits(Combiner, 24 + 2 * arg, 2); }
    void setAlphaSource(u32 arg, u32 v) { Combiner = setFixedGLBits(Combiner, 24 + 2 * arg, 2, v); }
    bool readsTexture() const { return (Combiner & ReadsTextureBit) != 0; }
    bool readsConstant() const { return (Combiner & ReadsConstantBit) != 0; }
};
static_assert(sizeof(SFixedGLTexEnv) == 16);

struct SFixedGLFragmentAttributes {
    static constexpr u32 MaxUnits = 4;
    static constexpr u32 MaxClipPlanes = 6;

    SFixedGLTexEnv Units[MaxUnits];
    u32 Word = 0;

    bool getAlphaTestEnable() const { return getFixedGLBits(Word, 0, 1) != 0; }
    void setAlphaTestEnable(bool on) { Word = setFixedGLBits(Word, 0, 1, on); }
    u32 getAlphaFunc() const { return getFixedGLBits(Word, 1, 3); }
    void setAlphaFunc(u32 func) { Word = setFixedGLBits(Word, 1, 3, func); }
    // The stored count (0..7); getUsedUnitCount clamps it to the units the block has.
    u32 getActiveUnitCount() const { return getFixedGLBits(Word, 4, 3); }
    void setActiveUnitCount(u32 count) { Word = setFixedGLBits(Word, 4, 3, count); }
    u32 getUsedUnitCount() const { return getActiveUnitCount() < MaxUnits ? getActiveUnitCount() : MaxUnits; }
    bool getClipPlaneEnable(u32 plane) const { return plane < 6 && getFixedGLBits(Word, 7 + plane, 1) != 0; }
    void setClipPlaneEnable(u32 plane, bool on) {
        if (plane < 6) Word = setFixedGLBits(Word, 7 + plane, 1, on);
    }
    bool getCoordReplace(u32 unit) const { return unit < 8 && getFixedGLBits(Word, 13 + unit, 1) != 0; }
    void setCoordReplace(u32 unit, bool on) {
        if (unit < 8) Word = setFixedGLBits(Word, 13 + unit, 1, on);
    }
};
static_assert(sizeof(SFixedGLFragmentAttributes) == 68);

// Recomputes the derived bits 30 (reads the texture) and 31 (reads the constant colour).
void refreshDerivedFlags(SFixedGLTexEnv& unit);
// Writes the default record: Modulate, combiner 0x5862A000, scales 1.
void initTexEnv(SFixedGLTexEnv& unit);
// Four default unit records and fragment word 0.
void initFragmentAttributes(SFixedGLFragmentAttributes& block);
// h = h * 13 + byte over the 68 bytes in memory order.
u32 hashFragmentAttributes(const SFixedGLFragmentAttributes& block);

} // namespace zorvik::video
