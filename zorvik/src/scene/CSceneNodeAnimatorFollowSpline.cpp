/*
 * Moves a node along a closed cubic spline through Points. Time and Speed give a running point
 * counter: its whole part picks the segment and its fraction the place within it. getPositionAt
 * does the calculation and animateNode applies it to the node. In attributes the points are stored
 * under names numbered from 1.
 */
#include "scene/CSceneNodeAnimatorFollowSpline.h"

#include "AnimatorNumberedName.h"
#include "IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace zorvik::scene {

CSceneNodeAnimatorFollowSpline::CSceneNodeAnimatorFollowSpline(u32 startTime,
                                                               const core::array<core::vector3df>& points, f32 speed,
                                                               f32 tightness)
    : Points(points), Speed(speed), Tightness(tightness), StartTime(startTime) {}

core::vector3df CSceneNodeAnimatorFollowSpline::getPositionAt(u32 timeMs) const {
    const u32 count = static_cast<u32>(Points.size());
    if (count == 0) return core::vector3df(0.f, 0.f, 0.f);
    // The wrap in the point lookup below needs at least two points, so a single one is answered
    // here.
    if (count == 1) return Points[0];

    // Speed is in points per second. With 4 points and a Speed of 1, 5500 ms gives s = 5.5, so idx
    // is 1 and u is 0.5.
    const f32 s = static_cast<f32>(timeMs - StartTime) * Speed * 0.001f;
    const f32 whole = std::floor(s);
    const f32 u = s - whole;
    u32 idx = 0;
    // Converting a float outside the range of s32 is undefined, so the cast is limited to values
    // that fit.
    if (whole >= -2147483648.f && whole < 2147483648.f) {
        idx = static_cast<u32>(static_cast<s32>(whole)) % count;
    } else if (std::isfinite(whole)) {
        // Beyond the range of a point counter: keep going round the loop.
        f64 r = std::fmod(static_cast<f64>(whole), static_cast<f64>(count));
        if (r < 0.0) r += count;
        idx = static_cast<u32>(r) % count;
    }

    const s32 n = static_cast<s32>(count);
    const auto point = [&](s32 k) -> const core::vector3df& {
        // k runs from -1 to n + 1, so with n of at least 2 one correction by n is enough.
        if (k < 0) k += n;
        else if (k >= n) k -= n;
        return Points[static_cast<u32>(k)];
    };
    const s32 i = static_cast<s32>(idx);
    const core::vector3df& p0 = point(i - 1);
    const core::vector3df& p1 = point(i);
    const core::vector3df& p2 = point(i + 1);
    const core::vector3df& p3 = point(i + 2);

    const f32 u2 = u * u;
    const f32 u3 = u2 * u;
    // Hermite weights: u = 0 yields p1 and u = 1 yields p2, so neighbouring segments meet at the
    // points. The tangents come from the neighbours on both sides, and a Tightness of 0.5 makes
    // this a Catmull-Rom spline.
    const f32 h1 = 2.f * u3 - 3.f * u2 + 1.f;
    const f32 h2 = -2.f * u3 + 3.f * u2;
    const f32 h3 = u3 - 2.f * u2 + u;
    const f32 h4 = u3 - u2;
    const core::vector3df t1 = (p2 - p0) * Tightness;
    const core::vector3df t2 = (p3 - p1) * Tightness;
    return p1 * h1 + p2 * h2 + t1 * h3 + t2 * h4;
}

void CSceneNodeAnimatorFollowSpline::animateNode(ISceneNode* node, u32 timeMs) {
    // An empty list leaves the node where it is instead of sending it to the origin.
    if (!node || Points.empty()) return;
    node->setPosition(getPositionAt(timeMs));
}

ISceneNodeAnimator* CSceneNodeAnimatorFollowSpline::clone() {
    return new CSceneNodeAnimatorFollowSpline(StartTime, Points, Speed, Tightness);
}

void CSceneNodeAnimatorFollowSpline::serializeAttributes(io::IAttributes* out,
                                                         const io::SAttributeOptions* options) const {
    if (!out) return;
    out->addFloat("Speed", Speed, false);
    out->addFloat("Tightness", Tightness, false);

    u32 written = 0;
    for (; written < Points.size() && written < MaxNumberedAttributeNames; ++written)
        out->addVector3d(SNumberedAttributeName("Point", written + 1).Text, Points[written], false);
    // The editor gets one empty entry to fill in as a new point.
    if (isEditorOutput(options) && written < MaxNumberedAttributeNames)
        out->addVector3d(SNumberedAttributeName("Point", written + 1).Text, core::vector3df(0.f, 0.f, 0.f), false);
}

void CSceneNodeAnimatorFollowSpline::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    Speed = in->getFloat("Speed");
    Tightness = in->getFloat("Tightness");

    Points.clear();
    for (u32 number = 1; number <= MaxNumberedAttributeNames; ++number) {
        const SNumberedAttributeName name("Point", number);
        // The first missing number ends the list, so the names must be numbered without gaps.
        if (!in->hasAttribute(name.Text)) break;
        Points.push_back(in->getVector3d(name.Text));
    }

    // The editor's empty entry for a new point comes back as trailing origins.
    if (isEditorOutput(options)) {
        // At most two trailing origins are removed, and two points are kept in any case.
        for (int pass = 0; pass < 2; ++pass)
            if (Points.size() >= 3 && Points.back() == core::vector3df(0.f, 0.f, 0.f)) Points.pop_back();
    }
}

} // namespace zorvik::scene
