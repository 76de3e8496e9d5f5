// Emitter of type 4 ("Mesh"): holds a reference on a mesh and the vertex count of each of its
// buffers; it emits no particles.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IMesh.h"
#include "scene/IMeshParticleEmitter.h"

namespace zorvik::scene {

class CMeshParticleEmitter : public CParticleEmitterBase<IMeshParticleEmitter> {
public:
    // A null mesh is reported and leaves the emitter unbound with zero counts.
    CMeshParticleEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue,
                         bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                         const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime,
                         u32 maxLifeTime, s32 maxAngleDegrees);
    ~CMeshParticleEmitter() override;

    // Always 0: this kind creates no particles.
    u32 emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    void setMesh(IMesh* mesh) override;
    void setFlagA(bool on) override { m_flagA = on; }
    void setFloatValue(f32 value) override { m_floatValue = value; }
    void setFlagB(bool on) override { m_flagB = on; }
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return m_mesh; }
    bool getFlagA() const override { return m_flagA; }
    f32 getFloatValue() const override { return m_floatValue; }
    bool getFlagB() const override { return m_flagB; }
    s32 getIntValue() const override { return m_intValue; }
    u32 getMinLifeTime() const override { return m_settings.minLifeTime; }
    u32 getMaxLifeTime() const override { return m_settings.maxLifeTime; }
    s32 getMaxAngleDegrees() const override { return m_settings.maxAngleDegrees; }

    u32 getTotalVertices() const { return m_totalVertices; }
    u32 getBufferCount() const { return m_bufferCount; }
    const VertexCountList& getVertexCounts() const { return m_vertexCounts; }

private:
    boost::intrusive_ptr<IMesh> m_mesh;
    u32 m_totalVertices = 0;
    u32 m_bufferCount = 0;
    s32 m_intValue;
    VertexCountList m_vertexCounts;
    bool m_flagB;
    bool m_flagA;
    f32 m_floatValue;
};

} // namespace zorvik::scene
