// The property table of a particle system: every tunable value of the system's models is reached
// by name. A model registers the address of its field under the name's hash when it is built;
// the scene node, the animation binding and the game then read and write the value through the
// table only. Names are known only by their hash (collisions are not detected).
#pragma once

#include "CMatrix4.h"
#include "aabbox3d.h"
#include "vector3d.h"
#include "zorvikMemory.h"

#include <map>
#include <type_traits>

namespace zorvik::collada {
struct SAnimationChannel;
}
namespace zorvik::scene {
class IMeshBuffer;
}
namespace zorvik::video {
class IBuffer;
class CMaterial;
} // namespace zorvik::video

namespace zorvik::ps {

// h = h ^ ((h >> 2) + (h << 6) + c + 0x9e3779b9) over the name's characters taken as signed bytes,
// from h = 0; the empty name (and a null one) hashes to 0.
u32 hashPropertyName(const c8* name);

// What a property's address holds.
enum E_PROPERTY_TYPE : u8 {
    EPT_NONE = 0,     // nobody stores the name (null address)
    EPT_FLAG,         // s32 used as a boolean
    EPT_S32,
    EPT_U32,
    EPT_F32,
    EPT_VECTOR3,      // core::vector3df
    EPT_SCALE,        // SScale: a constant, or a track when the matching over-life flag is set
    EPT_CHANNEL,      // const collada::SAnimationChannel*
    EPT_POINTER,      // const void*
    EPT_MESH_BUFFER,  // scene::IMeshBuffer* (not owned)
    EPT_INDEX_BUFFER, // boost::intrusive_ptr<video::IBuffer>
    EPT_MATERIAL,     // boost::intrusive_ptr<video::CMaterial>
    EPT_MATRIX,       // core::matrix4
    EPT_BOX           // core::aabbox3df
};

// Bytes the address of a property of that type covers.
u32 getPropertyWidth(E_PROPERTY_TYPE type);

// A speed, spin or jitter factor: the constant, or, when the model's over-life flag is set, the
// track sampled over each particle's life. The constant comes first, so a float written through
// the property's address lands in it; a track is written by name (CPropertyTable::set).
struct SScale {
    f32 Constant = 0.f;
    const collada::SAnimationChannel* Track = nullptr;
};

struct SProperty {
    void* Value = nullptr;
    E_PROPERTY_TYPE Type = EPT_NONE;
    u32 Width = 0;
};

class CPropertyTable {
public:
    using Map = std::map<u32, SProperty, std::less<u32>, core::SAllocator<std::pair<const u32, SProperty>>>;

    // Registers a field under the name's hash; an existing key keeps its entry (the first
    // registration wins).
    void add(const c8* name, void* value, E_PROPERTY_TYPE type);

    // The entry under the name's hash; a name nobody registered is inserted with a null address
    // (so even readers change the table).
    SProperty& lookup(const c8* name);
    void* get(const c8* name) { return lookup(name).Value; }

    // Writes a value by name through the registered address, as the property's own type: numbers
    // convert between f32, s32, u32 and flags (non-finite or out-of-range floats clamp); a vector,
    // matrix or box goes only to a property of that type; a float goes to a scale's constant and a
    // channel to a scale's or channel's track; the two counted references take a reference each.
    // A missing name is inserted with a null address; writes to it, and writes of a kind the
    // property cannot hold, are dropped (false).
    template <class T>
    bool set(const c8* name, const T& value);

    u32 size() const { return static_cast<u32>(m_entries.size()); }
    const Map& entries() const { return m_entries; }

    bool write(const c8* name, E_PROPERTY_TYPE sourceType, const void* source);

private:
    Map m_entries;
};

template <class T>
struct SPropertySource;
template <>
struct SPropertySource<f32> { static constexpr E_PROPERTY_TYPE Type = EPT_F32; };
template <>
struct SPropertySource<s32> { static constexpr E_PROPERTY_TYPE Type = EPT_S32; };
template <>
struct SPropertySource<u32> { static constexpr E_PROPERTY_TYPE Type = EPT_U32; };
template <>
struct SPropertySource<core::vector3df> { static constexpr E_PROPERTY_TYPE Type = EPT_VECTOR3; };
template <>
struct SPropertySource<core::matrix4> { static constexpr E_PROPERTY_TYPE Type = EPT_MATRIX; };
template <>
struct SPropertySource<core::aabbox3df> { static constexpr E_PROPERTY_TYPE Type = EPT_BOX; };
template <>
struct SPropertySource<const collada::SAnimationChannel*> { static constexpr E_PROPERTY_TYPE Type = EPT_CHANNEL; };
template <>
struct SPropertySource<collada::SAnimationChannel*> { static constexpr E_PROPERTY_TYPE Type = EPT_CHANNEL; };
template <>
struct SPropertySource<const void*> { static constexpr E_PROPERTY_TYPE Type = EPT_POINTER; };
template <>
struct SPropertySource<void*> { static constexpr E_PROPERTY_TYPE Type = EPT_POINTER; };
template <>
struct SPropertySource<scene::IMeshBuffer*> { static constexpr E_PROPERTY_TYPE Type = EPT_MESH_BUFFER; };
template <>
struct SPropertySource<video::IBuffer*> { static constexpr E_PROPERTY_TYPE Type = EPT_INDEX_BUFFER; };
template <>
struct SPropertySource<video::CMaterial*> { static constexpr E_PROPERTY_TYPE Type = EPT_MATERIAL; };

template <class T>
bool CPropertyTable::set(const c8* name, const T& value) {
    if constexpr (std::is_pointer_v<T>)
        // The pointer itself is the value.
        return write(name, SPropertySource<T>::Type, static_cast<const void*>(value));
    else
        return write(name, SPropertySource<T>::Type, &value);
}

} // namespace zorvik::ps
