/*
 * Moves a node along a straight line from Start to End in TimeForWay milliseconds, once or in a
 * loop. recalculate turns the two ends into a unit direction and a speed, which animateNode
 * multiplies by the elapsed time, so it must follow every change of Start, End or TimeForWay.
 */
#include "scene/CSceneNodeAnimatorFlyStraight.h"

#include "IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace zorvik::scene {

CSceneNodeAnimatorFlyStraight::CSceneNodeAnimatorFlyStraight(const core::vector3df& start, const core::vector3df& end,
                                                             u32 timeForWay, bool loop, u32 startTime)
    : Start(start), End(end), StartTime(startTime), TimeForWay(timeForWay), Loop(loop) {
    recalculate();
}

void CSceneNodeAnimatorFlyStraight::recalculate() {
    Vector = End - Start;
    const f32 length = Vector.getLength();
    // When both ends coincide the vector stays zero, which avoids a division by zero.
    if (length != 0.f) Vector /= length;
    // A way of no duration has no speed; the node is simply at the end.
    TimeFactor = TimeForWay != 0 ? length / static_cast<f32>(TimeForWay) : 0.f;
}

void CSceneNodeAnimatorFlyStraight::animateNode(ISceneNode* node, u32 timeMs) {
    if (!node) return;
    const u32 elapsed = timeMs - StartTime;
    core::vector3df position = End;
    // The test for zero also keeps fmod from a zero divisor. For a way of 100 units in 2000 ms,
    // TimeFactor is 0.05; a loop at 2500 ms has r = 500 and stands 25 units along. Without a loop,
    // 2000 ms already gives End.
    if ((Loop || elapsed < TimeForWay) && TimeForWay != 0) {
        const f32 r = static_cast<f32>(std::fmod(static_cast<f64>(static_cast<f32>(elapsed)),
                                                 static_cast<f64>(static_cast<f32>(TimeForWay))));
        const f32 along = r * TimeFactor;
        position = Start + Vector * along;
    }
    node->setPosition(position);
}

ISceneNodeAnimator* CSceneNodeAnimatorFlyStraight::clone() {
    return new CSceneNodeAnimatorFlyStraight(Start, End, TimeForWay, Loop, StartTime);
}

void CSceneNodeAnimatorFlyStraight::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addVector3d("Start", Start, false);
    out->addVector3d("End", End, false);
    out->addInt("TimeForWay", static_cast<s32>(TimeForWay), false);
    out->addBool("Loop", Loop, false);
}

void CSceneNodeAnimatorFlyStraight::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    Start = in->getVector3d("Start");
    End = in->getVector3d("End");
    TimeForWay = static_cast<u32>(in->getInt("TimeForWay"));
    Loop = in->getBool("Loop");
    recalculate();
}

} // namespace zorvik::scene
