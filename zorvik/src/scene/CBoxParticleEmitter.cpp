/*
 * Emits particles from positions picked inside an axis-aligned box, drawing each axis
 * independently, and stores that box as half extents next to the shared emitter settings.
 */
#include "scene/CBoxParticleEmitter.h"

#include "IAttributes.h"

namespace zorvik::scene {

CBoxParticleEmitter::CBoxParticleEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                         u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                         const video::SColor& minStartColor, const video::SColor& maxStartColor,
                                         u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees)
    : CShapeParticleEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                            minLifeTime, maxLifeTime, maxAngleDegrees),
      m_box(box) {}

core::vector3df CBoxParticleEmitter::makePosition() {
    const core::vector3df& lo = m_box.MinEdge;
    const core::vector3df& hi = m_box.MaxEdge;
    core::vector3df pos;
    // Each offset is drawn from the box's side length and added to the lower edge, so the box need
    // not be centred: X edges 2 and 5 give 2 plus an offset drawn for 3.
    pos.X = lo.X + randomParticleOffset(hi.X - lo.X);
    pos.Y = lo.Y + randomParticleOffset(hi.Y - lo.Y);
    pos.Z = lo.Z + randomParticleOffset(hi.Z - lo.Z);
    return pos;
}

void CBoxParticleEmitter::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addVector3d("Box", (m_box.MaxEdge - m_box.MinEdge) * 0.5f);
    writeParticleEmitterAttributes(m_settings, out);
}

s32 CBoxParticleEmitter::deserializeAttributes(s32, io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return -1;
    core::vector3df half = in->getVector3d("Box");
    // A side that is zero or negative falls back to a half extent of 1, so the rebuilt box always
    // has volume on each axis.
    if (half.X <= 0.f) half.X = 1.f;
    if (half.Y <= 0.f) half.Y = 1.f;
    if (half.Z <= 0.f) half.Z = 1.f;
    // Half extents (2, 1, 3) give a box from (-2, -1, -3) to (2, 1, 3), centred on the origin.
    m_box = core::aabbox3df(half * -1.f, half);
    return readParticleEmitterAttributes(m_settings, in);
}

} // namespace zorvik::scene
