// Moves a node around a circle in the plane across an axis, at a fixed angular speed.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "vector3d.h"

namespace zorvik::scene {

class CSceneNodeAnimatorFlyCircle : public ISceneNodeAnimator {
public:
    // speed in radians per ms; direction is the circle's axis.
    CSceneNodeAnimatorFlyCircle(u32 startTime, const core::vector3df& center, f32 radius, f32 speed,
                                const core::vector3df& direction);

    // "Center", "Radius", "Speed", "Direction".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Restarts at time 0; a zero direction becomes (0, 1, 0).
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_FLY_CIRCLE; }

    const core::vector3df& getCenter() const { return Center; }
    const core::vector3df& getDirection() const { return Direction; }
    const core::vector3df& getVecU() const { return VecU; }
    const core::vector3df& getVecV() const { return VecV; }
    f32 getRadius() const { return Radius; }
    f32 getSpeed() const { return Speed; }
    u32 getStartTime() const { return StartTime; }

private:
    // Unit axis, then the sine and cosine axes across it.
    void init();

    core::vector3df Center;
    core::vector3df Direction;
    // Cosine axis.
    core::vector3df VecU;
    // Sine axis.
    core::vector3df VecV;
    f32 Radius;
    f32 Speed;
    u32 StartTime;
};

} // namespace zorvik::scene
