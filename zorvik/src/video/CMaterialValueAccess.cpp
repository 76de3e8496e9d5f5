/*
 * Finds, converts and stores typed values inside the raw byte block of a parameter set. The
 * single-value setters locate their element through SValueBlock, which gives null for a bad index,
 * element or type, and report the outcome as an E_SET_RESULT. Most of them compare first and write
 * only on a difference; setMatrix writes without comparing. The converting setters and setArray
 * accept a source type when its bit is set in the conversion mask of the parameter's type.
 * Matrices, textures and lights go through their own load and assign helpers, not through plain
 * byte copies.
 */
#include "CMaterialValueAccess.h"

#include "os.h"
#include "video/CLight.h"
#include "video/ITexture.h"

#include <cmath>

namespace zorvik::video::detail {

namespace {

// Absorbs rounding noise only: one step of an 8-bit colour is about 0.0039, far above it, and
// still counts as a change.
constexpr f32 ColorfTolerance = 1e-6f;

bool colorfDiffers(const SColorf& a, const SColorf& b) {
    return std::fabs(a.r - b.r) > ColorfTolerance || std::fabs(a.g - b.g) > ColorfTolerance ||
           std::fabs(a.b - b.b) > ColorfTolerance || std::fabs(a.a - b.a) > ColorfTolerance;
}

// Exact comparison, unlike colorfDiffers. A NaN compares as different even from itself, so it is
// stored again on every set.
bool floatsDiffer(const f32* a, const f32* b, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (a[i] != b[i]) return true;
    return false;
}

// Red comes first, the same component order that packColorComponents expects, so the two functions
// can be used as a pair.
void colorToFloats(SColor c, f32 out[4]) {
    out[0] = c.r * kInv255;
    out[1] = c.g * kInv255;
    out[2] = c.b * kInv255;
    out[3] = c.a * kInv255;
}

// Stores one source element of type sourceType into an element of type targetType; the pair
// passed the accept test. Plain value types only.
void convertElement(u8* target, u32 targetType, const u8* source, u32 sourceType) {
    if (targetType == sourceType) {
        std::memcpy(target, source, getParameterValueElementSize(targetType));
        return;
    }
    switch (targetType) {
    case ESPVT_INT: // from float
        // The fraction is dropped and the range saturates, so -1.9 becomes -1.
        storeValue(target, truncateToInt(loadValue<f32>(source)));
        return;
    case ESPVT_FLOAT: // from int
        storeValue(target, static_cast<f32>(loadValue<s32>(source)));
        return;
    case ESPVT_FLOAT4:
    case ESPVT_COLORF:
        if (sourceType == ESPVT_COLOR) {
            f32 c[4];
            colorToFloats(loadValue<SColor>(source), c);
            std::memcpy(target, c, sizeof(c));
        } else { // float4 and colorf share their layout
            std::memcpy(target, source, 16);
        }
        return;
    case ESPVT_COLOR: { // from float4 or colorf
        f32 c[4];
        std::memcpy(c, source, sizeof(c));
        // Components outside 0 to 1 are clamped while packing, so 1.5 is stored as 255.
        storeValue(target, SColor::fromRGBA(packColorComponents(c)));
        return;
    }
    default: return;
    }
}

// The range test relies on the numbering of the value types: an enumerator inserted between
// ESPVT_INT and ESPVT_FLOAT4 would be accepted as well. setArray calls this before it shifts by
// the source type, which limits the shift to known types.
bool isArraySourceType(u32 t) {
    return (t >= ESPVT_INT && t <= ESPVT_FLOAT4) || t == ESPVT_FLOAT4X4 || isSamplerValueType(t) ||
           t == ESPVT_COLOR || t == ESPVT_COLORF || t == ESPVT_LIGHT;
}

} // namespace

// Demands the exact type and ignores the conversion mask; cvtElement is the counterpart that
// consults it.
u8* SValueBlock::element(u16 index, u32 element, u32 valueType) const {
    return elementIf(index, element, [valueType](u32 t) { return t == valueType; });
}

s32 truncateToInt(f32 value) {
    // NaN is the only value unequal to itself. It and the out-of-range values must be caught
    // before the cast, whose result C++ leaves undefined for them.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return 0x7FFFFFFF;
    // The lower limit is itself a valid s32, so only values below it need saturating; the upper
    // limit, 2 to the power 31, is already one too large.
    if (value < -2147483648.0f) return static_cast<s32>(0x80000000u);
    return static_cast<s32>(value);
}

u32 packColorComponents(const f32 c[4]) {
    // Each component is held to its byte: a multiplier above 1 gives 255 instead of spilling
    // into the next component.
    u32 word = 0;
    for (u32 i = 0; i < 4; ++i) {
        const s32 v = truncateToInt(c[i] * 255.0f);
        // Component 0 lands in the lowest byte. For example {1, 0.5, 0, 1} gives the bytes 255,
        // 127, 0, 255 and the word 0xFF007FFF.
        word |= static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * i);
    }
    return word;
}

