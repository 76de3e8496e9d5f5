// Which record of a stream set feeds which attribute slot: a byte per slot (indexed by
// E_VERTEX_ATTRIBUTE), 0xFF when the slot has no stream. No virtual functions; its own
// non-atomic count (1 after construction), freed on the last release.
#pragma once

#include "video/EVertexAttributes.h"
#include "zorvikMemory.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class CVertexStreams;

class CVertexAttributeMap {
public:
    static constexpr u8 NoStream = 0xFF;

    // Slot of every record's attribute = the record's index; all others 0xFF. A null set leaves
    // every slot empty.
    explicit CVertexAttributeMap(const CVertexStreams* streams = nullptr);
    // All slots empty, then bind with the pairs when a set is given.
    CVertexAttributeMap(const CVertexStreams* streams, const u8* pairs, u32 pairCount, bool sorted);

    // pairs: pairCount (slot, semantic) byte pairs. Each slot gets the index of the record that
    // carries the semantic; a semantic the set lacks (or a slot outside the table) leaves the
    // slot as it was. Sorted pairs come in ascending semantic order and continue the scan from
    // the previous match.
    void bind(const CVertexStreams* streams, const u8* pairs, u32 pairCount, bool sorted);

    u8 getStreamIndex(u32 slot) const { return slot < EVA_COUNT ? m_map[slot] : NoStream; }
    void setStreamIndex(u32 slot, u8 index) {
        if (slot < EVA_COUNT) m_map[slot] = index;
    }
    // EVA_COUNT bytes.
    const u8* getTable() const { return m_map; }
    u32 getReferenceCount() const { return m_referenceCount; }

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    friend void intrusive_ptr_add_ref(const CVertexAttributeMap* map) { ++map->m_referenceCount; }
    friend void intrusive_ptr_release(const CVertexAttributeMap* map) {
        if (--map->m_referenceCount == 0) delete map;
    }

private:
    mutable u32 m_referenceCount = 1;
    u8 m_map[EVA_COUNT];
};

} // namespace zorvik::video
