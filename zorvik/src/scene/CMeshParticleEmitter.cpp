#include "scene/CMeshParticleEmitter.h"

#include "os.h"

namespace zorvik::scene {

CMeshParticleEmitter::CMeshParticleEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction,
                                           f32 floatValue, s32 intValue, bool flagB, u32 minParticlesPerSecond,
                                           u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                           const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                           s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           minLifeTime, maxLifeTime, maxAngleDegrees),
      m_intValue(intValue), m_flagB(flagB), m_flagA(flagA), m_floatValue(floatValue) {
    setMesh(mesh);
}

CMeshParticleEmitter::~CMeshParticleEmitter() = default;

u32 CMeshParticleEmitter::emit(u32, u32, SParticle*&) { return 0; }

void CMeshParticleEmitter::setMesh(IMesh* mesh) {
    m_mesh = mesh;
    if (!mesh) os::Log::write("Mesh particle emitter: no mesh given", 3);
    countParticleMeshVertices(mesh, m_vertexCounts, m_bufferCount, m_totalVertices);
}

} // namespace zorvik::scene
