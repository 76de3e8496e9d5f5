// Typed access to the values of a parameter set (a material's block or a renderer's defaults):
// type checks, conversions, comparison and storage, shared by CMaterial and CMaterialRenderer.
#pragma once

#include "vector2d.h"
#include "vector3d.h"
#include "vector4d.h"
#include "video/CMaterialRenderer.h"
#include "video/MaterialParameterValues.h"

namespace zorvik::video::detail {

enum E_SET_RESULT { ESR_REJECTED = 0, ESR_UNCHANGED, ESR_CHANGED };

inline bool accepted(E_SET_RESULT r) { return r != ESR_REJECTED; }

struct SValueBlock {
    const SMaterialParameterDesc* Parameters;
    u16 Count;
    u8* Block;

    // Element of a parameter of exactly the value type; null on any failure.
    u8* element(u16 index, u32 element, u32 valueType) const;
    // Element of a parameter whose type passes the test; null on any failure.
    template <typename Test>
    u8* elementIf(u16 index, u32 element, Test test) const {
        if (index >= Count) return nullptr;
        const SMaterialParameterDesc& d = Parameters[index];
        if (!test(d.ValueType) || element >= d.getElementCount()) return nullptr;
        return Block + d.Offset + element * getParameterValueElementSize(d.ValueType);
    }
};

// Float to integer by truncation toward zero, saturating (NaN gives 0).
s32 truncateToInt(f32 value);
// The colour word of four float components (each x 255, truncated and held to 0..255).
u32 packColorComponents(const f32 c[4]);

template <typename T>
bool getValue(const SValueBlock& b, u16 index, u32 element, u32 valueType, T& out) {
    const u8* e = b.element(index, element, valueType);
    if (!e) return false;
    out = loadValue<T>(e);
    return true;
}

// Stores a plain value when it differs (bytes compared as T's operator!= says).
template <typename T>
E_SET_RESULT setValue(const SValueBlock& b, u16 index, u32 element, u32 valueType, const T& value) {
    u8* e = b.element(index, element, valueType);
    if (!e) return ESR_REJECTED;
    if (!(loadValue<T>(e) != value)) return ESR_UNCHANGED;
    storeValue(e, value);
    return ESR_CHANGED;
}

bool getMatrix(const SValueBlock& b, u16 index, u32 element, core::matrix4& out);
E_SET_RESULT setMatrix(const SValueBlock& b, u16 index, u32 element, const core::matrix4& value);
bool getTexture(const SValueBlock& b, u16 index, u32 element, boost::intrusive_ptr<ITexture>& out);
E_SET_RESULT setTexture(const SValueBlock& b, u16 index, u32 element, ITexture* value);
bool getLight(const SValueBlock& b, u16 index, u32 element, boost::intrusive_ptr<CLight>& out);
E_SET_RESULT setLight(const SValueBlock& b, u16 index, u32 element, CLight* value);
E_SET_RESULT setColorf(const SValueBlock& b, u16 index, u32 element, const SColorf& value);

E_SET_RESULT setCvtFloat(const SValueBlock& b, u16 index, u32 element, f32 value);
E_SET_RESULT setCvtVector2(const SValueBlock& b, u16 index, u32 element, const core::vector2df& value);
E_SET_RESULT setCvtVector3(const SValueBlock& b, u16 index, u32 element, const core::vector3df& value);
E_SET_RESULT setCvtColor(const SValueBlock& b, u16 index, u32 element, SColor value);
// From four float components (vector4d or SColorf).
E_SET_RESULT setCvtFloat4(const SValueBlock& b, u16 index, u32 element, const f32 value[4]);

// False when the source type is not one of the array members, the index is out of range or the
// parameter does not accept the source type; true otherwise, whatever was copied.
bool setArray(const SValueBlock& b, u16 index, u32 sourceValueType, const void* source, u32 stride);

// Neutral values into every element of every parameter (renderer defaults).
void resetNeutral(const SValueBlock& b);

} // namespace zorvik::video::detail
