/*
 * Holds an animation as a list of complete meshes, one per frame, and picks one by frame number.
 * Questions about buffers and materials go to frame 0, which stands for the whole animation, so
 * the frames should agree in their buffer layout. Adding a frame leaves the bounding box alone
 * until recalculateBoundingBox is called.
 */
#include "scene/CAnimatedMesh.h"

namespace zorvik::scene {

boost::intrusive_ptr<IMesh> CAnimatedMesh::clone() {
    // Passing false adopts the new object without adding a reference. The copy shares the frame
    // meshes, so setMaterial on one shows in the other.
    boost::intrusive_ptr<CAnimatedMesh> copy(new CAnimatedMesh(m_meshType), false);
    copy->m_box = m_box;
    copy->m_frames = m_frames;
    return copy;
}

u32 CAnimatedMesh::getMeshBufferCount() const { return m_frames.empty() ? 0 : m_frames[0]->getMeshBufferCount(); }

boost::intrusive_ptr<IMeshBuffer> CAnimatedMesh::getMeshBuffer(u32 index) const {
    return m_frames.empty() ? nullptr : m_frames[0]->getMeshBuffer(index);
}

boost::intrusive_ptr<video::CMaterial> CAnimatedMesh::getMaterial(u32 index) const {
    return m_frames.empty() ? nullptr : m_frames[0]->getMaterial(index);
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CAnimatedMesh::getMaterialVertexAttributeMap(u32 index) const {
    return m_frames.empty() ? nullptr : m_frames[0]->getMaterialVertexAttributeMap(index);
}

void CAnimatedMesh::setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) {
    if (!m_frames.empty()) m_frames[0]->setMaterial(index, material, attributeMap);
}

boost::intrusive_ptr<IMesh> CAnimatedMesh::getMesh(s32 frame, s32, s32, s32) {
    if (frame < 0 || static_cast<u32>(frame) >= m_frames.size()) return nullptr;
    return m_frames[frame];
}

void CAnimatedMesh::addMesh(const boost::intrusive_ptr<IMesh>& mesh) {
    if (mesh) m_frames.push_back(mesh);
}

void CAnimatedMesh::recalculateBoundingBox() {
    if (m_frames.empty()) {
        m_box = core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
        return;
    }
    // Starting from a real frame's box keeps the origin out of the union.
    m_box = m_frames[0]->getBoundingBox();
    for (std::size_t i = 1; i < m_frames.size(); ++i) m_box.addInternalBox(m_frames[i]->getBoundingBox());
}

} // namespace zorvik::scene
