// A node that draws nothing and groups its children under one transform.
#pragma once

#include "scene/ISceneNode.h"

namespace zorvik::scene {

class CEmptySceneNode : public ISceneNode {
public:
    // Position (0, 0, 0), identity rotation, scale (1, 1, 1); culling off.
    explicit CEmptySceneNode(s32 id = -1);

    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    u32 getType() const override { return ESNT_EMPTY; }
    // A new empty node with the same id, the node members and the box.
    ISceneNode* clone() override;

    core::aabbox3df Box;
};

} // namespace zorvik::scene
