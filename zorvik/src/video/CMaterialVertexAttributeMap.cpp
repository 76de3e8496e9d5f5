/*
 * Stores one vertex attribute map reference per pass of a material renderer. The object and its
 * slots share a single allocation, which create lays out and the final intrusive_ptr_release tears
 * down. Both set and get translate technique and pass through slotOf.
 */
#include "video/CMaterialVertexAttributeMap.h"

#include <cstddef>
#include <new>

namespace zorvik::video {

namespace {

// Rounds the object size up so that the slots behind it are aligned: with an alignment of 16, a
// size of 40 gives (40 + 15) & ~15 = 48.
constexpr std::size_t SlotsAt =
    (sizeof(CMaterialVertexAttributeMap) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

} // namespace

boost::intrusive_ptr<CMaterialVertexAttributeMap> CMaterialVertexAttributeMap::create(
    const boost::intrusive_ptr<CMaterialRenderer>& renderer) {
    if (!renderer) return nullptr;
    // The renderer's passes lie technique after technique, so the slot count is its pass count.
    const u32 slots = renderer->getPassCount();
    void* memory = EngineAlloc(SlotsAt + slots * sizeof(boost::intrusive_ptr<CVertexAttributeMap>));
    auto* map = new (memory) CMaterialVertexAttributeMap();
    map->m_renderer = renderer;
    map->m_slotCount = slots;
    map->m_slots = reinterpret_cast<boost::intrusive_ptr<CVertexAttributeMap>*>(static_cast<u8*>(memory) + SlotsAt);
    for (u32 i = 0; i < slots; ++i) new (&map->m_slots[i]) boost::intrusive_ptr<CVertexAttributeMap>();
    // Passing false takes over the object's first reference without counting it again.
    return boost::intrusive_ptr<CMaterialVertexAttributeMap>(map, false);
}

CMaterialVertexAttributeMap::~CMaterialVertexAttributeMap() {
    // The slots were built by placement new, so their destructors must be called by hand.
    for (u32 i = 0; i < m_slotCount; ++i) m_slots[i].~intrusive_ptr();
    m_renderer = nullptr;
}

void intrusive_ptr_release(const CMaterialVertexAttributeMap* map) {
    if (--map->m_referenceCount != 0) return;
    auto* self = const_cast<CMaterialVertexAttributeMap*>(map);
    // The memory comes from EngineAlloc, so destruction and freeing are separate steps and delete
    // must not be used.
    self->~CMaterialVertexAttributeMap();
    EngineFree(self);
}

s32 CMaterialVertexAttributeMap::slotOf(u8 technique, u8 pass) const {
    // Checked per technique first; a pass number past the end of its technique would otherwise
    // land in the next technique's slots.
    if (!m_renderer->getPass(technique, pass)) return -1;
    const u32 slot = m_renderer->getFirstPassIndex(technique) + pass;
    return slot < m_slotCount ? static_cast<s32>(slot) : -1;
}

bool CMaterialVertexAttributeMap::set(u8 technique, u8 pass, const boost::intrusive_ptr<CVertexAttributeMap>& map) {
    const s32 slot = slotOf(technique, pass);
    if (slot < 0) return false;
    m_slots[slot] = map;
    return true;
}

const boost::intrusive_ptr<CVertexAttributeMap>& CMaterialVertexAttributeMap::get(u8 technique, u8 pass) const {
    // The function returns a reference, so the empty result must outlive the call.
    static const boost::intrusive_ptr<CVertexAttributeMap> empty;
    const s32 slot = slotOf(technique, pass);
    return slot < 0 ? empty : m_slots[slot];
}

} // namespace zorvik::video
