// Moves a node along a closed Hermite spline through a list of points.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "vector3d.h"
#include "zorvikString.h"

namespace zorvik::scene {

class CSceneNodeAnimatorFollowSpline : public ISceneNodeAnimator {
public:
    // speed in points per second; tightness scales the tangents.
    CSceneNodeAnimatorFollowSpline(u32 startTime, const core::array<core::vector3df>& points, f32 speed = 1.0f,
                                   f32 tightness = 0.5f);

    // "Speed", "Tightness" and one "Point<n>" per point, n being the character of code n.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_FOLLOW_SPLINE; }

    const core::array<core::vector3df>& getPoints() const { return Points; }
    f32 getSpeed() const { return Speed; }
    f32 getTightness() const { return Tightness; }
    u32 getStartTime() const { return StartTime; }

    // Position on the path at the time.
    core::vector3df getPositionAt(u32 timeMs) const;

private:
    core::array<core::vector3df> Points;
    f32 Speed;
    f32 Tightness;
    u32 StartTime;
};

} // namespace zorvik::scene