bool getMatrix(const SValueBlock& b, u16 index, u32 element, core::matrix4& out) {
    const u8* e = b.element(index, element, ESPVT_FLOAT4X4);
    if (!e) return false;
    // The element is read through its matrix chunk, not as a plain matrix4, so the getValue
    // template cannot be used here. On rejection the output keeps its old value.
    out = readMatrixChunk(loadMatrixChunk(e));
    return true;
}

E_SET_RESULT setMatrix(const SValueBlock& b, u16 index, u32 element, const core::matrix4& value) {
    u8* e = b.element(index, element, ESPVT_FLOAT4X4);
    // There is no comparison with the stored matrix, so setting an equal matrix again still
    // reports a change. A failed assignMatrix is reported like a type mismatch.
    if (!e || !assignMatrix(e, value)) return ESR_REJECTED;
    return ESR_CHANGED;
}

bool getTexture(const SValueBlock& b, u16 index, u32 element, boost::intrusive_ptr<ITexture>& out) {
    const u8* e = b.elementIf(index, element, [](u32 t) { return isSamplerValueType(t); });
    if (!e) return false;
    out = loadTexture(e);
    return true;
}

E_SET_RESULT setTexture(const SValueBlock& b, u16 index, u32 element, ITexture* value) {
    // The test depends on the texture as well as on the parameter, so one parameter can accept one
    // texture and reject another.
    u8* e = b.elementIf(index, element, [value](u32 t) { return isTextureCompatible(value, t); });
    if (!e) return ESR_REJECTED;
    // Compares the pointers, not the contents: new pixels in the same texture object are no change
    // of the parameter.
    if (loadTexture(e) == value) return ESR_UNCHANGED;
    assignTexture(e, value);
    return ESR_CHANGED;
}

bool getLight(const SValueBlock& b, u16 index, u32 element, boost::intrusive_ptr<CLight>& out) {
    const u8* e = b.element(index, element, ESPVT_LIGHT);
    if (!e) return false;
    out = loadLight(e);
    return true;
}

E_SET_RESULT setLight(const SValueBlock& b, u16 index, u32 element, CLight* value) {
    u8* e = b.element(index, element, ESPVT_LIGHT);
    if (!e) return ESR_REJECTED;
    // As with textures, only the identity of the light counts; edits made inside the same light
    // are reported as unchanged.
    if (loadLight(e) == value) return ESR_UNCHANGED;
    assignLight(e, value);
    return ESR_CHANGED;
}

E_SET_RESULT setColorf(const SValueBlock& b, u16 index, u32 element, const SColorf& value) {
    u8* e = b.element(index, element, ESPVT_COLORF);
    if (!e) return ESR_REJECTED;
    // Within the tolerance the old value stays in place, so the stored colour may differ minutely
    // from the one passed in.
    if (!colorfDiffers(loadValue<SColorf>(e), value)) return ESR_UNCHANGED;
    storeValue(e, value);
    return ESR_CHANGED;
}

namespace {

// Element of a parameter that accepts the source type through the converting setters, with the
// parameter's own type.
u8* cvtElement(const SValueBlock& b, u16 index, u32 element, u32 sourceType, u32& targetType) {
    u8* e = b.elementIf(index, element, [sourceType](u32 t) {
        return (getParameterValueCvtMask(t) & (1u << sourceType)) != 0;
    });
    // The type is written only on success; callers test the returned pointer before they look at
    // it.
    if (e) targetType = b.Parameters[index].ValueType;
    return e;
}

} // namespace

