// Interface of camera scene nodes: projection and view matrices, look-at target and up vector,
// near and far distances, aspect ratio and field of view, the view frustum, and the event entry
// that hands input to the camera's animators.
#pragma once

#include "IEventReceiver.h"
#include "scene/ISceneNode.h"
#include "scene/SViewFrustum.h"

namespace zorvik::scene {

class ICameraSceneNode : public ISceneNode, public IEventReceiver {
public:
    // The rotation is given as Euler angles in radians.
    ICameraSceneNode(s32 id, const core::vector3df& position, const core::vector3df& rotation,
                     const core::vector3df& scale)
        : ISceneNode(id, position, eulerToQuaternion(rotation.X, rotation.Y, rotation.Z), scale) {}

    // Copies the matrix (with its identity flag) as the projection.
    virtual void setProjectionMatrix(const core::matrix4& projection, bool orthogonal = false) = 0;
    virtual const core::matrix4& getProjectionMatrix() const = 0;
    virtual const core::matrix4& getViewMatrix() const = 0;
    // Hands the event to the first animator that accepts events and consumes it.
    bool OnEvent(const SEvent& event) override = 0;
    // Stored only: the view follows at the next view rebuild.
    virtual void setTarget(const core::vector3df& target) = 0;
    virtual const core::vector3df& getTarget() const = 0;
    // The node the camera follows, if any.
    virtual ISceneNode* getTargetNode() const = 0;
    virtual ISceneNode* getAuxiliaryNode() const = 0;
    virtual void setUpVector(const core::vector3df& up) = 0;
    virtual const core::vector3df& getUpVector() const = 0;
    virtual f32 getNearValue() const = 0;
    virtual f32 getFarValue() const = 0;
    virtual f32 getAspectRatio() const = 0;
    virtual f32 getFOV() const = 0;
    virtual bool isFarPlaneAtInfinity() const = 0;
    // The setters rebuild the projection.
    virtual void setNearValue(f32 zNear) = 0;
    virtual void setFarValue(f32 zFar) = 0;
    virtual void setAspectRatio(f32 aspect) = 0;
    virtual void setFOV(f32 fovy) = 0;
    virtual void setFarPlaneAtInfinity(bool atInfinity) = 0;
    // Planes, box and matrices of the camera's view volume.
    virtual const SViewFrustum* getViewFrustum() const = 0;
    virtual void setInputReceiverEnabled(bool enabled) = 0;
    virtual bool isInputReceiverEnabled() const = 0;
    virtual bool isOrthogonal() const { return IsOrthogonal; }
    virtual void setOrthoHalfHeight(f32 halfHeight) = 0;
    virtual void recalculateProjectionMatrix() = 0;
    // The view matrix, the combined and inverse matrices and the frustum from the absolute
    // position, the target and the up vector.
    virtual void recalculateViewMatrix() = 0;

protected:
    bool IsOrthogonal = false;
};

} // namespace zorvik::scene
