// Interface of camera scene nodes as the scene manager uses them: the view frustum for culling
// and the event entry. The projection, view and target operations arrive with the camera node.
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

    // Planes, box and matrices of the camera's view volume.
    virtual const SViewFrustum* getViewFrustum() const = 0;
    bool isOrthogonal() const { return IsOrthogonal; }

protected:
    bool IsOrthogonal = false;
};

} // namespace zorvik::scene
