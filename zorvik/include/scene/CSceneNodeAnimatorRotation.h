// Adds a rotation step, scaled by the elapsed time, to the node's rotation every frame.
#pragma once

#include "quaternion.h"
#include "scene/ISceneNodeAnimator.h"

namespace zorvik::scene {

class CSceneNodeAnimatorRotation : public ISceneNodeAnimator {
public:
    // The step is added once per 10 ms, component by component.
    CSceneNodeAnimatorRotation(u32 startTime, const core::quaternion& rotation);

    // "Rotation".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_ROTATION; }

    const core::quaternion& getRotation() const { return Rotation; }
    u32 getLastTime() const { return LastTime; }

private:
    core::quaternion Rotation;
    u32 LastTime;
};

} // namespace zorvik::scene
