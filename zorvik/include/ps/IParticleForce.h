// Force objects in a particle system's force list, and the list itself. The force scene nodes
// create one object per system they are attached to; the system owns it and applies its list in
// ascending Order every update. Both particle families use this over their own core.
#pragma once

#include "zorvikMemory.h"
#include "zorvikTypes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zorvik::ps {

template <class TCore>
class TParticleForce {
public:
    using ParticleType = typename TCore::ParticleType;

    virtual ~TParticleForce() = default;
    // Applies the force to [first, last) with the core's DeltaTime and random state.
    virtual void apply(ParticleType* first, ParticleType* last, TCore& core) = 0;

    // Identifies the force node that made the object; removal by owner matches on it.
    const void* OwnerKey = nullptr;
    // The list runs in ascending Order.
    s32 Order = 0;
    // The force node's parameters.
    const void* Params = nullptr;
};

// An owning list of forces, sorted by Order (unstably) before it runs when it changed.
template <class TForce>
class TForceList {
public:
    // Takes ownership; returns the new count.
    s32 add(TForce* force) {
        if (!force) return count();
        m_forces.emplace_back(force);
        m_dirty = true;
        return count();
    }

    // Destroys the first force made by that owner; false when there is none.
    bool removeByOwner(const void* ownerKey) {
        auto it = std::find_if(m_forces.begin(), m_forces.end(),
                               [ownerKey](const std::unique_ptr<TForce>& f) { return f->OwnerKey == ownerKey; });
        if (it == m_forces.end()) return false;
        m_forces.erase(it);
        m_dirty = true;
        return true;
    }

    // Destroys the force at 0 <= index < count; other indices do nothing.
    void removeAt(s32 index) {
        if (index < 0 || index >= count()) return;
        m_forces.erase(m_forces.begin() + index);
    }

    void sortIfDirty() {
        if (!m_dirty) return;
        std::sort(m_forces.begin(), m_forces.end(),
                  [](const std::unique_ptr<TForce>& a, const std::unique_ptr<TForce>& b) { return a->Order < b->Order; });
        m_dirty = false;
    }

    template <class TParticle, class TCore>
    void apply(TParticle* first, TParticle* last, TCore& core) {
        sortIfDirty();
        for (const std::unique_ptr<TForce>& f : m_forces) f->apply(first, last, core);
    }

    s32 count() const { return static_cast<s32>(m_forces.size()); }
    TForce* at(s32 index) const { return m_forces[static_cast<size_t>(index)].get(); }
    void clear() { m_forces.clear(); }

private:
    std::vector<std::unique_ptr<TForce>, core::SAllocator<std::unique_ptr<TForce>>> m_forces;
    bool m_dirty = false;
};

} // namespace zorvik::ps
