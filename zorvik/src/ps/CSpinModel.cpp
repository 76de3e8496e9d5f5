#include "ps/CSpinModel.h"

#include "ps/ParticleChannel.h"

#include <algorithm>
#include <cmath>

namespace zorvik::ps {

namespace {
constexpr f32 kTwoPi = 2.f * core::PI;

// A base size of 0 scales by 0, so no NaN reaches the pivot.
f32 ratio(f32 size, f32 base) { return base != 0.f ? size / base : 0.f; }
} // namespace

CSpinModel::CSpinModel() {
    Properties.add("SpinTime", &SpinTime, EPT_F32);
    Properties.add("SpinVariation", &SpinVariation, EPT_F32);
    Properties.add("SpinPhase", &SpinPhase, EPT_F32);
    Properties.add("SpinPhaseVariation", &SpinPhaseVariation, EPT_F32);
    Properties.add("SpinAxis", &SpinAxis, EPT_VECTOR3);
    Properties.add("SpinAxisVariation", &SpinAxisVariation, EPT_VECTOR3);
    Properties.add("SpinAxisInLocalSpace", &SpinAxisInLocalSpace, EPT_FLAG);
    Properties.add("StartAngleType", &StartAngleType, EPT_S32);
    Properties.add("SpinKeepAlignedToMotion", &SpinKeepAlignedToMotion, EPT_FLAG);
    Properties.add("ViewRotMatrix", &ViewRotMatrix, EPT_MATRIX);
    Properties.add("SpinPivotPoint", &SpinPivotPoint, EPT_VECTOR3);
    Properties.add("SpinScale", &SpinScale, EPT_SCALE);
    Properties.add("SpinScaleOverLife", &SpinScaleOverLife, EPT_FLAG);
    Properties.add("AlignUpToVelocity", &AlignUpToVelocity, EPT_FLAG);
    Properties.add("KeepAlignUpToVelocity", &KeepAlignUpToVelocity, EPT_FLAG);
    Properties.add("UpVector", &UpVector, EPT_VECTOR3);
}

f32 CSpinModel::getMotionAngle(const core::vector3df& v) const {
    const core::matrix4& m = ViewRotMatrix;
    f32 x = v.X * m[0] + v.Y * m[4] + v.Z * m[8];
    f32 y = v.X * m[1] + v.Y * m[5] + v.Z * m[9];
    const f32 lengthSq = x * x + y * y;
    if (lengthSq != 0.f) {
        const f32 length = std::sqrt(lengthSq);
        x /= length;
        y /= length;
    }
    // Rounding can leave y a little beyond 1.
    const f32 angle = std::acos(std::clamp(y, -1.f, 1.f));
    return x < 0.f ? -angle : angle;
}

core::vector3df CSpinModel::scaledPivot(const SParticle& p) const {
    return {SpinPivotPoint.X * ratio(p.Size.X, p.BaseSize.X), SpinPivotPoint.Y * ratio(p.Size.Y, p.BaseSize.Y),
            SpinPivotPoint.Z * ratio(p.Size.Z, p.BaseSize.Z)};
}

void CSpinModel::initSpin(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    const core::matrix4* node = SpinAxisInLocalSpace != 0 ? getNodeTransform() : nullptr;
    for (SParticle* p = first; p != last; ++p) {
        f32 s = 0.f;
        if (SpinVariation != 0.f) s = ps::drawRandom(state) * 2.f * SpinVariation - SpinVariation;
        p->BaseSpin = SpinTime + s;
        p->Pivot = scaledPivot(*p);
        f32 phase = 0.f;
        if (SpinPhaseVariation != 0.f)
            phase = ps::drawRandom(state) * 2.f * SpinPhaseVariation - SpinPhaseVariation;
        const f32 phi = (SpinPhase + phase) / 180.f * core::PI;
        switch (StartAngleType) {
        case 0: p->Angle = ps::drawRandom(state) * kTwoPi; break;
        case 1: p->Angle = phi; break;
        case 2:
            p->Angle = phi + getMotionAngle(p->Velocity);
            p->AngleOffset = phi;
            break;
        default: p->Angle = 0.f; break;
        }
        if (StartAngleType != 2 && SpinKeepAlignedToMotion >= 1) p->AngleOffset = p->Angle - getMotionAngle(p->Velocity);
        const f32 rx = ps::drawRandom(state);
        const f32 ry = ps::drawRandom(state);
        const f32 rz = ps::drawRandom(state);
        core::vector3df axis(SpinAxis.X + (2.f * rx - 1.f) * SpinAxisVariation.X,
                             SpinAxis.Y + (2.f * ry - 1.f) * SpinAxisVariation.Y,
                             SpinAxis.Z + (2.f * rz - 1.f) * SpinAxisVariation.Z);
        axis.normalize();
        // Without a node there is no local space to turn from.
        if (node) node->rotateVect(axis);
        p->SpinAxis = axis;
    }
}

void CSpinModel::updateSpin(SParticle* first, SParticle* last) {
    const bool aligned = SpinKeepAlignedToMotion >= 1;
    const bool track = SpinScaleOverLife != 0;
    const f32 dt = DeltaTime;
    for (SParticle* p = first; p != last; ++p) {
        p->Pivot = scaledPivot(*p);
        if (aligned) {
            p->Angle = p->AngleOffset + getMotionAngle(p->Velocity);
            continue;
        }
        const f32 f = track ? sampleScaleOverLife(SpinScale.Track, p->Age, p->Life) : SpinScale.Constant;
        p->Spin = p->BaseSpin * f;
        if (p->Spin != 0.f) p->Angle += p->Spin / 180.f * core::PI * dt;
    }
}

} // namespace zorvik::ps
