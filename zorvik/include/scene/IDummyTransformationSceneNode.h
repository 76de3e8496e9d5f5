// A node that carries a transformation matrix that can be set as a whole.
#pragma once

#include "scene/ISceneNode.h"

namespace zorvik::scene {

class IDummyTransformationSceneNode : public ISceneNode {
public:
    using ISceneNode::ISceneNode;

    virtual core::matrix4& getRelativeTransformationMatrix() = 0;
    // Stores the matrix and sets position, rotation and scale from it.
    virtual void setRelativeTransformationMatrix(const core::matrix4& matrix) = 0;
};

} // namespace zorvik::scene
