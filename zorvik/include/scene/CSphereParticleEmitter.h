// Emitter of type 6 ("Sphere"): a point at a random distance along the diagonal from the centre,
// turned about the centre in the XY, YZ and XZ planes by random angles.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/ISphereParticleEmitter.h"

namespace zorvik::scene {

class CSphereParticleEmitter : public CShapeParticleEmitter<ISphereParticleEmitter> {
public:
    CSphereParticleEmitter(const core::vector3df& center, f32 radius, const core::vector3df& direction,
                           u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                           const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                           s32 maxAngleDegrees);

    void setCenter(const core::vector3df& center) override { m_center = center; }
    void setRadius(f32 radius) override { m_radius = radius; }
    const core::vector3df& getCenter() const override { return m_center; }
    f32 getRadius() const override { return m_radius; }

protected:
    core::vector3df makePosition() override;

private:
    core::vector3df m_center;
    f32 m_radius;
};

} // namespace zorvik::scene
