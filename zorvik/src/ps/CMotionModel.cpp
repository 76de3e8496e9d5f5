/*
 * Sets the starting velocity of new particles and moves live ones on each update. The initial step
 * picks a speed and a direction, and the update step integrates the position with a speed scale
 * and adds random displacement. Both steps draw from the shared random state, so the number and
 * order of draws determine the whole sequence.
 */
#include "ps/CMotionModel.h"

#include "ps/ParticleChannel.h"

namespace zorvik::ps {

namespace {
// Subtracted from uniform draws to centre them.
constexpr f32 kRandomCentre = 0.5f;
} // namespace

CMotionModel::CMotionModel() {
    Properties.add("Direction", &Direction, EPT_VECTOR3);
    Properties.add("DirectionVariation", &DirectionVariation, EPT_VECTOR3);
    Properties.add("Speed", &Speed, EPT_F32);
    Properties.add("SpeedVariation", &SpeedVariation, EPT_F32);
    Properties.add("SpeedScale", &SpeedScale, EPT_SCALE);
    Properties.add("SpeedScaleOverLife", &SpeedScaleOverLife, EPT_FLAG);
    Properties.add("MotionRandom", &MotionRandom, EPT_F32);
    Properties.add("MotionRandomVariation", &MotionRandomVariation, EPT_F32);
    Properties.add("MotionRandomScale", &MotionRandomScale, EPT_SCALE);
    Properties.add("MotionRandomScaleOverLife", &MotionRandomScaleOverLife, EPT_FLAG);
}

void CMotionModel::initMotion(SParticle* first, SParticle* last) {
    const core::matrix4* node = getNodeTransform();
    s32& state = *getRandomState();
    // Drawn once for each call, so the directed particles of one batch share the same offset.
    const f32 jitter = ps::drawRandom(state) * 2.f * MotionRandomVariation - MotionRandomVariation;
    const core::vector3df zero;
    const bool directed = Direction != zero || DirectionVariation != zero;
    for (SParticle* p = first; p != last; ++p) {
        f32 v = 0.f;
        // With SpeedVariation 2 a draw of 0.25 gives 0.25 * 4 - 2 = -1, which takes a Speed of 10
        // down to 9. A zero variation uses no draw.
        if (SpeedVariation != 0.f) v = ps::drawRandom(state) * 2.f * SpeedVariation - SpeedVariation;
        const f32 rx = ps::drawRandom(state);
        const f32 ry = ps::drawRandom(state);
        const f32 rz = ps::drawRandom(state);
        if (directed) {
            p->Direction.set(Direction.X + (2.f * rx - 1.f) * DirectionVariation.X,
                             Direction.Y + (2.f * ry - 1.f) * DirectionVariation.Y,
                             Direction.Z + (2.f * rz - 1.f) * DirectionVariation.Z);
            if (node) node->rotateVect(p->Direction);
            p->Direction.normalize();
            p->Velocity = p->Direction * (Speed + v);
            p->MotionRandom = MotionRandom + jitter;
        } else {
            // Without a direction the centred draws point anywhere around the emitter, and
            // normalising leaves the length to the speed alone.
            core::vector3df d(rx - kRandomCentre, ry - kRandomCentre, rz - kRandomCentre);
            p->Velocity = d.normalize() * (Speed + v);
        }
    }
}

void CMotionModel::updateMotion(SParticle* first, SParticle* last) {
    const f32 dt = DeltaTime;
    s32& state = *getRandomState();
    const bool speedTrack = SpeedScaleOverLife != 0;
    const bool jitterTrack = MotionRandomScaleOverLife != 0;
    for (SParticle* p = first; p != last; ++p) {
        const f32 s = speedTrack ? sampleScaleOverLife(SpeedScale.Track, p->Age, p->Life) : SpeedScale.Constant;
        p->Position += p->Velocity * dt * s;
        const f32 m = jitterTrack ? sampleScaleOverLife(MotionRandomScale.Track, p->Age, p->Life)
                                  : MotionRandomScale.Constant;
        // Three draws are taken for each particle even when its random motion is zero, so the
        // state advances by the same amount whatever the settings.
        const f32 rx = ps::drawRandom(state);
        const f32 ry = ps::drawRandom(state);
        const f32 rz = ps::drawRandom(state);
        p->Position.X += (rx - kRandomCentre) * p->MotionRandom * m * dt;
        p->Position.Y += (ry - kRandomCentre) * p->MotionRandom * m * dt;
        p->Position.Z += (rz - kRandomCentre) * p->MotionRandom * m * dt;
    }
}

} // namespace zorvik::ps
