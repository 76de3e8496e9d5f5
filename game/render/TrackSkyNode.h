// The track's sky dome: a mesh node that sits on the active camera whenever it draws, draws in
// the sky pass, is never culled and does not test depth.
#pragma once

#include "scene/CMeshSceneNode.h"

class TrackSkyNode : public zorvik::scene::CMeshSceneNode {
public:
    static constexpr zorvik::u32 kType = zorvik::scene::makeSceneNodeType('s', 'k', 'y', '_');
    static constexpr zorvik::s32 kSkyPass = 2;
    static constexpr zorvik::s32 kSkyLayer = 0x7fffffff;

    TrackSkyNode(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh, zorvik::s32 id,
                 const zorvik::core::vector3df& position, const zorvik::core::quaternion& rotation,
                 const zorvik::core::vector3df& scale);

    // Registers this node alone (never its children) for the sky pass.
    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }
    zorvik::u32 getType() const override { return kType; }

private:
    zorvik::core::aabbox3df m_box;
};
