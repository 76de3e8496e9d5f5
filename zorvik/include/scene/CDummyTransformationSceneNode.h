// A node that draws nothing and carries a whole transformation matrix.
#pragma once

#include "scene/IDummyTransformationSceneNode.h"

namespace zorvik::scene {

class CDummyTransformationSceneNode : public IDummyTransformationSceneNode {
public:
    // Position (0, 0, 0), identity rotation, scale (1, 1, 1); culling off.
    explicit CDummyTransformationSceneNode(s32 id = -1);

    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    u32 getType() const override { return ESNT_DUMMY_TRANSFORMATION; }
    // Same id, the node members, the matrix and the box.
    ISceneNode* clone() override;

    core::matrix4& getRelativeTransformationMatrix() override { return Matrix; }
    // Position from the translation, rotation from the matrix, scale from the axis lengths.
    void setRelativeTransformationMatrix(const core::matrix4& matrix) override;

    core::matrix4 Matrix;
    core::aabbox3df Box;
};

} // namespace zorvik::scene
