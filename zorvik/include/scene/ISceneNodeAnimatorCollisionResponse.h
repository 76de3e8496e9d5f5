// Animator that keeps a node, seen as an ellipsoid, out of the triangles of a world selector.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "vector3d.h"

namespace zorvik::scene {

class ITriangleSelector;

class ISceneNodeAnimatorCollisionResponse : public ISceneNodeAnimator {
public:
    // The last collision query reported the ellipsoid in the air.
    virtual bool isFalling() const = 0;
    virtual void setEllipsoidRadius(const core::vector3df& radius) = 0;
    virtual core::vector3df getEllipsoidRadius() const = 0;
    // Stored as given (the constructor scales its argument by 0.001).
    virtual void setGravity(const core::vector3df& gravity) = 0;
    virtual core::vector3df getGravity() const = 0;
    // The ellipsoid centre is the node position minus the translation.
    virtual void setEllipsoidTranslation(const core::vector3df& translation) = 0;
    virtual core::vector3df getEllipsoidTranslation() const = 0;
    // Ends any fall and restarts the timing; null allowed.
    virtual void setWorld(ITriangleSelector* world) = 0;
    virtual ITriangleSelector* getWorld() const = 0;
    virtual void setSlidingSpeed(f32 speed) = 0;
    virtual f32 getSlidingSpeed() const = 0;
};

} // namespace zorvik::scene
