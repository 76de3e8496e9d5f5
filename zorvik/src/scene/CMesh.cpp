/*
 * Keeps a list of mesh buffers, each with its material and attribute map, and a box around them.
 * Adding a buffer does not touch the box, so recalculateBoundingBox has to be called afterwards.
 */
#include "scene/CMesh.h"

namespace zorvik::scene {

// The copy has its own list but shares the buffers, materials and maps. Passing false adopts the
// reference from new instead of adding a second one.
boost::intrusive_ptr<IMesh> CMesh::clone() {
    boost::intrusive_ptr<CMesh> copy(new CMesh(), false);
    copy->m_entries = m_entries;
    copy->m_box = m_box;
    return copy;
}

boost::intrusive_ptr<IMeshBuffer> CMesh::getMeshBuffer(u32 index) const {
    return index < m_entries.size() ? m_entries[index].Buffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CMesh::getMaterial(u32 index) const {
    return index < m_entries.size() ? m_entries[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CMesh::getMaterialVertexAttributeMap(u32 index) const {
    return index < m_entries.size() ? m_entries[index].AttributeMap : nullptr;
}

void CMesh::setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) {
    // Replaces existing entries only; an index past the end is ignored and does not grow the list.
    if (index >= m_entries.size()) return;
    m_entries[index].Material = material;
    m_entries[index].AttributeMap = attributeMap;
}

void CMesh::addMeshBuffer(const boost::intrusive_ptr<IMeshBuffer>& buffer,
                          const boost::intrusive_ptr<video::CMaterial>& material,
                          const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) {
    // Null buffers are refused here because recalculateBoundingBox dereferences the buffer of
    // every entry.
    if (!buffer) return;
    m_entries.push_back(SEntry{buffer, material, attributeMap});
}

void CMesh::recalculateBoundingBox() {
    if (m_entries.empty()) {
        m_box = core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
        return;
    }
    bool first = true;
    for (const SEntry& entry : m_entries) {
        core::aabbox3df box;
        const video::SPrimitiveStream& primitives = entry.Buffer->getPrimitiveStream();
        if (const video::CVertexStreams* streams = entry.Buffer->getVertexStreams().get())
            streams->computeBoundingBox(primitives.FirstVertex, primitives.EndVertex, box);
        // The first box replaces the old one, so neither a previous box nor the origin is merged
        // into the result.
        if (first) {
            m_box = box;
            first = false;
        } else {
            m_box.addInternalBox(box);
        }
    }
}

} // namespace zorvik::scene
