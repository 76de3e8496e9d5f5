#include "ps/ColladaParticleModels.h"

#include "ParticleBirth.h"
#include "collada/AnimationChannel.h"

#include <algorithm>
#include <cmath>

namespace zorvik::ps {
template class TEmitterShapeModel<collada::particle_system::IParticleSystemCore>;
}

namespace zorvik::collada::particle_system {

namespace {

constexpr f64 kDegreesToRadians = 3.14159265358979323846 / 180.0;
// One turn, radians.
constexpr f32 kTurn = 6.2831855f;

// Milliseconds of a time in ms as a float, truncated (0 for anything not above 0).
u32 truncateMs(f32 v) {
    if (!(v > 0.f)) return 0;
    if (v >= 4294967040.f) return 0xFFFFFFFFu;
    return static_cast<u32>(v);
}

} // namespace

core::vector3df deviate(const core::vector3df& d, f32 variation, s32& state) {
    const f32 w = variation * 180.f;
    f32 c[3], s[3];
    for (u32 i = 0; i < 3; ++i) {
        const f64 angle = static_cast<f64>(ps::drawRandom(state) * w - w / 2.f) * kDegreesToRadians;
        c[i] = static_cast<f32>(std::cos(angle));
        s[i] = static_cast<f32>(std::sin(angle));
    }
    core::vector3df v = d;
    // About Z, then X, then Y.
    v.set(v.X * c[0] - v.Y * s[0], v.X * s[0] + v.Y * c[0], v.Z);
    v.set(v.X, v.Y * c[1] - v.Z * s[1], v.Y * s[1] + v.Z * c[1]);
    v.set(v.X * c[2] - v.Z * s[2], v.Y, v.X * s[2] + v.Z * c[2]);
    return v;
}

CBirthModel::CBirthModel() {
    Properties.add("BirthRate", &BirthRate, ps::EPT_F32);
    Properties.add("MaxParticles", &MaxParticles, ps::EPT_S32);
}

void CBirthModel::resetBirth() {
    BirthCarry = 0.f;
    Particles.clear();
    Particles.reserve(static_cast<size_t>(std::clamp(MaxParticles, 0, kMaxReserved)));
}

SParticle* CBirthModel::emit() {
    const f32 c = DeltaTime * BirthRate + BirthCarry;
    if (!std::isfinite(c)) {
        BirthCarry = 0.f;
        return end();
    }
    const f32 n = std::trunc(c);
    BirthCarry = c - n;
    if (n <= 0.f) return end();

    return ps::appendBirths(Particles, static_cast<s64>(std::min(n, static_cast<f32>(kMaxUncapped))), MaxParticles,
                            kMaxUncapped, kDefaultParticle);
}

CSizeModel::CSizeModel() {
    Properties.add("TargetSize", &TargetSize, ps::EPT_F32);
    Properties.add("SizeVariation", &SizeVariation, ps::EPT_F32);
    Properties.add("SizeGrowthTime", &SizeGrowthTime, ps::EPT_F32);
    Properties.add("SizeFadeTime", &SizeFadeTime, ps::EPT_F32);
}

void CSizeModel::initSize(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    const f32 spread = TargetSize * SizeVariation;
    for (SParticle* p = first; p != last; ++p) {
        const f32 s = TargetSize + drawCentred(state, spread);
        p->TargetSize = s;
        p->Size = SizeGrowthTime > 0.f ? 0.f : s;
    }
}

void CSizeModel::updateSize(SParticle* first, SParticle* last) {
    for (SParticle* p = first; p != last; ++p) {
        p->Size = p->TargetSize;
        if (SizeGrowthTime > 0.f && p->Age < SizeGrowthTime) p->Size = p->TargetSize * p->Age / SizeGrowthTime;
        const f32 left = p->LifeTime - p->Age;
        if (SizeFadeTime > 0.f && left < SizeFadeTime) p->Size = p->TargetSize * left / SizeFadeTime;
    }
}

CColorModel::CColorModel() {
    Properties.add("TextureTransformTrack", &TextureTransformTrack, ps::EPT_CHANNEL);
    Properties.add("DiffuseColorTrack", &DiffuseColorTrack, ps::EPT_CHANNEL);
    Properties.add("AnimKeyMappingType", &AnimKeyMappingType, ps::EPT_S32);
    Properties.add("AnimOffset", &AnimOffset, ps::EPT_F32);
    Properties.add("AnimOffsetVariation", &AnimOffsetVariation, ps::EPT_F32);
    Properties.add("AnimLength", &AnimLength, ps::EPT_F32);
    Properties.add("AnimLengthVariation", &AnimLengthVariation, ps::EPT_F32);
    Properties.add("AnimScaleMultiplier", &AnimScaleMultiplier, ps::EPT_F32);
    Properties.add("AnimScaleMultiplierVariation", &AnimScaleMultiplierVariation, ps::EPT_F32);
}

void CColorModel::initColor(SParticle* first, SParticle* last) {
    if (!TextureTransformTrack && !DiffuseColorTrack) return;
    s32& state = *getRandomState();
    const f32 offsetSpread = AnimOffset * AnimOffsetVariation;
    const f32 lengthSpread = AnimLength * AnimLengthVariation;
    for (SParticle* p = first; p != last; ++p) {
        p->AnimOffset = AnimOffset + (offsetSpread != 0.f ? drawCentred(state, offsetSpread) : 0.f);
        p->AnimLength = AnimLength + (lengthSpread != 0.f ? drawCentred(state, lengthSpread) : 0.f);
    }
}

f32 CColorModel::getAnimationTime(const SParticle& p) const {
    if (AnimKeyMappingType == 1) return p.Age * p.AnimLength / p.LifeTime * AnimScaleMultiplier + p.AnimOffset;
    return p.AnimOffset + p.Age;
}

void CColorModel::updateColor(SParticle* first, SParticle* last) {
    if (!DiffuseColorTrack) return;
    const collada::SAnimationChannel& track = *DiffuseColorTrack;
    for (SParticle* p = first; p != last; ++p) {
        const f32 ms = getAnimationTime(*p) * 1000.f;
        u32 hint = truncateMs(ms / 33.333332f);
        p->Color = collada::sampleChannelColor(track, truncateMs(ms), hint, true).toRGBA();
    }
}

CMotionModel::CMotionModel() {
    Properties.add("Direction", &Direction, ps::EPT_VECTOR3);
    Properties.add("DirectionVariation", &DirectionVariation, ps::EPT_F32);
    Properties.add("Speed", &Speed, ps::EPT_F32);
    Properties.add("SpeedVariation", &SpeedVariation, ps::EPT_F32);
}

void CMotionModel::initMotion(SParticle* first, SParticle* last) {
    const core::matrix4* node = getNodeTransform();
    s32& state = *getRandomState();
    const f32 spread = Speed * SpeedVariation;
    const bool directed = Direction != core::vector3df();
    for (SParticle* p = first; p != last; ++p) {
        const f32 c = spread != 0.f ? drawCentred(state, spread) : 0.f;
        core::vector3df d;
        if (directed) {
            d = DirectionVariation > 0.f ? deviate(Direction, DirectionVariation, state) : Direction;
            if (node) node->rotateVect(d);
        } else {
            const f32 u1 = ps::drawRandom(state);
            const f32 u2 = ps::drawRandom(state);
            const f32 u3 = ps::drawRandom(state);
            d.set(u1 - 0.5f, u2 - 0.5f, u3 - 0.5f);
        }
        p->Velocity = d.normalize() * (Speed + c);
    }
}

void CMotionModel::updateMotion(SParticle* first, SParticle* last) {
    const f32 dt = DeltaTime;
    for (SParticle* p = first; p != last; ++p) p->Position += p->Velocity * dt;
}

CSpinModel::CSpinModel() {
    Properties.add("SpinTime", &SpinTime, ps::EPT_F32);
    Properties.add("SpinVariation", &SpinVariation, ps::EPT_F32);
    Properties.add("SpinPhase", &SpinPhase, ps::EPT_F32);
    Properties.add("SpinPhaseVariation", &SpinPhaseVariation, ps::EPT_F32);
    Properties.add("SpinAxis", &SpinAxis, ps::EPT_VECTOR3);
    Properties.add("SpinAxisVariation", &SpinAxisVariation, ps::EPT_F32);
    Properties.add("SpinAxisType", &SpinAxisType, ps::EPT_S32);
}

void CSpinModel::initSpin(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    const f32 periodSpread = SpinTime * SpinVariation;
    const f32 phaseSpread = SpinPhase * SpinPhaseVariation;
    for (SParticle* p = first; p != last; ++p) {
        p->SpinPeriod = SpinTime + (periodSpread != 0.f ? drawCentred(state, periodSpread) : 0.f);
        p->SpinAngle = SpinPhase + (phaseSpread != 0.f ? drawCentred(state, phaseSpread) : 0.f);
        core::vector3df axis;
        if (SpinAxisType == 0) {
            const f32 u1 = ps::drawRandom(state);
            const f32 u2 = ps::drawRandom(state);
            const f32 u3 = ps::drawRandom(state);
            axis.set(u1 - 0.5f, u2 - 0.5f, u3 - 0.5f);
        } else {
            axis = SpinAxisType == 2 ? p->Velocity : SpinAxis;
            if (SpinAxisVariation > 0.f) axis = deviate(axis, SpinAxisVariation, state);
        }
        p->SpinAxis = axis.normalize();
    }
}

void CSpinModel::updateSpin(SParticle* first, SParticle* last) {
    const f32 dt = DeltaTime;
    for (SParticle* p = first; p != last; ++p)
        if (p->SpinPeriod != 0.f) p->SpinAngle += kTurn / p->SpinPeriod * dt;
}

CLifeModel::CLifeModel() {
    Properties.add("Life", &Life, ps::EPT_F32);
    Properties.add("LifeVariation", &LifeVariation, ps::EPT_F32);
}

void CLifeModel::initLife(SParticle* first, SParticle* last) {
    s32& state = *getRandomState();
    for (SParticle* p = first; p != last; ++p) {
        const f32 spread = drawCentred(state, LifeVariation);
        p->Age = 0.f;
        p->LifeTime = Life + spread;
    }
}

void CLifeModel::updateLife(SParticle* first, SParticle* last) {
    const f32 dt = DeltaTime;
    for (SParticle* p = first; p != last; ++p) p->Age += dt;
}

} // namespace zorvik::collada::particle_system
