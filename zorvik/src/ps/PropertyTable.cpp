/*
 * Maps hashed names to typed pointers into memory owned elsewhere, and writes values through them.
 * The table keeps addresses, not copies, so a registered variable must outlive its use here. Names
 * are registered with add first; write then finds the entry and lets its stored type decide how
 * the source is read. Numbers convert into one another by way of f64, while the other types mostly
 * demand an exact match.
 */
#include "ps/PropertyTable.h"

#include "video/CMaterial.h"
#include "video/IBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <limits>

namespace zorvik::ps {

namespace {

bool isNumber(E_PROPERTY_TYPE type) {
    return type == EPT_FLAG || type == EPT_S32 || type == EPT_U32 || type == EPT_F32;
}

// An f64 holds every s32, u32 and f32 exactly, so nothing is lost on this side. Flags take the
// default branch and must therefore be stored as 32-bit integers.
f64 readNumber(E_PROPERTY_TYPE type, const void* source) {
    switch (type) {
    case EPT_F32: return *static_cast<const f32*>(source);
    case EPT_U32: return *static_cast<const u32*>(source);
    default: return *static_cast<const s32*>(source);
    }
}

// Out-of-range and NaN values clamp instead of converting with undefined behaviour.
template <class TInt>
TInt toInteger(f64 v) {
    if (std::isnan(v)) return 0;
    constexpr f64 lo = static_cast<f64>(std::numeric_limits<TInt>::min());
    constexpr f64 hi = static_cast<f64>(std::numeric_limits<TInt>::max());
    // For s32, 3e9 becomes 2147483647 and 2.9 becomes 2; for u32, -5 becomes 0.
    if (v <= lo) return std::numeric_limits<TInt>::min();
    if (v >= hi) return std::numeric_limits<TInt>::max();
    return static_cast<TInt>(v);
}

void writeNumber(E_PROPERTY_TYPE type, void* target, f64 v) {
    switch (type) {
    case EPT_F32: *static_cast<f32*>(target) = static_cast<f32>(v); break;
    case EPT_U32: *static_cast<u32*>(target) = toInteger<u32>(v); break;
    default: *static_cast<s32*>(target) = toInteger<s32>(v); break;
    }
}

} // namespace

u32 hashPropertyName(const c8* name) {
    u32 h = 0;
    if (!name) return h;
    for (const c8* p = name; *p; ++p) {
        // Going through s8 sign-extends bytes from 0x80 up, so the hash is the same whether plain
        // char is signed or not. The name "a" gives 0x9e3779b9 + 0x61 = 0x9e377a1a.
        const u32 c = static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
        h ^= (h >> 2) + (h << 6) + c + 0x9e3779b9u;
    }
    return h;
}

// For pointer types this is the size of the pointer held in the variable, not of what it points
// to.
u32 getPropertyWidth(E_PROPERTY_TYPE type) {
    switch (type) {
    case EPT_FLAG:
    case EPT_S32:
    case EPT_U32:
    case EPT_F32: return 4;
    case EPT_VECTOR3: return sizeof(core::vector3df);
    case EPT_SCALE: return sizeof(SScale);
    case EPT_CHANNEL: return sizeof(const collada::SAnimationChannel*);
    case EPT_POINTER: return sizeof(const void*);
    case EPT_MESH_BUFFER: return sizeof(scene::IMeshBuffer*);
    case EPT_INDEX_BUFFER: return sizeof(boost::intrusive_ptr<video::IBuffer>);
    case EPT_MATERIAL: return sizeof(boost::intrusive_ptr<video::CMaterial>);
    case EPT_MATRIX: return sizeof(core::matrix4);
    case EPT_BOX: return sizeof(core::aabbox3df);
    case EPT_NONE: break;
    }
    return 0;
}

void CPropertyTable::add(const c8* name, void* value, E_PROPERTY_TYPE type) {
    // emplace leaves an existing entry alone, so the first registration of a name wins. A null
    // value still takes the name, as an EPT_NONE entry that write refuses.
    m_entries.emplace(hashPropertyName(name), SProperty{value, value ? type : EPT_NONE, value ? getPropertyWidth(type) : 0});
}

// Looking up an unknown name inserts an empty entry, which a later add would not replace; register
// names before they are looked up.
SProperty& CPropertyTable::lookup(const c8* name) { return m_entries[hashPropertyName(name)]; }

// For channels, pointers, buffers and materials, source is itself the pointer to store. For
// numbers, vectors, matrices and boxes it is the address of a value to copy and must not be null.
// Returns false, with the target untouched, when the types do not fit.
bool CPropertyTable::write(const c8* name, E_PROPERTY_TYPE sourceType, const void* source) {
    const SProperty& p = lookup(name);
    if (!p.Value) return false;
    if (isNumber(p.Type) && isNumber(sourceType)) {
        writeNumber(p.Type, p.Value, readNumber(sourceType, source));
        return true;
    }
    switch (p.Type) {
    case EPT_SCALE:
        if (sourceType == EPT_CHANNEL) {
            static_cast<SScale*>(p.Value)->Track = static_cast<const collada::SAnimationChannel*>(source);
            return true;
        }
        if (!isNumber(sourceType)) return false;
        // Only Constant changes; a Track set earlier stays in place.
        static_cast<SScale*>(p.Value)->Constant = static_cast<f32>(readNumber(sourceType, source));
        return true;
    case EPT_CHANNEL:
        if (sourceType != EPT_CHANNEL) return false;
        *static_cast<const collada::SAnimationChannel**>(p.Value) = static_cast<const collada::SAnimationChannel*>(source);
        return true;
    case EPT_POINTER:
        if (sourceType != EPT_POINTER) return false;
        *static_cast<const void**>(p.Value) = source;
        return true;
    case EPT_MESH_BUFFER:
        if (sourceType != EPT_MESH_BUFFER) return false;
        *static_cast<scene::IMeshBuffer**>(p.Value) = static_cast<scene::IMeshBuffer*>(const_cast<void*>(source));
        return true;
    case EPT_INDEX_BUFFER:
        // The target is a live intrusive_ptr, so the assignment takes a reference to the new
        // buffer and drops the old one.
        if (sourceType != EPT_INDEX_BUFFER) return false;
        *static_cast<boost::intrusive_ptr<video::IBuffer>*>(p.Value) =
            static_cast<video::IBuffer*>(const_cast<void*>(source));
        return true;
    case EPT_MATERIAL:
        if (sourceType != EPT_MATERIAL) return false;
        *static_cast<boost::intrusive_ptr<video::CMaterial>*>(p.Value) =
            static_cast<video::CMaterial*>(const_cast<void*>(source));
        return true;
    case EPT_VECTOR3:
        if (sourceType != EPT_VECTOR3) return false;
        *static_cast<core::vector3df*>(p.Value) = *static_cast<const core::vector3df*>(source);
        return true;
    case EPT_MATRIX:
        if (sourceType != EPT_MATRIX) return false;
        // Assigned whole, so the matrix keeps its identity flag right.
        *static_cast<core::matrix4*>(p.Value) = *static_cast<const core::matrix4*>(source);
        return true;
    case EPT_BOX:
        if (sourceType != EPT_BOX) return false;
        *static_cast<core::aabbox3df*>(p.Value) = *static_cast<const core::aabbox3df*>(source);
        return true;
    default: return false;
    }
}

} // namespace zorvik::ps
