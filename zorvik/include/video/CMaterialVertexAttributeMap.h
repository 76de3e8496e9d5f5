// One vertex attribute map per pass of a material renderer, in the renderer's pass order: the
// slot of pass p of technique t is the position of t's first pass plus p. No virtual functions;
// one allocation with its own non-atomic count.
#pragma once

#include "video/CMaterialRenderer.h"
#include "video/CVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CMaterialVertexAttributeMap {
public:
    // A table with every slot empty, holding a reference to the renderer; one reference. Null for
    // a null renderer.
    static boost::intrusive_ptr<CMaterialVertexAttributeMap> create(
        const boost::intrusive_ptr<CMaterialRenderer>& renderer);

    // Stores a reference to the map in the pass's slot, releasing the one there; false for a pass
    // the renderer does not have.
    bool set(u8 technique, u8 pass, const boost::intrusive_ptr<CVertexAttributeMap>& map);
    // The pass's slot (a null pointer inside for an empty slot); a shared empty pointer for a pass
    // the renderer does not have.
    const boost::intrusive_ptr<CVertexAttributeMap>& get(u8 technique, u8 pass) const;

    CMaterialRenderer* getRenderer() const { return m_renderer.get(); }
    u32 getSlotCount() const { return m_slotCount; }
    u32 getReferenceCount() const { return m_referenceCount; }

    friend void intrusive_ptr_add_ref(const CMaterialVertexAttributeMap* map) { ++map->m_referenceCount; }
    // The last release releases every slot's map, then the renderer.
    friend void intrusive_ptr_release(const CMaterialVertexAttributeMap* map);

    CMaterialVertexAttributeMap(const CMaterialVertexAttributeMap&) = delete;
    CMaterialVertexAttributeMap& operator=(const CMaterialVertexAttributeMap&) = delete;

private:
    CMaterialVertexAttributeMap() = default;
    ~CMaterialVertexAttributeMap();
    // Slot of the pass, or -1.
    s32 slotOf(u8 technique, u8 pass) const;

    mutable u32 m_referenceCount = 1;
    boost::intrusive_ptr<CMaterialRenderer> m_renderer;
    u32 m_slotCount = 0;
    boost::intrusive_ptr<CVertexAttributeMap>* m_slots = nullptr;
};

} // namespace zorvik::video
