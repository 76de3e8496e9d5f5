/*
 * Provides a node whose relative transformation can be given as a matrix. The matrix is stored
 * unchanged, and position, rotation and scale are derived from it.
 */
#include "scene/CDummyTransformationSceneNode.h"

namespace zorvik::scene {

CDummyTransformationSceneNode::CDummyTransformationSceneNode(s32 id)
    : IDummyTransformationSceneNode(id, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                                    core::vector3df(1.f, 1.f, 1.f)) {
    setAutomaticCulling(EAC_OFF);
}

// The constructor supplies only the id and defaults, so the matrix and box are copied explicitly.
ISceneNode* CDummyTransformationSceneNode::clone() {
    CDummyTransformationSceneNode* copy = new CDummyTransformationSceneNode(ID);
    copy->cloneMembers(this);
    copy->Matrix = Matrix;
    copy->Box = Box;
    return copy;
}

void CDummyTransformationSceneNode::setRelativeTransformationMatrix(const core::matrix4& matrix) {
    Matrix = matrix;
    setPosition(matrix.getTranslation());
    // The node's own matrix convention, so that the node turns the way the matrix does.
    setRotation(quaternionFromMatrix(matrix));
    // The scale of an axis is the length of its three matrix elements: (0, 3, 4) gives 5.
    setScale(core::vector3df(core::vector3df(matrix[0], matrix[1], matrix[2]).getLength(),
                             core::vector3df(matrix[4], matrix[5], matrix[6]).getLength(),
                             core::vector3df(matrix[8], matrix[9], matrix[10]).getLength()));
}

} // namespace zorvik::scene