E_SET_RESULT setCvtFloat(const SValueBlock& b, u16 index, u32 element, f32 value) {
    u32 type = 0;
    u8* e = cvtElement(b, index, element, ESPVT_FLOAT, type);
    if (!e) return ESR_REJECTED;
    if (type == ESPVT_INT) {
        const s32 v = truncateToInt(value);
        // Compared after truncation: with 3 stored, setting 3.7 leaves the value unchanged.
        if (loadValue<s32>(e) == v) return ESR_UNCHANGED;
        storeValue(e, v);
        return ESR_CHANGED;
    }
    // A NaN makes operator!= true, so it is stored and reported as a change.
    if (!(loadValue<f32>(e) != value)) return ESR_UNCHANGED;
    storeValue(e, value);
    return ESR_CHANGED;
}

E_SET_RESULT setCvtVector2(const SValueBlock& b, u16 index, u32 element, const core::vector2df& value) {
    u32 type = 0;
    // The type is fetched but not examined: the element is treated as two floats. A parameter type
    // with another layout that starts to accept ESPVT_FLOAT2 would need a branch here.
    u8* e = cvtElement(b, index, element, ESPVT_FLOAT2, type);
    if (!e) return ESR_REJECTED;
    if (!(loadValue<core::vector2df>(e) != value)) return ESR_UNCHANGED;
    storeValue(e, value);
    return ESR_CHANGED;
}

E_SET_RESULT setCvtVector3(const SValueBlock& b, u16 index, u32 element, const core::vector3df& value) {
    u32 type = 0;
    u8* e = cvtElement(b, index, element, ESPVT_FLOAT3, type);
    if (!e) return ESR_REJECTED;
    if (!(loadValue<core::vector3df>(e) != value)) return ESR_UNCHANGED;
    storeValue(e, value);
    return ESR_CHANGED;
}

E_SET_RESULT setCvtColor(const SValueBlock& b, u16 index, u32 element, SColor value) {
    u32 type = 0;
    u8* e = cvtElement(b, index, element, ESPVT_COLOR, type);
    if (!e) return ESR_REJECTED;
    if (type == ESPVT_COLOR) {
        // Both sides are compared as packed words, so no float rounding is involved for a colour
        // parameter.
        if (loadValue<SColor>(e).toRGBA() == value.toRGBA()) return ESR_UNCHANGED;
        storeValue(e, value);
        return ESR_CHANGED;
    }
    f32 c[4];
    colorToFloats(value, c);
    f32 old[4];
    std::memcpy(old, e, sizeof(old));
    // A colorf parameter is compared with the tolerance and a float4 exactly, although both hold
    // four floats.
    const bool differs = type == ESPVT_COLORF ? colorfDiffers(SColorf(old[0], old[1], old[2], old[3]),
                                                              SColorf(c[0], c[1], c[2], c[3]))
                                              : floatsDiffer(old, c, 4);
    if (!differs) return ESR_UNCHANGED;
    std::memcpy(e, c, sizeof(c));
    return ESR_CHANGED;
}

E_SET_RESULT setCvtFloat4(const SValueBlock& b, u16 index, u32 element, const f32 value[4]) {
    u32 type = 0;
    u8* e = cvtElement(b, index, element, ESPVT_FLOAT4, type);
    if (!e) return ESR_REJECTED;
    if (type == ESPVT_COLOR) {
        const u32 word = packColorComponents(value);
        // Compared after packing: a component going from 0.5 to 0.499 stays at byte 127 and counts
        // as unchanged.
        if (loadValue<SColor>(e).toRGBA() == word) return ESR_UNCHANGED;
        storeValue(e, SColor::fromRGBA(word));
        return ESR_CHANGED;
    }
    f32 old[4];
    std::memcpy(old, e, sizeof(old));
    const bool differs = type == ESPVT_COLORF ? colorfDiffers(SColorf(old[0], old[1], old[2], old[3]),
                                                              SColorf(value[0], value[1], value[2], value[3]))
                                              : floatsDiffer(old, value, 4);
    if (!differs) return ESR_UNCHANGED;
    std::memcpy(e, value, 16);
    return ESR_CHANGED;
}

