/*
 * Turns a node steadily by adding a scaled Rotation to its quaternion. LastTime marks how far the
 * turn has been applied, so each call adds just the time since the last one.
 */
#include "scene/CSceneNodeAnimatorRotation.h"

#include "IAttributes.h"
#include "scene/ISceneNode.h"

namespace zorvik::scene {

CSceneNodeAnimatorRotation::CSceneNodeAnimatorRotation(u32 startTime, const core::quaternion& rotation)
    : Rotation(rotation), LastTime(startTime) {}

void CSceneNodeAnimatorRotation::animateNode(ISceneNode* node, u32 timeMs) {
    if (!node || timeMs == LastTime) return;
    // Rotation is the change for 10 ms, so a frame of 20 ms adds it twice.
    const f32 f = static_cast<f32>(timeMs - LastTime) / 10.0f;
    const core::quaternion& current = node->getRotation();
    // Added component by component and left unnormalised.
    node->setRotation(core::quaternion(current.X + Rotation.X * f, current.Y + Rotation.Y * f,
                                       current.Z + Rotation.Z * f, current.W + Rotation.W * f));
    LastTime = timeMs;
}

// The copy starts at LastTime and so carries on from here, without repeating the time already
// applied.
ISceneNodeAnimator* CSceneNodeAnimatorRotation::clone() { return new CSceneNodeAnimatorRotation(LastTime, Rotation); }

void CSceneNodeAnimatorRotation::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (out) out->addQuaternion("Rotation", Rotation, false);
}

void CSceneNodeAnimatorRotation::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (in) Rotation = in->getQuaternion("Rotation");
}

} // namespace zorvik::scene
