// Slides its node, seen as an ellipsoid, through a world of triangles under gravity; a camera's
// target follows the correction.
#pragma once

#include "scene/ISceneNodeAnimatorCollisionResponse.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class CSceneManager;
struct SSceneManagerLink;

class CSceneNodeAnimatorCollisionResponse : public ISceneNodeAnimatorCollisionResponse {
public:
    // The world is grabbed; the manager and node are not. gravity is stored times 0.001.
    CSceneNodeAnimatorCollisionResponse(CSceneManager* manager, ITriangleSelector* world, ISceneNode* node,
                                        const core::vector3df& ellipsoidRadius = core::vector3df(30.f, 60.f, 30.f),
                                        const core::vector3df& gravity = core::vector3df(0.f, -100.f, 0.f),
                                        const core::vector3df& ellipsoidTranslation = core::vector3df(0.f, 0.f, 0.f),
                                        f32 slidingSpeed = 0.0005f);
    ~CSceneNodeAnimatorCollisionResponse() override;

    // "Radius", "Gravity" (as stored), "Translation", "AnimateCameraTarget".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_COLLISION_RESPONSE; }

    bool isFalling() const override { return Falling; }
    void setEllipsoidRadius(const core::vector3df& radius) override { Radius = radius; }
    core::vector3df getEllipsoidRadius() const override { return Radius; }
    void setGravity(const core::vector3df& gravity) override { Gravity = gravity; }
    core::vector3df getGravity() const override { return Gravity; }
    void setEllipsoidTranslation(const core::vector3df& translation) override { Translation = translation; }
    core::vector3df getEllipsoidTranslation() const override { return Translation; }
    void setWorld(ITriangleSelector* world) override;
    ITriangleSelector* getWorld() const override { return World; }
    void setSlidingSpeed(f32 speed) override { SlidingSpeed = speed; }
    f32 getSlidingSpeed() const override { return SlidingSpeed; }

    void setAnimateCameraTarget(bool on) { AnimateCameraTarget = on; }
    bool getAnimateCameraTarget() const { return AnimateCameraTarget; }
    // Null once the manager is gone.
    CSceneManager* getSceneManager() const;
    u32 getFallStartTime() const { return FallStartTime; }
    u32 getLastTime() const { return LastTime; }

private:
    // Both times to the timer's now.
    void restartTiming();

    core::vector3df LastPosition;
    core::vector3df Radius;
    core::vector3df Gravity;
    core::vector3df Translation;
    ITriangleSelector* World;
    // Compared only; never followed.
    ISceneNode* Object;
    boost::intrusive_ptr<SSceneManagerLink> ManagerLink;
    u32 LastTime;
    u32 FallStartTime;
    f32 SlidingSpeed;
    bool Falling = false;
    bool IsCamera = false;
    bool AnimateCameraTarget = true;
};

} // namespace zorvik::scene