bool setArray(const SValueBlock& b, u16 index, u32 sourceType, const void* source, u32 stride) {
    if (!isArraySourceType(sourceType) || index >= b.Count) return false;
    const SMaterialParameterDesc& d = b.Parameters[index];
    if ((getParameterValueCvtMask(d.ValueType) & (1u << sourceType)) == 0) return false;

    // The number of elements comes from the parameter, not from the caller, so the source must
    // provide that many at the given stride.
    const u32 count = d.getElementCount();
    const u32 targetSize = getParameterValueElementSize(d.ValueType);
    u8* target = b.Block + d.Offset;
    const u8* src = static_cast<const u8*>(source);
    if (!src) return true; // nothing to copy from

    // Matrices, textures and lights must be dealt with before the plain path below, whose byte
    // copies would bypass their assign helpers.
    if (sourceType == ESPVT_FLOAT4X4) {
        // For matrices a stride of 0 steps by MatrixChunkSize. For textures and lights it copies
        // nothing, and the call is still accepted.
        const u32 step = stride ? stride : MatrixChunkSize;
        for (u32 i = 0; i < count; ++i)
            assignMatrix(target + i * targetSize, loadValue<core::matrix4>(src + static_cast<std::size_t>(i) * step));
        return true;
    }
    if (isSamplerValueType(sourceType)) {
        if (stride == 0) return true;
        for (u32 i = 0; i < count; ++i) {
            ITexture* texture = loadValue<ITexture*>(src + static_cast<std::size_t>(i) * stride);
            // A texture that does not suit the parameter is logged and skips its own element only;
            // the remaining elements are still assigned.
            if (!isTextureCompatible(texture, d.ValueType)) {
                os::Log::writef(3, "Material Parameter Error: trying to set parameter %s of type %s from type %s",
                                d.Name.c_str(), getShaderParameterValueTypeName(d.ValueType),
                                getShaderParameterValueTypeName(getTextureSamplerValueType(texture)));
                continue;
            }
            assignTexture(target + i * targetSize, texture);
        }
        return true;
    }
    if (sourceType == ESPVT_LIGHT) {
        if (stride == 0) return true;
        for (u32 i = 0; i < count; ++i)
            assignLight(target + i * targetSize, loadValue<CLight*>(src + static_cast<std::size_t>(i) * stride));
        return true;
    }

    const u32 sourceSize = getParameterValueElementSize(sourceType);
    // Equal types in a packed source need no conversion, so the whole array is copied at once.
    if ((stride == 0 || stride == sourceSize) && d.ValueType == sourceType) {
        std::memcpy(target, src, static_cast<std::size_t>(count) * targetSize);
        return true;
    }
    // A conversion needs an explicit stride; with 0 the call is accepted and the target keeps its
    // values.
    if (stride == 0) return true;
    for (u32 i = 0; i < count; ++i)
        convertElement(target + i * targetSize, d.ValueType, src + static_cast<std::size_t>(i) * stride, sourceType);
    return true;
}

void resetNeutral(const SValueBlock& b) {
    static const f32 ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (u16 p = 0; p < b.Count; ++p) {
        const SMaterialParameterDesc& d = b.Parameters[p];
        const u32 size = getParameterValueElementSize(d.ValueType);
        const u32 count = d.getElementCount();
        u8* values = b.Block + d.Offset;
        switch (d.ValueType) {
        case ESPVT_UBYTE:
        case ESPVT_INT:
        case ESPVT_INT2:
        case ESPVT_INT3:
        case ESPVT_INT4:
        case ESPVT_FLOAT:
        case ESPVT_FLOAT2:
        case ESPVT_FLOAT3: std::memset(values, 0, static_cast<std::size_t>(count) * size); break;
        case ESPVT_FLOAT4:
        case ESPVT_COLORF:
            // Four-component floats and colours become ones, so that multiplying by them changes
            // nothing; the shorter vectors above become zero.
            for (u32 i = 0; i < count; ++i) std::memcpy(values + i * size, ones, sizeof(ones));
            break;
        case ESPVT_COLOR:
            for (u32 i = 0; i < count; ++i) storeValue(values + i * size, SColor(255, 255, 255, 255));
            break;
        // Every type not listed above ends here, including textures and lights, whose values are
        // given up through the release helper instead of being overwritten with bytes.
        default: releaseParameterValues(values, d.ValueType, count); break;
        }
    }
}

} // namespace zorvik::video::detail
