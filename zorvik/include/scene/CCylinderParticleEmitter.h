// Emitter of type 3 ("Cylinder"): a point at a random distance along the XZ diagonal from the
// centre (or at the radius when outline-only), turned about the Y axis through the centre, then
// pushed a random length along the normal.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/ICylinderParticleEmitter.h"

namespace zorvik::scene {

class CCylinderParticleEmitter : public CShapeParticleEmitter<ICylinderParticleEmitter> {
public:
    CCylinderParticleEmitter(const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length,
                             bool outlineOnly, const core::vector3df& direction, u32 minParticlesPerSecond,
                             u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                             const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                             s32 maxAngleDegrees);

    void setCenter(const core::vector3df& center) override { m_center = center; }
    void setNormal(const core::vector3df& normal) override { m_normal = normal; }
    void setRadius(f32 radius) override { m_radius = radius; }
    void setLength(f32 length) override { m_length = length; }
    void setOutlineOnly(bool outlineOnly) override { m_outlineOnly = outlineOnly; }
    const core::vector3df& getCenter() const override { return m_center; }
    const core::vector3df& getNormal() const override { return m_normal; }
    f32 getRadius() const override { return m_radius; }
    f32 getLength() const override { return m_length; }
    bool getOutlineOnly() const override { return m_outlineOnly; }

protected:
    core::vector3df makePosition() override;

private:
    core::vector3df m_center;
    core::vector3df m_normal;
    f32 m_radius;
    f32 m_length;
    bool m_outlineOnly;
};

} // namespace zorvik::scene
