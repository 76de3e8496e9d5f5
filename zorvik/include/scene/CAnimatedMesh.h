// The plain animated mesh: one mesh per frame. Buffer, material and map queries answer for
// frame 0.
#pragma once

#include "scene/IAnimatedMesh.h"
#include "zorvikString.h"

namespace zorvik::scene {

class CAnimatedMesh : public IAnimatedMesh {
public:
    explicit CAnimatedMesh(s32 meshType = 0) : m_meshType(meshType) {}

    // Same mesh type, box and frames (the frame meshes are shared).
    boost::intrusive_ptr<IMesh> clone() override;
    u32 getMeshBufferCount() const override;
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32 index) const override;
    void setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    void setBoundingBox(const core::aabbox3df& box) override { m_box = box; }

    u32 getFrameCount() const override { return static_cast<u32>(m_frames.size()); }
    // The frame's mesh; null past the list. The detail level and loop bounds are not used.
    boost::intrusive_ptr<IMesh> getMesh(s32 frame, s32 detailLevel = 255, s32 loopStart = -1,
                                        s32 loopEnd = -1) override;
    s32 getMeshType() const override { return m_meshType; }

    // Appends a frame; null is ignored.
    void addMesh(const boost::intrusive_ptr<IMesh>& mesh);
    // The first frame's box merged with every further frame's; all zero without frames.
    void recalculateBoundingBox();

private:
    core::aabbox3df m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    core::array<boost::intrusive_ptr<IMesh>> m_frames;
    s32 m_meshType;
};

} // namespace zorvik::scene
