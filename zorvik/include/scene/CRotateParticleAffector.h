// Turns particle positions about a pivot point, in degrees per second about each axis.
#pragma once

#include "scene/IRotateParticleAffector.h"

namespace zorvik::scene {

class CRotateParticleAffector : public IRotateParticleAffector {
public:
    CRotateParticleAffector(const core::vector3df& speed, const core::vector3df& pivotPoint);

    // The first call only records the time; every call records it, even while disabled.
    void affect(u32 now, SParticle* particles, u32 count) override;

    void setPivotPoint(const core::vector3df& point) override { m_pivotPoint = point; }
    void setSpeed(const core::vector3df& speed) override { m_speed = speed; }
    const core::vector3df& getPivotPoint() const override { return m_pivotPoint; }
    const core::vector3df& getSpeed() const override { return m_speed; }

private:
    core::vector3df m_pivotPoint;
    core::vector3df m_speed;
    // 0 until the first call.
    u32 m_lastTime = 0;
};

} // namespace zorvik::scene
