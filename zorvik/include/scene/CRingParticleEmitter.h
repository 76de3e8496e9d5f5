// Emitter of type 5 ("Ring"): particles start within half the thickness on either side of a ring
// in the XZ plane; their deviation turns about the ring's centre.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IRingParticleEmitter.h"

namespace zorvik::scene {

class CRingParticleEmitter : public CShapeParticleEmitter<IRingParticleEmitter> {
public:
    CRingParticleEmitter(const core::vector3df& center, f32 radius, f32 ringThickness, const core::vector3df& direction,
                         u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                         const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees);

    void setCenter(const core::vector3df& center) override { m_center = center; }
    void setRadius(f32 radius) override { m_radius = radius; }
    void setRingThickness(f32 ringThickness) override { m_ringThickness = ringThickness; }
    const core::vector3df& getCenter() const override { return m_center; }
    f32 getRadius() const override { return m_radius; }
    f32 getRingThickness() const override { return m_ringThickness; }

protected:
    core::vector3df makePosition() override;
    const core::vector3df* getRotationCenter() const override { return &m_center; }

private:
    core::vector3df m_center;
    f32 m_radius;
    f32 m_ringThickness;
};

} // namespace zorvik::scene
