/*
 * Provides the name lists for fixed-function shader state and maintains the texture environment
 * blocks of that state. A block is first reset to defaults; once a unit's mode or combiner
 * settings change, refreshDerivedFlags works out whether the unit reads its texture and its
 * constant colour and stores both answers in the combiner word. The hash works on the raw bytes of
 * a finished block, so it belongs after the last change.
 */
#include "video/SFixedGLShaderState.h"

#include <cstring>

namespace zorvik::video {

namespace {

const c8* const ShadeModelNames[] = {"Flat", "Smooth", nullptr};
const c8* const FogModeNames[] = {"None", "Linear", "Exp", "Exp2", nullptr};
const c8* const HintNames[] = {"Fastest", "Nicest", "Don't Care", nullptr};
const c8* const TextureEnvModeNames[] = {"Modulate", "Replace", "Decal", "Blend", "Add", "Combine", nullptr};
const c8* const TextureCombineModeNames[] = {"Modulate",  "Replace",   "Add",      "Add Signed",
                                             "Interpolate", "Substract", "DOT3 RGB", nullptr};
const c8* const TextureCombineSourceNames[] = {"Texture", "Constant", "Previous", "Primary Color", nullptr};
const c8* const TextureCombineOperandNames[] = {"Source Color", "1 - Source Color", "Source Alpha",
                                                "1 - Source Alpha", nullptr};
const c8* const TexGenModeNames[] = {"None", "Simple Sphere Map", "Sphere Map", nullptr};
const c8* const ColorGenModeNames[] = {"None",
                                       "Skinned Mesh - ObjectSpace Directional Light",
                                       "Skinned Mesh - ObjectSpace Point Light",
                                       "ObjectSpace Directional Light",
                                       "ObjectSpace Point Light",
                                       "TangentSpace Directional Light",
                                       "TangentSpace Point Light ",
                                       nullptr};

// What one combine function reads of its three sources.
void evaluateCombine(u32 function, u32 s0, u32 s1, u32 s2, bool& texture, bool& constant) {
    // Replace looks at the first source alone and interpolate at all three; the default case looks
    // at the first two. A constant in the third source of a modulate therefore does not count as
    // read.
    switch (function) {
    case ETCM_REPLACE:
        texture = s0 == ETCS_TEXTURE;
        constant = s0 == ETCS_CONSTANT;
        return;
    case ETCM_INTERPOLATE:
        texture = s0 == ETCS_TEXTURE || s1 == ETCS_TEXTURE || s2 == ETCS_TEXTURE;
        constant = s0 == ETCS_CONSTANT || s1 == ETCS_CONSTANT || s2 == ETCS_CONSTANT;
        return;
    // This value lies one past the seven named combine modes. It counts as reading the texture and
    // not the constant, whatever its sources are.
    case 7:
        texture = true;
        constant = false;
        return;
    default:
        texture = s0 == ETCS_TEXTURE || s1 == ETCS_TEXTURE;
        constant = s0 == ETCS_CONSTANT || s1 == ETCS_CONSTANT;
        return;
    }
}

} // namespace

const c8* const* getShadeModelNames() { return ShadeModelNames; }
const c8* const* getFogModeNames() { return FogModeNames; }
const c8* const* getHintNames() { return HintNames; }
const c8* const* getTextureEnvModeNames() { return TextureEnvModeNames; }
const c8* const* getTextureCombineModeNames() { return TextureCombineModeNames; }
const c8* const* getTextureCombineSourceNames() { return TextureCombineSourceNames; }
const c8* const* getTextureCombineOperandNames() { return TextureCombineOperandNames; }
const c8* const* getTexGenModeNames() { return TexGenModeNames; }
const c8* const* getColorGenModeNames() { return ColorGenModeNames; }

// Outside combine mode the texture counts as read and the constant is needed for blend alone. In
// combine mode the colour and alpha halves are judged separately and either one is enough: colour
// replacing from the constant while alpha modulates the texture sets both bits.
void refreshDerivedFlags(SFixedGLTexEnv& unit) {
    bool texture = true;
    bool constant = unit.Mode == ETEM_BLEND;
    if (unit.Mode == ETEM_COMBINE) {
        bool rgbTexture, rgbConstant, alphaTexture, alphaConstant;
        evaluateCombine(unit.getRGBCombineMode(), unit.getRGBSource(0), unit.getRGBSource(1), unit.getRGBSource(2),
                        rgbTexture, rgbConstant);
        evaluateCombine(unit.getAlphaCombineMode(), unit.getAlphaSource(0), unit.getAlphaSource(1),
                        unit.getAlphaSource(2), alphaTexture, alphaConstant);
        texture = rgbTexture || alphaTexture;
        constant = rgbConstant || alphaConstant;
    }
    // Both bits are cleared before being set again, so an outdated answer cannot survive, and the
    // combine settings in the same word are kept.
    unit.Combiner = (unit.Combiner & ~(SFixedGLTexEnv::ReadsTextureBit | SFixedGLTexEnv::ReadsConstantBit)) |
                    (texture ? SFixedGLTexEnv::ReadsTextureBit : 0u) |
                    (constant ? SFixedGLTexEnv::ReadsConstantBit : 0u);
}

void initTexEnv(SFixedGLTexEnv& unit) { unit = SFixedGLTexEnv(); }

void initFragmentAttributes(SFixedGLFragmentAttributes& block) {
    for (SFixedGLTexEnv& unit : block.Units) initTexEnv(unit);
    block.Word = 0;
}

// Order matters in this hash: bytes 1, 2 give 1 * 13 + 2 = 15, while 2, 1 give 27. Unsigned
// overflow wraps by definition. Padding bytes, if the type has any, take part as well, so fields
// that compare equal do not by themselves guarantee equal hashes.
u32 hashFragmentAttributes(const SFixedGLFragmentAttributes& block) {
    u8 bytes[sizeof(SFixedGLFragmentAttributes)];
    std::memcpy(bytes, &block, sizeof(bytes));
    u32 h = 0;
    for (u8 b : bytes) h = h * 13u + b;
    return h;
}

} // namespace zorvik::video
