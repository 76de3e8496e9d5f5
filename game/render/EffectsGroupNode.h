// The node the track's effects hang under: no mesh, draws nothing, a fixed box of -1 to 1 on
// every axis, no culling, and the registration walk always enters its children.
#pragma once

#include "scene/ISceneNode.h"

class EffectsGroupNode : public zorvik::scene::ISceneNode {
public:
    static constexpr zorvik::u32 kType = zorvik::scene::ESNT_ANY;

    // Id -1 at the origin, unrotated, scale 1.
    EffectsGroupNode();
    ~EffectsGroupNode() override;

    bool onRegisterSceneNode() override { return true; }
    void render(void*) override {}
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }
    zorvik::u32 getType() const override { return kType; }

private:
    zorvik::core::aabbox3df m_box;
};
