/*
 * Ties a mesh-bound particle emitter to one mesh: the constructor hands the emission settings to
 * the base class and then goes through setMesh, so the mesh pointer and the vertex counts are set
 * up in one place.
 */
#include "scene/CMeshParticleEmitter.h"

#include "os.h"

namespace zorvik::scene {

CMeshParticleEmitter::CMeshParticleEmitter(IMesh* mesh, bool flagA, const core::vector3df& direction,
                                           f32 floatValue, s32 intValue, bool flagB, u32 minParticlesPerSecond,
                                           u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                           const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                           s32 maxAngleDegrees)
    : CMeshBoundParticleEmitter(flagA, direction, floatValue, intValue, flagB, minParticlesPerSecond,
                                maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                maxAngleDegrees) {
    setMesh(mesh);
}

CMeshParticleEmitter::~CMeshParticleEmitter() = default;

void CMeshParticleEmitter::setMesh(IMesh* mesh) {
    m_mesh = mesh;
    if (!mesh) os::Log::write("Mesh particle emitter: no mesh given", 3);
    // Runs for a null mesh too, so that counts taken from an earlier mesh do not outlive it.
    countVertices(mesh);
}

} // namespace zorvik::scene
