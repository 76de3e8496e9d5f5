/*
 * Sets up a camera from a scene-file record and, whenever the node registers, derives its target
 * and up vector from its world transform before the base class continues. The view direction is
 * the node's local negative Z axis.
 */
#include "collada/CCameraSceneNode.h"

namespace zorvik::collada {

CCameraSceneNode::CCameraSceneNode(const SSceneCamera& camera)
    : scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, -1.f)), Camera(camera) {
    ZNear = camera.ZNear;
    ZFar = camera.ZFar;
    Fovy = camera.YFov;
    // Without a positive aspect in the record, the base class's value stays.
    if (camera.Aspect > 0.f) Aspect = camera.Aspect;
    IsOrthogonal = camera.Orthographic;
    OrthoHalfHeight = camera.YMag;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::onSceneManagerChanged() {
    scene::CCameraSceneNode::onSceneManagerChanged();
    // A fixed aspect wins over the render target's.
    if (Camera.Aspect > 0.f) setAspectRatio(Camera.Aspect);
}

void CCameraSceneNode::updateTargetFromTransformation() {
    const core::matrix4& m = getAbsoluteTransformation();
    core::vector3df forward(0.f, 0.f, -1.f), up(0.f, 1.f, 0.f);
    m.rotateVect(forward);
    m.rotateVect(up);
    // A scaled parent scales the axes too.
    forward.normalize();
    up.normalize();
    // The target lies one unit ahead of the camera.
    Target = getAbsolutePosition() + forward;
    UpVector = up;
}

bool CCameraSceneNode::onRegisterSceneNode() {
    updateTargetFromTransformation();
    return scene::CCameraSceneNode::onRegisterSceneNode();
}

} // namespace zorvik::collada
