/*
 * Moves a node round a circle about Center, in the plane at right angles to Direction. init
 * derives the two plane axes VecU and VecV from Direction, so it has to run again whenever
 * Direction changes; animateNode mixes them by the cosine and sine of the elapsed angle.
 */
#include "scene/CSceneNodeAnimatorFlyCircle.h"

#include "IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace zorvik::scene {

CSceneNodeAnimatorFlyCircle::CSceneNodeAnimatorFlyCircle(u32 startTime, const core::vector3df& center, f32 radius,
                                                         f32 speed, const core::vector3df& direction)
    : Center(center), Direction(direction), Radius(radius), Speed(speed), StartTime(startTime) {
    init();
}

void CSceneNodeAnimatorFlyCircle::init() {
    Direction.normalize();
    // The helper axis must not be parallel to Direction, or the cross product would be zero. A
    // Direction of (0, 1, 0) gives VecV (0, 0, -1) and VecU (-1, 0, 0).
    if (Direction.Y != 0.f)
        VecV = Direction.crossProduct(core::vector3df(50.f, 0.f, 0.f));
    else
        VecV = Direction.crossProduct(core::vector3df(0.f, 50.f, 0.f));
    VecV.normalize();
    VecU = Direction.crossProduct(VecV);
    VecU.normalize();
}

void CSceneNodeAnimatorFlyCircle::animateNode(ISceneNode* node, u32 timeMs) {
    if (!node) return;
    // Speed is in radians per millisecond: 0.001 makes a full turn in about 6283 ms.
    const f32 angle = static_cast<f32>(timeMs - StartTime) * Speed;
    const core::vector3df offset = VecU * std::cos(angle) + VecV * std::sin(angle);
    node->setPosition(Center + offset * Radius);
}

ISceneNodeAnimator* CSceneNodeAnimatorFlyCircle::clone() {
    return new CSceneNodeAnimatorFlyCircle(StartTime, Center, Radius, Speed, Direction);
}

void CSceneNodeAnimatorFlyCircle::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addVector3d("Center", Center, false);
    out->addFloat("Radius", Radius, false);
    out->addFloat("Speed", Speed, false);
    out->addVector3d("Direction", Direction, false);
}

void CSceneNodeAnimatorFlyCircle::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    Center = in->getVector3d("Center");
    Radius = in->getFloat("Radius");
    Speed = in->getFloat("Speed");
    Direction = in->getVector3d("Direction");
    StartTime = 0;

    // A zero Direction spans no plane, so the Y axis stands in for it.
    if (Direction.equals(core::vector3df(0.f, 0.f, 0.f)))
        Direction = core::vector3df(0.f, 1.f, 0.f);
    else
        Direction.normalize();
    init();
}

} // namespace zorvik::scene
