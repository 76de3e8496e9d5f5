// Moves a node along a straight line from start to end in a given time, once or looping.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "vector3d.h"

namespace zorvik::scene {

class CSceneNodeAnimatorFlyStraight : public ISceneNodeAnimator {
public:
    CSceneNodeAnimatorFlyStraight(const core::vector3df& start, const core::vector3df& end, u32 timeForWay, bool loop,
                                  u32 startTime);

    // "Start", "End", "TimeForWay", "Loop".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Keeps the start time.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_FLY_STRAIGHT; }

    const core::vector3df& getStart() const { return Start; }
    const core::vector3df& getEnd() const { return End; }
    const core::vector3df& getWayDirection() const { return Vector; }
    f32 getTimeFactor() const { return TimeFactor; }
    u32 getTimeForWay() const { return TimeForWay; }
    bool getLoop() const { return Loop; }
    u32 getStartTime() const { return StartTime; }

private:
    // Unit direction and distance per ms from start, end and time.
    void recalculate();

    core::vector3df Start;
    core::vector3df End;
    core::vector3df Vector;
    f32 TimeFactor = 0.f;
    u32 StartTime;
    u32 TimeForWay;
    bool Loop;
};

} // namespace zorvik::scene
