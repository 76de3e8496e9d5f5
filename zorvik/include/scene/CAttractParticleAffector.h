// Pulls particles toward a point (or pushes them away) at a speed in units per second.
#pragma once

#include "scene/IAttractParticleAffector.h"

namespace zorvik::scene {

class CAttractParticleAffector : public IAttractParticleAffector {
public:
    CAttractParticleAffector(const core::vector3df& point, f32 speed, bool attract, bool affectX, bool affectY,
                             bool affectZ);

    // The first call only records the time; every call records it, even while disabled.
    void affect(u32 now, SParticle* particles, u32 count) override;

    void setPoint(const core::vector3df& point) override { m_point = point; }
    void setAttract(bool attract) override { m_attract = attract; }
    void setAffectX(bool affect) override { m_affectX = affect; }
    void setAffectY(bool affect) override { m_affectY = affect; }
    void setAffectZ(bool affect) override { m_affectZ = affect; }
    const core::vector3df& getPoint() const override { return m_point; }
    bool getAttract() const override { return m_attract; }
    bool getAffectX() const override { return m_affectX; }
    bool getAffectY() const override { return m_affectY; }
    bool getAffectZ() const override { return m_affectZ; }
    void setSpeed(f32 speed) override { m_speed = speed; }
    f32 getSpeed() const override { return m_speed; }

private:
    core::vector3df m_point;
    f32 m_speed;
    bool m_affectX;
    bool m_affectY;
    bool m_affectZ;
    bool m_attract;
    // 0 until the first call.
    u32 m_lastTime = 0;
};

} // namespace zorvik::scene
