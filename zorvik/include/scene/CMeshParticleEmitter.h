// Emitter of type 4 ("Mesh"): holds a reference on a mesh and the vertex count of each of its
// buffers; it emits no particles.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IMesh.h"
#include "scene/IMeshParticleEmitter.h"

namespace zorvik::scene {

class CMeshParticleEmitter : public CMeshBoundParticleEmitter<IMeshParticleEmitter> {
public:
    // A null mesh is reported and leaves the emitter unbound with zero counts.
    CMeshParticleEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue,
                         bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                         const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime,
                         u32 maxLifeTime, s32 maxAngleDegrees);
    ~CMeshParticleEmitter() override;

    void setMesh(IMesh* mesh) override;
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return m_mesh; }

private:
    boost::intrusive_ptr<IMesh> m_mesh;
};

} // namespace zorvik::scene
